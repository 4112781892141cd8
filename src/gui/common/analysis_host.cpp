#include "common/analysis_host.h"

#include "common/job_runner.h"

AnalysisHost::AnalysisHost(QObject* parent)
    : QObject(parent), cache_(std::make_shared<pelmora::TokenLayerCache>()), layer_job_(new JobRunner(this)) {}

AnalysisHost::~AnalysisHost() = default;

pelmora::TokenLayer::Ptr AnalysisHost::current_layer() {
    const pelmora::LineTable::Ptr table = line_table();
    if (!table)
        return nullptr; // the window is still being built
    const pelmora::SpeakerMap map = speaker_map();
    if (pelmora::TokenLayer::Ptr layer = cache_->peek(table, map))
        return layer;
    if (!layer_job_->busy())
        layer_job_->run<pelmora::TokenLayer::Ptr>(
            [cache = cache_, table, map](const pelmora::CancelFlag* cancel) { return cache->get(table, map, cancel); },
            [this](pelmora::TokenLayer::Ptr& layer) {
                if (layer)
                    emit layer_ready(layer);
            });
    return nullptr;
}

void AnalysisHost::working_state_changed(bool corpus) {
    // The layer of the old corpus goes at once; a new one is built when a page asks for it.
    layer_job_->cancel();
    cache_->clear();
    if (corpus)
        emit corpus_changed();
    else
        emit speaker_map_changed();
}
