/*
 * Handles the concordance check boxes, the clipboard table and CSV export. Transfers and exports
 * take a snapshot of a view's model and hand only that snapshot to a job. Transferred rows are
 * appended to the single clipboard model. Every export and project save ends in write_status,
 * which turns the outcome into a status message.
 */
#include "common/spinner_widget.h"
#include "window/clipboard_model.h"
#include "window/main_window.h"
#include "window/model_snapshot.h"
#include "window/results_model.h"

#include <algorithm>
#include <iterator>

// Message handler that discards every Qt message.
void Main::suppress_qt_warnings(QtMsgType, const QMessageLogContext&, const QString&) {}

void Main::select_all_check_boxes() {
    // Once installed, the handler stays in force for the whole process, so later Qt messages are
    // silenced too.
    qInstallMessageHandler(&Main::suppress_qt_warnings);
    auto* model = qobject_cast<ResultsModel*>(ui->table_results_concordance->model());
    if (!model || model->rowCount() == 0)
        return;
    bool any_unchecked = false;
    // The loop stops at the first unchecked row: if any row is unchecked all become checked,
    // otherwise all become unchecked, so the button toggles.
    for (int r = 0; r < model->rowCount() && !any_unchecked; ++r)
        any_unchecked = !model->is_checked(r);
    model->set_all_checked(any_unchecked);
}

void Main::transfer_checked_rows() {
    auto snapshot = snapshot_of(ui->table_results_concordance->model());
    // Without a model the snapshot reports zero rows, so the batch comes back empty.
    if (!snapshot.has_model)
        snapshot.rows = 0;
    auto source = std::make_shared<const pelmora::TableSnapshot>(std::move(snapshot));
    start_job<ClipboardBatch>(
        transfer_job, concordance_loader, ui->table_results_concordance, {true},
        [source](const pelmora::CancelFlag*) { return checked_rows_batch(source); },
        [this](ClipboardBatch& batch) { update_clipboard(new ClipboardModel(std::move(batch))); });
}

void Main::update_clipboard(QAbstractItemModel* model) {
    auto* transferred = qobject_cast<ClipboardModel*>(model);
    // A model that is not a ClipboardModel adds no rows, but captions, view and spinner are still
    // refreshed; the transferred model is freed only after its rows were copied.
    if (transferred) {
        table_results_to_export_model->append_from(*transferred);
        transferred->deleteLater();
    }
    table_results_to_export_model->restore_captions();
    install_model(ui->table_results_to_export, table_results_to_export_model);
    ui->table_results_to_export->resizeColumnsToContents();
    hide_loader(clipboard_loader);
}

void Main::clear_clipboard() {
    table_results_to_export_model->clear();
}

void Main::start_export(QAbstractItemView* view, SpinnerWidget* loader, pelmora::ExportChoice choice) {
    const QString path = with_suffix(
        dialogs().save_file_name(this, QStringLiteral("Save File"), QStringLiteral("CSV Files (*.csv);;All Files (*)")),
        QStringLiteral("csv"));
    // A cancelled dialog gives an empty path even after with_suffix, and no export starts.
    if (path.isEmpty())
        return;
    auto source = std::make_shared<const pelmora::TableSnapshot>(snapshot_of(view->model()));
    // Every export reports how it went, even when a later one was started meanwhile.
    start_job<WriteOutcome>(
        export_job, loader, view, {true},
        [source, path, choice](const pelmora::CancelFlag*) {
            QString reason;
            // A missing model fails with an empty reason, which write_status treats as a file that
            // could not be made.
            if (!source->has_model || !pelmora::export_csv(*source, path, choice, &reason))
                return WriteOutcome(reason);
            return WriteOutcome();
        },
        [this](WriteOutcome& failure) { write_status(failure); });
}

void Main::export_all_concordance() {
    start_export(ui->table_results_concordance, concordance_loader, {false, false});
}

void Main::export_conc_results() {
    start_export(ui->table_results_concordance, concordance_loader, {false, true});
}

void Main::export_clipboard() {
    start_export(ui->table_results_to_export, clipboard_loader, {true, false});
}

void Main::download_word_list() {
    start_export(ui->tableWidget_word_list, wordlist_loader, {false, false});
}

void Main::write_status(const WriteOutcome& failure) {
    // A file that could not be made gets the usual answer. One that failed while it was written
    // (a full disk, a device that took only part of it) says why; the earlier file is kept.
    static const char* const kCannotMake[] = {"Permission denied", "No such file or directory", "Is a directory",
                                              "Read-only file system", "No file name"};
    // An empty outcome means success. An empty reason, or one containing a listed phrase, counts
    // as "cannot make": "Permission denied" leads to export_status(0), while "No space left on
    // device" gets the detailed message.
    const bool cannot_make = !failure || failure->isEmpty() ||
                             std::any_of(std::begin(kCannotMake), std::end(kCannotMake),
                                         [&](const char* r) { return failure->contains(QLatin1String(r)); });
    if (!cannot_make)
        display_file_status(QStringLiteral("The file was not written: %1 Any earlier file of that name was kept.")
                                .arg(failure->endsWith(QLatin1Char('.')) ? *failure : *failure + QLatin1Char('.')));
    else
        export_status(failure ? 0 : 1);
}

void Main::export_status(int outcome) {
    // Zero selects the permission message and any other value the success message.
    display_file_status(outcome == 0 ? QStringLiteral("Permission denied: Please ensure that no similar file is "
                                                      "currently open and try again.")
                                     : QStringLiteral("The data was exported successfully."));
}
