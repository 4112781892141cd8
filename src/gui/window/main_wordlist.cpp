/*
 * The main window's word list and File View commands. Each one checks that documents are loaded,
 * resets its page, and then hands start_job a pointer to the corpus table and the chosen scope, to
 * run on a runner where the latest run wins. The result comes back on the window's thread to
 * update_word_list or update_file_view, which fill the page and hide its indicator. word_list also
 * records active_selection, which search_word_list later reads to run a concordance for the
 * clicked word within that same scope.
 */
#include "window/main_window.h"

#include "common/page_support.h"
#include "common/spinner_widget.h"
#include "corpus/merge_label.h"
#include "window/word_list_model.h"
#include "wordlist/file_view.h"
#include "wordlist/word_count.h"

#include <QApplication>

void Main::word_list() {
    if (ui->listview_files_conc->count() == 0) {
        display_info_box(no_documents_message());
        return;
    }
    // The old table goes before the job starts, so a cancelled or failed count leaves the page
    // empty rather than showing the previous result.
    install_model(ui->tableWidget_word_list, nullptr);
    ui->label_file_name->setText(QStringLiteral("Text File(s) Searched: "));
    ui->label_tot_n->setText(QStringLiteral("Total Number of Words: "));
    ui->label_tot_unique_n->setText(QStringLiteral("Total Number of Unique Words: "));
    empty_list(ui->listview_lateral_wordlist);
    empty_list(ui->listview_WL_active);
    // Lets the cleared labels and lists paint before the job's indicator appears.
    QApplication::processEvents();

    // Both stay unset for All Text Files, which is the scope the All branch passes on.
    std::optional<QStringList> files, speakers;
    // Tab 0 reads the document lists, tab 2 stops the command, and any other tab reads the speaker
    // lists.
    const int tab = ui->tabWidget->currentIndex();
    if (ui->radio_search_all->isChecked()) {
        ui->listview_WL_active->addItem(QStringLiteral("All Text Files"));
        ui->label_file_name->setText(QStringLiteral("Text File(s) Searched: <b> All Text Files </b>"));
    } else if (ui->radio_search_selection->isChecked()) {
        // On tab 2 a selection search ends here without a message, and the page stays cleared.
        if (tab == 2)
            return;
        QListWidget* list = tab == 0 ? ui->listview_files_conc : ui->listview_speaker_code;
        if (!list->currentItem()) {
            display_info_box(tab == 0 ? QStringLiteral("Please select a file first!")
                                      : QStringLiteral("Please select a speaker first!"));
            return;
        }
        const QString name = list->currentItem()->text();
        ui->listview_WL_active->addItem(name);
        ui->label_file_name->setText(QStringLiteral("Text File(s) Searched: <b>") + name + QStringLiteral("</b>"));
        // The chained assignment remembers the choice for the window and also sets the job's scope
        // in one step.
        if (tab == 0)
            wordlist_selected_files = files = QStringList{name};
        else
            wordlist_selected_speakers = speakers = QStringList{name};
    } else {
        if (tab == 2)
            return;
        QListWidget* list = tab == 0 ? ui->listview_files_conc_merged : ui->listview_speaker_code_merged;
        if (!list->currentItem()) {
            display_info_box(QStringLiteral("Please select a merge first!"));
            return;
        }
        const QString label = list->currentItem()->text();
        // A merge's label is split back into its member names; the page heading lists those names,
        // while the active list shows the label itself.
        const QStringList names = pelmora::names_in_merge_label(label);
        ui->listview_WL_active->addItem(label);
        ui->label_file_name->setText(QStringLiteral("Text File(s) Searched: <b>") + pelmora::printed_list(names) +
                                     QStringLiteral("</b>"));
        if (tab == 0)
            wordlist_selected_files = files = names;
        else
            wordlist_selected_speakers = speakers = names;
    }
    // Read now and captured by value, so toggling the radio while the job runs does not change
    // this count.
    const bool sort_by_freq = ui->radio_sort_frequency->isChecked();
    active_selection = pelmora::ActiveSelection{files, speakers};
    const pelmora::LineTable::Ptr table = combined_files_lines();
    const pelmora::Scope scope{files, speakers};
    struct Counted {
        std::shared_ptr<const pelmora::WordList> list;
        QStringList words;
    };
    // {false, true}: the indicator over the table stays up until update_word_list hides it, and it
    // offers Cancel.
    start_job<Counted>(
        word_list_job, wordlist_loader, ui->tableWidget_word_list, {false, true},
        [table, scope, sort_by_freq](const pelmora::CancelFlag* cancel) {
            Counted out;
            out.list =
                std::make_shared<const pelmora::WordList>(pelmora::count_words(*table, scope, sort_by_freq, cancel));
            // The side list gets the words in the order count_words left the entries, so by
            // frequency when that radio was on.
            out.words.reserve(out.list->distinct());
            for (const auto& entry : out.list->entries)
                out.words.append(entry.first);
            return out;
        },
        [this](Counted& out) {
            // The model shares ownership of the counted list, and install_model then parents the
            // model to the table.
            update_word_list(out.list->distinct(), static_cast<int>(out.list->total), out.words,
                             new WordListModel(out.list));
        });
}

void Main::update_word_list(int distinct, int total, const QStringList& words, QAbstractItemModel* model) {
    ui->label_tot_n->setText(QStringLiteral("Total Number of Words:  ") + QString::number(total));
    ui->label_tot_unique_n->setText(QStringLiteral("Total Number of Unique Words: ") + QString::number(distinct));
    // The list shows one result only: a replaced job's words must not stay in front of the new ones.
    empty_list(ui->listview_lateral_wordlist);
    ui->listview_lateral_wordlist->addItems(words);
    install_model(ui->tableWidget_word_list, model);
    // With the header's precision set to 100, this samples rows instead of reading all of them.
    ui->tableWidget_word_list->resizeColumnsToContents();
    hide_loader(wordlist_loader);
    QApplication::processEvents();
}

void Main::search_word_list() {
    if (ui->listview_files_conc->count() == 0) {
        display_info_box(no_documents_message());
        return;
    }
    reset_conc_screen();
    // Item 0 holds the label of the last word list's scope; before any word list there is none and
    // the heading shows nothing.
    const QListWidgetItem* active = ui->listview_WL_active->item(0);
    ui->label_itm_sel_conc->setText(QStringLiteral("Text File(s) Searched: <b> ") +
                                    (active ? active->text() : QString()) + QStringLiteral(" </b>"));
    const QListWidgetItem* word = ui->listview_lateral_wordlist->currentItem();
    if (!word)
        return;
    // Word boundaries on both sides: the word "go" gives \bgo\b, which finds "go" but not "going".
    const QString pattern = QStringLiteral("\\b") + word->text() + QStringLiteral("\\b");
    // The scope comes from the last word list; before one has run, a default ActiveSelection is
    // used.
    const pelmora::ActiveSelection scope = active_selection.value_or(pelmora::ActiveSelection{});
    populate_table(pattern, combined_files_lines(), scope.files, scope.speakers);
}

void Main::clear_wordlist() {
    install_model(ui->tableWidget_word_list, nullptr);
    empty_list(ui->listview_lateral_wordlist);
    empty_list(ui->listview_WL_active);
    ui->label_file_name->setText(QStringLiteral("Text File(s) searched:"));
    ui->label_tot_n->setText(QStringLiteral("Total Number of Words:"));
    ui->label_tot_unique_n->setText(QStringLiteral("Total Number of Unique Words:"));
}

void Main::file_view() {
    if (ui->listview_files_conc->count() == 0) {
        display_info_box(no_documents_message());
        return;
    }
    const QListWidgetItem* item = ui->listview_files_conc->currentItem();
    // With no current document the command does nothing and shows no message.
    if (!item)
        return;
    const QString name = item->text();
    // Clears any pending line, so a plain File View opens at the top; show_document_line sets the
    // line again after calling this.
    file_view_line_ = -1;
    ui->label_FileName->setText(QStringLiteral("File Name: <b> <font color='#b53464'> %1 </b>").arg(name));
    empty_list(ui->list_FileView_participants);
    const pelmora::LineTable::Ptr table = combined_files_lines();
    start_job<pelmora::FileViewFigures>(
        file_view_job, file_view_loader, ui->label_text_FileView, {false, true},
        [table, name](const pelmora::CancelFlag* cancel) { return pelmora::file_view_figures(*table, name, cancel); },
        [this](pelmora::FileViewFigures& f) { update_file_view(f.lines, f.words, f.speakers, f.text); });
}

void Main::update_file_view(int lines, int words, const QStringList& speakers, const QString& text) {
    ui->label_number_of_lines->setText(QStringLiteral("Number of Lines: %1").arg(lines));
    ui->label_tot_number_of_words->setText(QStringLiteral("Number of Words: %1").arg(words));
    // Only the shown document's speakers: a replaced job's list must not stay in front of them.
    empty_list(ui->list_FileView_participants);
    ui->list_FileView_participants->addItems(speakers);
    // A transcript is always shown as the plain text it is, even if its first line looks like markup.
    ui->label_text_FileView->setPlainText(text);
    if (file_view_line_ >= 0)
        ui->label_text_FileView->show_line(file_view_line_);
    // Consumed once, so a later File View does not jump to the line a previous one asked for.
    file_view_line_ = -1;
    hide_loader(file_view_loader);
    QApplication::processEvents();
}

void Main::show_document_line(const QString& name, int line) {
    // Only an exact match of a document list entry counts; an unknown name leaves the window as it
    // is.
    const QList<QListWidgetItem*> found = ui->listview_files_conc->findItems(name, Qt::MatchExactly);
    if (found.isEmpty())
        return;
    ui->listview_files_conc->setCurrentItem(found.first());
    // The File View page is shown first, so the job's indicator covers the page the user sees.
    ui->tabWidget_Concordance->setCurrentWidget(ui->tab_7);
    file_view();
    // Set after file_view(), which had reset it to -1; update_file_view reads it when the job
    // reports and scrolls to this line.
    file_view_line_ = line;
}

void Main::clear_file_view() {
    ui->label_text_FileView->clear();
    empty_list(ui->list_FileView_participants);
    ui->label_FileName->setText(QStringLiteral("File Name:"));
    ui->label_number_of_lines->setText(QStringLiteral("Number of Lines:"));
    ui->label_tot_number_of_words->setText(QStringLiteral("Number of Words:"));
}
