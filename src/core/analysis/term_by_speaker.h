#pragma once

#include "analysis/analysis_scope.h"
#include "analysis/result_table.h"
#include "analysis/term_hits.h"
#include "analysis/token_layer.h"
#include "corpus/cancel.h"

#include <optional>
#include <vector>

namespace pelmora {

/**
 * How often each speaker in scope says a term, relative to how much they talk: Speaker, Hits,
 * Tokens, Per 1,000, Documents with hits, Documents and Range; by document, Document, Speaker,
 * Hits, Tokens and Per 1,000 per pair in load order. `hits` are find_term_hits() over the same
 * scope. A speaker (or pair) without a token in scope has no row, and its hits none either.
 * Returns nullopt when cancelled.
 */
std::optional<ResultTable> term_by_speaker(const TokenLayer::Ptr& layer, const ResolvedScope& scope,
                                           const std::vector<TermHit>& hits, bool by_document,
                                           const CancelFlag* cancel = nullptr);

} // namespace pelmora
