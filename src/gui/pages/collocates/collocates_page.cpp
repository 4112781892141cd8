/*
 * Reads the span, turn and minimum-frequency options and the term, then finds the term's
 * collocates on a job runner, away from the user-interface thread. find() stores the checked
 * request in shown_term_ before the job starts; the job's Run reaches show_run(), which either
 * informs of an error or fills the table and status line and keeps the rows in shown_. A
 * double-click reuses shown_term_ as the concordance request, sorted by the row's side.
 * clear_result() cancels the job and drops shown_ whenever the corpus or speaker map changes.
 */
#include "pages/collocates/collocates_page.h"

#include "common/job_runner.h"
#include "common/page_support.h"
#include "common/result_table_model.h"
#include "common/term_entry.h"
#include "ui_collocates_page.h"

#include <QElapsedTimer>

using namespace pelmora;

/** What a job hands back: the layer the rows' form ids belong to, and the rows as a table. */
struct CollocatesPage::Run {
    TokenLayer::Ptr layer;
    std::shared_ptr<const Collocates> collocates;
    ResultTable table;
    std::optional<QString> error;
    QString scope;
    double seconds = 0;
};

CollocatesPage::CollocatesPage(AnalysisHost* host, QWidget* parent)
    : AnalysisPage(host, parent), ui_(new Ui::CollocatesPage) {
    ui_->setupUi(this);
    ui_->term_entry->set_hint(
        QStringLiteral("Type here..."),
        QStringLiteral("The word or expression whose company you want to see; a regular expression, as on the "
                       "Concordance page"));
    job_ = add_job(this, {ui_->table_collocates}, ui_->label_colloc_status);

    connect(ui_->btn_colloc_find, &QPushButton::clicked, this, &CollocatesPage::find);
    connect(ui_->btn_colloc_export, &QPushButton::clicked, this, &CollocatesPage::export_csv);
    connect(ui_->term_entry, &TermEntry::submitted, this, &CollocatesPage::find);
    connect(ui_->table_collocates, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // The view's row goes through table_row() to the row of shown_->rows it belongs to.
        show_in_concordance(ui_->table_collocates->result_model()->table_row(index.row()));
    });
    for (auto changed : {&Workspace::corpus_changed, &Workspace::speaker_map_changed})
        connect(&workspace(), changed, this, &CollocatesPage::clear_result);
    follow_scope_names({ui_->scope_colloc});
}

CollocatesPage::~CollocatesPage() = default;

void CollocatesPage::find() {
    const LineTable::Ptr table = workspace().corpus();
    // With no documents the user is told so and no job starts.
    if (table->document_count() == 0) {
        inform(no_documents_message());
        return;
    }
    CollocateOptions options;
    options.left = ui_->spin_colloc_left->value();
    options.right = ui_->spin_colloc_right->value();
    options.across_turns = ui_->check_colloc_across_turns->isChecked();
    options.min_frequency = ui_->spin_colloc_min->value();
    // Bad options stop here, before the term check, so no help box shows for a search that does
    // not run.
    if (const auto error = check_collocate_options(options)) {
        inform(*error);
        return;
    }
    // This may show a help box and switch the word mode; the request and pattern carry the mode as
    // it then stands.
    const EnteredTerm term = ui_->term_entry->checked(host()->dialogs());

    clear_result();
    // Set before the job ends; if the job fails or is cancelled, shown_ stays empty and
    // show_in_concordance() returns early, so this request is never used alone.
    shown_term_ = term.request;
    ui_->label_colloc_status->setText(QStringLiteral("Finding the collocates of %1...").arg(term.request.term));
    // The job gets the pattern, not the typed term, with copies of the cache pointer, table, map,
    // scope and options.
    job_.runner->run<Run>(
        [cache = workspace().layer_cache(), table, map = workspace().speaker_map(), scope = ui_->scope_colloc->scope(),
         summary = ui_->scope_colloc->summary(), pattern = term.pattern, options](const CancelFlag* cancel) {
            QElapsedTimer timer;
            timer.start();
            Run run;
            run.scope = summary;
            QString error;
            const auto in = layer_in_scope(*cache, table, map, scope, cancel, &error);
            // No layer with an error text is a failure shown to the user; no layer with an empty
            // error is a cancel, and the Run goes back with no collocates.
            if (!in) {
                if (!error.isEmpty())
                    run.error = error;
                return run; // cancelled: the result is never shown
            }
            run.layer = in->layer;
            auto collocates =
                std::make_shared<const Collocates>(find_collocates(*run.layer, pattern, in->scope, options, cancel));
            // An error from the search travels in the Run, and show_run() then shows only that.
            run.error = collocates->error;
            run.table = collocates_table(run.layer, collocates);
            run.collocates = std::move(collocates);
            // Nanoseconds over 1e9 give seconds: 800,000,000 ns is 0.80 s in the status line.
            run.seconds = timer.nsecsElapsed() / 1e9;
            return run;
        },
        [this](Run& run) { show_run(run); });
}

void CollocatesPage::show_run(Run& run) {
    // An error wins over any rows: only the message is shown and the table stays empty.
    if (run.error) {
        ui_->label_colloc_status->clear();
        inform(*run.error);
        return;
    }
    // Neither error nor collocates means a cancelled run: nothing on the page changes.
    if (!run.collocates)
        return;
    shown_ = run.collocates;
    ui_->table_collocates->result_model()->set_table(std::move(run.table), {QStringLiteral("Freq")});
    ui_->btn_colloc_export->setEnabled(true);
    // Hits, tokens in scope and rows are passed through grouped() before they go into the status
    // line, whose seconds show with two decimals.
    ui_->label_colloc_status->setText(QStringLiteral("%1 hits in %2 tokens in scope (%3); %4 rows; %5 s")
                                          .arg(grouped(shown_->hits), grouped(shown_->tokens_in_scope), run.scope,
                                               grouped(static_cast<std::int64_t>(shown_->rows.size())))
                                          .arg(run.seconds, 0, 'f', 2));
}

void CollocatesPage::clear_result() {
    job_.runner->cancel();
    shown_.reset();
    ui_->table_collocates->result_model()->clear();
    ui_->btn_colloc_export->setEnabled(false);
    ui_->label_colloc_status->clear();
}

void CollocatesPage::export_csv() {
    download_tables({ui_->table_collocates->result_model()->shown_table()});
}

void CollocatesPage::show_in_concordance(int table_row) {
    // A row of -1 or past the end, or a click with nothing shown, does nothing.
    if (!shown_ || table_row < 0 || table_row >= static_cast<int>(shown_->rows.size()))
        return;
    // The request keeps the term, word mode and match of the shown search; only the sort is added.
    ConcordanceRequest request = shown_term_;
    const bool left = shown_->rows[static_cast<std::size_t>(table_row)].side() == CollocateSide::Left;
    // A row on the Left side sorts the concordance by KwicKey::L1, a row on any other side by R1.
    request.sort = {left ? KwicKey::L1 : KwicKey::R1};
    host()->show_concordance(request);
}
