/*
 * Locates a term and shows how its hits spread over documents or speakers, as a figures table, a
 * status line and a plot. compute_dispersion() runs on the job runner and builds the layer, the
 * figures, the tables and a painted picture of the plot in one pass. show_outcome() then keeps the
 * layer, the dispersion and the full figures table, shows only their first columns and hands the
 * picture to the plot view. The CSV download, the plot file and the hit clicks all work from these
 * kept results, and any change to the corpus or speaker map drops them.
 */
#include "pages/dispersion/dispersion_page.h"

#include "common/analysis_host.h"
#include "common/dialogs.h"
#include "common/job_runner.h"
#include "common/page_support.h"
#include "common/result_table_model.h"
#include "common/table_export.h"
#include "common/term_entry.h"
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

// show_outcome() cuts the shown table's captions to this many columns; figures_ keeps the rest for
// the CSV.
constexpr int kShownColumns = 4; // Document or Speaker, Tokens, Hits, Per 1,000
const QString kPlotFilter = QStringLiteral("PNG Images (*.png);;SVG Images (*.svg)");

// Comes back with a null dispersion both on failure and on a cancel: a failure sets error, a
// cancel leaves it empty, and show_outcome() tells them apart that way. A failing layer_in_scope()
// writes its text straight into out.error.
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
    // Cancelled without an error: error stays empty and dispersion null, which show_outcome()
    // reports as cancelled.
    if (dispersion->cancelled)
        return out;
    out.tables = dispersion_tables(layer, dispersion);
    // A plot of its own: fonts are not shared between threads.
    if (!plot_parts_refusal(dispersion->parts.size()))
        out.picture = dispersion_picture(DispersionPlot(layer, dispersion, term), device_pixel_ratio);
    // Layer and dispersion are set only on success, so a non-null dispersion also means the tables
    // are filled.
    out.layer = layer;
    out.dispersion = std::move(dispersion);
    out.seconds = timer.nsecsElapsed() / 1e9;
    return out;
}

/** Draws the plot anew on this thread (fonts are not shared between threads) and writes the file whole. */
bool write_plot_file(const TokenLayer::Ptr& layer, const std::shared_ptr<const Dispersion>& dispersion,
                     const QString& term, PlotFormat format, const QString& path) {
    // The plot is drawn into memory first, so a failed drawing returns false before the file is
    // touched.
    const DispersionPlot plot(layer, dispersion, term);
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    if (!write_plot(plot, format, &picture))
        return false;
    // The whole picture is written in one go through write_file_atomically(), and the write counts
    // only if every byte went out.
    return write_file_atomically(path,
                                 [&](QIODevice* out) { return out->write(picture.data()) == picture.data().size(); });
}

QString shown_figure(const QString& text) {
    // An empty figure shows as a dash.
    return text.isEmpty() ? QStringLiteral("–") : text;
}

} // namespace

DispersionPage::DispersionPage(AnalysisHost* host, QWidget* parent)
    : AnalysisPage(host, parent), ui_(new Ui::DispersionPage) {
    ui_->setupUi(this);
    ui_->term_entry->set_hint(QStringLiteral("a word or expression"),
                              QStringLiteral("The word or expression to locate, as on the Concordance page (a regular "
                                             "expression); Enter shows its dispersion"));
    // The plot gets the larger share: it shows the same rows and where the hits lie.
    ui_->splitter_results->setSizes({2, 3});
    job_ = add_job(this, {ui_->splitter_results}, ui_->label_dispersion_status);

    connect(ui_->btn_show_dispersion, &QPushButton::clicked, this, &DispersionPage::show_dispersion);
    connect(ui_->term_entry, &TermEntry::submitted, this, &DispersionPage::show_dispersion);
    connect(ui_->btn_download_dispersion, &QPushButton::clicked, this, &DispersionPage::download_csv);
    connect(ui_->btn_save_plot, &QPushButton::clicked, this, &DispersionPage::save_plot);
    connect(ui_->plot_dispersion, &DispersionPlotView::hit_clicked, this, &DispersionPage::open_hit);
    for (auto changed : {&Workspace::corpus_changed, &Workspace::speaker_map_changed})
        connect(&workspace(), changed, this, &DispersionPage::working_state_changed);
    follow_scope_names({ui_->scope_dispersion});
}

DispersionPage::~DispersionPage() = default;

void DispersionPage::working_state_changed() {
    // Read before the cancel and the clear, which would otherwise make busy() and dispersion_ both
    // false.
    const bool had_result = job_.runner->busy() || dispersion_;
    job_.runner->cancel();
    clear_result();
    if (had_result)
        ui_->label_dispersion_status->setText(
            QStringLiteral("The documents or the speaker map changed: press SHOW DISPERSION for new figures."));
}

void DispersionPage::show_dispersion() {
    const LineTable::Ptr table = workspace().corpus();
    // A null corpus is treated like an empty one.
    if (!table || table->document_count() == 0) {
        inform(no_documents_message());
        return;
    }
    // An empty term is refused before checked(), so no help box shows for it.
    if (ui_->term_entry->text().trimmed().isEmpty()) {
        inform(QStringLiteral("Please type a term to locate first."));
        return;
    }
    const EnteredTerm entered = ui_->term_entry->checked(host()->dialogs());
    const QString term = entered.request.term;
    const QString pattern = entered.pattern;
    // Index 1 of the combo is by speaker; any other index is by document.
    const DispersionBy by =
        ui_->combo_dispersion_parts->currentIndex() == 1 ? DispersionBy::Speaker : DispersionBy::Document;
    const AnalysisScope scope = ui_->scope_dispersion->scope();
    const QString scope_summary = ui_->scope_dispersion->summary();

    ui_->label_dispersion_status->setText(QStringLiteral("Locating “%1”…").arg(term));
    job_.runner->run<DispersionOutcome>(
        [cache = workspace().layer_cache(), table, map = workspace().speaker_map(), pattern, scope, by, term,
         ratio = devicePixelRatioF()](const CancelFlag* cancel) {
            return compute_dispersion(cache, table, map, pattern, scope, by, term, ratio, cancel);
        },
        [this, term, scope_summary](DispersionOutcome& outcome) {
            // term_ takes the term of this run when its outcome arrives, so the shown plot and
            // save_plot() use the term the figures belong to.
            term_ = term;
            show_outcome(outcome, scope_summary);
        });
}

void DispersionPage::show_outcome(DispersionOutcome& outcome, const QString& scope_summary) {
    // Clearing first leaves an empty table and plot after a cancel or failure.
    clear_result();
    if (!outcome.dispersion) {
        if (outcome.error.isEmpty()) {
            ui_->label_dispersion_status->setText(QStringLiteral("Cancelled."));
            return;
        }
        ui_->label_dispersion_status->setText(QStringLiteral("Nothing was computed: %1").arg(outcome.error));
        inform(outcome.error);
        return;
    }
    layer_ = outcome.layer;
    dispersion_ = outcome.dispersion;

    // tables[1] holds the summary: row 0 has Range in column 0, DP in column 1 and DPnorm in
    // column 2.
    const ResultTable& summary = outcome.tables[1];
    std::int64_t tokens = 0;
    // The tokens of every part add up to the tokens in scope for the status line.
    for (const DispersionPart& p : dispersion_->parts)
        tokens += p.tokens;
    const bool by_document = dispersion_->by == DispersionBy::Document;
    // An empty DP or DPnorm shows as a dash; Range is shown as given, out of the number of parts.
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
    // The copy keeps only the first kShownColumns captions, with its numeric flags resized to
    // match; figures_ keeps every column for the CSV.
    ResultTable shown = figures_;
    shown.captions = shown.captions.mid(0, kShownColumns);
    shown.numeric.resize(static_cast<std::size_t>(shown.captions.size()));
    ui_->table_dispersion->result_model()->set_table(std::move(shown), {QStringLiteral("Per 1,000")});
    // With a refusal the reason is added to the status line and the plot stays empty from
    // clear_result(); otherwise the plot view gets the plot and the picture painted by the job.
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
    // A hit index from the plot view past the end, or a click with no figures, does nothing.
    if (!dispersion_ || hit >= dispersion_->hits.size())
        return;
    const TermHit& h = dispersion_->hits[hit];
    // The hit's document gives the file name and its line gives the place in the file view.
    host()->show_in_file_view(layer_->table()->document(h.document).name(), h.line);
}

void DispersionPage::download_csv() {
    if (!dispersion_) {
        inform(QStringLiteral("There are no figures to download yet: press SHOW DISPERSION first."));
        return;
    }
    // Every column, the rows in the order shown.
    const ResultTableModel* model = ui_->table_dispersion->result_model();
    // Each view row is mapped to its row in figures_, so the CSV follows the order and sorting
    // shown on screen while keeping every column.
    std::vector<int> order;
    for (int r = 0; r < model->rowCount(); ++r)
        order.push_back(model->table_row(r));
    // The summary table is built again from the kept layer and dispersion, and its entry 1 is
    // written after the figures.
    download_tables({reordered(figures_, std::move(order)), dispersion_tables(layer_, dispersion_)[1]});
}

void DispersionPage::save_plot() {
    if (!dispersion_) {
        inform(QStringLiteral("There is no plot to save yet: press SHOW DISPERSION first."));
        return;
    }
    // The same refusal that kept the plot off the screen stops it being saved.
    if (const auto refusal = plot_parts_refusal(dispersion_->parts.size())) {
        inform(*refusal);
        return;
    }
    QString path = host()->dialogs().save_file_name(this, QStringLiteral("Save Plot"), kPlotFilter);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");
    const std::optional<PlotFormat> format = plot_format_for(path);
    if (!format) {
        inform(QStringLiteral("Please save the plot as a .png or .svg file."));
        return;
    }
    // The write gets its own copies of the layer, dispersion, term, format and path, so clearing
    // the page while it runs does not touch them, and the plot is redrawn on the writing thread.
    write_and_report(this, *host(), [layer = layer_, dispersion = dispersion_, term = term_, format = *format, path] {
        return write_plot_file(layer, dispersion, term, format, path);
    });
}
