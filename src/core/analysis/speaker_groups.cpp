/*
 * Groups the turns in scope by speaker, or by speaker and document, summing tokens, turns and
 * documents per group and tokens per document, in one pass over the turns. Groups are numbered in
 * order of first appearance. With with_turns it also lists each group's turns together, starting
 * at its first_turn, in the order they were visited.
 */
#include "analysis/speaker_groups.h"

namespace pelmora {

SpeakerGroups group_turns(const TokenLayer& layer, const ResolvedScope& scope, bool by_document, bool with_turns) {
    SpeakerGroups out;
    out.by_document = by_document;
    out.document_tokens.assign(static_cast<std::size_t>(layer.document_count()), 0);
    const auto speakers = static_cast<std::size_t>(layer.speaker_names().size());
    // A speaker's group; by document, valid only while owner[s] is the current document.
    std::vector<std::int32_t> slot(speakers, -1), owner(speakers, -1);
    std::vector<std::int32_t> last_document;
    std::vector<std::int32_t> turn_group;
    std::vector<SpeakerGroups::TurnSpan> in_order;

    for_each_turn_in_scope(layer, scope, [&](int d, int first, int last, SpeakerId s) {
        const auto si = static_cast<std::size_t>(s);
        // A new group starts the first time a speaker is seen and, by document, whenever the
        // speaker turns up in a document other than its group's; a speaker back in an earlier
        // document after another one gets a further group.
        if (slot[si] < 0 || (by_document && owner[si] != d)) {
            slot[si] = static_cast<std::int32_t>(out.groups.size());
            owner[si] = d;
            out.groups.push_back({s, by_document ? d : -1});
            last_document.push_back(-1);
        }
        const auto g = static_cast<std::size_t>(slot[si]);
        SpeakerGroups::Group& group = out.groups[g];
        group.tokens += last - first;
        ++group.turns;
        // A document counts when it differs from the group's last one, so each is counted once
        // only if its turns come together.
        if (last_document[g] != d) {
            last_document[g] = d;
            ++group.documents;
        }
        out.document_tokens[static_cast<std::size_t>(d)] += last - first;
        out.total_tokens += last - first;
        if (with_turns) {
            turn_group.push_back(slot[si]);
            in_order.push_back({d, first, last});
        }
    });

    if (with_turns) {
        // A stable counting sort by group keeps each group's turns in corpus order.
        std::int32_t next = 0;
        std::vector<std::int32_t> fill(out.groups.size());
        // Prefix sums of turn counts: groups with 2 and 1 turns get first_turn 0 and 2, and fill
        // then advances through each group's block.
        for (std::size_t g = 0; g < out.groups.size(); ++g) {
            out.groups[g].first_turn = next;
            fill[g] = next;
            next += out.groups[g].turns;
        }
        out.turns.resize(in_order.size());
        for (std::size_t t = 0; t < in_order.size(); ++t)
            out.turns[static_cast<std::size_t>(fill[static_cast<std::size_t>(turn_group[t])]++)] = in_order[t];
    }
    return out;
}

} // namespace pelmora
