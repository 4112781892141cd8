// The left panel's lists (selection rules, merges, deletion, reset) and the background jobs.

#include "common/spinner_widget.h"
#include "concordance/result_rows.h"
#include "gui_support.h"
#include "window/clipboard_model.h"

#include <QMovie>
#include <QStandardItemModel>
#include <QTableView>

// Each private slot is one Qt Test case. A slot ending in `_data` fills a table of rows, and QTest
// runs the slot of the same name without that suffix once per row, reading the row's columns with
// QFETCH.
class TestListsJobs : public QObject {
    Q_OBJECT

private slots:
    void deselection_rules_data();
    void deselection_rules();
    void click_on_the_current_entry_deselects_the_other_list_data();
    void click_on_the_current_entry_deselects_the_other_list();
    void merge_names_the_selection();
    void delete_documents();
    void delete_merges_by_tab_data();
    void delete_merges_by_tab();
    void reset_commands_ask_first_data();
    void reset_commands_ask_first();
    void reset_sets_its_own_label_texts();
    void indicators_are_ready_and_hidden();
    void indicator_shown_and_hidden_per_kind();
    void latest_command_wins_from_inside_the_wait();
    void failure_replacing_a_running_search_empties_the_table();
    void running_search_is_cancelled_data();
    void running_search_is_cancelled();
    void two_kinds_run_at_once();
    void failing_job_reports_and_stops_its_indicator();
    void closing_during_a_job_waits_for_it();
};

namespace {

// Two documents, two speakers, one merge in each merge list, everything selected.
// Where a widget lies in the window: an indicator must cover exactly its target.
QRect in_window(QWidget* widget) {
    // Maps the widget's top-left corner into window coordinates and pairs it with the widget's own
    // size. This lets widgets with different parents be compared. For example, a widget at (10,
    // 20) inside a panel at (100, 50) gives QRect(110, 70, width, height).
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// Pastes two documents with one speaker line each, so the document list holds "a" and "b" and the
// speaker list holds A and B. Each merge list gets two entries added directly rather than through
// Merge. Every list therefore has two rows that later tests can select or move to.
void fill_lists(Window& w) {
    w.paste(QStringLiteral("a"), QStringLiteral("[A] one"));
    w.paste(QStringLiteral("b"), QStringLiteral("[B] two"));
    w->form().listview_files_conc_merged->addItems(
        {QStringLiteral("Merge of: 'a' 'b'"), QStringLiteral("Merge of: 'b' 'a'")});
    w->form().listview_speaker_code_merged->addItems(
        {QStringLiteral("Merge of: 'A' 'B'"), QStringLiteral("Merge of: 'B' 'A'")});
}

// Selects every row of all four lists. The blocker silences each selection model while its list
// selects, so none of the window's deselection handlers react. All four lists therefore start
// fully selected.
void select_everything(Window& w) {
    for (QListWidget* l : {w->form().listview_files_conc, w->form().listview_files_conc_merged,
                           w->form().listview_speaker_code, w->form().listview_speaker_code_merged}) {
        const QSignalBlocker block(l->selectionModel());
        l->selectAll();
    }
}

} // namespace

// An event is either a tab switch ("tab0" to "tab2") or the object name of a list whose current
// item moves. The cleared column names the lists whose selection must end up empty; every other
// list must keep its selection. Switching to the Word List tab clears nothing.
void TestListsJobs::deselection_rules_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<QStringList>("cleared");
    QTest::newRow("tab 0") << "tab0" << QStringList{"listview_speaker_code"};
    QTest::newRow("tab 1") << "tab1" << QStringList{"listview_files_conc"};
    QTest::newRow("tab 2") << "tab2" << QStringList{};
    QTest::newRow("current document") << "listview_files_conc" << QStringList{"listview_files_conc_merged"};
    QTest::newRow("current merge of documents") << "listview_files_conc_merged" << QStringList{"listview_files_conc"};
    QTest::newRow("current speaker") << "listview_speaker_code" << QStringList{"listview_speaker_code_merged"};
    QTest::newRow("current merge of speakers")
        << "listview_speaker_code_merged" << QStringList{"listview_speaker_code"};
}

// Starts from full selections in all four lists and applies one event. It then checks which
// selections the window emptied.
void TestListsJobs::deselection_rules() {
    QFETCH(QString, event);
    QFETCH(QStringList, cleared);
    Window w;
    fill_lists(w);
    // When the event switches to tab 0, the window starts on tab 2, so the switch is a real change
    // and emits the tab signal. Every other row starts on tab 0 and then moves away from it, or
    // stays there for list events.
    w->form().tabWidget->setCurrentIndex(event == QLatin1String("tab0") ? 2 : 0);
    // The text of the document list's row 1 is remembered, so the end of the test can show that
    // deselecting left that list's current item where it was.
    const QString current_doc = w->form().listview_files_conc->item(1)->text();
    // The current row is set before select_everything. Any deselection caused by this move has
    // already happened, and the full selection is then restored without signals.
    w->form().listview_files_conc->setCurrentRow(1);
    select_everything(w);

    if (event.startsWith(QLatin1String("tab"))) {
        // right(1) takes the last character of the event, so "tab1" selects index 1.
        w->form().tabWidget->setCurrentIndex(event.right(1).toInt());
    } else {
        // findChild matches the object name, so the event text must equal the list's objectName.
        // The document list already has row 1 as current, so it moves to row 0 and its current
        // index really changes; every other list moves to row 1. With NoUpdate the current index
        // moves but the selection is left alone, so an emptied selection can only come from the
        // window's handlers.
        auto* list = w->findChild<QListWidget*>(event);
        // A click moves the current item; here the program does it, which fires the same signal.
        list->selectionModel()->setCurrentIndex(
            list->model()->index(list->count() - 1 == 1 && event == "listview_files_conc" ? 0 : 1, 0),
            QItemSelectionModel::NoUpdate);
    }
    for (QListWidget* l : {w->form().listview_files_conc, w->form().listview_files_conc_merged,
                           w->form().listview_speaker_code, w->form().listview_speaker_code_merged}) {
        // A list that wrongly keeps its selection fails, and so does one that wrongly loses it,
        // because the expected emptiness is compared both ways.
        const bool expect_cleared = cleared.contains(l->objectName());
        QCOMPARE(selected(l).isEmpty(), expect_cleared);
    }
    // Deselecting never moves the current item of a list.
    if (event != QLatin1String("listview_files_conc"))
        QCOMPARE(w->form().listview_files_conc->currentItem()->text(), current_doc);
}

// Each row pairs a list with its partner list and the tab that shows both: the document list with
// document merges, and the speaker list with speaker merges.
void TestListsJobs::click_on_the_current_entry_deselects_the_other_list_data() {
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("cleared");
    QTest::addColumn<int>("tab");
    QTest::newRow("document") << "listview_files_conc"
                              << "listview_files_conc_merged" << 0;
    QTest::newRow("merge of documents") << "listview_files_conc_merged"
                                        << "listview_files_conc" << 0;
    QTest::newRow("speaker") << "listview_speaker_code"
                             << "listview_speaker_code_merged" << 1;
    QTest::newRow("merge of speakers") << "listview_speaker_code_merged"
                                       << "listview_speaker_code" << 1;
}

// Clicks the entry that is already current. The current index does not change, so only the click
// itself can clear the partner list.
void TestListsJobs::click_on_the_current_entry_deselects_the_other_list() {
    QFETCH(QString, clicked);
    QFETCH(QString, cleared);
    QFETCH(int, tab);
    Window w;
    // The window is shown so the list has a laid-out viewport. visualItemRect then gives a real
    // position for the mouse click.
    w->show();
    fill_lists(w);
    w->form().tabWidget->setCurrentIndex(tab);
    auto* list = w->findChild<QListWidget*>(clicked);
    auto* other = w->findChild<QListWidget*>(cleared);
    // Row 0 becomes current before the user moves to the other list. The later click lands on the
    // already-current entry.
    list->setCurrentRow(0);
    // The user then picks an entry of the other list, and comes back to the current entry.
    other->setCurrentRow(0);
    // The entry is selected explicitly, so the next check has a selection that the click must
    // remove.
    other->item(0)->setSelected(true);
    QVERIFY(!selected(other).isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(selected(other).isEmpty());
    // After the click, the clicked list holds exactly the one entry that was clicked as its
    // selection.
    QCOMPARE(selected(list), QStringList{list->item(0)->text()});
}

void TestListsJobs::merge_names_the_selection() {
    Window w;
    fill_lists(w);
    // Both merge lists are emptied, so the counts below start from zero.
    w->form().listview_files_conc_merged->clear();
    w->form().listview_speaker_code_merged->clear();

    w->form().listview_files_conc->item(0)->setSelected(true);
    // With only one document selected, Merge adds nothing.
    w->form().actionMerge->trigger();
    QCOMPARE(w->form().listview_files_conc_merged->count(), 0); // one entry is not a merge

    // Selecting an item adds to the existing selection. Rows 0 and 1 are now selected, and the
    // merge names them in list order: 'a' 'b'.
    w->form().listview_files_conc->item(1)->setSelected(true);
    w->form().actionMerge->trigger();
    w->form().actionMerge->trigger(); // the same selection twice gives two equal entries
    QCOMPARE(entries(w->form().listview_files_conc_merged),
             QStringList({QStringLiteral("Merge of: 'a' 'b'"), QStringLiteral("Merge of: 'a' 'b'")}));
    // A newly added merge entry is neither selected nor current.
    QVERIFY(selected(w->form().listview_files_conc_merged).isEmpty());
    QVERIFY(!w->form().listview_files_conc_merged->currentItem());

    // With the Word List tab in front, Merge merges speaker codes.
    w->form().tabWidget->setCurrentIndex(2);
    // Both speakers are selected. Only the count and the name prefix are checked, not the order of
    // the codes.
    w->form().listview_speaker_code->selectAll();
    w->form().actionMerge->trigger();
    QCOMPARE(w->form().listview_speaker_code_merged->count(), 1);
    QVERIFY(w->form().listview_speaker_code_merged->item(0)->text().startsWith(QStringLiteral("Merge of: '")));
    // None of these merges, including the refused one-item merge, opened a dialog.
    QVERIFY(w.dialogs->shown.isEmpty());
}

void TestListsJobs::delete_documents() {
    Window w;
    fill_lists(w);
    // Document c has two lines with speakers C and A. After b is deleted, A is still used by a and
    // c, and C by c.
    w.paste(QStringLiteral("c"), QStringLiteral("[C] three\n[A] four"));
    // Nothing is selected yet, so Delete only shows the information message and all three
    // documents remain.
    w->form().actionDelete->trigger();
    QCOMPARE(w.dialogs->texts(QStringLiteral("information")),
             QStringList{QStringLiteral("Please select an item to delete.")});
    QCOMPARE(w->form().listview_files_conc->count(), 3);

    w->form().listview_files_conc->item(1)->setSelected(true); // b
    w->form().actionDelete->trigger();
    QCOMPARE(entries(w->form().listview_files_conc), QStringList({QStringLiteral("a"), QStringLiteral("c")}));
    QStringList codes = entries(w->form().listview_speaker_code);
    // The order of the speaker list is not what is being tested, so the codes are sorted before
    // the comparison.
    codes.sort();
    QCOMPARE(codes, QStringList({QStringLiteral("A"), QStringLiteral("C")}));
    // Three lines remain: one from a and two from c.
    QCOMPARE(w->combined_files_lines()->row_count(), 3);
    // Rows keep their labels as positions and merges naming the deleted document stay.
    QCOMPARE(w->combined_files_lines()->locate(2), std::make_pair(1, 1));
    QCOMPARE(w->form().listview_files_conc_merged->count(), 2);

    // Deleting every document empties the document list, the speaker list and the line store. Both
    // merge entries still stay.
    w->form().listview_files_conc->selectAll();
    w->form().actionDelete->trigger();
    QCOMPARE(w->form().listview_files_conc->count(), 0);
    QCOMPARE(w->form().listview_speaker_code->count(), 0);
    QCOMPARE(w->combined_files_lines()->row_count(), 0);
    QCOMPARE(w->form().listview_files_conc_merged->count(), 2);
}

// The front tab decides which merge list Delete Merge acts on. Tab 0 removes the selected document
// merge (2 becomes 1), and tab 1 removes the selected speaker merge. Tab 2 refuses with a dialog
// and removes neither.
void TestListsJobs::delete_merges_by_tab_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("documents_left");
    QTest::addColumn<int>("speakers_left");
    QTest::addColumn<bool>("refused");
    QTest::newRow("Text File(s)") << 0 << 1 << 2 << false;
    QTest::newRow("Speaker Code") << 1 << 2 << 1 << false;
    QTest::newRow("Word List") << 2 << 2 << 2 << true;
}

void TestListsJobs::delete_merges_by_tab() {
    QFETCH(int, tab);
    QFETCH(int, documents_left);
    QFETCH(int, speakers_left);
    QFETCH(bool, refused);
    Window w;
    fill_lists(w);
    w->form().tabWidget->setCurrentIndex(tab);
    // Nothing is selected on the first trigger, so every tab shows the same message.
    w->form().actionDelete_Merge->trigger();
    QCOMPARE(w.dialogs->texts(QStringLiteral("information")),
             QStringList{QStringLiteral("Please select a merge to delete.")});
    // The recorded dialogs are cleared, so the refusal check sees only what the second trigger
    // shows.
    w.dialogs->shown.clear();
    // One entry is selected in each merge list, so either list can lose an entry depending on the
    // tab.
    w->form().listview_files_conc_merged->item(0)->setSelected(true);
    w->form().listview_speaker_code_merged->item(1)->setSelected(true);
    w->form().actionDelete_Merge->trigger();
    QCOMPARE(w->form().listview_files_conc_merged->count(), documents_left);
    QCOMPARE(w->form().listview_speaker_code_merged->count(), speakers_left);
    QCOMPARE(w.dialogs->shown.isEmpty(), !refused);
    // Delete Merge never removes documents themselves.
    QCOMPARE(w->form().listview_files_conc->count(), 2);
}

// Each row pairs an action's object name with the exact question it must ask before resetting.
void TestListsJobs::reset_commands_ask_first_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text");
    QTest::newRow("Delete All Files")
        << "actionDelete_All"
        << "Are you sure you want to delete all text files from your PELMORA Concordance?";
    QTest::newRow("New") << "actionNew"
                         << "Are you sure you want to open a new PELMORA concordance? If YES, make sure you save your "
                            "current concordance file first.";
}

void TestListsJobs::reset_commands_ask_first() {
    QFETCH(QString, action);
    QFETCH(QString, text);
    Window w;
    // With nothing loaded, Delete All Files asks nothing; New always asks.
    w->findChild<QAction*>(action)->trigger();
    QCOMPARE(w.dialogs->shown.size(), action == QLatin1String("actionNew") ? 1 : 0);
    w.dialogs->shown.clear();

    fill_lists(w);
    // The queued false answers the next question with No, so the lists keep their two documents.
    w.dialogs->answers.enqueue(false);
    w->findChild<QAction*>(action)->trigger();
    QCOMPARE(w.dialogs->shown.size(), 1);
    QCOMPARE(w.dialogs->shown[0].title, QStringLiteral("Question Message"));
    QCOMPARE(w.dialogs->shown[0].text, text);
    // No is the default button, so pressing Enter on the question keeps the data.
    QCOMPARE(w.dialogs->shown[0].default_button, QMessageBox::No);
    QCOMPARE(w->form().listview_files_conc->count(), 2);

    // Answering Yes empties the documents, both merge lists and the line store.
    w.dialogs->answers.enqueue(true);
    w->findChild<QAction*>(action)->trigger();
    QCOMPARE(w->form().listview_files_conc->count(), 0);
    QCOMPARE(w->form().listview_files_conc_merged->count(), 0);
    QCOMPARE(w->form().listview_speaker_code_merged->count(), 0);
    QCOMPARE(w->combined_files_lines()->row_count(), 0);
}

// Puts non-default state everywhere: search options, the Import Text field, the front tab, the
// remembered selection, the project name, one clipboard row and a concordance result. It then
// calls clear_all_data directly. Only some of this state may be reset.
void TestListsJobs::reset_sets_its_own_label_texts() {
    Window w;
    fill_lists(w);
    w->form().radio_anywhere->setChecked(true);
    w->form().radio_sort_frequency->setChecked(true);
    w->form().lineEdit_FileName->setText(QStringLiteral("kept"));
    w->form().tabWidget->setCurrentIndex(1);
    w->conc_selected_files = QStringList{QStringLiteral("a")};
    w->pmr_file_name = QStringLiteral("/tmp/x.pmr");
    // A one-cell batch becomes a clipboard row, so the export model has rows and columns before
    // the reset.
    ClipboardModel row(restored_batch({QStringList{QStringLiteral("x")}}));
    w->table_results_to_export_model->append_from(row);
    w->form().table_results_to_export->setModel(w->table_results_to_export_model);
    w->form().lineEdit->setText(QStringLiteral("one"));
    w->form().btn_search_conc->click();
    // Waits until the background search has filled the table, so the reset happens with a result
    // on screen.
    QTRY_VERIFY(w->form().table_results_concordance->model()->rowCount() > 0);

    w->clear_all_data();
    // Each label must read exactly its own reset text, including capitalisation, after
    // clear_all_data.
    const QList<QPair<QLabel*, QString>> texts{
        {w->form().label_n_tkn_found, QStringLiteral("Token(s) Found")},
        {w->form().label_time_taken, QStringLiteral("Time Taken: ")},
        {w->form().label_itm_sel_conc, QStringLiteral("Text File(s) Searched:")},
        {w->form().label_file_name, QStringLiteral("Text File(s) searched:")},
        {w->form().label_tot_n, QStringLiteral("Total Number of Words:")},
        {w->form().label_tot_unique_n, QStringLiteral("Total Number of Unique Words:")},
        {w->form().label_FileName, QStringLiteral("File Name:")},
        {w->form().label_number_of_lines, QStringLiteral("Number of Lines:")},
        {w->form().label_tot_number_of_words, QStringLiteral("Number of Words:")},
    };
    for (const auto& t : texts)
        QCOMPARE(t.first->text(), t.second);
    QVERIFY(w->form().lineEdit->text().isEmpty());
    // The reset removes the models from both result views rather than emptying them, so model()
    // returns null.
    QVERIFY(!w->form().table_results_concordance->model());
    QVERIFY(!w->form().tableWidget_word_list->model());
    // The export model object stays but is left with zero rows and zero columns.
    QCOMPARE(w->table_results_to_export_model->rowCount(), 0);
    QCOMPARE(w->table_results_to_export_model->columnCount(), 0);
    // Left as they were: options, Import Text fields, tabs, remembered selections, project name.
    QVERIFY(w->form().radio_anywhere->isChecked() && !w->form().radio_multi_wd->isChecked());
    QVERIFY(w->form().radio_sort_frequency->isChecked());
    QCOMPARE(w->form().lineEdit_FileName->text(), QStringLiteral("kept"));
    QCOMPARE(w->form().tabWidget->currentIndex(), 1);
    QVERIFY(w->conc_selected_files.has_value());
    QCOMPARE(*w->pmr_file_name, QStringLiteral("/tmp/x.pmr"));
}

// Checks that each of the six spinner widgets is a hidden child of its own tab page, painted above
// its siblings. Each must have the frameless and stay-on-top hints, a translucent background, and
// a valid movie loaded from the ":loader.gif" resource.
void TestListsJobs::indicators_are_ready_and_hidden() {
    Window w;
    const QList<QPair<SpinnerWidget*, QWidget*>> indicators{
        {w->concordance_loader, w->form().tab_5}, {w->wordlist_loader, w->form().tab_6},
        {w->file_view_loader, w->form().tab_7},   {w->clipboard_loader, w->form().tab_2},
        {w->file_upload_loader, w->form().tab_3}, {w->import_tab_loader, w->form().tab_8}};
    for (const auto& [loader, page] : indicators) {
        QCOMPARE(loader->parentWidget(), page);
        QCOMPARE(page->children().last(), loader); // above everything else on its page
        QVERIFY(loader->isHidden());
        QVERIFY(loader->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(loader->windowFlags() & Qt::WindowStaysOnTopHint);
        // The window-flag hints alone do not make the spinner a top-level window. It stays a child
        // of its page.
        QVERIFY(!loader->isWindow());
        QVERIFY(loader->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(loader->movie(), loader->spinner_movie);
        QCOMPARE(loader->spinner_movie->fileName(), QStringLiteral(":loader.gif"));
        // isValid fails when the movie cannot be read from the resource.
        QVERIFY(loader->spinner_movie->isValid());
    }
}

void TestListsJobs::indicator_shown_and_hidden_per_kind() {
    Window w;
    // A fixed window size gives a deterministic layout for the rectangle comparisons.
    w->resize(1366, 768);
    w->show();
    // A large document keeps each job running long enough to catch its indicator visible right
    // after the click.
    load_big(w, QStringLiteral("big"), 60000);
    w->form().listview_files_conc->setCurrentRow(0);
    w->form().lineEdit->setText(QStringLiteral("walk"));

    // Kinds that keep their indicator until the result: shown over their target, then hidden.
    w->form().btn_search_conc->click();
    // This is checked immediately after the click, with no event processing, so the indicator must
    // be shown before the job runs.
    QVERIFY(!w->concordance_loader->isHidden());
    QCOMPARE(in_window(w->concordance_loader), in_window(w->form().table_results_concordance));
    // QTRY_VERIFY keeps running the event loop until the result arrives and hides the indicator.
    QTRY_VERIFY(w->concordance_loader->isHidden());

    w->form().btn_word_list->click();
    QVERIFY(!w->wordlist_loader->isHidden());
    QCOMPARE(in_window(w->wordlist_loader), in_window(w->form().tableWidget_word_list));
    QTRY_VERIFY(w->wordlist_loader->isHidden());

    w->form().tabWidget_Concordance->setCurrentWidget(w->form().tab_7); // laid out as the user sees it
    w->form().btn_File_View_Show->click();
    QVERIFY(!w->file_view_loader->isHidden());
    QCOMPARE(in_window(w->file_view_loader), in_window(w->form().label_text_FileView));
    // The file view indicator covers only the text area, never the Show button beside it.
    QVERIFY(!in_window(w->file_view_loader).intersects(in_window(w->form().btn_File_View_Show)));
    QTRY_VERIFY(w->file_view_loader->isHidden());

    // Kinds whose indicator only flashes while the job starts.
    QTemporaryDir dir;
    // Export asks for a file name. The queued path answers that dialog.
    w.dialogs->files.enqueue(dir.filePath(QStringLiteral("all.csv")));
    w->form().btn_export_full_concordance->click();
    // By the time click() returns, this indicator is already hidden again.
    QVERIFY(w->concordance_loader->isHidden());
    w->form().btn_add_to_list->click();
    QVERIFY(w->concordance_loader->isHidden());
    w.dialogs->files.enqueue(dir.filePath(QStringLiteral("p.pmr")));
    w->form().actionSave_As->trigger();
    QVERIFY(w->clipboard_loader->isHidden());
    // Both writes cover the whole corpus: allow for a slow (sanitizer) build.
    QTRY_COMPARE_WITH_TIMEOUT(w.dialogs->texts(QStringLiteral("information")).size(), 2, 30000);
    // Neither the upload nor the Import Text indicator is touched by these commands.
    QVERIFY(w->file_upload_loader->isHidden());
    QVERIFY(w->import_tab_loader->isHidden());
}

void TestListsJobs::latest_command_wins_from_inside_the_wait() {
    Window w;
    w->show();
    // The document is big enough that a concordance search lasts longer than the gaps between the
    // simulated key presses.
    load_big(w, QStringLiteral("big"), 200000);
    w->form().btn_word_list->click();
    // The lateral word list is filled by the word list job, so that job must finish first.
    QTRY_VERIFY(w->wordlist_loader->isHidden());
    QListWidget* words = w->form().listview_lateral_wordlist;
    // The lateral list holds the nine distinct words of the big document.
    QCOMPARE(words->count(), 9);
    // Column 1 of the frequency table holds each word's count. It serves as the expected number of
    // tokens.
    auto* frequencies = w->form().tableWidget_word_list->model();
    for (int round = 0; round < 4; ++round) {
        // Type-ahead: every key moves the current word, each starting a search, and keys come
        // faster than the searches end, so they also arrive while a command waits in the event loop.
        const QList<int> keys = round % 2 ? QList<int>{8, 1, 5, 2, 4} : QList<int>{0, 6, 3, 7 - round, 1 + round};
        // The first key is applied at once below. The others fire at 20, 40, 60 and 80 ms. For
        // example, round 0 moves through rows 0, 6, 3, 7 and 1, and must end showing row 1's word.
        for (int i = 1; i < keys.size(); ++i)
            QTimer::singleShot(20 * i, words, [words, k = keys[i]] { words->setCurrentRow(k); });
        words->setCurrentRow(keys.first());
        QTRY_VERIFY(w->concordance_loader->isHidden());
        QTest::qWait(50); // any superseded result would have arrived by now
        const int last = keys.last();
        // The current row equals the last key, so every timer has fired.
        QCOMPARE(words->currentRow(), last);
        const QString word = words->item(last)->text();
        const int frequency = frequencies->index(last, 1).data().toInt();
        // The label, the row count and the first and last tokens must all match the last word. A
        // late result from an earlier key fails at least one of these checks.
        QCOMPARE(w->form().label_n_tkn_found->text(), QStringLiteral("Token(s) found: <b>%1</b>").arg(frequency));
        auto* rows = w->form().table_results_concordance->model();
        QCOMPARE(rows->rowCount(), frequency);
        QCOMPARE(rows->index(0, pelmora::ColToken).data().toString(), word);
        QCOMPARE(rows->index(frequency - 1, pelmora::ColToken).data().toString(), word);
    }
}

void TestListsJobs::failure_replacing_a_running_search_empties_the_table() {
    Window w;
    w->show();
    load_big(w, QStringLiteral("big"), 200000);
    w->form().lineEdit->setText(QStringLiteral("walk"));
    // The first search is valid and still running when the second click arrives.
    w->form().btn_search_conc->click();
    // In multi-word mode the field is read as a pattern. The unbalanced parenthesis makes the
    // second search fail.
    w->form().radio_multi_wd->setChecked(true);
    w->form().lineEdit->setText(QStringLiteral("(walk"));
    w->form().btn_search_conc->click();
    QTRY_COMPARE(w.dialogs->texts(QStringLiteral("information")),
                 QStringList{QStringLiteral("The search term is not a valid pattern: missing closing parenthesis")});
    // The wait gives a late result from the first search time to arrive if it was going to.
    QTest::qWait(100);
    QVERIFY(w->concordance_loader->isHidden());
    // The failed command decides what is shown: an empty table and the reset label. The first
    // search's result never appears.
    QCOMPARE(w->form().table_results_concordance->model()->rowCount(), 0);
    QCOMPARE(w->form().label_n_tkn_found->text(), QStringLiteral("Token(s) Found: "));
}

void TestListsJobs::running_search_is_cancelled_data() {
    // The column's comment names the alternative: false cancels through the indicator's Cancel
    // button.
    QTest::addColumn<bool>("by_escape"); // else by the indicator's Cancel button
    QTest::newRow("Escape") << true;
    QTest::newRow("Cancel button") << false;
}

void TestListsJobs::running_search_is_cancelled() {
    QFETCH(bool, by_escape);
    Window w;
    w->show();
    load_big(w, QStringLiteral("big"), 200000);
    // A pattern that backtracks on every line: seconds of work in all.
    w->form().radio_multi_wd->setChecked(true);
    w->form().lineEdit->setText(QStringLiteral("(\\w|\\s)*\\d"));
    w->form().btn_search_conc->click();
    // 100 ms lets the job start before it is checked as busy.
    QTest::qWait(100);
    QVERIFY(w->conc_job->busy() && !w->concordance_loader->isHidden());
    QVERIFY(w->concordance_loader->cancel_button->isVisible());
    if (by_escape)
        QTest::keyClick(w.main.get(), Qt::Key_Escape);
    else
        w->concordance_loader->cancel_button->click();
    // Right after the key or the button, without waiting for the thread, the indicator is hidden
    // and the label reads the cancel text.
    QVERIFY(w->concordance_loader->isHidden());
    QCOMPARE(w->form().label_time_taken->text(), QStringLiteral("Search cancelled."));
    QCOMPARE(w->form().table_results_concordance->model()->rowCount(), 0);
    // The job stops between lines; nothing it found is shown.
    w->conc_job->wait();
    // Processes any signals the job queued before it stopped, so a late result would show up in
    // the checks below.
    QTest::qWait(50);
    QCOMPARE(w->form().label_time_taken->text(), QStringLiteral("Search cancelled."));
    QCOMPARE(w->form().table_results_concordance->model()->rowCount(), 0);
    // The next search runs as usual.
    w->form().radio_single_wd->setChecked(true);
    w->form().lineEdit->setText(QStringLiteral("walk"));
    w->form().btn_search_conc->click();
    // The same count as a normal search, so the cancelled job left nothing behind that changes
    // later searches.
    QTRY_COMPARE(w->form().label_n_tkn_found->text(), QStringLiteral("Token(s) found: <b>400000</b>"));
}

void TestListsJobs::two_kinds_run_at_once() {
    Window w;
    w->show();
    load_big(w, QStringLiteral("big"), 200000);
    w->form().lineEdit->setText(QStringLiteral("walk"));
    w->form().btn_search_conc->click();
    w->form().btn_word_list->click();
    // Right after the two clicks, the concordance job and the word list job are both busy at once.
    QVERIFY(w->conc_job->busy() && w->word_list_job->busy());
    QTRY_VERIFY(w->concordance_loader->isHidden() && w->wordlist_loader->isHidden());
    QCOMPARE(w->form().label_n_tkn_found->text(), QStringLiteral("Token(s) found: <b>400000</b>"));
    // Nine unique words, matching the nine entries of the lateral list.
    QCOMPARE(w->form().label_tot_unique_n->text(), QStringLiteral("Total Number of Unique Words: 9"));
}

void TestListsJobs::failing_job_reports_and_stops_its_indicator() {
    Window w;
    w->show();
    // A single small document, so the failure comes from the pattern and not from the amount of
    // work.
    w.paste(QStringLiteral("d"), QStringLiteral("[A] (laughs) yes"));
    w->form().radio_multi_wd->setChecked(true);
    w->form().lineEdit->setText(QStringLiteral("(laughs"));
    w->form().btn_search_conc->click();
    QTRY_COMPARE(w.dialogs->texts(QStringLiteral("information")),
                 QStringList{QStringLiteral("The search term is not a valid pattern: missing closing parenthesis")});
    QVERIFY(w->concordance_loader->isHidden());
    // The scope label still names all files, even though the search failed.
    QCOMPARE(w->form().label_itm_sel_conc->text(), QStringLiteral("Text File(s) Searched: <b> All Text Files </b>"));
}

namespace {
// Collects every Qt message while capture is the installed handler. It is file-level so the plain
// function can reach it.
QStringList captured;
// Keeps only the text. The message type and context are ignored.
void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    captured.append(message);
}
} // namespace

// The inner block destroys the window, together with its jobs, before the captured messages are
// examined.
void TestListsJobs::closing_during_a_job_waits_for_it() {
    {
        Window w;
        w->show();
        load_big(w, QStringLiteral("big"), 200000);
        w->form().lineEdit->setText(QStringLiteral("the"));
        w->form().btn_search_conc->click();
        w->form().btn_word_list->click();
        // The word list job is checked as busy at the moment of closing.
        QVERIFY(w->word_list_job->busy());
        captured.clear();
        // The handler is installed only around close(), and the previous handler is restored
        // afterwards.
        QtMessageHandler previous = qInstallMessageHandler(capture);
        // Queues a Yes for the question asked on close.
        w.dialogs->answers.enqueue(true);
        QVERIFY(w->close());
        QVERIFY(!w->word_list_job->busy()); // cancelled and waited for by the window's close
        qInstallMessageHandler(previous);
    }
    // Delivers events left over after the window's destruction.
    QCoreApplication::processEvents();
    // QThread prints "Destroyed while thread is still running" when a running thread object is
    // destroyed. Its absence from the captured messages shows the jobs had stopped.
    for (const QString& m : captured)
        QVERIFY2(!m.contains(QStringLiteral("Destroyed while thread")), qPrintable(m));
}

// QTEST_MAIN creates the application and runs every slot. The moc include is needed because this
// Q_OBJECT class is declared in the .cpp.
QTEST_MAIN(TestListsJobs)
#include "test_lists_jobs.moc"
