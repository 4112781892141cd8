#pragma once

#include "analysis/speaker_map.h"
#include "analysis/token_layer.h"
#include "analysis/token_layer_cache.h"
#include "corpus/line_table.h"

#include <QObject>

#include <memory>

class JobRunner;

/**
 * The working state that the window's commands change and its pages read: the corpus line table,
 * the speaker map, and the token layer shared by every analysis. Each setter announces the
 * change, so nothing has to remember to pass it on; the layer of an old state goes at once.
 */
class Workspace : public QObject {
    Q_OBJECT

public:
    explicit Workspace(QObject* parent = nullptr);
    ~Workspace() override;

    const pelmora::LineTable::Ptr& corpus() const { return corpus_; }
    void set_corpus(pelmora::LineTable::Ptr corpus);
    /** What codes stand for in the analyses (not in the concordance or word list). */
    const pelmora::SpeakerMap& speaker_map() const { return speaker_map_; }
    void set_speaker_map(const pelmora::SpeakerMap& map);

    /** Shared by every analysis job: get(table, map, cancel) builds the layer once per corpus and map. */
    const std::shared_ptr<pelmora::TokenLayerCache>& layer_cache() const { return cache_; }
    /**
     * The token layer of the corpus and map as they stand, or nullptr while it is being built;
     * layer_ready() says when it is. Pages use it to fill their lists of documents and speakers.
     */
    pelmora::TokenLayer::Ptr current_layer();

signals:
    /** Documents were loaded, deleted or reset: results on the pages no longer hold. */
    void corpus_changed();
    /** The speaker map changed: figures by speaker are read anew. */
    void speaker_map_changed();
    void layer_ready(const pelmora::TokenLayer::Ptr& layer);

private:
    void drop_layer();

    pelmora::LineTable::Ptr corpus_;
    pelmora::SpeakerMap speaker_map_;
    std::shared_ptr<pelmora::TokenLayerCache> cache_;
    JobRunner* layer_job_;
};
