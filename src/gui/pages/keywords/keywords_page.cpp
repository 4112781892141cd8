/*
 * Runs the Keywords analysis for the page. find_keywords reads the target scope, the reference
 * scope (or none, for the rest of the corpus) and the minimum frequency from the widgets, then
 * hands compute_keywords to the job runner with the corpus, speaker map and layer cache captured
 * by value. compute_keywords builds the token layer for the target, resolves the reference against
 * that same layer and returns a KeywordsOutcome, which is then passed to show_outcome to fill the
 * table and status line. A change to the corpus or speaker map cancels any running job and clears
 * the table, and a double-clicked row asks the host for a concordance of its word.
 */
#include "pages/keywords/keywords_page.h"

#include "analysis/keywords.h"
#include "common/analysis_host.h"
#include "common/job_runner.h"
#include "common/page_support.h"
#include "common/result_table_model.h"
#include "ui_keywords_page.h"

#include <QElapsedTimer>

#include <algorithm>

using namespace pelmora;

/** What a keywords job hands back: the table, or why there is none. */
struct KeywordsOutcome {
    // Left null on every early return of compute_keywords: show_outcome reads a null value with an
    // empty error as a cancellation and with a non-empty error as a failure.
    std::shared_ptr<const Keywords> keywords;
    ResultTable table;
    QString error;
    // Set only on success, and covers building the layer as well as finding the keywords.
    double seconds = 0;
};

namespace {

KeywordsOutcome compute_keywords(const std::shared_ptr<TokenLayerCache>& cache, const LineTable::Ptr& table,
                                 const SpeakerMap& map, const AnalysisScope& target_scope,
                                 const std::optional<AnalysisScope>& reference_scope, int min_frequency,
                                 const CancelFlag* cancel) {
    KeywordsOutcome out;
    QElapsedTimer timer;
    timer.start();
    // On failure layer_in_scope returns nothing and may have written the reason into out.error;
    // the outcome goes back with keywords still null.
    const auto in = layer_in_scope(*cache, table, map, target_scope, cancel, &out.error);
    if (!in)
        return out;
    const TokenLayer::Ptr& layer = in->layer;
    const ResolvedScope& target = in->scope;
    std::optional<ResolvedScope> reference;
    if (reference_scope) {
        // The reference is resolved against the target's layer, so both token counts come from the
        // same tokenisation.
        reference = resolve_scope(*layer, *reference_scope, &out.error);
        if (!reference)
            return out;
    }
    // Held through a shared pointer to const so that keywords_table and the outcome can both keep
    // it without copying the rows.
    auto keywords = std::make_shared<const Keywords>(find_keywords(*layer, target, reference, min_frequency, cancel));
    if (keywords->error) {
        out.error = *keywords->error;
        return out;
    }
    // Checked after the error, so a cancelled run returns with an empty error and is shown as
    // "Cancelled.".
    if (keywords->cancelled)
        return out;
    out.table = keywords_table(layer, keywords);
    out.keywords = std::move(keywords);
    // Nanoseconds to seconds: 1,500,000,000 ns gives 1.5, shown in the status as "1.50 s".
    out.seconds = timer.nsecsElapsed() / 1e9;
    return out;
}

} // namespace

KeywordsPage::KeywordsPage(AnalysisHost* host, QWidget* parent)
    : AnalysisPage(host, parent), ui_(new Ui::KeywordsPage) {
    ui_->setupUi(this);
    // The job ties the runner to the table and the status label that show a run's progress.
    job_ = add_job(this, {ui_->table_keywords}, ui_->label_keywords_status);
    // The picker's own style sheet would keep its texts white when it is switched off.
    ui_->scope_reference->setStyleSheet(
        ui_->scope_reference->styleSheet() +
        QStringLiteral("\nQLabel:disabled, QListWidget:disabled, QComboBox:disabled { color: rgb(110, 116, 130); }"));

    connect(ui_->btn_find_keywords, &QPushButton::clicked, this, &KeywordsPage::find_keywords);
    connect(ui_->btn_download_keywords, &QPushButton::clicked, this, &KeywordsPage::download_csv);
    // Ticking "rest of the corpus" greys the reference picker; find_keywords then sends no
    // reference scope at all.
    connect(ui_->check_rest_of_corpus, &QCheckBox::toggled, this,
            [this](bool rest) { ui_->scope_reference->setEnabled(!rest); });
    connect(ui_->table_keywords, &QAbstractItemView::doubleClicked, this, &KeywordsPage::show_concordance_of_row);
    for (auto changed : {&Workspace::corpus_changed, &Workspace::speaker_map_changed})
        connect(&workspace(), changed, this, &KeywordsPage::working_state_changed);
    follow_scope_names({ui_->scope_target, ui_->scope_reference});
}

KeywordsPage::~KeywordsPage() = default;

void KeywordsPage::working_state_changed() {
    // Worked out before cancel() and clear(), which would both make it false; the message appears
    // only when a result or a running job was actually lost.
    const bool had_result = job_.runner->busy() || !ui_->table_keywords->result_model()->table().captions.isEmpty();
    job_.runner->cancel();
    ui_->table_keywords->result_model()->clear();
    if (had_result)
        ui_->label_keywords_status->setText(
            QStringLiteral("The documents or the speaker map changed: press FIND KEYWORDS for new figures."));
}

void KeywordsPage::find_keywords() {
    const LineTable::Ptr table = workspace().corpus();
    if (!table || table->document_count() == 0) {
        inform(no_documents_message());
        return;
    }
    const AnalysisScope target = ui_->scope_target->scope();
    std::optional<AnalysisScope> reference;
    // With the box ticked, reference stays nullopt and this summary names what find_keywords
    // compares against instead.
    QString reference_summary = QStringLiteral("the rest of the corpus");
    if (!ui_->check_rest_of_corpus->isChecked()) {
        reference = ui_->scope_reference->scope();
        reference_summary = ui_->scope_reference->summary();
    }
    const QString target_summary = ui_->scope_target->summary();
    const int min_frequency = ui_->spin_min_frequency->value();

    ui_->label_keywords_status->setText(QStringLiteral("Finding keywords…"));
    // Everything the job reads is captured by value, so it neither touches the widgets nor rereads
    // the workspace while running.
    job_.runner->run<KeywordsOutcome>(
        [cache = workspace().layer_cache(), table, map = workspace().speaker_map(), target, reference,
         min_frequency](const CancelFlag* cancel) {
            return compute_keywords(cache, table, map, target, reference, min_frequency, cancel);
        },
        [this, target_summary, reference_summary](KeywordsOutcome& outcome) {
            show_outcome(outcome, target_summary, reference_summary);
        });
}

void KeywordsPage::show_outcome(KeywordsOutcome& outcome, const QString& target_summary,
                                const QString& reference_summary) {
    ResultTableModel* model = ui_->table_keywords->result_model();
    // No keywords means either cancellation or failure; the table is cleared in both cases so no
    // stale figures stay beside the new status.
    if (!outcome.keywords) {
        model->clear();
        if (outcome.error.isEmpty()) {
            ui_->label_keywords_status->setText(QStringLiteral("Cancelled."));
            return;
        }
        ui_->label_keywords_status->setText(QStringLiteral("Nothing was computed: %1").arg(outcome.error));
        inform(
            QStringLiteral("%1 Please choose other documents or speakers; nothing was computed.").arg(outcome.error));
        return;
    }
    const Keywords& k = *outcome.keywords;
    // Only positive keywords are counted; negative ones are the remainder, e.g. 120 rows with 80
    // positive gives "(80 +, 40 −)".
    const auto positive = std::count_if(k.rows.begin(), k.rows.end(), [](const KeywordRow& r) { return r.positive; });
    // One arg() call, so that a name holding "%1" is never taken for a place holder.
    QString status =
        QStringLiteral("%1 keywords (%2 +, %3 −) · target %4 tokens: %5 · reference %6 tokens: %7 · %8 s")
            .arg(grouped(static_cast<std::int64_t>(k.rows.size())), grouped(positive),
                 grouped(static_cast<std::int64_t>(k.rows.size()) - positive), grouped(k.target_tokens), target_summary,
                 grouped(k.reference_tokens), reference_summary, QString::number(outcome.seconds, 'f', 2));
    // The overlap note is appended only when keywords_overlap_note has something to say about
    // these scopes.
    if (const auto note = keywords_overlap_note(k))
        status += QStringLiteral(" · ") + *note;
    ui_->label_keywords_status->setText(status);
    model->set_table(std::move(outcome.table), {QStringLiteral("LL")});
}

void KeywordsPage::show_concordance_of_row(const QModelIndex& index) {
    if (!index.isValid())
        return;
    const ResultTableModel* model = ui_->table_keywords->result_model();
    ConcordanceRequest request;
    // The view row goes through table_row before the text is read, and column 0 holds the word
    // itself.
    request.term = model->table().text(model->table_row(index.row()), 0);
    // A single word matched exactly, so the concordance shows that keyword and not words that
    // merely contain it.
    request.mode = WordMode::Single;
    request.match = MatchMode::Equals;
    host()->show_concordance(request);
}

// shown_table gives the table as the view shows it, so the file matches what is on screen.
void KeywordsPage::download_csv() {
    download_tables({ui_->table_keywords->result_model()->shown_table()},
                    QStringLiteral("There is no table to download yet: press FIND KEYWORDS first."));
}
