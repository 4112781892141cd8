/*
 * Saves and opens projects from the main window. save and save_as choose a .pmr path, and save
 * reuses the current one. save_state then reads the widgets, selections, line table, speaker map,
 * sort keys and export rows into a shared ProjectRecord, which a save job writes off the GUI
 * thread. open_project reads and checks the file before anything is reset, then restores the lists
 * and buttons and reruns the concordance and word list through define_search_space. A restore job
 * then rebuilds the export table, and restore_tables installs it.
 */
#include "analyses/window_host.h"
#include "app/main_window.h"
#include "export/clipboard_model.h"
#include "jobs/spinner_widget.h"
#include "project/project_file.h"
#include "project/scope_match.h"

namespace {

// Both the open and the save dialog use this filter, so they offer only .pmr files.
const QString kProjectFilter = QStringLiteral("PMR Files (*.pmr);;");

} // namespace

// If an earlier save or open left a non-empty name, the project is written there without asking;
// otherwise the dialog runs as in save_as.
void Main::save() {
    if (pmr_file_name && !pmr_file_name->isEmpty()) {
        save_state(*pmr_file_name);
        return;
    }
    save_state(with_suffix(dialogs().save_file_name(nullptr, QStringLiteral("Save File"), kProjectFilter),
                           QStringLiteral("pmr")));
}

// Always asks for a path, even when the project already has one, and does not store the chosen
// path in pmr_file_name.
void Main::save_as() {
    save_state(with_suffix(dialogs().save_file_name(nullptr, QStringLiteral("Save File"), kProjectFilter),
                           QStringLiteral("pmr")));
}

// The record is built here on the GUI thread because it reads widgets. It is held by shared_ptr,
// so the job that receives it keeps it alive after this function returns.
void Main::save_state(const QString& path) {
    if (path.isEmpty())
        return;
    // Shows the clipboard loader over the export table; the same loader is then handed to
    // start_job.
    invoke_loader(clipboard_loader, table_results_to_export);
    auto record = std::make_shared<pelmora::ProjectRecord>();
    record->combined_files_lines = combined_files_lines;
    record->listview_speaker_code = list_entries(listview_speaker_code);
    record->listview_files_conc = list_entries(listview_files_conc);
    record->listview_files_conc_merged = list_entries(listview_files_conc_merged);
    record->listview_speaker_code_merged = list_entries(listview_speaker_code_merged);
    record->conc_selected_files = conc_selected_files;
    record->conc_selected_speakers = conc_selected_speakers;
    record->lineEdit = lineEdit->text();
    record->radio_single_wd = radio_single_wd->isChecked();
    record->radio_multi_wd = radio_multi_wd->isChecked();
    record->radio_equals = radio_equals->isChecked();
    record->radio_starts_with = radio_starts_with->isChecked();
    record->radio_ends_with = radio_ends_with->isChecked();
    record->radio_anywhere = radio_anywhere->isChecked();
    record->label_itm_sel_conc = label_itm_sel_conc->text();
    record->radio_search_all = radio_search_all->isChecked();
    record->radio_search_merged = radio_search_merged->isChecked();
    record->radio_search_selection = radio_search_selection->isChecked();
    record->radio_sort_alpha = radio_sort_alpha->isChecked();
    record->radio_sort_frequency = radio_sort_frequency->isChecked();
    record->label_file_name = label_file_name->text();
    record->wordlist_selected_files = wordlist_selected_files;
    record->wordlist_selected_speakers = wordlist_selected_speakers;
    record->label_FileName = label_FileName->text();
    record->speaker_map = speaker_map;
    // The notes flag is stored apart from the map, and open_project puts it back with
    // set_notes_not_speech after copying the map.
    record->notes_not_speech = speaker_map.notes_not_speech();
    // The sort keys are kept as a list by splitting their comma-joined text, with empty parts
    // dropped; open_project joins them with commas again before parsing.
    record->kwic_sort = pelmora::kwic_keys_text(concordance_sort).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Only the cell texts of the export table are saved, one string list per row.
    std::vector<QStringList> rows;
    rows.reserve(static_cast<std::size_t>(table_results_to_export_model->rowCount()));
    for (int r = 0; r < table_results_to_export_model->rowCount(); ++r)
        rows.push_back(table_results_to_export_model->row_texts(r));
    record->table_results_to_export_model = std::move(rows);
    // The input lambda captures record and path by reference, so it is only valid while save_state
    // is running.
    start_job(
        save_thread, save_worker,
        [&] {
            JobInputs in;
            in.data_dict = record;
            in.file_path = path;
            return in;
        },
        &Worker::process_model_data, clipboard_loader, nullptr, {true, true},
        [this](Worker* w, const std::function<bool()>&) {
            // Each worker this job sets up reports through export_all to export_status.
            connect(w, &Worker::export_all, this, &Main::export_status);
        });
}

void Main::load_state() {
    const QString path = dialogs().open_file_name(nullptr, QStringLiteral("Select Files"), kProjectFilter);
    // A cancelled dialog leaves pmr_file_name empty rather than unset, even if a project was open
    // before. The next save therefore shows the dialog instead of writing to the old file.
    if (path.isEmpty()) {
        pmr_file_name = QString();
        return;
    }
    open_project(path);
}

void Main::open_project(const QString& path) {
    // Read and check the whole file before anything is reset, so that a bad file costs nothing.
    pelmora::ProjectRecord record;
    QString error;
    if (!pelmora::read_project(path, &record, &error)) {
        display_file_status(QStringLiteral("The project %1 could not be opened: %2").arg(path, error));
        return;
    }
    // The name is taken only after the read succeeded, so a later save writes back to this file.
    pmr_file_name = path;
    clear_all_data();
    invoke_loader(clipboard_loader, table_results_to_export);
    // A record without a line table gets the shared empty table, so combined_files_lines is never
    // null after an open.
    combined_files_lines = record.combined_files_lines ? record.combined_files_lines : pelmora::LineTable::empty();
    speaker_map = record.speaker_map;
    speaker_map.set_notes_not_speech(record.notes_not_speech);
    QString unknown_keys;
    // The restored concordance comes back sorted, and the sort boxes show its keys; a key this
    // version does not know (a project from a later one) leaves the corpus order.
    set_concordance_sort(pelmora::parse_kwic_keys(record.kwic_sort.join(QLatin1Char(',')), &unknown_keys)
                             .value_or(std::vector<pelmora::KwicKey>()));
    // The analysis host is told about the new corpus once the table, speaker map and sort are in
    // place, before the lists are filled.
    analysis_host->corpus_replaced();
    listview_speaker_code->addItems(record.listview_speaker_code);
    listview_files_conc->addItems(record.listview_files_conc);
    listview_files_conc_merged->addItems(record.listview_files_conc_merged);
    listview_speaker_code_merged->addItems(record.listview_speaker_code_merged);
    lineEdit->setText(record.lineEdit);
    radio_single_wd->setChecked(record.radio_single_wd);
    radio_multi_wd->setChecked(record.radio_multi_wd);
    radio_equals->setChecked(record.radio_equals);
    radio_starts_with->setChecked(record.radio_starts_with);
    radio_ends_with->setChecked(record.radio_ends_with);
    radio_anywhere->setChecked(record.radio_anywhere);

    // Codes 1, 2 and 3 rerun the concordance through conc_results_all, conc_results_selected and
    // conc_results_speaker. Every other code, 0 included, goes to conc_results_merge.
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

    radio_search_all->setChecked(record.radio_search_all);
    radio_search_merged->setChecked(record.radio_search_merged);
    radio_search_selection->setChecked(record.radio_search_selection);
    radio_sort_alpha->setChecked(record.radio_sort_alpha);
    radio_sort_frequency->setChecked(record.radio_sort_frequency);
    // define_search_space also selects a row and tab as a side effect. The word list is rebuilt
    // only when the saved scope gives a code other than 0.
    if (define_search_space(record.label_file_name, record.wordlist_selected_files,
                            record.wordlist_selected_speakers) != 0)
        word_list();

    // The file view is reopened only when file_view_name yields a name that is an exact item of
    // the document list; otherwise it stays closed.
    if (const auto name = pelmora::file_view_name(record.label_FileName)) {
        const QList<QListWidgetItem*> found = listview_files_conc->findItems(*name, Qt::MatchExactly);
        if (!found.isEmpty()) {
            listview_files_conc->setCurrentItem(found.first());
            file_view();
        }
    }

    // The rows of the export table are rebuilt by a job. As in save_state, the input lambda reads
    // the local record by reference.
    start_job(
        restore_thread, restore_worker,
        [&] {
            JobInputs in;
            in.parameters = record.table_results_to_export_model;
            return in;
        },
        &Worker::restore_table_model, clipboard_loader, nullptr, {false, true, false, true},
        [this](Worker* w, const std::function<bool()>& current) {
            // A model that arrives when current() is false is deleted instead of installed, so a
            // result that current() rejects never reaches the tables.
            connect(w, &Worker::restore_model, this, [this, current](QAbstractItemModel* model) {
                if (current())
                    restore_tables(model);
                else
                    delete model;
            });
        });
}

// The four list widgets are read as they stand and passed to match_scope. The matched row is then
// selected, and tabWidget moves to tab 0 for document lists or tab 1 for speaker lists.
// ScopeList::None changes nothing, and match.code is returned either way.
int Main::define_search_space(const QString& label, const pelmora::Selection& files,
                              const pelmora::Selection& speakers) {
    const pelmora::PanelLists lists{list_entries(listview_files_conc), list_entries(listview_speaker_code),
                                    list_entries(listview_files_conc_merged),
                                    list_entries(listview_speaker_code_merged)};
    const pelmora::ScopeMatch match = pelmora::match_scope(label, files, speakers, lists);
    QListWidget* list = nullptr;
    int tab = 0;
    switch (match.list) {
    case pelmora::ScopeList::Documents:
        list = listview_files_conc;
        break;
    case pelmora::ScopeList::Speakers:
        list = listview_speaker_code;
        tab = 1;
        break;
    case pelmora::ScopeList::MergedDocuments:
        list = listview_files_conc_merged;
        break;
    case pelmora::ScopeList::MergedSpeakers:
        list = listview_speaker_code_merged;
        tab = 1;
        break;
    case pelmora::ScopeList::None:
        break;
    }
    if (list) {
        list->setCurrentItem(list->item(match.row));
        tabWidget->setCurrentIndex(tab);
    }
    return match.code;
}

void Main::restore_tables(QAbstractItemModel* model) {
    // Only a ClipboardModel is merged into the export model and then freed with deleteLater. The
    // captions, install, column sizing and hiding of the loader below run whatever model arrives.
    if (auto* restored = qobject_cast<ClipboardModel*>(model)) {
        table_results_to_export_model->append_from(*restored);
        restored->deleteLater();
    }
    table_results_to_export_model->restore_captions();
    install_model(table_results_to_export, table_results_to_export_model);
    table_results_to_export->resizeColumnsToContents();
    hide_loader(clipboard_loader);
}
