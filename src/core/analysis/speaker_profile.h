#pragma once

#include "analysis/analysis_scope.h"
#include "analysis/result_table.h"
#include "analysis/token_layer.h"
#include "corpus/cancel.h"

#include <optional>

namespace pelmora {

/** Tokens per chunk of the standardised type-token ratio. */
constexpr int kSttrChunk = 1000;

/**
 * How much each speaker in scope talks: Speaker, Tokens, Share, Turns, MLT, Types, TTR, STTR and
 * Documents, largest first; by document, one row per (Document, Speaker) pair in load order.
 * Returns nullopt when cancelled.
 */
std::optional<ResultTable> speaker_profile(const TokenLayer::Ptr& layer, const ResolvedScope& scope, bool by_document,
                                           const CancelFlag* cancel = nullptr);

} // namespace pelmora
