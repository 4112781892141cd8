/*
 * Builds a window-modal progress box tied to a JobRunner: a 100 ms timer calls the caller's tick,
 * Cancel calls the runner's cancel(), and the runner's finished() deletes the box, taking the
 * timer, its child, with it.
 */
#include "common/progress_box.h"

#include "common/job_runner.h"

#include <QProgressDialog>
#include <QTimer>

void show_progress_box(QWidget* window, JobRunner* runner, const QString& title,
                       const std::function<void(QProgressDialog&)>& tick) {
    auto* box = new QProgressDialog(QStringLiteral("Loading..."), QStringLiteral("Cancel"), 0, 1000, window);
    box->setWindowTitle(title);
    box->setWindowModality(Qt::WindowModal);
    box->setMinimumDuration(400);
    // With auto reset and auto close off, a tick that reaches the maximum does not hide the box
    // early; only finished() removes it.
    box->setAutoReset(false);
    box->setAutoClose(false);
    box->setValue(0); // starts the minimum-duration clock
    auto* timer = new QTimer(box);
    QObject::connect(timer, &QTimer::timeout, box, [box, tick] { tick(*box); });
    QObject::connect(box, &QProgressDialog::canceled, runner, &JobRunner::cancel);
    QObject::connect(runner, &JobRunner::finished, box, &QObject::deleteLater);
    timer->start(100);
}
