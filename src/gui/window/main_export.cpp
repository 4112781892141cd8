#include "common/spinner_widget.h"
#include "window/clipboard_model.h"
#include "window/main_window.h"
#include "window/model_snapshot.h"
#include "window/results_model.h"

void Main::suppress_qt_warnings(QtMsgType, const QMessageLogContext&, const QString&) {}

void Main::select_all_check_boxes() {
    qInstallMessageHandler(&Main::suppress_qt_warnings);
    auto* model = qobject_cast<ResultsModel*>(table_results_concordance->model());
    if (!model || model->rowCount() == 0)
        return;
    bool any_unchecked = false;
    for (int r = 0; r < model->rowCount() && !any_unchecked; ++r)
        any_unchecked = !model->is_checked(r);
    model->set_all_checked(any_unchecked);
}

void Main::transfer_checked_rows() {
    start_job(
        clipboard_thread, clipboard_worker,
        [this] {
            JobInputs in;
            auto snapshot = snapshot_of(table_results_concordance->model());
            if (!snapshot.has_model)
                snapshot.rows = 0;
            in.source_model = std::make_shared<const pelmora::TableSnapshot>(std::move(snapshot));
            return in;
        },
        &Worker::process_checked_rows, concordance_loader, table_results_concordance, {true, false},
        [this](Worker* w, const std::function<bool()>& current) {
            connect(w, &Worker::clipboard_data, this, [this, current](QAbstractItemModel* model) {
                if (current())
                    update_clipboard(model);
                else
                    delete model;
            });
        });
}

void Main::update_clipboard(QAbstractItemModel* model) {
    auto* transferred = qobject_cast<ClipboardModel*>(model);
    if (transferred) {
        table_results_to_export_model->append_from(*transferred);
        transferred->deleteLater();
    }
    table_results_to_export_model->restore_captions();
    install_model(table_results_to_export, table_results_to_export_model);
    table_results_to_export->resizeColumnsToContents();
    hide_loader(clipboard_loader);
}

void Main::clear_clipboard() {
    table_results_to_export_model->clear();
}

void Main::start_export(QPointer<QThread>& thread_slot, QPointer<Worker>& worker_field, QAbstractItemView* view,
                        SpinnerWidget* loader, void (Worker::*method)(), bool flag) {
    const QString path = with_suffix(
        dialogs().save_file_name(this, QStringLiteral("Save File"), QStringLiteral("CSV Files (*.csv);;All Files (*)")),
        QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    start_job(
        thread_slot, worker_field,
        [&] {
            JobInputs in;
            in.source_model = std::make_shared<const pelmora::TableSnapshot>(snapshot_of(view->model()));
            in.file_path = path;
            in.flag = flag;
            return in;
        },
        method, loader, view, {true, true},
        // Every export reports how it went, even when a later export of its kind was started.
        [this](Worker* w, const std::function<bool()>&) {
            connect(w, &Worker::export_all, this, &Main::export_status);
            connect(w, &Worker::export_selected, this, &Main::export_status);
        });
}

void Main::export_all_concordance() {
    start_export(exp_thread, exp_worker, table_results_concordance, concordance_loader, &Worker::export_to_csv, false);
}

void Main::export_conc_results() {
    start_export(ecr_thread, ecr_worker, table_results_concordance, concordance_loader, &Worker::export_selected_to_csv,
                 false);
}

void Main::export_clipboard() {
    start_export(export_thread, export_worker, table_results_to_export, clipboard_loader, &Worker::export_to_csv, true);
}

void Main::download_word_list() {
    start_export(dwl_thread, dwl_worker, tableWidget_word_list, wordlist_loader, &Worker::export_to_csv, false);
}

void Main::export_status(int outcome) {
    display_file_status(outcome == 0 ? QStringLiteral("Permission denied: Please ensure that no similar file is "
                                                      "currently open and try again.")
                                     : QStringLiteral("The data was exported successfully."));
}
