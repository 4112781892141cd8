#pragma once

#include "analysis/collocates.h"
#include "common/analysis_host.h"
#include "common/analysis_page.h"

#include <memory>

namespace Ui {
class CollocatesPage;
}

/**
 * The Collocates page: the words that come up within a span around a term's hits, inside the
 * speaker's turn, with their counts and association statistics. A double-click shows the term on
 * the Concordance page, sorted by the collocate's side.
 */
class CollocatesPage : public AnalysisPage {
    Q_OBJECT

public:
    explicit CollocatesPage(AnalysisHost* host, QWidget* parent = nullptr);
    ~CollocatesPage() override;

    /** Finds the collocates as the fields say; bad options end in the information box. */
    void find();
    void export_csv();
    /** Runs the shown term's concordance, sorted by the side where this table row's collocate is more frequent. */
    void show_in_concordance(int table_row);

    Ui::CollocatesPage* ui() const { return ui_.get(); }

private:
    struct Run;
    void show_run(Run& run);
    void clear_result();

    std::unique_ptr<Ui::CollocatesPage> ui_;
    Job job_;
    std::shared_ptr<const pelmora::Collocates> shown_;
    /** The term of the shown table as the Concordance page should search it. */
    ConcordanceRequest shown_term_;
};
