/*
 * Runs the page's three analyses, a speaker profile, a term counted by speaker and the transcript
 * check, each as a background job that reads a token layer from the workspace's layer cache and
 * hands a result table back to its tab. A run_ slot records a request (scope, its summary, the
 * by-document switch and the term) and the matching start_ method launches the job from that
 * record. Because the record is kept, speaker_map_changed can start the same jobs again quietly
 * under a new map. corpus_changed instead cancels every job, forgets the requests and empties the
 * tables. Errors go to the tab's status line and, unless the run is quiet, to a message box as
 * well.
 */
#include "pages/speakers/speakers_page.h"

#include "analysis/speaker_profile.h"
#include "analysis/term_by_speaker.h"
#include "analysis/term_hits.h"
#include "common/dialogs.h"
#include "common/job_runner.h"
#include "common/page_support.h"
#include "common/result_table_model.h"
#include "common/term_entry.h"

#include "ui_speakers_page.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLocale>
#include <QTabBar>

using namespace pelmora;

namespace {

/** What a profile or term job hands back: the table, or why there is none. */
struct TableOutcome {
    // Left empty when the work stops early; an empty table with an empty error means there is
    // nothing to report, as when the term search was cancelled.
    std::optional<ResultTable> table;
    QString error;
    // Sums of the table's Tokens and Hits columns, used only for the status line; hits stays 0 for
    // a profile.
    qint64 tokens = 0;
    qint64 hits = 0;
    double seconds = 0;
};

// For example rows_and_time(1, 0.5) gives "1 row; 0.50 s" and rows_and_time(4, 0.314) gives "4
// rows; 0.31 s".
QString rows_and_time(int rows, double seconds) {
    return QStringLiteral("%1 %2; %3 s")
        .arg(grouped(rows), rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"),
             QString::number(seconds, 'f', 2));
}

} // namespace

SpeakersPage::SpeakersPage(AnalysisHost* host, QWidget* parent)
    : AnalysisPage(host, parent), ui_(new Ui::SpeakersPage) {
    ui_->setupUi(this);
    ui_->map_editor->attach(host);
    ui_->term_entry->set_hint(QStringLiteral("e.g. precedent"),
                              QStringLiteral("A word or expression, read as on the Concordance page (a regular "
                                             "expression); Enter runs it"));
    ui_->tabs_speakers->tabBar()->setExpanding(false);
    ui_->tabs_speakers->tabBar()->setDrawBase(false);
    // Whole-row selection makes one click pick a complete code row, which use_suggestions turns
    // into a table row.
    ui_->table_check_codes->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui_->table_check_documents->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Flags and suggestions sit mostly on the rarest codes, at the bottom: every row decides the widths.
    ui_->table_check_codes->horizontalHeader()->setResizeContentsPrecision(-1);
    // The code table gets three parts of the tab's height for every two parts given to the
    // document table.
    ui_->layout_check->setStretchFactor(ui_->table_check_codes, 3);
    ui_->layout_check->setStretchFactor(ui_->table_check_documents, 2);
    // The indicators are made last, so that each lies above everything on its tab.
    profile_job_ = make_job(ui_->tab_profile, {ui_->table_profile}, ui_->label_profile_status);
    term_job_ = make_job(ui_->tab_term, {ui_->table_term}, ui_->label_term_status);
    check_job_ =
        make_job(ui_->tab_check, {ui_->table_check_codes, ui_->table_check_documents}, ui_->label_check_status);

    connect(ui_->btn_profile_run, &QPushButton::clicked, this, &SpeakersPage::run_profile);
    connect(ui_->btn_term_run, &QPushButton::clicked, this, &SpeakersPage::run_term);
    connect(ui_->term_entry, &TermEntry::submitted, this, &SpeakersPage::run_term);
    // The button runs the check loudly, so an empty corpus gets a message box; quiet checks come
    // only from speaker_map_changed.
    connect(ui_->btn_check_run, &QPushButton::clicked, this, [this] { start_check(false); });
    connect(ui_->btn_check_use, &QPushButton::clicked, this, &SpeakersPage::use_suggestions);
    connect(ui_->btn_profile_export, &QPushButton::clicked, this,
            [this] { export_shown({ui_->table_profile->result_model()->shown_table()}); });
    connect(ui_->btn_term_export, &QPushButton::clicked, this,
            [this] { export_shown({ui_->table_term->result_model()->shown_table()}); });
    connect(ui_->btn_check_export, &QPushButton::clicked, this, [this] {
        export_shown({ui_->table_check_codes->result_model()->shown_table(),
                      ui_->table_check_documents->result_model()->shown_table()});
    });
    connect(ui_->table_term, &QAbstractItemView::doubleClicked, this, &SpeakersPage::show_term_concordance);
    connect(ui_->table_check_documents, &QAbstractItemView::doubleClicked, this, &SpeakersPage::show_checked_document);
    connect(ui_->tabs_speakers, &QTabWidget::currentChanged, this, [this] {
        // The check and the map cover every document and speaker; their tables get the room.
        const QWidget* tab = ui_->tabs_speakers->currentWidget();
        ui_->scope_picker->setVisible(tab == ui_->tab_profile || tab == ui_->tab_term);
    });

    follow_scope_names({ui_->scope_picker});
    connect(&workspace(), &Workspace::corpus_changed, this, &SpeakersPage::corpus_changed);
    connect(&workspace(), &Workspace::speaker_map_changed, this, &SpeakersPage::speaker_map_changed);
}

SpeakersPage::~SpeakersPage() = default;

// Each job gets "Cancelled." as its cancel text from add_job, plus a status that switches to
// "Running…" whenever the runner starts.
SpeakersPage::Job SpeakersPage::make_job(QWidget* tab, std::initializer_list<QWidget*> tables, QLabel* status) {
    // A figure computed again under a new speaker map fails quietly: the status line says why.
    Job job = add_job(tab, tables, status, QStringLiteral("Cancelled."), false);
    // This also fires for quiet reruns, so old counts never sit beside a running job.
    connect(job.runner, &JobRunner::started, status, [status] { status->setText(QStringLiteral("Running\u2026")); });
    return job;
}

// The status line always shows the message; a message box appears only on loud runs, so reruns
// caused by a map change never open dialogs.
void SpeakersPage::fail(const Job& job, const QString& message, bool quiet) {
    job.status->setText(message);
    if (!quiet)
        inform(message);
}

// An empty error means success and returns false. Otherwise the table is emptied so that old rows
// do not appear under the error.
bool SpeakersPage::failed(const QString& error, const Job& job, ResultTableView* view, bool quiet) {
    if (error.isEmpty())
        return false;
    view->result_model()->clear();
    fail(job, error, quiet);
    return true;
}

// Reports loudly whatever the caller's quiet flag is, and only when the corpus holds zero
// documents.
bool SpeakersPage::no_documents(const Job& job) {
    if (workspace().corpus()->document_count() > 0)
        return false;
    fail(job, QStringLiteral("You have not uploaded any file yet, please upload files to analyse."), false);
    return true;
}

// Requests are dropped as well as jobs cancelled, so a later speaker map change does not rerun
// analyses that were made for the old documents.
void SpeakersPage::corpus_changed() {
    for (const Job& job : {profile_job_, term_job_, check_job_})
        job.runner->cancel();
    profile_request_.reset();
    term_request_.reset();
    check_requested_ = false;
    // With check_ gone, use_suggestions and show_checked_document refuse to act until a new check
    // has finished, since both index into it.
    check_.reset();
    for (ResultTableView* view :
         {ui_->table_profile, ui_->table_term, ui_->table_check_codes, ui_->table_check_documents})
        view->result_model()->clear();
    for (QLabel* status : {ui_->label_profile_status, ui_->label_term_status, ui_->label_check_status})
        status->setText(QStringLiteral("The documents changed: press Run for new figures."));
}

// Only analyses that have a recorded request, or a requested check, are started again, and every
// restart is quiet.
void SpeakersPage::speaker_map_changed() {
    // Shown results were computed under the old map: they are computed again under the new one.
    if (profile_request_)
        start_profile(true);
    if (term_request_)
        start_term(true);
    if (check_requested_)
        start_check(true);
}

void SpeakersPage::export_shown(const std::vector<ResultTable>& tables) {
    download_tables(tables, QStringLiteral("There is nothing to export yet: run the analysis first."));
}

// The scope, summary and switch are frozen when Run is pressed, so later edits to the scope picker
// do not change a rerun under a new map.
void SpeakersPage::run_profile() {
    if (no_documents(profile_job_))
        return;
    profile_request_ = ProfileRequest{ui_->scope_picker->scope(), ui_->scope_picker->summary(),
                                      ui_->check_profile_by_document->isChecked()};
    start_profile(false);
}

void SpeakersPage::start_profile(bool quiet) {
    // Precondition: profile_request_ is set. A copy is taken so the finish step keeps this run's
    // summary even if a new run replaces the record meanwhile.
    const ProfileRequest request = *profile_request_;
    profile_job_.runner->run<TableOutcome>(
        [cache = workspace().layer_cache(), table = workspace().corpus(), map = workspace().speaker_map(),
         scope = request.scope, by_document = request.by_document](const CancelFlag* cancel) {
            QElapsedTimer timer;
            timer.start();
            TableOutcome out;
            // On failure layer_in_scope returns nothing and may write the reason into out.error;
            // the outcome then carries no table.
            const auto in = layer_in_scope(*cache, table, map, scope, cancel, &out.error);
            if (!in)
                return out;
            out.table = speaker_profile(in->layer, in->scope, by_document, cancel);
            if (out.table)
                out.tokens = column_total(*out.table, QStringLiteral("Tokens"));
            out.seconds = timer.nsecsElapsed() / 1e9;
            return out;
        },
        [this, request, quiet](TableOutcome& out) {
            // An outcome with neither error nor table leaves the table and status as they were.
            if (failed(out.error, profile_job_, ui_->table_profile, quiet) || !out.table)
                return;
            ui_->table_profile->result_model()->set_table(std::move(*out.table), {QStringLiteral("Share")});
            // For example "12,345 tokens in scope; 4 rows; 0.31 s — " followed by the scope
            // summary.
            profile_job_.status->setText(
                QStringLiteral("%1 tokens in scope; %2 \u2014 %3")
                    .arg(grouped(out.tokens),
                         rows_and_time(ui_->table_profile->result_model()->rowCount(), out.seconds), request.summary));
        });
}

// A blank or whitespace-only term is refused before anything is recorded, so term_request_ keeps
// its earlier value.
void SpeakersPage::run_term() {
    if (no_documents(term_job_))
        return;
    if (ui_->term_entry->text().trimmed().isEmpty()) {
        fail(term_job_, QStringLiteral("Type the term to count first."), false);
        return;
    }
    const EnteredTerm entered = ui_->term_entry->checked(host()->dialogs());
    term_request_ = TermRequest{ui_->scope_picker->scope(), ui_->scope_picker->summary(), entered.request,
                                entered.pattern, ui_->check_term_by_document->isChecked()};
    start_term(false);
}

// Same flow as start_profile: the request copy is taken first, the layer is restricted to the
// scope, and then the hits are counted per speaker.
void SpeakersPage::start_term(bool quiet) {
    const TermRequest request = *term_request_;
    term_job_.runner->run<TableOutcome>(
        [cache = workspace().layer_cache(), table = workspace().corpus(), map = workspace().speaker_map(),
         scope = request.scope, pattern = request.pattern,
         by_document = request.by_document](const CancelFlag* cancel) {
            QElapsedTimer timer;
            timer.start();
            TableOutcome out;
            const auto in = layer_in_scope(*cache, table, map, scope, cancel, &out.error);
            if (!in)
                return out;
            const TermHits hits = find_term_hits(*in->layer, pattern, in->scope, cancel);
            // A pattern error, such as a regular expression that does not compile, becomes the
            // job's error; a cancelled search returns with neither error nor table.
            if (hits.error) {
                out.error = *hits.error;
                return out;
            }
            if (hits.cancelled)
                return out;
            out.table = term_by_speaker(in->layer, in->scope, hits.hits, by_document, cancel);
            if (out.table) {
                out.tokens = column_total(*out.table, QStringLiteral("Tokens"));
                out.hits = column_total(*out.table, QStringLiteral("Hits"));
            }
            out.seconds = timer.nsecsElapsed() / 1e9;
            return out;
        },
        [this, request, quiet](TableOutcome& out) {
            if (failed(out.error, term_job_, ui_->table_term, quiet) || !out.table)
                return;
            ui_->table_term->result_model()->set_table(std::move(*out.table),
                                                       {QStringLiteral("Per 1,000"), QStringLiteral("Range")});
            // For example "1 hit of “precedent” in 5,000 tokens in scope; 3 rows; 0.12 s — "
            // followed by the scope summary.
            term_job_.status->setText(
                QStringLiteral("%1 %2 of \u201c%3\u201d in %4 tokens in scope; %5 \u2014 %6")
                    .arg(grouped(out.hits), out.hits == 1 ? QStringLiteral("hit") : QStringLiteral("hits"),
                         request.term.term, grouped(out.tokens),
                         rows_and_time(ui_->table_term->result_model()->rowCount(), out.seconds), request.summary));
        });
}

// Uses the recorded term, not the current text of the entry, and does nothing while the term table
// is empty.
void SpeakersPage::show_term_concordance() {
    if (term_request_ && ui_->table_term->result_model()->rowCount() > 0)
        host()->show_concordance(term_request_->term);
}
