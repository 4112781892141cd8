#pragma once

#include "analysis/token_layer.h"
#include "common/analysis_page.h"

#include <memory>

namespace Ui {
class KeywordsPage;
}
struct KeywordsOutcome;

/**
 * The Keywords page: the words that set a target scope apart from a reference scope (by default
 * the rest of the corpus), with their log-likelihood and Log Ratio; a word leads to its concordance.
 */
class KeywordsPage : public AnalysisPage {
    Q_OBJECT

public:
    explicit KeywordsPage(AnalysisHost* host, QWidget* parent = nullptr);
    ~KeywordsPage() override;

    /** FIND KEYWORDS: computes the table off the user-interface thread. */
    void find_keywords();
    /** DOWNLOAD CSV: the table as shown. */
    void download_csv();

private:
    void working_state_changed();
    void show_outcome(KeywordsOutcome& outcome, const QString& target_summary, const QString& reference_summary);
    void show_concordance_of_row(const QModelIndex& index);

    std::unique_ptr<Ui::KeywordsPage> ui_;
    Job job_;
};
