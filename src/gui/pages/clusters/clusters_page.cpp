/*
 * Reads the length, word and minimum-frequency options, checks them, and finds the clusters on a
 * job runner, away from the user-interface thread. The job fills a Run, which show_run() receives:
 * an error goes to the information box, otherwise the rows fill the table and the status line.
 * shown_ and shown_layer_ keep the result and the layer its form ids belong to, so a double-click
 * can turn a row back into text for a concordance search. clear_result() cancels the job and drops
 * both whenever the corpus or speaker map changes.
 */
#include "pages/clusters/clusters_page.h"

#include "common/analysis_host.h"
#include "common/job_runner.h"
#include "common/page_support.h"
#include "common/result_table_model.h"
#include "ui_clusters_page.h"

#include <QElapsedTimer>

using namespace pelmora;

/** What a job hands back: the layer the clusters' form ids belong to, and the rows as a table. */
struct ClustersPage::Run {
    TokenLayer::Ptr layer;
    std::shared_ptr<const Clusters> clusters;
    ResultTable table;
    std::optional<QString> error;
    QString scope;
    double seconds = 0;
};

ClustersPage::ClustersPage(AnalysisHost* host, QWidget* parent)
    : AnalysisPage(host, parent), ui_(new Ui::ClustersPage) {
    ui_->setupUi(this);
    job_ = add_job(this, {ui_->table_clusters}, ui_->label_clusters_status);

    connect(ui_->btn_clusters_find, &QPushButton::clicked, this, &ClustersPage::find);
    connect(ui_->btn_clusters_export, &QPushButton::clicked, this, &ClustersPage::export_csv);
    connect(ui_->lineEdit_clusters_word, &QLineEdit::returnPressed, this, &ClustersPage::find);
    // The view's row goes through table_row() to the row of the underlying table, which is how
    // shown_ is indexed.
    connect(ui_->table_clusters, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        show_in_concordance(ui_->table_clusters->result_model()->table_row(index.row()));
    });
    // Either change makes the shown clusters stale, so both clear the result.
    for (auto changed : {&Workspace::corpus_changed, &Workspace::speaker_map_changed})
        connect(&workspace(), changed, this, &ClustersPage::clear_result);
    follow_scope_names({ui_->scope_clusters});
}

ClustersPage::~ClustersPage() = default;

void ClustersPage::find() {
    const LineTable::Ptr table = workspace().corpus();
    // With no documents the user is told so and no job starts.
    if (table->document_count() == 0) {
        inform(no_documents_message());
        return;
    }
    ClusterOptions options;
    options.shortest = ui_->spin_clusters_from->value();
    options.longest = ui_->spin_clusters_to->value();
    options.word = ui_->lineEdit_clusters_word->text().trimmed();
    options.min_frequency = ui_->spin_clusters_min->value();
    if (const auto error = check_cluster_options(options)) {
        inform(*error);
        return;
    }

    // Clearing first cancels any running job and empties the table before the new status appears.
    clear_result();
    ui_->label_clusters_status->setText(QStringLiteral("Finding clusters..."));
    // The job gets copies of the cache pointer, table, map, scope and options, so it reads neither
    // the widgets nor the workspace while it runs.
    job_.runner->run<Run>(
        [cache = workspace().layer_cache(), table, map = workspace().speaker_map(),
         scope = ui_->scope_clusters->scope(), summary = ui_->scope_clusters->summary(),
         options](const CancelFlag* cancel) {
            QElapsedTimer timer;
            timer.start();
            Run run;
            run.scope = summary;
            QString error;
            const auto in = layer_in_scope(*cache, table, map, scope, cancel, &error);
            // No layer with an error text is a failure shown to the user; no layer with an empty
            // error is a cancel, and the Run goes back with no clusters.
            if (!in) {
                if (!error.isEmpty())
                    run.error = error;
                return run; // cancelled: the result is never shown
            }
            run.layer = in->layer;
            auto clusters = std::make_shared<const Clusters>(find_clusters(*run.layer, in->scope, options, cancel));
            run.error = clusters->error;
            run.table = clusters_table(run.layer, clusters);
            run.clusters = std::move(clusters);
            // Nanoseconds over 1e9 give seconds: 1,250,000,000 ns is 1.25, shown as 1.25 s.
            run.seconds = timer.nsecsElapsed() / 1e9;
            return run;
        },
        [this](Run& run) { show_run(run); });
}

void ClustersPage::show_run(Run& run) {
    // An error wins over any rows: only the message is shown and the table stays empty.
    if (run.error) {
        ui_->label_clusters_status->clear();
        inform(*run.error);
        return;
    }
    // Neither error nor clusters means a cancelled run: nothing on the page changes.
    if (!run.clusters)
        return;
    // The layer is kept with the clusters because text() needs it to turn a row's form ids into
    // words.
    shown_layer_ = run.layer;
    shown_ = run.clusters;
    ui_->table_clusters->result_model()->set_table(std::move(run.table), {QStringLiteral("Freq")});
    ui_->btn_clusters_export->setEnabled(true);
    ui_->label_clusters_status->setText(QStringLiteral("%1 tokens in scope (%2); %3 rows; %4 s")
                                            .arg(grouped(shown_->tokens_in_scope), run.scope, grouped(shown_->size()))
                                            .arg(run.seconds, 0, 'f', 2));
}

void ClustersPage::clear_result() {
    job_.runner->cancel();
    shown_.reset();
    shown_layer_.reset();
    ui_->table_clusters->result_model()->clear();
    ui_->btn_clusters_export->setEnabled(false);
    ui_->label_clusters_status->clear();
}

void ClustersPage::export_csv() {
    download_tables({ui_->table_clusters->result_model()->shown_table()});
}

void ClustersPage::show_in_concordance(int table_row) {
    // A row of -1 or past the end, or a click with nothing shown, does nothing.
    if (!shown_ || table_row < 0 || table_row >= shown_->size())
        return;
    ConcordanceRequest request;
    // The cluster is searched whole, as a Multi-word term with Equals.
    request.term = cluster_search_term(shown_->text(table_row, *shown_layer_));
    request.mode = WordMode::Multi;
    request.match = MatchMode::Equals;
    host()->show_concordance(request);
}
