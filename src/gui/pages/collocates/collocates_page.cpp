#include "pages/collocates/collocates_page.h"

#include "common/dialogs.h"
#include "common/job_runner.h"
#include "common/page_support.h"
#include "common/result_table_model.h"
#include "common/spinner_widget.h"
#include "common/table_export.h"
#include "concordance/search_term.h"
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
    : QWidget(parent), host_(host), ui_(new Ui::CollocatesPage), runner_(new JobRunner(this)) {
    ui_->setupUi(this);
    // Last child, so that it lies above the table it covers.
    spinner_ = new SpinnerWidget(this);

    connect(ui_->btn_colloc_find, &QPushButton::clicked, this, &CollocatesPage::find);
    connect(ui_->btn_colloc_export, &QPushButton::clicked, this, &CollocatesPage::export_csv);
    connect(ui_->lineEdit_colloc_term, &QLineEdit::returnPressed, this, &CollocatesPage::find);
    connect(ui_->radio_colloc_multi, &QRadioButton::toggled, this, [this](bool multi) {
        // As on the Concordance page: a compound term is matched as it is.
        if (multi)
            ui_->radio_colloc_equals->setChecked(true);
        ui_->widget_colloc_match_mode->setEnabled(!multi);
    });
    connect(ui_->table_collocates, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        show_in_concordance(ui_->table_collocates->result_model()->table_row(index.row()));
    });

    attach_job(this, host_, runner_, spinner_, ui_->table_collocates, ui_->label_colloc_status);
    for (auto changed : {&Workspace::corpus_changed, &Workspace::speaker_map_changed})
        connect(&host_->workspace(), changed, this, &CollocatesPage::clear_result);
    follow_scope_names(this, host_, ui_->scope_colloc);
    follow_page_font(this);
}

CollocatesPage::~CollocatesPage() = default;

void CollocatesPage::find() {
    const LineTable::Ptr table = host_->workspace().corpus();
    if (table->document_count() == 0) {
        host_->dialogs().information(this, QStringLiteral("Information Box"), no_documents_message());
        return;
    }
    CollocateOptions options;
    options.left = ui_->spin_colloc_left->value();
    options.right = ui_->spin_colloc_right->value();
    options.across_turns = ui_->check_colloc_across_turns->isChecked();
    options.min_frequency = ui_->spin_colloc_min->value();
    if (const auto error = check_collocate_options(options)) {
        host_->dialogs().information(this, QStringLiteral("Information Box"), *error);
        return;
    }

    const TermCheck check = check_term(ui_->lineEdit_colloc_term->text(),
                                       ui_->radio_colloc_multi->isChecked() ? WordMode::Multi : WordMode::Single);
    if (check.help_message) {
        host_->dialogs().help(this, *check.help_message);
        use_word_mode(check.suggested);
    }
    // The match mode is read after the help box may have switched the word mode.
    ConcordanceRequest term;
    term.term = ui_->lineEdit_colloc_term->text().trimmed();
    term.mode = ui_->radio_colloc_multi->isChecked() ? WordMode::Multi : WordMode::Single;
    term.match = ui_->radio_colloc_starts_with->isChecked() ? MatchMode::StartsWith
                 : ui_->radio_colloc_ends_with->isChecked() ? MatchMode::EndsWith
                 : ui_->radio_colloc_anywhere->isChecked()  ? MatchMode::Anywhere
                                                            : MatchMode::Equals;
    const QString pattern = pattern_for(check.token, term.match);

    clear_result();
    shown_term_ = term;
    ui_->label_colloc_status->setText(QStringLiteral("Finding the collocates of %1...").arg(term.term));
    runner_->run<Run>(
        [cache = host_->workspace().layer_cache(), table, map = host_->workspace().speaker_map(), scope = ui_->scope_colloc->scope(),
         summary = ui_->scope_colloc->summary(), pattern, options](const CancelFlag* cancel) {
            QElapsedTimer timer;
            timer.start();
            Run run;
            run.scope = summary;
            QString error;
            const auto in = layer_in_scope(*cache, table, map, scope, cancel, &error);
            if (!in) {
                if (!error.isEmpty())
                    run.error = error;
                return run; // cancelled: the result is never shown
            }
            run.layer = in->layer;
            auto collocates =
                std::make_shared<const Collocates>(find_collocates(*run.layer, pattern, in->scope, options, cancel));
            run.error = collocates->error;
            run.table = collocates_table(run.layer, collocates);
            run.collocates = std::move(collocates);
            run.seconds = timer.nsecsElapsed() / 1e9;
            return run;
        },
        [this](Run& run) { show_run(run); });
}

void CollocatesPage::show_run(Run& run) {
    if (run.error) {
        ui_->label_colloc_status->clear();
        host_->dialogs().information(this, QStringLiteral("Information Box"), *run.error);
        return;
    }
    if (!run.collocates)
        return;
    shown_ = run.collocates;
    ui_->table_collocates->result_model()->set_table(std::move(run.table), {QStringLiteral("Freq")});
    ui_->btn_colloc_export->setEnabled(true);
    ui_->label_colloc_status->setText(QStringLiteral("%1 hits in %2 tokens in scope (%3); %4 rows; %5 s")
                                          .arg(grouped(shown_->hits), grouped(shown_->tokens_in_scope), run.scope,
                                               grouped(static_cast<std::int64_t>(shown_->rows.size())))
                                          .arg(run.seconds, 0, 'f', 2));
}

void CollocatesPage::clear_result() {
    runner_->cancel();
    shown_.reset();
    ui_->table_collocates->result_model()->clear();
    ui_->btn_colloc_export->setEnabled(false);
    ui_->label_colloc_status->clear();
}

void CollocatesPage::use_word_mode(WordMode mode) {
    (mode == WordMode::Multi ? ui_->radio_colloc_multi : ui_->radio_colloc_single)->setChecked(true);
}

void CollocatesPage::export_csv() {
    export_tables_as_csv(this, *host_, {ui_->table_collocates->result_model()->shown_table()});
}

void CollocatesPage::show_in_concordance(int table_row) {
    if (!shown_ || table_row < 0 || table_row >= static_cast<int>(shown_->rows.size()))
        return;
    ConcordanceRequest request = shown_term_;
    const bool left = shown_->rows[static_cast<std::size_t>(table_row)].side() == CollocateSide::Left;
    request.sort = {left ? KwicKey::L1 : KwicKey::R1};
    host_->show_concordance(request);
}
