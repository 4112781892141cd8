#pragma once

#include "analysis/analysis_scope.h"
#include "analysis/transcript_check.h"
#include "common/analysis_host.h"
#include "common/analysis_page.h"

#include <memory>
#include <optional>

namespace Ui {
class SpeakersPage;
}
class ResultTableView;

/**
 * The Speakers page of the Analyses tab: who talks how much (Profile), how often each speaker says
 * a term (Term by speaker), a proof-reading of the tags (Check) and the speaker map they all read.
 * Every figure comes from pelmora_core, computed in a job on the shared token layer.
 */
class SpeakersPage : public AnalysisPage {
    Q_OBJECT

public:
    explicit SpeakersPage(AnalysisHost* host, QWidget* parent = nullptr);
    ~SpeakersPage() override;

    Ui::SpeakersPage* ui() const { return ui_.get(); }

private:
    struct ProfileRequest {
        pelmora::AnalysisScope scope;
        QString summary;
        bool by_document = false;
    };
    struct TermRequest {
        pelmora::AnalysisScope scope;
        QString summary;
        ConcordanceRequest term;
        QString pattern;
        bool by_document = false;
    };

    Job make_job(QWidget* tab, std::initializer_list<QWidget*> tables, QLabel* status);
    void fail(const Job& job, const QString& message, bool quiet);
    /** Shows a job's error, if any, over an emptied table; true when there was one. */
    bool failed(const QString& error, const Job& job, ResultTableView* view, bool quiet);
    bool no_documents(const Job& job);
    void corpus_changed();
    void speaker_map_changed();
    void export_shown(const std::vector<pelmora::ResultTable>& tables);

    void run_profile();
    void start_profile(bool quiet);
    void run_term();
    void start_term(bool quiet);
    void show_term_concordance();

    void start_check(bool quiet);
    void use_suggestions();
    void show_checked_document(const QModelIndex& index);

    std::unique_ptr<Ui::SpeakersPage> ui_;
    Job profile_job_;
    Job term_job_;
    Job check_job_;
    // What the tables show (or are being computed for), so that a new speaker map can run them again.
    std::optional<ProfileRequest> profile_request_;
    std::optional<TermRequest> term_request_;
    bool check_requested_ = false;
    std::shared_ptr<const pelmora::TranscriptCheck> check_;
};
