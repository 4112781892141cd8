#pragma once

#include "analysis/token_layer.h"

#include <cstdint>
#include <mutex>

namespace pelmora {

/**
 * Keeps the token layer of the latest line table and speaker map (its notes setting included), so
 * that every analysis of one corpus shares one layer. Safe to use from any thread; a caller that
 * finds no matching layer builds it, and callers that come meanwhile wait for that one instead of
 * building their own.
 */
class TokenLayerCache {
public:
    /** The layer of this table and map; built here when it is not kept. nullptr when cancelled. */
    TokenLayer::Ptr get(const LineTable::Ptr& table, const SpeakerMap& map, const CancelFlag* cancel = nullptr);
    /** The kept layer when it belongs to this table and map, without building one. */
    TokenLayer::Ptr peek(const LineTable::Ptr& table, const SpeakerMap& map) const;
    /** Lets the kept layer go (the corpus changed); running analyses keep theirs. */
    void clear();

private:
    std::mutex build_mutex_;   // held while a layer is built, so that one build serves all
    mutable std::mutex mutex_; // guards layer_ and generation_, briefly: the window may look at any time
    TokenLayer::Ptr layer_;
    std::uint64_t generation_ = 0; // counts clear(): a build that began before one is not kept
};

} // namespace pelmora
