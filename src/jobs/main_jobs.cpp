/*
 * Runs the main window's background jobs. Each kind of job has a thread slot and a worker field.
 * start_job stops and replaces the previous pair, moves a new Worker onto a new thread and calls
 * the given method when that thread starts, while a SpinnerWidget covers the waiting widget.
 * Failures reach job_failed, which hides the spinner and shows the reason. stop_all_jobs tears
 * every pair down synchronously.
 */
#include "app/main_window.h"
#include "jobs/spinner_widget.h"

#include <QApplication>

void Main::invoke_loader(SpinnerWidget* loader, QWidget* target) {
    loader->setGeometry(target->geometry());
    loader->start();
    // Processing pending events lets the spinner appear before the caller goes on.
    QApplication::processEvents();
}

void Main::hide_loader(SpinnerWidget* loader) {
    loader->stop();
}

void Main::stop_thread(QPointer<QThread>& thread) {
    if (!thread)
        return;
    if (thread->isRunning()) {
        // The running job is never interrupted: quitting takes effect once it has reported.
        thread->quit();
        // wait blocks this thread until the job thread's event loop has exited.
        thread->wait();
    }
    thread->deleteLater();
}

Worker* Main::start_job(QPointer<QThread>& thread_slot, QPointer<Worker>& worker_field,
                        const std::function<JobInputs()>& make_inputs, void (Worker::*method)(), SpinnerWidget* loader,
                        QWidget* cover, JobEnd end, const std::function<void(Worker*)>& wire) {
    stop_thread(thread_slot);
    if (cover)
        invoke_loader(loader, cover);
    // The previous job of the kind has finished (stop_thread waited for it); a job object that
    // is not deleted after its result goes when it is replaced.
    if (worker_field)
        delete worker_field.data();
    auto* thread = new QThread;
    thread_slot = thread;
    JobInputs inputs = make_inputs();
    // The worker is told the thread this window lives in.
    inputs.result_thread = this->thread();
    auto* worker = new Worker(std::move(inputs));
    worker_field = worker;
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, method);
    connect(worker, &Worker::job_failed, this, [this, loader](const QString& reason) { job_failed(loader, reason); });
    wire(worker);
    if (end.delete_after_result) {
        for (auto signal : {&Worker::export_all, &Worker::export_selected})
            connect(worker, signal, worker, &QObject::deleteLater);
        connect(worker, &Worker::restore_model, worker, &QObject::deleteLater);
        connect(worker, &Worker::job_failed, worker, &QObject::deleteLater);
    }
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    // With flash, the spinner is hidden as soon as the thread starts, so it shows only briefly.
    if (end.flash)
        hide_loader(loader);
    return worker;
}

void Main::job_failed(SpinnerWidget* loader, const QString& reason) {
    if (loader)
        hide_loader(loader);
    display_file_status(reason);
}

void Main::stop_all_jobs() {
    QPointer<QThread>* threads[] = {&conc_thread, &file_view_thread, &word_list_thread, &clipboard_thread,
                                    &exp_thread,  &ecr_thread,       &export_thread,    &dwl_thread,
                                    &save_thread, &restore_thread};
    QPointer<Worker>* workers[] = {&conc_worker, &file_view_worker, &word_list_worker, &clipboard_worker,
                                   &exp_worker,  &ecr_worker,       &export_worker,    &dwl_worker,
                                   &save_worker, &restore_worker};
    // threads and workers are paired by index, so both arrays must list the kinds in the same
    // order. Each worker is deleted only after its thread has been waited for.
    for (std::size_t i = 0; i < std::size(threads); ++i) {
        QPointer<QThread>& thread = *threads[i];
        if (thread) {
            thread->quit();
            thread->wait();
        }
        if (*workers[i])
            delete workers[i]->data();
        if (thread)
            delete thread.data();
    }
}
