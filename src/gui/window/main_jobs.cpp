#include "common/job_runner.h"
#include "common/spinner_widget.h"
#include "window/main_window.h"

#include <QApplication>
#include <QStandardItemModel>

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

JobRunner* Main::make_runner(JobRunner::Policy policy, SpinnerWidget* loader) {
    auto* runner = new JobRunner(this, policy);
    runners_.push_back(runner);
    connect(runner, &JobRunner::failed, this, [this, loader](const QString& reason) { job_failed(loader, reason); });
    return runner;
}

void Main::stop_thread(JobRunner* runner) {
    // Only a kind whose latest command wins gives up its running job for a new one.
    if (runner != transfer_job && runner != export_job && runner != save_job)
        runner->cancel();
}

bool Main::cancel_job(JobRunner* runner, SpinnerWidget* loader) {
    if (!runner->busy())
        return false;
    runner->cancel();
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
    if (loader == concordance_loader && cancel_job(conc_job, concordance_loader)) {
        install_model(ui->table_results_concordance, new QStandardItemModel(ui->table_results_concordance));
        ui->label_n_tkn_found->setText(QStringLiteral("Token(s) Found: "));
        ui->label_time_taken->setText(QStringLiteral("Search cancelled."));
    }
    if (loader == wordlist_loader && cancel_job(word_list_job, wordlist_loader)) {
        install_model(ui->tableWidget_word_list, nullptr);
        empty_list(ui->listview_lateral_wordlist);
        ui->label_tot_n->setText(QStringLiteral("Search cancelled."));
        ui->label_tot_unique_n->setText(QStringLiteral("Total Number of Unique Words: "));
    }
    if (loader == file_view_loader && cancel_job(file_view_job, file_view_loader)) {
        ui->label_text_FileView->clear();
        empty_list(ui->list_FileView_participants);
        ui->label_number_of_lines->setText(QStringLiteral("Search cancelled."));
        ui->label_tot_number_of_words->setText(QStringLiteral("Number of Words:"));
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
    if (closing_)
        return;
    // Results already on their way are dropped with their runs.
    for (JobRunner* runner : runners_)
        runner->cancel();
    emit cancel_requested();
    for (JobRunner* runner : runners_)
        runner->wait();
    closing_ = true;
}
