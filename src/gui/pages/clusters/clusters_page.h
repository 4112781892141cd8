#pragma once

#include "analysis/clusters.h"
#include "common/analysis_page.h"

#include <memory>

namespace Ui {
class ClustersPage;
}

/**
 * The Clusters page: the recurring runs of words inside speakers' turns, with their frequency
 * and range. A double-click shows a cluster on the Concordance page.
 */
class ClustersPage : public AnalysisPage {
    Q_OBJECT

public:
    explicit ClustersPage(AnalysisHost* host, QWidget* parent = nullptr);
    ~ClustersPage() override;

    /** Finds the clusters as the fields say; bad options end in the information box. */
    void find();
    void export_csv();
    /** Runs the concordance of this table row's cluster. */
    void show_in_concordance(int table_row);

    Ui::ClustersPage* ui() const { return ui_.get(); }

private:
    struct Run;
    void show_run(Run& run);
    void clear_result();

    std::unique_ptr<Ui::ClustersPage> ui_;
    Job job_;
    pelmora::TokenLayer::Ptr shown_layer_;
    std::shared_ptr<const pelmora::Clusters> shown_;
};
