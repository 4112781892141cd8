#pragma once

#include "concordance/result_rows.h"
#include "corpus/cancel.h"
#include "corpus/line_table.h"

#include <QString>

#include <memory>
#include <optional>

namespace pelmora {

struct ConcordanceOutcome {
    std::shared_ptr<const Concordance> result; // null on an error and when cancelled
    std::optional<QString> error;              // why the search could not run or finish
    bool cancelled = false;                    // stopped by the cancel flag
    double seconds = 0;                        // filter, scan and rows, on the calling thread
};

/**
 * Every match of `pattern` (case-insensitive, Unicode word characters and boundaries) in the
 * lines in scope, in table order. Each match is attributed to the last speaker code before it
 * in its left context, else to the speaker list of the line above it in its document, else to
 * the null entry; a speaker scope keeps only the matches attributed to one of its codes.
 *
 * Fails with a message when the pattern does not compile, and when the pattern engine gives up
 * on a line (its match, depth or stack limit): the message names the first such line, so that
 * no match is lost without a word. `cancel` is looked at between lines and between matches; a
 * single attempt inside the pattern engine cannot be interrupted, but its match limit bounds it.
 */
/** What a search says when the pattern engine gave up on a line (0-based) of a document. */
QString search_gave_up_message(const QString& document, int line);

ConcordanceOutcome run_concordance(const LineTable::Ptr& table, const QString& pattern, const Scope& scope,
                                   const CancelFlag* cancel = nullptr);

} // namespace pelmora
