/*
 * Gives analysis pages shared helpers. add_job wires a JobRunner to a spinner placed over chosen
 * widgets and to a status label. follow_scope_names keeps scope pickers filled from the current
 * token layer. inform and download_tables go through the host's dialogs and CSV export.
 * EventWatcher is a filter owned by the widget it watches; it runs a callback for one event type
 * and lets the event pass on.
 */
#include "common/analysis_page.h"

#include "common/analysis_host.h"
#include "common/dialogs.h"
#include "common/job_runner.h"
#include "common/page_support.h"
#include "common/scope_picker.h"
#include "common/spinner_widget.h"
#include "common/table_export.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>

#include <functional>

namespace {

// Calls back when a widget receives events of one type.
class EventWatcher : public QObject {
public:
    EventWatcher(QWidget* watched, QEvent::Type type, std::function<void()> seen)
        : QObject(watched), type_(type), seen_(std::move(seen)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == type_)
            seen_();
        // Returning the base result lets every event go on to the widget.
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type type_;
    std::function<void()> seen_;
};

void show_names(ScopePicker* picker, const pelmora::TokenLayer& layer) {
    picker->set_names(scope_document_names(layer), scope_speaker_names(layer));
}

} // namespace

AnalysisPage::AnalysisPage(AnalysisHost* host, QWidget* parent) : QWidget(parent), host_(host) {
    // Under a style sheet the text fields inside spin boxes keep the font they had when first
    // polished, and the window sets the page's font only after the page is built.
    new EventWatcher(this, QEvent::FontChange, [this] {
        for (QAbstractSpinBox* spin : findChildren<QAbstractSpinBox*>())
            for (QLineEdit* field : spin->findChildren<QLineEdit*>())
                field->setFont(font());
    });
}

AnalysisPage::~AnalysisPage() = default;

Workspace& AnalysisPage::workspace() const {
    return host_->workspace();
}

AnalysisPage::Job AnalysisPage::add_job(QWidget* area, std::initializer_list<QWidget*> covered, QLabel* status,
                                        const QString& cancelled, bool failure_box) {
    // The runner is a child of the page and the spinner a child of area. The lambdas below copy
    // the three pointers, so they stay valid only while those widgets live.
    Job job{new JobRunner(this), new SpinnerWidget(area), status};
    job.spinner->set_cancellable(true);
    const std::vector<QWidget*> waiting(covered);
    auto cover = [job, area, waiting] {
        QRect rect;
        // The spinner's rectangle is the union of the covered widgets in area's coordinates:
        // 100×50 widgets at (0,0) and (0,50) give 100×100 at (0,0).
        for (QWidget* w : waiting)
            rect |= QRect(w->mapTo(area, QPoint(0, 0)), w->size());
        job.spinner->setGeometry(rect);
    };
    // Geometry is set before raise and start, so the spinner appears in place and above its
    // siblings.
    connect(job.runner, &JobRunner::started, this, [job, cover] {
        cover();
        job.spinner->raise();
        job.spinner->start();
    });
    connect(job.runner, &JobRunner::finished, job.spinner, &SpinnerWidget::stop);
    connect(job.runner, &JobRunner::failed, this, [this, job, failure_box](const QString& reason) {
        job.status->setText(reason);
        if (failure_box)
            inform(reason);
    });
    auto stop = [job, cancelled] {
        // An idle runner is left alone, so Escape with nothing running keeps the status line
        // unchanged.
        if (!job.runner->busy())
            return;
        job.runner->cancel();
        job.status->setText(cancelled);
    };
    connect(job.spinner, &SpinnerWidget::cancel_requested, this, stop);
    // Every job of every page listens to the host's Escape signal, but only busy ones react.
    connect(host_, &AnalysisHost::cancel_requested, this, stop);
    // A resize moves the spinner only while it is visible; the started handler recomputes the
    // rectangle in any case.
    new EventWatcher(area, QEvent::Resize, [job, cover] {
        if (job.spinner->isVisible())
            cover();
    });
    return job;
}

void AnalysisPage::follow_scope_names(std::initializer_list<ScopePicker*> pickers) {
    const std::vector<ScopePicker*> all(pickers);
    // Every picker gets the names of the same layer.
    auto show = [all](const pelmora::TokenLayer& layer) {
        for (ScopePicker* picker : all)
            show_names(picker, layer);
    };
    auto refresh = [this, show] {
        // When there is no current layer, the pickers are left unchanged.
        if (const pelmora::TokenLayer::Ptr layer = workspace().current_layer())
            show(*layer);
    };
    new EventWatcher(this, QEvent::Show, refresh);
    // layer_ready refreshes the pickers whether or not the page is visible.
    connect(&workspace(), &Workspace::layer_ready, this,
            [show](const pelmora::TokenLayer::Ptr& layer) { show(*layer); });
    for (auto changed : {&Workspace::corpus_changed, &Workspace::speaker_map_changed})
        connect(&workspace(), changed, this, [this, refresh] {
            // Corpus and speaker map changes refresh only a visible page; a hidden page refreshes
            // on its next Show event.
            if (isVisible())
                refresh();
        });
}

void AnalysisPage::inform(const QString& text) {
    host_->dialogs().information(this, QStringLiteral("Information Box"), text);
}

void AnalysisPage::download_tables(std::vector<pelmora::ResultTable> tables, const QString& nothing_yet) {
    // The check applies only when nothing_yet is given; with an empty message even an empty list
    // goes to the export.
    if (!nothing_yet.isEmpty() && (tables.empty() || tables.front().captions.isEmpty())) {
        inform(nothing_yet);
        return;
    }
    export_tables_as_csv(this, *host_, std::move(tables));
}
