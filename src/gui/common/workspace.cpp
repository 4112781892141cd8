/*
 * Holds the corpus, the speaker map and one token-layer cache shared with the analysis jobs. Each
 * setter cancels any layer build and clears the cache before it emits its signal. current_layer()
 * answers from the cache or starts one background build, returning nullptr until layer_ready()
 * brings the layer.
 */
#include "common/workspace.h"

#include "common/job_runner.h"

Workspace::Workspace(QObject* parent)
    : QObject(parent), corpus_(pelmora::LineTable::empty()), cache_(std::make_shared<pelmora::TokenLayerCache>()),
      layer_job_(new JobRunner(this)) {}

Workspace::~Workspace() = default;

void Workspace::set_corpus(pelmora::LineTable::Ptr corpus) {
    // A null corpus is replaced by the empty table, so corpus() never hands out nullptr.
    corpus_ = corpus ? std::move(corpus) : pelmora::LineTable::empty();
    drop_layer();
    emit corpus_changed();
}

void Workspace::set_speaker_map(const pelmora::SpeakerMap& map) {
    // An equal map is no change: the layer stays and no signal is emitted.
    if (map == speaker_map_)
        return;
    speaker_map_ = map;
    drop_layer();
    emit speaker_map_changed();
}

void Workspace::drop_layer() {
    // The layer of the old state goes at once; a new one is built when a page asks for it.
    layer_job_->cancel();
    cache_->clear();
}

pelmora::TokenLayer::Ptr Workspace::current_layer() {
    if (pelmora::TokenLayer::Ptr layer = cache_->peek(corpus_, speaker_map_))
        return layer;
    // While a build runs, further calls start no second one and just return nullptr; the job works
    // on copies of the cache pointer, corpus and map as they stood.
    if (!layer_job_->busy())
        layer_job_->run<pelmora::TokenLayer::Ptr>(
            [cache = cache_, table = corpus_, map = speaker_map_](const pelmora::CancelFlag* cancel) {
                return cache->get(table, map, cancel);
            },
            [this](pelmora::TokenLayer::Ptr& layer) {
                // A null layer, as from a cancelled build, emits nothing.
                if (layer)
                    emit layer_ready(layer);
            });
    return nullptr;
}
