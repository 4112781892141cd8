/*
 * Brings text into the corpus and keeps the document, speaker and merge lists in step with it.
 * Files picked in a dialog are loaded by a background job behind a progress box, while pasted text
 * is loaded at once. Both routes hand the resulting line table to the workspace, append the loaded
 * names to the document list and rebuild the speaker list from the new table. Deleting documents
 * derives a new table for each removed name, whereas merges only add or remove labels in the
 * merged lists. clear_all_data resets the corpus, every list and label and the result models, and
 * is shared by the delete-all and new-concordance commands.
 */
#include "common/progress_box.h"
#include "corpus/ingestion.h"
#include "corpus/merge_label.h"
#include "window/clipboard_model.h"
#include "window/main_window.h"
#include "window/window_host.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>

namespace {

// Collects the display text of each selected item in the order selectedItems gives them; an empty
// selection yields an empty list.
QStringList selected_texts(const QListWidget* list) {
    QStringList texts;
    for (const QListWidgetItem* item : list->selectedItems())
        texts.append(item->text());
    return texts;
}

} // namespace

void Main::upload_files() {
    const QStringList paths =
        dialogs().open_file_names(nullptr, QStringLiteral("Select Files"), QStringLiteral("Text Files (*.txt);;"));
    // A cancelled dialog gives no paths and starts no job.
    if (paths.isEmpty())
        return;
    load_files_in_background(paths);
}

void Main::load_files_in_background(const QStringList& paths) {
    // Reading, decoding and splitting run in a job. Meanwhile a window-modal progress box shows
    // how far the batch has come; a cancelled batch loads nothing.
    auto progress = std::make_shared<pelmora::LoadProgress>();
    // The summed sizes drive the progress bar; a path QFileInfo cannot stat adds 0 bytes.
    qint64 total_bytes = 0;
    for (const QString& path : paths)
        total_bytes += QFileInfo(path).size();
    // The current table and the names already listed are captured into the job, so the job works
    // from the state at the moment the batch started.
    const pelmora::LineTable::Ptr table = combined_files_lines();
    const QStringList existing = list_entries(ui->listview_files_conc);
    start_job<pelmora::LoadOutcome>(
        load_job, nullptr, nullptr, {},
        [table, existing, paths, progress](const pelmora::CancelFlag* cancel) {
            try {
                // The job gets the cancel flag and the shared counters, which the progress box
                // reads while it runs.
                return pelmora::load_files(table, existing, paths, cancel, progress.get());
            } catch (const std::bad_alloc&) {
                // Running out of memory still yields a normal outcome: the table it was given, no
                // new names and a message, so the finishing step reports the problem instead of
                // failing.
                return pelmora::LoadOutcome{
                    table, {}, QStringLiteral("There is not enough memory to load these files."), false};
            }
        },
        [this](pelmora::LoadOutcome& outcome) {
            // A cancelled batch leaves corpus and lists exactly as they were.
            if (outcome.cancelled)
                return;
            // Whatever did load is installed before any stop message is shown, so a batch halted
            // part way keeps its finished files.
            workspace->set_corpus(outcome.table);
            ui->listview_files_conc->addItems(outcome.loaded_names);
            if (outcome.stop_message)
                display_info_box(*outcome.stop_message);
            // The speaker list is rebuilt from the new table, because speaker codes come from
            // combined_files_lines.
            empty_list(ui->listview_speaker_code);
            ui->listview_speaker_code->addItems(get_speaker_names());
            QApplication::processEvents();
        });
    // Bytes to megabytes with one decimal, e.g. 2500000 bytes shows as 2.5.
    const auto megabytes = [](qint64 bytes) { return QString::number(bytes / 1e6, 'f', 1); };
    // The callback copies paths, total_bytes and the progress pointer, and reads the counters that
    // the job updates.
    show_progress_box(this, load_job, QStringLiteral("Add File"), [=](QProgressDialog& box) {
        const int files = progress->files;
        // The bar counts in thousandths: 3 MB read of 4 MB gives 750, and when every file is empty
        // (total 0) it counts files instead, e.g. 2 of 4 gives 500.
        const qint64 bytes = progress->bytes;
        box.setLabelText(QStringLiteral("Loading: %1 of %2 files, %3 of %4 MB")
                             .arg(files)
                             .arg(paths.size())
                             .arg(megabytes(bytes), megabytes(total_bytes)));
        // One large file reports only when it is done: show that work goes on.
        if (paths.size() == 1)
            box.setRange(0, 0);
        else
            box.setValue(total_bytes > 0 ? static_cast<int>(1000 * bytes / total_bytes) : 1000 * files / paths.size());
    });
}

// Loads the pasted text synchronously under the typed name. Unlike the file route, any stop
// message aborts with the corpus untouched.
void Main::handle_imported_text() {
    const QString text = ui->plainTextEdit->toPlainText();
    const QString name = ui->lineEdit_FileName->text();
    const pelmora::LoadOutcome outcome =
        pelmora::load_pasted(combined_files_lines(), list_entries(ui->listview_files_conc), name, text);
    if (outcome.stop_message) {
        display_info_box(*outcome.stop_message);
        return;
    }
    workspace->set_corpus(outcome.table);
    ui->listview_files_conc->addItems(outcome.loaded_names);
    empty_list(ui->listview_speaker_code);
    ui->listview_speaker_code->addItems(get_speaker_names());
}

void Main::clear_imported_text() {
    ui->plainTextEdit->clear();
    ui->lineEdit_FileName->clear();
}

// Read fresh from the current combined table on each call.
QStringList Main::get_speaker_names() const {
    return combined_files_lines()->speaker_codes();
}

// Clears the selection on the current tab's list: speakers on tab 0, documents on tab 1, nothing
// on any other tab.
void Main::SET_SELECTED_TO_FALSE() {
    switch (ui->tabWidget->currentIndex()) {
    case 0:
        ui->listview_speaker_code->clearSelection();
        break;
    case 1:
        ui->listview_files_conc->clearSelection();
        break;
    default:
        break;
    }
}

void Main::SET_SELECTED_TO_FALSE_Merged() {
    ui->listview_files_conc_merged->clearSelection();
}

void Main::SET_SELECTED_TO_FALSE_TextFiles() {
    ui->listview_files_conc->clearSelection();
}

void Main::SET_SELECTED_TO_FALSE_Spks_Merged() {
    ui->listview_speaker_code_merged->clearSelection();
}

void Main::SET_SELECTED_TO_FALSE_Spks() {
    ui->listview_speaker_code->clearSelection();
}

// The lists are chosen by the current tab's caption, not its index; any caption other than "Text
// File(s)" uses the speaker lists.
void Main::MERGE() {
    const bool documents = ui->tabWidget->tabText(ui->tabWidget->currentIndex()) == QLatin1String("Text File(s)");
    const QStringList names = selected_texts(documents ? ui->listview_files_conc : ui->listview_speaker_code);
    // A merge needs at least two selected names; it only adds a label and leaves the corpus
    // unchanged.
    if (names.size() < 2)
        return;
    (documents ? ui->listview_files_conc_merged : ui->listview_speaker_code_merged)
        ->addItem(pelmora::merge_label(names));
}

void Main::delete_selected_items() {
    const QList<QListWidgetItem*> selected = ui->listview_files_conc->selectedItems();
    if (selected.isEmpty()) {
        display_file_status(QStringLiteral("Please select an item to delete."));
        return;
    }
    pelmora::LineTable::Ptr table = combined_files_lines();
    for (QListWidgetItem* item : selected) {
        // Each removal derives a new table from the previous one, so deleting three documents
        // chains three calls; the item is deleted only after its text has been read.
        table = table->without_document(item->text());
        delete item;
    }
    // The workspace receives the table once, after every selected document is removed.
    workspace->set_corpus(table);
    empty_list(ui->listview_speaker_code);
    ui->listview_speaker_code->addItems(get_speaker_names());
}

void Main::delete_merged_items() {
    QListWidget* list = nullptr;
    // Tab 0 maps to merged documents and tab 1 to merged speakers; on any other tab list stays
    // null and the user sees the same prompt as for an empty selection.
    switch (ui->tabWidget->currentIndex()) {
    case 0:
        list = ui->listview_files_conc_merged;
        break;
    case 1:
        list = ui->listview_speaker_code_merged;
        break;
    default:
        break;
    }
    const QList<QListWidgetItem*> selected = list ? list->selectedItems() : QList<QListWidgetItem*>();
    if (selected.isEmpty()) {
        display_file_status(QStringLiteral("Please select a merge to delete."));
        return;
    }
    // Deleting a QListWidgetItem removes it from its list; only merge labels go, and the corpus is
    // untouched.
    qDeleteAll(selected);
}

void Main::delete_all_files() {
    // Nothing is asked when there are no documents.
    if (ui->listview_files_conc->count() == 0)
        return;
    if (dialogs().question(this, QStringLiteral("Question Message"),
                           QStringLiteral("Are you sure you want to delete all text files from your PELMORA "
                                          "Concordance?"),
                           QMessageBox::No))
        clear_all_data();
}

void Main::new_window() {
    if (dialogs().question(this, QStringLiteral("Question Message"),
                           QStringLiteral("Are you sure you want to open a new PELMORA concordance? If YES, make sure "
                                          "you save your current concordance file first."),
                           QMessageBox::No)) {
        // The data is cleared only when the question returns true.
        clear_all_data();
        // A new concordance is not the project opened before: Save must ask where it goes.
        pmr_file_name.reset();
        // clear_all_data keeps the speaker map and sort keys, so a new concordance resets them
        // here.
        workspace->set_speaker_map(pelmora::SpeakerMap());
        set_concordance_sort({});
    }
}

void Main::clear_all_data() {
    workspace->set_corpus(pelmora::LineTable::empty());
    ui->lineEdit->clear();
    for (QListWidget* list : {ui->list_FileView_participants, ui->listview_speaker_code, ui->listview_lateral_wordlist,
                              ui->listview_WL_active, ui->listview_files_conc, ui->listview_files_conc_merged,
                              ui->listview_speaker_code_merged})
        empty_list(list);
    ui->label_n_tkn_found->setText(QStringLiteral("Token(s) Found"));
    ui->label_time_taken->setText(QStringLiteral("Time Taken: "));
    ui->label_itm_sel_conc->setText(QStringLiteral("Text File(s) Searched:"));
    ui->label_file_name->setText(QStringLiteral("Text File(s) searched:"));
    ui->label_tot_n->setText(QStringLiteral("Total Number of Words:"));
    ui->label_tot_unique_n->setText(QStringLiteral("Total Number of Unique Words:"));
    ui->label_FileName->setText(QStringLiteral("File Name:"));
    ui->label_number_of_lines->setText(QStringLiteral("Number of Lines:"));
    ui->label_tot_number_of_words->setText(QStringLiteral("Number of Words:"));
    ui->label_text_FileView->clear();
    // The result tables lose their models; the clipboard model is emptied but kept, because
    // update_clipboard installs it again.
    install_model(ui->table_results_concordance, nullptr);
    install_model(ui->tableWidget_word_list, nullptr);
    table_results_to_export_model->clear();
}
