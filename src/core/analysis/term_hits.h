#pragma once

#include "analysis/analysis_scope.h"
#include "corpus/cancel.h"

#include <QString>

#include <optional>
#include <vector>

namespace pelmora {

/** A match of a term that is speech: it overlaps no tag, nor a note when notes are not speech. */
struct TermHit {
    std::int32_t document;
    std::int32_t line;
    std::int32_t start; // offsets in the trimmed line
    std::int32_t end;
    SpeakerId speaker;     // in effect at the match start
    std::int32_t position; // the first token of the document that ends after the match start
};

struct TermHits {
    std::vector<TermHit> hits; // in corpus order
    std::optional<QString> error;
    bool cancelled = false;
};

/**
 * The hits of a search pattern (built from a term as the Concordance page builds it) in the
 * documents of the scope whose speaker passes the scope, in corpus order.
 */
TermHits find_term_hits(const TokenLayer& layer, const QString& pattern, const ResolvedScope& scope,
                        const CancelFlag* cancel = nullptr);

} // namespace pelmora
