#include "common/page_support.h"

#include "common/analysis_host.h"
#include "common/dialogs.h"
#include "common/job_runner.h"
#include "common/scope_picker.h"
#include "common/spinner_widget.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <functional>

namespace {

void show_names(ScopePicker* picker, const pelmora::TokenLayer& layer) {
    picker->set_names(scope_document_names(layer), scope_speaker_names(layer));
}

// Calls back when the page receives events of one type.
class EventWatcher : public QObject {
public:
    EventWatcher(QWidget* page, QEvent::Type type, std::function<void()> seen)
        : QObject(page), type_(type), seen_(std::move(seen)) {
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == type_)
            seen_();
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type type_;
    std::function<void()> seen_;
};

} // namespace

QStringList scope_document_names(const pelmora::TokenLayer& layer) {
    QStringList names;
    for (int d = 0; d < layer.table()->document_count(); ++d)
        names.append(layer.table()->document(d).name());
    return names;
}

QStringList scope_speaker_names(const pelmora::TokenLayer& layer) {
    return layer.speaker_names().mid(1);
}

QString grouped(std::int64_t count) {
    return QLocale(QLocale::English).toString(static_cast<qlonglong>(count));
}

QString no_documents_message() {
    return QStringLiteral("You have not uploaded any file yet, please upload files to search in.");
}

void follow_scope_names(QWidget* page, AnalysisHost* host, ScopePicker* picker) {
    auto refresh = [host, picker] {
        if (const pelmora::TokenLayer::Ptr layer = host->workspace().current_layer())
            show_names(picker, *layer);
    };
    new EventWatcher(page, QEvent::Show, refresh);
    QObject::connect(&host->workspace(), &Workspace::layer_ready, picker,
                     [picker](const pelmora::TokenLayer::Ptr& layer) { show_names(picker, *layer); });
    for (auto changed : {&Workspace::corpus_changed, &Workspace::speaker_map_changed})
        QObject::connect(&host->workspace(), changed, picker, [page, refresh] {
            if (page->isVisible())
                refresh();
        });
}

void follow_page_font(QWidget* page) {
    new EventWatcher(page, QEvent::FontChange, [page] {
        for (QAbstractSpinBox* spin : page->findChildren<QAbstractSpinBox*>())
            for (QLineEdit* field : spin->findChildren<QLineEdit*>())
                field->setFont(page->font());
    });
}

void cover(SpinnerWidget* spinner, QWidget* page, QWidget* target) {
    spinner->setGeometry(QRect(target->mapTo(page, QPoint(0, 0)), target->size()));
}

void attach_job(QWidget* page, AnalysisHost* host, JobRunner* runner, SpinnerWidget* spinner, QWidget* covered,
                QLabel* status) {
    spinner->set_cancellable(true);
    QObject::connect(runner, &JobRunner::started, page, [=] {
        cover(spinner, page, covered);
        spinner->start();
    });
    QObject::connect(runner, &JobRunner::finished, spinner, &SpinnerWidget::stop);
    QObject::connect(runner, &JobRunner::failed, page, [=](const QString& reason) {
        status->setText(reason);
        host->dialogs().information(page, QStringLiteral("Information Box"), reason);
    });
    auto stop = [=] {
        if (!runner->busy())
            return;
        runner->cancel();
        status->setText(QStringLiteral("Search cancelled."));
    };
    QObject::connect(spinner, &SpinnerWidget::cancel_requested, page, stop);
    QObject::connect(host, &AnalysisHost::cancel_requested, page, stop);
    new EventWatcher(page, QEvent::Resize, [=] {
        if (spinner->isVisible())
            cover(spinner, page, covered);
    });
}
