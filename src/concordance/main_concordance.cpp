/*
 * Handles the concordance page of Main. Each search button checks that files are loaded, clears
 * the screen, builds the pattern from the term and radio buttons, and sets the searched label. It
 * then hands the pattern, with an optional file or speaker filter, to populate_table.
 * populate_table runs the worker job and installs the returned model only if that search is still
 * current. run_concordance_request fills in the term and radios from a request and searches all
 * files. The match-mode radios are enabled in single-word mode and greyed out after a switch to
 * multi-word mode.
 */
#include "analyses/analysis_host.h"
#include "app/main_window.h"
#include "concordance/search_term.h"
#include "corpus/merge_label.h"
#include "jobs/spinner_widget.h"

#include <QApplication>
#include <QStandardItemModel>

namespace {

// Shown, in place of any search, while the file list is empty.
const QString kNoFiles = QStringLiteral("You have not uploaded any file yet, please upload files to search in.");

// Only the text colour varies; the indicator's size and colours are fixed.
QString radio_style(const QString& text_colour) {
    return QStringLiteral("QRadioButton { color: %1; }\n"
                          "QRadioButton::indicator { width: 15px; height: 15px; border: 3px solid rgb(52, 59, 72); "
                          "border-radius: 10px; background-color: rgb(44, 49, 60); }\n"
                          "QRadioButton::indicator:hover { border: 3px solid rgb(58, 66, 81); }\n"
                          "QRadioButton::indicator:checked { background-color: rgb(94, 106, 130); "
                          "border: 3px solid rgb(52, 59, 72); }")
        .arg(text_colour);
}

} // namespace

// Checks the term for the chosen word mode. If there is a help message, it is shown and the
// suggested word-mode radio checked before the pattern is built.
QString Main::word_in() {
    const pelmora::WordMode mode = radio_single_wd->isChecked() ? pelmora::WordMode::Single : pelmora::WordMode::Multi;
    const pelmora::TermCheck check = pelmora::check_term(lineEdit->text(), mode);
    if (check.help_message)
        show_warning(*check.help_message, check.suggested);
    // The match mode is read only now, after the help box may have changed it.
    return modify_token(check.token);
}

// Anywhere is used when none of the equals, starts-with and ends-with radios is checked.
QString Main::modify_token(const QString& token) {
    pelmora::MatchMode mode = pelmora::MatchMode::Anywhere;
    if (radio_equals->isChecked())
        mode = pelmora::MatchMode::Equals;
    else if (radio_starts_with->isChecked())
        mode = pelmora::MatchMode::StartsWith;
    else if (radio_ends_with->isChecked())
        mode = pelmora::MatchMode::EndsWith;
    return pelmora::pattern_for(token, mode);
}

// The help dialog comes first; the word-mode radio is switched after it.
void Main::show_warning(const QString& message, pelmora::WordMode radio_to_select) {
    dialogs().help(this, message);
    (radio_to_select == pelmora::WordMode::Single ? radio_single_wd : radio_multi_wd)->setChecked(true);
}

// All four match radios get the same enabled state and style sheet.
void Main::set_match_mode_style(const QString& text_colour, bool enabled) {
    for (QRadioButton* radio : {radio_equals, radio_starts_with, radio_ends_with, radio_anywhere}) {
        radio->setEnabled(enabled);
        radio->setStyleSheet(radio_style(text_colour));
    }
}

void Main::onClicked_single() {
    set_match_mode_style(QStringLiteral("white"), true);
}

// Switching to multi-word checks Equals first, then disables and greys the match radios.
void Main::onClicked_multi() {
    radio_equals->setChecked(true);
    set_match_mode_style(QStringLiteral("gray"), false);
}

// Returns true, after telling the user, when no file is listed; callers then stop.
bool Main::no_files_uploaded() {
    if (listview_files_conc->count() > 0)
        return false;
    display_info_box(kNoFiles);
    return true;
}

// Clears the results table and the count and searched labels. Each processEvents lets the cleared
// screen paint before the search takes over.
void Main::reset_conc_screen() {
    install_model(table_results_concordance, new QStandardItemModel(table_results_concordance));
    QApplication::processEvents();
    label_itm_sel_conc->setText(QStringLiteral("Text File(s) Searched: "));
    label_n_tkn_found->setText(QStringLiteral("Token(s) Found: "));
    label_time_taken->setText(QStringLiteral("Search results may take some time to reflect in UI, please wait..... "));
    QApplication::processEvents();
}

// Searches every file with no file or speaker filter.
void Main::conc_results_all() {
    if (no_files_uploaded())
        return;
    reset_conc_screen();
    const QString pattern = word_in();
    label_itm_sel_conc->setText(QStringLiteral("Text File(s) Searched: <b> All Text Files </b>"));
    populate_table(pattern, combined_files_lines, std::nullopt, std::nullopt);
}

// word_in runs before the selection check, so its help box can appear even when the search then
// stops for lack of a selection.
void Main::conc_results_selected() {
    if (no_files_uploaded())
        return;
    reset_conc_screen();
    const QString pattern = word_in();
    const QListWidgetItem* item = listview_files_conc->currentItem();
    if (!item) {
        display_info_box(QStringLiteral("Please select a file first"));
        return;
    }
    const QStringList names{item->text()};
    // The chosen file is kept in conc_selected_files as a one-item list.
    conc_selected_files = names;
    label_itm_sel_conc->setText(QStringLiteral("Text File(s) Searched: <b>") + pelmora::printed_list(names) +
                                QStringLiteral("</b>"));
    populate_table(pattern, combined_files_lines, names, std::nullopt);
}

// Filters by the one current speaker code and keeps it in conc_selected_speakers.
void Main::conc_results_speaker() {
    if (no_files_uploaded())
        return;
    reset_conc_screen();
    const QString pattern = word_in();
    const QListWidgetItem* item = listview_speaker_code->currentItem();
    if (!item) {
        display_info_box(QStringLiteral("Please select a speaker first"));
        return;
    }
    const QString code = item->text();
    conc_selected_speakers = code;
    label_itm_sel_conc->setText(QStringLiteral("Text File(s) Searched: <b> ") + code + QStringLiteral(" </b>"));
    populate_table(pattern, combined_files_lines, std::nullopt, QStringList{code});
}

// Tab 0 lists file merges and tab 1 speaker merges. On any other tab, or with no current merge,
// the search returns without a message after the screen has been reset.
void Main::conc_results_merge() {
    if (no_files_uploaded())
        return;
    reset_conc_screen();
    const QString pattern = word_in();
    const int tab = tabWidget->currentIndex();
    QListWidget* merges = tab == 0 ? listview_files_conc_merged : tab == 1 ? listview_speaker_code_merged : nullptr;
    if (!merges || !merges->currentItem())
        return;
    // The names are parsed back out of the merge's label text; an empty result is treated as no
    // merge chosen.
    const QStringList names = pelmora::names_in_merge_label(merges->currentItem()->text());
    if (names.isEmpty()) {
        display_info_box(QStringLiteral("Please select a merge first!"));
        return;
    }
    label_itm_sel_conc->setText(QStringLiteral("Text File(s) Searched: <b> ") + pelmora::printed_list(names) +
                                QStringLiteral(" </b>"));
    if (tab == 0) {
        conc_selected_files = names;
        populate_table(pattern, combined_files_lines, names, std::nullopt);
    } else {
        conc_selected_speakers = names;
        populate_table(pattern, combined_files_lines, std::nullopt, names);
    }
}

// Starts the concordance job on conc_thread. The first lambda gathers its inputs, and the last
// connects the worker's result signal.
void Main::populate_table(const QString& pattern, const pelmora::LineTable::Ptr& table,
                          const std::optional<QStringList>& files, const std::optional<QStringList>& speakers) {
    start_job(
        conc_thread, conc_worker,
        [&] {
            JobInputs in;
            in.pattern = pattern;
            in.org_df = table;
            in.files_names_to_search = files;
            in.speaker_names_to_search = speakers;
            return in;
        },
        &Worker::process_concordance_results, concordance_loader, table_results_concordance, {false, false, true, true},
        [this](Worker* w, const std::function<bool()>& current) {
            connect(w, &Worker::conc_attributes, this,
                    [this, current](int count, double seconds, QAbstractItemModel* model) {
                        // A reply from a search that is no longer current is not shown; its model
                        // is deleted here instead.
                        if (current())
                            update_concordance_screen(count, seconds, model);
                        else
                            delete model;
                    });
        });
}

// The seconds are shown with two decimals, so 1.2345 reads 1.23; the loader is hidden once the
// model is installed.
void Main::update_concordance_screen(int count, double seconds, QAbstractItemModel* model) {
    label_n_tkn_found->setText(QStringLiteral("Token(s) found: <b>%1</b>").arg(count));
    label_time_taken->setText(QStringLiteral("Search completed in <b>%1</b> seconds").arg(seconds, 0, 'f', 2));
    install_model(table_results_concordance, model);
    table_results_concordance->resizeColumnsToContents();
    hide_loader(concordance_loader);
    QApplication::processEvents();
}

// Only single-word mode sets a match radio; any match other than StartsWith, EndsWith or Anywhere
// checks Equals. The sort is stored, the tab switched, and all files searched.
void Main::run_concordance_request(const ConcordanceRequest& request) {
    lineEdit->setText(request.term);
    if (request.mode == pelmora::WordMode::Multi) {
        radio_multi_wd->setChecked(true);
    } else {
        radio_single_wd->setChecked(true);
        QRadioButton* match = request.match == pelmora::MatchMode::StartsWith ? radio_starts_with
                              : request.match == pelmora::MatchMode::EndsWith ? radio_ends_with
                              : request.match == pelmora::MatchMode::Anywhere ? radio_anywhere
                                                                              : radio_equals;
        match->setChecked(true);
    }
    concordance_sort = request.sort;
    tabWidget_Concordance->setCurrentWidget(tab_5);
    conc_results_all();
}

// Empties the table and resets the count and searched labels; the time label is left as it is.
void Main::clear_results_conc() {
    install_model(table_results_concordance, nullptr);
    label_n_tkn_found->setText(QStringLiteral("# token(s) found"));
    label_itm_sel_conc->setText(QStringLiteral("Text File(s) Searched:"));
    QApplication::processEvents();
}
