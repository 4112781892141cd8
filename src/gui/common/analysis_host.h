#pragma once

#include "analysis/kwic_sort.h"
#include "analysis/speaker_map.h"
#include "analysis/token_layer.h"
#include "analysis/token_layer_cache.h"
#include "concordance/search_term.h"
#include "corpus/line_table.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class Dialogs;
class JobRunner;

/** A concordance to run on the Concordance page, as its ALL search runs one. */
struct ConcordanceRequest {
    QString term;
    pelmora::WordMode mode = pelmora::WordMode::Single;
    pelmora::MatchMode match = pelmora::MatchMode::Equals;
    /** Sort keys for the rows; none keeps corpus order. */
    std::vector<pelmora::KwicKey> sort;
};

/**
 * What an analysis page gets from the window: the corpus and the speaker map as they stand, the
 * token layer shared by all analyses, the window's dialogs, and the ways to show a finding on
 * the Concordance and File View pages.
 */
class AnalysisHost : public QObject {
    Q_OBJECT

public:
    explicit AnalysisHost(QObject* parent = nullptr);
    ~AnalysisHost() override;

    virtual pelmora::LineTable::Ptr line_table() const = 0;
    virtual pelmora::SpeakerMap speaker_map() const = 0;
    /** Replaces the speaker map of the working state (it is saved with the project). */
    virtual void set_speaker_map(const pelmora::SpeakerMap& map) = 0;
    virtual Dialogs& dialogs() = 0;
    /** Runs the concordance on the Concordance page and brings that page to the front. */
    virtual void show_concordance(const ConcordanceRequest& request) = 0;
    /** Shows a document in File View (as Show does), scrolled to a line (0-based) and marked. */
    virtual void show_in_file_view(const QString& document, int line) = 0;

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
    void speaker_map_changed();
    void layer_ready(const pelmora::TokenLayer::Ptr& layer);
    /** The user asked running jobs to stop (Escape). */
    void cancel_requested();

protected:
    /** Called by the window after each change of the corpus or the map. */
    void working_state_changed(bool corpus);

private:
    std::shared_ptr<pelmora::TokenLayerCache> cache_;
    JobRunner* layer_job_;
};
