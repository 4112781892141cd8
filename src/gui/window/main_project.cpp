/*
 * Saves and opens project files. Saving gathers the corpus table, list contents, search settings,
 * labels, speaker map, sort keys and clipboard rows into one record, checks it with
 * project_save_refusal, and writes it in a job. Opening reads and checks the whole file in a job,
 * and only on success resets the window and rebuilds it from the record. pmr_file_name holds the
 * path Save reuses: restore_project sets it, and load_state empties it when its dialog is
 * cancelled. Restoring replays the saved scopes through define_search_space to rerun the
 * concordance, word list and file view, then refills the clipboard through a further job.
 */
#include "common/progress_box.h"
#include "common/spinner_widget.h"
#include "project/project_file.h"
#include "project/scope_match.h"
#include "window/clipboard_model.h"
#include "window/main_window.h"
#include "window/model_snapshot.h"

#include "window/window_host.h"
#include <QProgressDialog>

namespace {

// Filter shared by the save and open dialogs.
const QString kProjectFilter = QStringLiteral("PMR Files (*.pmr);;");

} // namespace

void Main::save() {
    // The stored path is reused only when it is set and non-empty; otherwise the user is asked, as
    // in save_as.
    if (pmr_file_name && !pmr_file_name->isEmpty()) {
        save_state(*pmr_file_name);
        return;
    }
    save_state(with_suffix(dialogs().save_file_name(nullptr, QStringLiteral("Save File"), kProjectFilter),
                           QStringLiteral("pmr")));
}

void Main::save_as() {
    save_state(with_suffix(dialogs().save_file_name(nullptr, QStringLiteral("Save File"), kProjectFilter),
                           QStringLiteral("pmr")));
}

void Main::save_state(const QString& path) {
    // An empty path, from a cancelled dialog, does nothing.
    if (path.isEmpty())
        return;
    // The clipboard spinner starts before the record is built, and a refusal hides it again.
    invoke_loader(clipboard_loader, ui->table_results_to_export);
    auto record = std::make_shared<pelmora::ProjectRecord>();
    record->combined_files_lines = combined_files_lines();
    record->listview_speaker_code = list_entries(ui->listview_speaker_code);
    record->listview_files_conc = list_entries(ui->listview_files_conc);
    record->listview_files_conc_merged = list_entries(ui->listview_files_conc_merged);
    record->listview_speaker_code_merged = list_entries(ui->listview_speaker_code_merged);
    record->conc_selected_files = conc_selected_files;
    record->conc_selected_speakers = conc_selected_speakers;
    record->lineEdit = ui->lineEdit->text();
    record->radio_single_wd = ui->radio_single_wd->isChecked();
    record->radio_multi_wd = ui->radio_multi_wd->isChecked();
    record->radio_equals = ui->radio_equals->isChecked();
    record->radio_starts_with = ui->radio_starts_with->isChecked();
    record->radio_ends_with = ui->radio_ends_with->isChecked();
    record->radio_anywhere = ui->radio_anywhere->isChecked();
    record->label_itm_sel_conc = ui->label_itm_sel_conc->text();
    record->radio_search_all = ui->radio_search_all->isChecked();
    record->radio_search_merged = ui->radio_search_merged->isChecked();
    record->radio_search_selection = ui->radio_search_selection->isChecked();
    record->radio_sort_alpha = ui->radio_sort_alpha->isChecked();
    record->radio_sort_frequency = ui->radio_sort_frequency->isChecked();
    record->label_file_name = ui->label_file_name->text();
    record->wordlist_selected_files = wordlist_selected_files;
    record->wordlist_selected_speakers = wordlist_selected_speakers;
    record->label_FileName = ui->label_FileName->text();
    record->speaker_map = workspace->speaker_map();
    // notes_not_speech is also stored on its own; restore_project sets it back onto the map.
    record->notes_not_speech = workspace->speaker_map().notes_not_speech();
    // Sort keys are stored as a list by splitting the key text at commas and dropping empty parts;
    // restoring joins them with commas before parsing.
    record->kwic_sort = pelmora::kwic_keys_text(concordance_sort).split(QLatin1Char(','), Qt::SkipEmptyParts);
    std::vector<QStringList> rows;
    rows.reserve(static_cast<std::size_t>(table_results_to_export_model->rowCount()));
    // Clipboard rows are stored as plain text, one string list per row.
    for (int r = 0; r < table_results_to_export_model->rowCount(); ++r)
        rows.push_back(table_results_to_export_model->row_texts(r));
    record->table_results_to_export_model = std::move(rows);
    // What could not be opened again is not written: the reason is shown instead.
    if (const std::optional<QString> refusal = pelmora::project_save_refusal(*record)) {
        hide_loader(clipboard_loader);
        display_file_status(QStringLiteral("The project was not saved: %1").arg(*refusal));
        return;
    }
    start_job<WriteOutcome>(
        save_job, clipboard_loader, nullptr, {true},
        [record, path](const pelmora::CancelFlag*) {
            QString reason;
            if (!pelmora::write_project(*record, path, &reason))
                return WriteOutcome(reason);
            return WriteOutcome();
        },
        [this](WriteOutcome& failure) { write_status(failure); });
}

void Main::load_state() {
    const QString path = dialogs().open_file_name(nullptr, QStringLiteral("Select Files"), kProjectFilter);
    // A cancelled dialog also empties the stored path, so a later Save asks where to write.
    if (path.isEmpty()) {
        pmr_file_name = QString();
        return;
    }
    open_project(path);
}

void Main::open_project(const QString& path) {
    // The whole file is read and checked in a job before anything is reset, so that a bad file
    // costs nothing and a large one does not hold the window up.
    struct Read {
        pelmora::ProjectRecord record;
        QString error;
        bool ok = false;
    };
    auto progress = std::make_shared<pelmora::ProjectProgress>();
    start_job<Read>(
        load_job, nullptr, nullptr, {},
        [path, progress](const pelmora::CancelFlag* cancel) {
            Read read;
            read.ok = pelmora::read_project(path, &read.record, &read.error, cancel, progress.get());
            return read;
        },
        [this, path](Read& read) {
            // A failed read leaves the window as it was and names the path and the reason.
            if (!read.ok)
                display_file_status(QStringLiteral("The project %1 could not be opened: %2").arg(path, read.error));
            else
                restore_project(path, read.record);
        });
    // The range 0..0 makes the dialog show a busy bar with no percentage.
    show_progress_box(this, load_job, QStringLiteral("Open"), [](QProgressDialog& box) { box.setRange(0, 0); });
}

void Main::restore_project(const QString& path, const pelmora::ProjectRecord& record) {
    // The path is stored before clearing, since clear_all_data does not touch pmr_file_name.
    pmr_file_name = path;
    clear_all_data();
    invoke_loader(clipboard_loader, ui->table_results_to_export);
    // A record without a table restores an empty corpus.
    workspace->set_corpus(record.combined_files_lines ? record.combined_files_lines : pelmora::LineTable::empty());
    pelmora::SpeakerMap map = record.speaker_map;
    map.set_notes_not_speech(record.notes_not_speech);
    workspace->set_speaker_map(map);
    QString unknown_keys;
    // The restored concordance comes back sorted, and the sort boxes show its keys; a key this
    // version does not know (a project from a later one) leaves the corpus order.
    set_concordance_sort(pelmora::parse_kwic_keys(record.kwic_sort.join(QLatin1Char(',')), &unknown_keys)
                             .value_or(std::vector<pelmora::KwicKey>()));
    // The lists are refilled before the scopes are matched, because define_search_space reads
    // them.
    ui->listview_speaker_code->addItems(record.listview_speaker_code);
    ui->listview_files_conc->addItems(record.listview_files_conc);
    ui->listview_files_conc_merged->addItems(record.listview_files_conc_merged);
    ui->listview_speaker_code_merged->addItems(record.listview_speaker_code_merged);
    ui->lineEdit->setText(record.lineEdit);
    ui->radio_single_wd->setChecked(record.radio_single_wd);
    ui->radio_multi_wd->setChecked(record.radio_multi_wd);
    ui->radio_equals->setChecked(record.radio_equals);
    ui->radio_starts_with->setChecked(record.radio_starts_with);
    ui->radio_ends_with->setChecked(record.radio_ends_with);
    ui->radio_anywhere->setChecked(record.radio_anywhere);

    // The code picks the concordance rerun: 1 searches all, 2 the selection, 3 speakers, and any
    // other code, 0 included, the merges.
    switch (define_search_space(record.label_itm_sel_conc, record.conc_selected_files, record.conc_selected_speakers)) {
    case 1:
        conc_results_all();
        break;
    case 2:
        conc_results_selected();
        break;
    case 3:
        conc_results_speaker();
        break;
    default:
        conc_results_merge();
        break;
    }

    // The search radios are restored after the concordance rerun.
    ui->radio_search_all->setChecked(record.radio_search_all);
    ui->radio_search_merged->setChecked(record.radio_search_merged);
    ui->radio_search_selection->setChecked(record.radio_search_selection);
    ui->radio_sort_alpha->setChecked(record.radio_sort_alpha);
    ui->radio_sort_frequency->setChecked(record.radio_sort_frequency);
    // The word list reruns only for a nonzero code.
    if (define_search_space(record.label_file_name, record.wordlist_selected_files,
                            record.wordlist_selected_speakers) != 0)
        word_list();

    // The file view reruns only when the saved label yields a name that exactly matches a listed
    // document.
    if (const auto name = pelmora::file_view_name(record.label_FileName)) {
        const QList<QListWidgetItem*> found = ui->listview_files_conc->findItems(*name, Qt::MatchExactly);
        if (!found.isEmpty()) {
            ui->listview_files_conc->setCurrentItem(found.first());
            file_view();
        }
    }

    // The rows are copied into the job; a record without them gives an empty batch.
    const std::optional<std::vector<QStringList>> clipboard = record.table_results_to_export_model;
    start_job<ClipboardBatch>(
        restore_job, clipboard_loader, nullptr, {},
        [clipboard](const pelmora::CancelFlag*) {
            return restored_batch(clipboard.value_or(std::vector<QStringList>()));
        },
        [this](ClipboardBatch& batch) { restore_tables(new ClipboardModel(std::move(batch))); });
}

// Matches a saved label and selections against the four current lists, selects the matching row,
// and switches to tab 0 for document lists or tab 1 for speaker lists. With ScopeList::None
// nothing is selected or switched. The caller acts on the returned code.
int Main::define_search_space(const QString& label, const pelmora::Selection& files,
                              const pelmora::Selection& speakers) {
    const pelmora::PanelLists lists{list_entries(ui->listview_files_conc), list_entries(ui->listview_speaker_code),
                                    list_entries(ui->listview_files_conc_merged),
                                    list_entries(ui->listview_speaker_code_merged)};
    const pelmora::ScopeMatch match = pelmora::match_scope(label, files, speakers, lists);
    QListWidget* list = nullptr;
    int tab = 0;
    switch (match.list) {
    case pelmora::ScopeList::Documents:
        list = ui->listview_files_conc;
        break;
    case pelmora::ScopeList::Speakers:
        list = ui->listview_speaker_code;
        tab = 1;
        break;
    case pelmora::ScopeList::MergedDocuments:
        list = ui->listview_files_conc_merged;
        break;
    case pelmora::ScopeList::MergedSpeakers:
        list = ui->listview_speaker_code_merged;
        tab = 1;
        break;
    case pelmora::ScopeList::None:
        break;
    }
    if (list) {
        list->setCurrentItem(list->item(match.row));
        ui->tabWidget->setCurrentIndex(tab);
    }
    return match.code;
}

// Same steps as update_clipboard, but for rows coming from the restore job.
void Main::restore_tables(QAbstractItemModel* model) {
    if (auto* restored = qobject_cast<ClipboardModel*>(model)) {
        table_results_to_export_model->append_from(*restored);
        restored->deleteLater();
    }
    table_results_to_export_model->restore_captions();
    install_model(ui->table_results_to_export, table_results_to_export_model);
    ui->table_results_to_export->resizeColumnsToContents();
    hide_loader(clipboard_loader);
}
