#include "common/job_runner.h"
#include "common/spinner_widget.h"
#include "window/main_window.h"

#include <QApplication>
#include <QStandardItemModel>

#include <algorithm>

void Main::invoke_loader(SpinnerWidget* loader, QWidget* target) {
    // The target's rectangle in the page's coordinates: it may sit inside a frame or scroll area.
    QWidget* page = loader->parentWidget();
    loader->setGeometry(QRect(target->mapTo(page, QPoint(0, 0)), target->size()));
    loader->start();
    QApplication::processEvents();
}

void Main::hide_loader(SpinnerWidget* loader) {
    loader->stop();
}

Main::KindState& Main::kind_state(const QPointer<QThread>& thread_slot) {
    return kinds_[&thread_slot];
}

void Main::stop_thread(QPointer<QThread>& thread) {
    // The thread ends once its job has returned, and deletes itself; the window does not wait.
    if (thread) {
        thread->quit();
        // Threads that have ended and deleted themselves leave null entries: drop those.
        retired_threads_.erase(std::remove_if(retired_threads_.begin(), retired_threads_.end(),
                                              [](const QPointer<QThread>& t) { return t.isNull(); }),
                               retired_threads_.end());
        retired_threads_.push_back(thread);
    }
}

void Main::supersede(QPointer<QThread>& thread_slot) {
    // The job is told to stop (scans look between lines) and its result will not be applied.
    KindState& kind = kind_state(thread_slot);
    ++kind.generation;
    kind.running = false;
    if (kind.cancel)
        kind.cancel->store(true);
    stop_thread(thread_slot);
}

std::function<bool()> Main::result_gate(QPointer<QThread>& thread_slot) {
    KindState* kind = &kind_state(thread_slot);
    const int generation = kind->generation;
    return [this, kind, generation] {
        if (closing_ || kind->generation != generation)
            return false;
        kind->running = false;
        return true;
    };
}

Worker* Main::start_job(QPointer<QThread>& thread_slot, QPointer<Worker>& worker_field,
                        const std::function<JobInputs()>& make_inputs, void (Worker::*method)(), SpinnerWidget* loader,
                        QWidget* cover, JobEnd end, const Wiring& wire) {
    if (end.latest_wins)
        supersede(thread_slot);
    else
        stop_thread(thread_slot);
    KindState& kind = kind_state(thread_slot);
    const int generation = kind.generation;
    if (cover) {
        loader->set_cancellable(end.cancellable);
        invoke_loader(loader, cover);
        // The wait for the indicator to paint can run another command of this kind (type-ahead
        // in a list moves the current word at each key): the latest command wins.
        if (kind.generation != generation)
            return nullptr;
    }
    auto* thread = new QThread;
    thread_slot = thread;
    JobInputs inputs = make_inputs();
    inputs.result_thread = this->thread();
    kind.cancel = std::make_shared<pelmora::CancelFlag>(false);
    inputs.cancel = kind.cancel;
    auto* worker = new Worker(std::move(inputs));
    worker_field = worker;
    retired_workers_.erase(std::remove_if(retired_workers_.begin(), retired_workers_.end(),
                                          [](const QPointer<Worker>& w) { return w.isNull(); }),
                           retired_workers_.end());
    retired_workers_.push_back(worker);
    worker->moveToThread(thread);
    kind.running = true;
    const std::function<bool()> current =
        end.latest_wins ? result_gate(thread_slot) : std::function<bool()>([this] { return !closing_; });
    connect(thread, &QThread::started, worker, method);
    connect(worker, &Worker::job_failed, this, [this, loader, current](const QString& reason) {
        if (current())
            job_failed(loader, reason);
    });
    wire(worker, current);
    if (end.delete_after_result) {
        for (auto signal : {&Worker::export_all, &Worker::export_selected})
            connect(worker, signal, worker, &QObject::deleteLater);
        connect(worker, &Worker::restore_model, worker, &QObject::deleteLater);
        connect(worker, &Worker::job_failed, worker, &QObject::deleteLater);
    }
    // A job object goes with its thread at the latest, when a later job has replaced it.
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    if (end.flash)
        hide_loader(loader);
    return worker;
}

bool Main::cancel_job(QPointer<QThread>& thread_slot, SpinnerWidget* loader) {
    if (!kind_state(thread_slot).running)
        return false;
    supersede(thread_slot);
    hide_loader(loader);
    return true;
}

void Main::cancel_running_jobs() {
    for (SpinnerWidget* loader : {concordance_loader, wordlist_loader, file_view_loader})
        cancel_page_job(loader);
    emit cancel_requested();
}

void Main::cancel_page_job(SpinnerWidget* loader) {
    if (loader == concordance_loader && sort_runner->busy())
        cancel_sort(QStringLiteral("Sort cancelled"));
    if (loader == concordance_loader && cancel_job(conc_thread, concordance_loader)) {
        install_model(table_results_concordance, new QStandardItemModel(table_results_concordance));
        label_n_tkn_found->setText(QStringLiteral("Token(s) Found: "));
        label_time_taken->setText(QStringLiteral("Search cancelled."));
    }
    if (loader == wordlist_loader && cancel_job(word_list_thread, wordlist_loader)) {
        install_model(tableWidget_word_list, nullptr);
        empty_list(listview_lateral_wordlist);
        label_tot_n->setText(QStringLiteral("Search cancelled."));
        label_tot_unique_n->setText(QStringLiteral("Total Number of Unique Words: "));
    }
    if (loader == file_view_loader && cancel_job(file_view_thread, file_view_loader)) {
        label_text_FileView->clear();
        empty_list(list_FileView_participants);
        label_number_of_lines->setText(QStringLiteral("Search cancelled."));
        label_tot_number_of_words->setText(QStringLiteral("Number of Words:"));
    }
}

void Main::job_failed(SpinnerWidget* loader, const QString& reason) {
    if (loader)
        hide_loader(loader);
    // On the Concordance page the information box empties the table, so that no earlier rows
    // stand under the new search's scope.
    if (loader == concordance_loader)
        display_info_box(reason);
    else
        display_file_status(reason);
}

void Main::stop_all_jobs() {
    QPointer<QThread>* threads[] = {&conc_thread, &file_view_thread, &word_list_thread, &clipboard_thread,
                                    &exp_thread,  &ecr_thread,       &export_thread,    &dwl_thread,
                                    &save_thread, &restore_thread};
    for (QPointer<QThread>* slot : threads)
        supersede(*slot);
    emit cancel_requested();
    for (const QPointer<QThread>& thread : retired_threads_)
        if (thread)
            thread->wait();
    // Results already on their way are dropped, and their models freed with them.
    closing_ = true;
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    for (const QPointer<Worker>& worker : retired_workers_)
        delete worker.data();
    for (const QPointer<QThread>& thread : retired_threads_)
        delete thread.data();
    retired_workers_.clear();
    retired_threads_.clear();
}
