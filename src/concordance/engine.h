#pragma once

#include "concordance/result_rows.h"
#include "corpus/line_table.h"

#include <QString>

#include <memory>
#include <optional>

namespace pelmora {

struct ConcordanceOutcome {
    std::shared_ptr<const Concordance> result; // null when the pattern does not compile
    std::optional<QString> error;              // why the search could not run
    double seconds = 0;                        // filter, scan and rows, on the calling thread
};

/**
 * Every match of `pattern` (case-insensitive, Unicode word characters and boundaries) in the
 * lines in scope, in table order. Each match is attributed to the last speaker code before it
 * in its left context, else to the speaker list of the line above it in its document, else to
 * the null entry; a speaker scope keeps only the matches attributed to one of its codes.
 */
ConcordanceOutcome run_concordance(const LineTable::Ptr& table, const QString& pattern, const Scope& scope);

} // namespace pelmora
