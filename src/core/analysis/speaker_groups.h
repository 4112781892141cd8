#pragma once

#include "analysis/analysis_scope.h"
#include "analysis/token_layer.h"

#include <cstdint>
#include <vector>

namespace pelmora {

/**
 * The turns in scope gathered per speaker, or per (document, speaker) pair: what the speaker
 * analyses count over. Groups come in order of first appearance (per document when by document).
 */
struct SpeakerGroups {
    struct Group {
        SpeakerId speaker;
        std::int32_t document; // -1 unless grouped by document
        std::int64_t tokens = 0;
        std::int32_t turns = 0;
        std::int32_t documents = 0;
        std::int32_t first_turn = 0; // into `turns` when they were gathered
    };
    struct TurnSpan {
        std::int32_t document;
        std::int32_t first; // token indexes in the document
        std::int32_t last;
    };

    bool by_document = false;
    std::vector<Group> groups;
    /** Group g's turns are turns[groups[g].first_turn .. + groups[g].turns), in corpus order. */
    std::vector<TurnSpan> turns;
    std::vector<std::int64_t> document_tokens; // tokens in scope per document
    std::int64_t total_tokens = 0;
};

/** Gathers the groups; their turns too when `with_turns` (the profile reads every token). */
SpeakerGroups group_turns(const TokenLayer& layer, const ResolvedScope& scope, bool by_document, bool with_turns);

} // namespace pelmora
