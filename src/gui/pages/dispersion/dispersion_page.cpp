#include "pages/dispersion/dispersion_page.h"

#include "common/analysis_host.h"
#include "common/dialogs.h"
#include "common/job_runner.h"
#include "common/page_support.h"
#include "common/result_table_model.h"
#include "common/spinner_widget.h"
#include "common/table_export.h"
#include "concordance/search_term.h"
#include "dispersion_plot.h"
#include "ui_dispersion_page.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>

#include <cmath>

using namespace pelmora;

/** What a dispersion job hands back: the figures, or why there are none. */
struct DispersionOutcome {
    TokenLayer::Ptr layer;
    std::shared_ptr<const Dispersion> dispersion;
    std::vector<ResultTable> tables; // the parts, then Range, DP, DPnorm
    QImage picture;                  // the plot, painted here so that the page only shows it
    QString error;
    double seconds = 0;
};

namespace {

const QString kInformation = QStringLiteral("Information Box");
constexpr int kShownColumns = 4; // Document or Speaker, Tokens, Hits, Per 1,000
const QString kPlotFilter = QStringLiteral("PNG Images (*.png);;SVG Images (*.svg)");

DispersionOutcome compute_dispersion(const std::shared_ptr<TokenLayerCache>& cache, const LineTable::Ptr& table,
                                     const SpeakerMap& map, const QString& pattern, const AnalysisScope& scope_names,
                                     DispersionBy by, const QString& term, qreal device_pixel_ratio,
                                     const CancelFlag* cancel) {
    DispersionOutcome out;
    QElapsedTimer timer;
    timer.start();
    const auto in = layer_in_scope(*cache, table, map, scope_names, cancel, &out.error);
    if (!in)
        return out;
    const TokenLayer::Ptr& layer = in->layer;
    auto dispersion = std::make_shared<const Dispersion>(find_dispersion(*layer, pattern, in->scope, by, cancel));
    if (dispersion->error) {
        out.error = *dispersion->error;
        return out;
    }
    if (dispersion->cancelled)
        return out;
    out.tables = dispersion_tables(layer, dispersion);
    // A plot of its own: fonts are not shared between threads.
    if (!plot_parts_refusal(dispersion->parts.size()))
        out.picture = dispersion_picture(DispersionPlot(layer, dispersion, term), device_pixel_ratio);
    out.layer = layer;
    out.dispersion = std::move(dispersion);
    out.seconds = timer.nsecsElapsed() / 1e9;
    return out;
}

/** Draws the plot anew on this thread (fonts are not shared between threads) and writes the file whole. */
bool write_plot_file(const TokenLayer::Ptr& layer, const std::shared_ptr<const Dispersion>& dispersion,
                     const QString& term, PlotFormat format, const QString& path) {
    const DispersionPlot plot(layer, dispersion, term);
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    if (!write_plot(plot, format, &picture))
        return false;
    return write_file_atomically(path,
                                 [&](QIODevice* out) { return out->write(picture.data()) == picture.data().size(); });
}

QString shown_figure(const QString& text) {
    return text.isEmpty() ? QStringLiteral("–") : text;
}

} // namespace

DispersionPage::DispersionPage(AnalysisHost* host, QWidget* parent)
    : QWidget(parent), ui_(new Ui::DispersionPage), host_(host), runner_(new JobRunner(this)) {
    ui_->setupUi(this);
    // The plot gets the larger share: it shows the same rows and where the hits lie.
    ui_->splitter_results->setSizes({2, 3});
    // Made last, so that it lies over the results.
    spinner_ = new SpinnerWidget(this);

    connect(ui_->btn_show_dispersion, &QPushButton::clicked, this, &DispersionPage::show_dispersion);
    connect(ui_->line_dispersion_term, &QLineEdit::returnPressed, this, &DispersionPage::show_dispersion);
    connect(ui_->btn_download_dispersion, &QPushButton::clicked, this, &DispersionPage::download_csv);
    connect(ui_->btn_save_plot, &QPushButton::clicked, this, &DispersionPage::save_plot);
    connect(ui_->radio_dispersion_single, &QRadioButton::toggled, this, &DispersionPage::word_mode_changed);
    connect(ui_->plot_dispersion, &DispersionPlotView::hit_clicked, this, &DispersionPage::open_hit);
    attach_job(this, host_, runner_, spinner_, ui_->splitter_results, ui_->label_dispersion_status);
    connect(&host_->workspace(), &Workspace::layer_ready, this, &DispersionPage::fill_names);
    connect(&host_->workspace(), &Workspace::corpus_changed, this, &DispersionPage::working_state_changed);
    connect(&host_->workspace(), &Workspace::speaker_map_changed, this, &DispersionPage::working_state_changed);
}

DispersionPage::~DispersionPage() = default;

void DispersionPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The list is filled when first seen, so that no layer is built for a page nobody opens.
    if (names_stale_)
        if (const TokenLayer::Ptr layer = host_->workspace().current_layer())
            fill_names(layer);
}

void DispersionPage::fill_names(const TokenLayer::Ptr& layer) {
    if (!layer || layer->table() != host_->workspace().corpus())
        return;
    ui_->scope_dispersion->set_names(scope_document_names(*layer), scope_speaker_names(*layer));
    names_stale_ = false;
}

void DispersionPage::working_state_changed() {
    const bool had_result = runner_->busy() || dispersion_;
    runner_->cancel();
    clear_result();
    if (had_result)
        ui_->label_dispersion_status->setText(
            QStringLiteral("The documents or the speaker map changed: press SHOW DISPERSION for new figures."));
    names_stale_ = true;
    if (isVisible())
        if (const TokenLayer::Ptr layer = host_->workspace().current_layer())
            fill_names(layer);
}

void DispersionPage::word_mode_changed() {
    // A multi-word term is matched whole, as on the Concordance page.
    const bool single = ui_->radio_dispersion_single->isChecked();
    if (!single)
        ui_->radio_dispersion_equals->setChecked(true);
    for (QRadioButton* radio : {ui_->radio_dispersion_equals, ui_->radio_dispersion_starts_with,
                                ui_->radio_dispersion_ends_with, ui_->radio_dispersion_anywhere})
        radio->setEnabled(single);
}

void DispersionPage::show_dispersion() {
    const LineTable::Ptr table = host_->workspace().corpus();
    if (!table || table->document_count() == 0) {
        host_->dialogs().information(this, kInformation, no_documents_message());
        return;
    }
    const QString term = ui_->line_dispersion_term->text().trimmed();
    if (term.isEmpty()) {
        host_->dialogs().information(this, kInformation, QStringLiteral("Please type a term to locate first."));
        return;
    }
    const WordMode mode = ui_->radio_dispersion_single->isChecked() ? WordMode::Single : WordMode::Multi;
    const TermCheck check = check_term(term, mode);
    if (check.help_message) {
        host_->dialogs().help(this, *check.help_message);
        (check.suggested == WordMode::Single ? ui_->radio_dispersion_single : ui_->radio_dispersion_multi)
            ->setChecked(true);
    }
    // Read only now: the help box may have changed the word mode, and with it the match mode.
    const MatchMode match = ui_->radio_dispersion_starts_with->isChecked() ? MatchMode::StartsWith
                            : ui_->radio_dispersion_ends_with->isChecked() ? MatchMode::EndsWith
                            : ui_->radio_dispersion_anywhere->isChecked()  ? MatchMode::Anywhere
                                                                           : MatchMode::Equals;
    const QString pattern = pattern_for(check.token, match);
    const DispersionBy by =
        ui_->combo_dispersion_parts->currentIndex() == 1 ? DispersionBy::Speaker : DispersionBy::Document;
    const AnalysisScope scope = ui_->scope_dispersion->scope();
    const QString scope_summary = ui_->scope_dispersion->summary();

    ui_->label_dispersion_status->setText(QStringLiteral("Locating “%1”…").arg(term));
    runner_->run<DispersionOutcome>(
        [cache = host_->workspace().layer_cache(), table, map = host_->workspace().speaker_map(), pattern, scope, by, term,
         ratio = devicePixelRatioF()](const CancelFlag* cancel) {
            return compute_dispersion(cache, table, map, pattern, scope, by, term, ratio, cancel);
        },
        [this, term, scope_summary](DispersionOutcome& outcome) {
            term_ = term;
            show_outcome(outcome, scope_summary);
        });
}

void DispersionPage::show_outcome(DispersionOutcome& outcome, const QString& scope_summary) {
    clear_result();
    if (!outcome.dispersion) {
        if (outcome.error.isEmpty()) {
            ui_->label_dispersion_status->setText(QStringLiteral("Cancelled."));
            return;
        }
        ui_->label_dispersion_status->setText(QStringLiteral("Nothing was computed: %1").arg(outcome.error));
        host_->dialogs().information(this, kInformation, outcome.error);
        return;
    }
    layer_ = outcome.layer;
    dispersion_ = outcome.dispersion;

    const ResultTable& summary = outcome.tables[1];
    std::int64_t tokens = 0;
    for (const DispersionPart& p : dispersion_->parts)
        tokens += p.tokens;
    const bool by_document = dispersion_->by == DispersionBy::Document;
    ui_->label_dispersion_status->setText(
        QStringLiteral("Range %1 of %2 · DP %3 · DPnorm %4 · %5 hits in %6 tokens in scope: %7 · %8 · %9 s")
            .arg(summary.text(0, 0), grouped(static_cast<std::int64_t>(dispersion_->parts.size())),
                 shown_figure(summary.text(0, 1)), shown_figure(summary.text(0, 2)),
                 grouped(static_cast<std::int64_t>(dispersion_->hits.size())), grouped(tokens), scope_summary,
                 by_document ? QStringLiteral("by document") : QStringLiteral("by speaker"),
                 QString::number(outcome.seconds, 'f', 2)));

    // On screen the plot shows where the hits lie; the long Positions texts go only to the CSV, and
    // are never built or measured on the user-interface thread.
    figures_ = std::move(outcome.tables[0]);
    ResultTable shown = figures_;
    shown.captions = shown.captions.mid(0, kShownColumns);
    shown.numeric.resize(static_cast<std::size_t>(shown.captions.size()));
    ui_->table_dispersion->result_model()->set_table(std::move(shown), {QStringLiteral("Per 1,000")});
    if (const auto refusal = plot_parts_refusal(dispersion_->parts.size()))
        ui_->label_dispersion_status->setText(ui_->label_dispersion_status->text() + QStringLiteral(" · ") + *refusal);
    else
        ui_->plot_dispersion->set_plot(std::make_shared<const DispersionPlot>(layer_, dispersion_, term_),
                                       std::move(outcome.picture));
}

void DispersionPage::clear_result() {
    layer_.reset();
    dispersion_.reset();
    figures_ = ResultTable();
    ui_->table_dispersion->result_model()->clear();
    ui_->plot_dispersion->set_plot(nullptr);
}

void DispersionPage::open_hit(std::size_t hit) {
    if (!dispersion_ || hit >= dispersion_->hits.size())
        return;
    const TermHit& h = dispersion_->hits[hit];
    host_->show_in_file_view(layer_->table()->document(h.document).name(), h.line);
}

void DispersionPage::download_csv() {
    if (!dispersion_) {
        host_->dialogs().information(
            this, kInformation, QStringLiteral("There are no figures to download yet: press SHOW DISPERSION first."));
        return;
    }
    // Every column, the rows in the order shown.
    const ResultTableModel* model = ui_->table_dispersion->result_model();
    std::vector<int> order;
    for (int r = 0; r < model->rowCount(); ++r)
        order.push_back(model->table_row(r));
    export_tables_as_csv(this, *host_,
                         {reordered(figures_, std::move(order)), dispersion_tables(layer_, dispersion_)[1]});
}

void DispersionPage::save_plot() {
    if (!dispersion_) {
        host_->dialogs().information(this, kInformation,
                                     QStringLiteral("There is no plot to save yet: press SHOW DISPERSION first."));
        return;
    }
    if (const auto refusal = plot_parts_refusal(dispersion_->parts.size())) {
        host_->dialogs().information(this, kInformation, *refusal);
        return;
    }
    QString path = host_->dialogs().save_file_name(this, QStringLiteral("Save Plot"), kPlotFilter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");
    const std::optional<PlotFormat> format = plot_format_for(path);
    if (!format) {
        host_->dialogs().information(this, kInformation,
                                     QStringLiteral("Please save the plot as a .png or .svg file."));
        return;
    }
    write_and_report(this, *host_, [layer = layer_, dispersion = dispersion_, term = term_, format = *format, path] {
        return write_plot_file(layer, dispersion, term, format, path);
    });
}
