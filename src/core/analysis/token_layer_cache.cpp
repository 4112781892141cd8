#include "analysis/token_layer_cache.h"

namespace pelmora {

namespace {
bool matches(const TokenLayer::Ptr& layer, const LineTable::Ptr& table, const SpeakerMap& map) {
    return layer && layer->table() == table && layer->speaker_map() == map;
}
} // namespace

TokenLayer::Ptr TokenLayerCache::get(const LineTable::Ptr& table, const SpeakerMap& map, const CancelFlag* cancel) {
    std::lock_guard<std::mutex> building(build_mutex_);
    std::uint64_t generation;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (matches(layer_, table, map))
            return layer_;
        generation = generation_;
    }
    TokenLayer::Ptr built = TokenLayer::build(table, map, cancel);
    if (built) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Kept only if the corpus did not change meanwhile: an old corpus must not stay in memory.
        if (generation == generation_)
            layer_ = built;
    }
    return built;
}

TokenLayer::Ptr TokenLayerCache::peek(const LineTable::Ptr& table, const SpeakerMap& map) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return matches(layer_, table, map) ? layer_ : nullptr;
}

void TokenLayerCache::clear() {
    TokenLayer::Ptr old;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        old.swap(layer_);
        ++generation_;
    }
    // The layer may be large: it is freed here, outside the lock.
}

} // namespace pelmora
