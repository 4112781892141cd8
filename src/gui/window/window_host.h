#pragma once

#include "common/analysis_host.h"

class Main;

/** The window's side of the analysis pages: Main's working state and pages, behind AnalysisHost. */
class WindowHost : public AnalysisHost {
    Q_OBJECT

public:
    explicit WindowHost(Main& window);

    pelmora::LineTable::Ptr line_table() const override;
    pelmora::SpeakerMap speaker_map() const override;
    void set_speaker_map(const pelmora::SpeakerMap& map) override;
    Dialogs& dialogs() override;
    void show_concordance(const ConcordanceRequest& request) override;
    void show_in_file_view(const QString& document, int line) override;

    /** Main calls this whenever it has replaced its corpus line table. */
    void corpus_replaced() { working_state_changed(true); }
    /** Main calls this when a project or New replaced the speaker map. */
    void speaker_map_replaced() { working_state_changed(false); }

private:
    Main& window_;
};
