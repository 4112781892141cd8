// The Detailed Word List page, the Word List tab and the File View page through the real window.

#include "common/spinner_widget.h"
#include "gui_support.h"
#include "window/file_view_text.h"
#include "window/word_list_model.h"
#include "wordlist/word_count.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTableView>
#include <QTextEdit>

// Each private slot is run by QTest as one test. All but the last build their own Window, so no
// test sees what another left behind; the last drives a FileViewText with no window.
class TestWordListFileView : public QObject {
    Q_OBJECT

private slots:
    void long_text_shows_at_once_and_jumps_when_indexed();
    void generate_by_scope_data();
    void generate_by_scope();
    void totals_and_orders();
    void choosing_a_word_runs_its_concordance();
    void clear_word_list();
    void word_list_table_and_model();
    void replaced_word_list_leaves_only_the_new_words();
    void file_view_shows_a_document();
    void file_view_preconditions_and_clear();
    void replaced_file_view_leaves_only_the_new_speakers();
};

namespace {

// The exact information message shown when Word List or File View's Show is clicked before any
// document is loaded; generate_by_scope and file_view_preconditions_and_clear compare against it
// word for word.
const QString kNoFiles = QStringLiteral("You have not uploaded any file yet, please upload files to search in.");

// Two pasted documents: "a" has speaker A, "b" has speakers B and A. The word list of "a" alone is
// 7 words (see totals_and_orders), so the expected total of 9 for both leaves 2 for "b", as the
// two rows with "one document" show.
void corpus(Window& w) {
    w.paste(QStringLiteral("a"), QStringLiteral("[A] The cat saw the dog\nthe END"));
    w.paste(QStringLiteral("b"), QStringLiteral("[B] a bird\n[A] a fish"));
    // Merge rows are added straight to the merged lists rather than made through a merge. The
    // expected label "['a', 'b']" shows that the names searched are taken from this row text.
    w->form().listview_files_conc_merged->addItem(QStringLiteral("Merge of: 'a' 'b'"));
    w->form().listview_speaker_code_merged->addItem(QStringLiteral("Merge of: 'A' 'B'"));
}

// Turns a remembered Selection into the text the data rows compare: "-" when it is unset, else
// printed_list of its QStringList, such as ['a', 'b']. std::get throws if the selection holds
// another alternative.
QString remembered(const pelmora::Selection& s) {
    if (!s)
        return QStringLiteral("-");
    return pelmora::printed_list(std::get<QStringList>(*s));
}

} // namespace

// Columns: the radio button by object name, the tab put in front, the current row as "list:row" or
// empty, the expected information message, Word List active entry, label and remembered files and
// speakers, and the word total, or -1 when no list must be made.
void TestWordListFileView::generate_by_scope_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("active");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("files");
    QTest::addColumn<QString>("speakers");
    QTest::addColumn<int>("total");

    // Search all with the Word List tab in front: both documents, 9 words, and no files or
    // speakers are remembered.
    QTest::newRow("all") << "radio_search_all" << 2 << ""
                         << ""
                         << "All Text Files"
                         << "Text File(s) Searched: <b> All Text Files </b>"
                         << "-"
                         << "-" << 9;
    // Row 1 of the documents list is "b", the second document pasted by corpus; only its files are
    // remembered.
    QTest::newRow("one document") << "radio_search_selection" << 0 << "listview_files_conc:1"
                                  << ""
                                  << "b"
                                  << "Text File(s) Searched: <b>b</b>"
                                  << "['b']"
                                  << "-" << 2;
    // Row 0 of the speakers list is A, which speaks in both documents; the total is 8.
    QTest::newRow("one speaker") << "radio_search_selection" << 1 << "listview_speaker_code:0"
                                 << ""
                                 << "A"
                                 << "Text File(s) Searched: <b>A</b>"
                                 << "-"
                                 << "['A']" << 8;
    QTest::newRow("merge of documents") << "radio_search_merged" << 0 << "listview_files_conc_merged:0"
                                        << ""
                                        << "Merge of: 'a' 'b'"
                                        << "Text File(s) Searched: <b>['a', 'b']</b>"
                                        << "['a', 'b']"
                                        << "-" << 9;
    QTest::newRow("merge of speakers") << "radio_search_merged" << 1 << "listview_speaker_code_merged:0"
                                       << ""
                                       << "Merge of: 'A' 'B'"
                                       << "Text File(s) Searched: <b>['A', 'B']</b>"
                                       << "-"
                                       << "['A', 'B']" << 9;
    // With no current row, each scope only shows its message and makes nothing, so total is -1.
    QTest::newRow("no document") << "radio_search_selection" << 0 << ""
                                 << "Please select a file first!"
                                 << ""
                                 << "Text File(s) Searched: "
                                 << "-"
                                 << "-" << -1;
    QTest::newRow("no speaker") << "radio_search_selection" << 1 << ""
                                << "Please select a speaker first!"
                                << ""
                                << "Text File(s) Searched: "
                                << "-"
                                << "-" << -1;
    QTest::newRow("no merge") << "radio_search_merged" << 1 << ""
                              << "Please select a merge first!"
                              << ""
                              << "Text File(s) Searched: "
                              << "-"
                              << "-" << -1;
    // With the Word List tab in front, a selection or merge makes nothing and shows no message,
    // even though a row is current.
    QTest::newRow("selection on Word List tab") << "radio_search_selection" << 2 << "listview_files_conc:0"
                                                << ""
                                                << ""
                                                << "Text File(s) Searched: "
                                                << "-"
                                                << "-" << -1;
    QTest::newRow("merge on Word List tab") << "radio_search_merged" << 2 << "listview_files_conc_merged:0"
                                            << ""
                                            << ""
                                            << "Text File(s) Searched: "
                                            << "-"
                                            << "-" << -1;
}

// The first click comes before any document exists and must give the no-files message. shown is
// then cleared so the later comparison sees only the second click's dialogs.
void TestWordListFileView::generate_by_scope() {
    QFETCH(QString, search);
    QFETCH(int, tab);
    QFETCH(QString, current);
    QFETCH(QString, message);
    QFETCH(QString, active);
    QFETCH(QString, label);
    QFETCH(QString, files);
    QFETCH(QString, speakers);
    QFETCH(int, total);
    Window w;
    w->form().btn_word_list->click();
    QCOMPARE(w.dialogs->texts(QStringLiteral("information")), QStringList{kNoFiles});
    w.dialogs->shown.clear();

    corpus(w);
    w->findChild<QRadioButton*>(search)->setChecked(true);
    // Splits "list:row" at the colon; for example "listview_files_conc:1" picks row 1 of
    // listview_files_conc. The row is set before the tab is changed.
    if (!current.isEmpty())
        w->findChild<QListWidget*>(current.section(':', 0, 0))->setCurrentRow(current.section(':', 1).toInt());
    w->form().tabWidget->setCurrentIndex(tab);
    w->form().btn_word_list->click();
    QCOMPARE(w.dialogs->texts(QStringLiteral("information")), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(entries(w->form().listview_WL_active), active.isEmpty() ? QStringList() : QStringList{active});
    QCOMPARE(w->form().label_file_name->text(), label);
    QCOMPARE(remembered(w->wordlist_selected_files), files);
    QCOMPARE(remembered(w->wordlist_selected_speakers), speakers);
    // Where nothing is made, no job may be busy, no active selection is set, and the label keeps
    // its initial text with a trailing space.
    if (total < 0) {
        QVERIFY(!w->word_list_job->busy());
        QVERIFY(!w->active_selection);
        QCOMPARE(w->form().label_tot_n->text(), QStringLiteral("Total Number of Words: "));
        return;
    }
    // QTRY because counting runs as a job that finishes later; the finished label has two spaces
    // before the number.
    QTRY_COMPARE(w->form().label_tot_n->text(), QStringLiteral("Total Number of Words:  %1").arg(total));
    QVERIFY(w->active_selection);
}

// "[A]" is not counted, and case is folded: "The" and "the" become "the" with 3, and "END" becomes
// "end". That gives 7 words, 5 unique, and alphabetical rows cat, dog, end, saw, the, so row 4 is
// "the".
void TestWordListFileView::totals_and_orders() {
    Window w;
    w.paste(QStringLiteral("a"), QStringLiteral("[A] The cat saw the dog\nthe END"));
    w->form().btn_word_list->click();
    QTRY_COMPARE(w->form().label_tot_n->text(), QStringLiteral("Total Number of Words:  7"));
    QCOMPARE(w->form().label_tot_unique_n->text(), QStringLiteral("Total Number of Unique Words: 5"));
    const QStringList alpha{"cat", "dog", "end", "saw", "the"};
    QCOMPARE(entries(w->form().listview_lateral_wordlist), alpha);
    QAbstractItemModel* m = w->form().tableWidget_word_list->model();
    QCOMPARE(m->index(4, 0).data().toString(), QStringLiteral("the"));
    QCOMPARE(m->index(4, 1).data().toString(), QStringLiteral("3"));

    // By frequency "the", with 3 against 1 for each other word, comes first in both the list and
    // the table.
    w->form().radio_sort_frequency->setChecked(true);
    w->form().btn_word_list->click();
    QTRY_VERIFY(w->form().listview_lateral_wordlist->count() == 5);
    QCOMPARE(w->form().listview_lateral_wordlist->item(0)->text(), QStringLiteral("the"));
    QCOMPARE(w->form().tableWidget_word_list->model()->index(0, 1).data().toString(), QStringLiteral("3"));
}

// The search text and the anywhere option are set only to show that a concordance run from the
// word list neither uses nor changes them. The concordance tab is put at index 1 to show that it
// stays there.
void TestWordListFileView::choosing_a_word_runs_its_concordance() {
    Window w;
    corpus(w);
    w->form().lineEdit->setText(QStringLiteral("ignored"));
    w->form().radio_anywhere->setChecked(true);
    w->form().radio_search_selection->setChecked(true);
    w->form().tabWidget->setCurrentIndex(1);
    w->form().listview_speaker_code->setCurrentRow(0); // A
    w->form().tabWidget_Concordance->setCurrentIndex(1);
    w->form().btn_word_list->click();
    QTRY_VERIFY(w->form().listview_lateral_wordlist->count() > 0);
    const QList<QListWidgetItem*> found =
        w->form().listview_lateral_wordlist->findItems(QStringLiteral("a"), Qt::MatchExactly);
    // The word "a" is left out of speaker A's list, as the trailing comment says.
    QVERIFY(found.isEmpty()); // the speaker code A removed the word a
    const int fish = w->form().listview_lateral_wordlist->row(
        w->form().listview_lateral_wordlist->findItems(QStringLiteral("fish"), Qt::MatchExactly).first());
    // Choosing a word runs a concordance over the same scope. It labels the scope as A, finds fish
    // once with the keyword in column 3, remembers no files or speakers and shows no dialog.
    w->form().listview_lateral_wordlist->setCurrentRow(fish);
    QCOMPARE(w->form().label_itm_sel_conc->text(), QStringLiteral("Text File(s) Searched: <b> A </b>"));
    QTRY_COMPARE(w->form().label_n_tkn_found->text(), QStringLiteral("Token(s) found: <b>1</b>"));
    QCOMPARE(w->form().table_results_concordance->model()->index(0, 3).data().toString(), QStringLiteral("fish"));
    QCOMPARE(w->form().tabWidget_Concordance->currentIndex(), 1);
    QVERIFY(!w->conc_selected_files && !w->conc_selected_speakers);
    QVERIFY(w.dialogs->shown.isEmpty());
    QCOMPARE(w->form().lineEdit->text(), QStringLiteral("ignored"));

    // Clearing the list resets it without running a concordance.
    w->form().btn_clear_results_WL->click();
    // Clearing the word list leaves the concordance result of 1 token in place.
    QCOMPARE(w->form().label_n_tkn_found->text(), QStringLiteral("Token(s) found: <b>1</b>"));
}

// Clearing drops the table model altogether, empties both lists and resets the labels with no
// trailing space. The active selection stays set.
void TestWordListFileView::clear_word_list() {
    Window w;
    corpus(w);
    w->form().btn_word_list->click();
    QTRY_VERIFY(w->form().tableWidget_word_list->model());
    w->form().btn_clear_results_WL->click();
    QVERIFY(!w->form().tableWidget_word_list->model());
    QCOMPARE(w->form().listview_lateral_wordlist->count(), 0);
    QCOMPARE(w->form().listview_WL_active->count(), 0);
    QCOMPARE(w->form().label_file_name->text(), QStringLiteral("Text File(s) searched:"));
    QCOMPARE(w->form().label_tot_n->text(), QStringLiteral("Total Number of Words:"));
    QCOMPARE(w->form().label_tot_unique_n->text(), QStringLiteral("Total Number of Unique Words:"));
    QVERIFY(w->active_selection);
}

void TestWordListFileView::word_list_table_and_model() {
    Window w;
    QTableView* t = w->form().tableWidget_word_list;
    // Cells can be edited only by clicking one already selected; sorting is off, so the order
    // shown is the model's own.
    QCOMPARE(t->editTriggers(), QAbstractItemView::SelectedClicked);
    QVERIFY(!t->horizontalHeader()->stretchLastSection());
    QVERIFY(!t->horizontalHeader()->cascadingSectionResizes());
    QVERIFY(!t->isSortingEnabled());
    QCOMPARE(t->font().pointSize(), 8);

    // A one-line pasted document "b a b" counted over all speakers; row 0 holds "b", the word seen
    // twice, ahead of "a".
    auto list = std::make_shared<const pelmora::WordList>(pelmora::count_words(
        *pelmora::load_pasted(pelmora::LineTable::empty(), {}, QStringLiteral("d"), QStringLiteral("b a b")).table,
        pelmora::Scope::all(), true));
    WordListModel model(list);
    // The tester checks the model's consistency for as long as it lives and reports breaches as
    // QtTest failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Word"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Frequency"));
    const QModelIndex cell = model.index(0, 0);
    QCOMPARE(cell.data().toString(), QStringLiteral("b"));
    QCOMPARE(cell.data(Qt::FontRole).value<QFont>().pointSize(), 8);
    QCOMPARE(cell.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::white));
    QCOMPARE(cell.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QVERIFY(model.flags(cell) & Qt::ItemIsEditable);
    // An edit shows in the table and in what an export reads.
    QVERIFY(model.setData(cell, QStringLiteral("bee"), Qt::EditRole));
    QCOMPARE(cell.data().toString(), QStringLiteral("bee"));
    QCOMPARE(model.snapshot().cell(0, 0), QStringLiteral("bee"));
}

// The first click starts a long job over all documents. The second, on the small document only,
// replaces it while it still runs. The list must end with only "zebra", and qWait gives a late
// result from the first job time to arrive and overwrite it, which the second check rules out.
void TestWordListFileView::replaced_word_list_leaves_only_the_new_words() {
    Window w;
    load_big(w, QStringLiteral("big"), 150000);
    w.paste(QStringLiteral("small"), QStringLiteral("[Z] zebra"));
    w->form().btn_word_list->click(); // all documents: a long job
    w->form().radio_search_selection->setChecked(true);
    w->form().listview_files_conc->setCurrentRow(1);
    w->form().btn_word_list->click(); // replaces it while it still works
    QTRY_COMPARE(entries(w->form().listview_lateral_wordlist), QStringList{QStringLiteral("zebra")});
    QTest::qWait(50);
    QCOMPARE(entries(w->form().listview_lateral_wordlist), QStringList{QStringLiteral("zebra")});
    QCOMPARE(w->form().label_tot_unique_n->text(), QStringLiteral("Total Number of Unique Words: 1"));
}

// The document is at row 1 of the documents list, and the Word List tab is in front, which does
// not stop File View.
void TestWordListFileView::file_view_shows_a_document() {
    Window w;
    const QString text = QStringLiteral("[A] this is <b>important</b>\nno code here\n[B] [] Hello, world!");
    w.paste(QStringLiteral("x"), QStringLiteral("before\n[C] other"));
    w.paste(QStringLiteral("doc"), text);
    w->form().listview_files_conc->setCurrentRow(1);
    w->form().tabWidget->setCurrentIndex(2); // the current document counts whatever tab is in front
    w->form().btn_File_View_Show->click();
    QCOMPARE(w->form().label_FileName->text(), QStringLiteral("File Name: <b> <font color='#b53464'> doc </b>"));
    // QTRY because the lines and words are counted by a job; the name label is set at once.
    QTRY_COMPARE(w->form().label_number_of_lines->text(), QStringLiteral("Number of Lines: 3"));
    QCOMPARE(w->form().label_tot_number_of_words->text(), QStringLiteral("Number of Words: 11"));
    QStringList speakers = entries(w->form().list_FileView_participants);
    // Sorted because the order of the participants is not part of what is checked.
    speakers.sort();
    QCOMPARE(speakers, QStringList({QStringLiteral("A"), QStringLiteral("B")})); // pasted "[]" is no code
    // The document is shown as the plain text it is, tags and line breaks included.
    QCOMPARE(w->form().label_text_FileView->toPlainText(), text);
    // The loader spinner is hidden once the view is filled.
    QVERIFY(w->file_view_loader->isHidden());
    // It can be selected and copied, but not changed.
    QTest::keyClick(w->form().label_text_FileView, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w->form().label_text_FileView, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(w->form().label_text_FileView->selected_text(), text);
    QCOMPARE(w->form().label_text_FileView->toPlainText(), text);
}

// Show with no documents gives the no-files message and leaves the name label at its initial text,
// which has a trailing space.
void TestWordListFileView::file_view_preconditions_and_clear() {
    Window w;
    w->form().btn_File_View_Show->click();
    QCOMPARE(w.dialogs->texts(QStringLiteral("information")), QStringList{kNoFiles});
    QCOMPARE(w->form().label_FileName->text(), QStringLiteral("File Name: "));
    w.dialogs->shown.clear();
    // An empty pasted document still shows as 1 line once a row is current.
    w.paste(QStringLiteral("empty"), QString());
    w.add_files({}); // no current item yet: Show does nothing at all
    w->form().btn_File_View_Show->click();
    QVERIFY(!w->file_view_job->busy());
    w->form().listview_files_conc->setCurrentRow(0);
    w->form().btn_File_View_Show->click();
    QTRY_COMPARE(w->form().label_number_of_lines->text(), QStringLiteral("Number of Lines: 1"));
    // Clearing resets the three labels with no trailing space and empties the text.
    w->form().btn_clear_results_FVIEW->click();
    QCOMPARE(w->form().label_FileName->text(), QStringLiteral("File Name:"));
    QCOMPARE(w->form().label_number_of_lines->text(), QStringLiteral("Number of Lines:"));
    QCOMPARE(w->form().label_tot_number_of_words->text(), QStringLiteral("Number of Words:"));
    QVERIFY(w->form().label_text_FileView->toPlainText().isEmpty());
}

// The long view of "big" is replaced by "small" before it ends; only 1 line and speaker Z may
// remain.
void TestWordListFileView::replaced_file_view_leaves_only_the_new_speakers() {
    Window w;
    load_big(w, QStringLiteral("big"), 150000);
    w.paste(QStringLiteral("small"), QStringLiteral("[Z] zebra"));
    w->form().listview_files_conc->setCurrentRow(0);
    w->form().btn_File_View_Show->click();
    w->form().listview_files_conc->setCurrentRow(1);
    w->form().btn_File_View_Show->click();
    QTRY_COMPARE(w->form().label_number_of_lines->text(), QStringLiteral("Number of Lines: 1"));
    QCOMPARE(entries(w->form().list_FileView_participants), QStringList{QStringLiteral("Z")});
}

void TestWordListFileView::long_text_shows_at_once_and_jumps_when_indexed() {
    // Far more lines than are found before the text is shown: the rest are found on a helper
    // thread, and a jump to one of them waits for that.
    QStringList lines;
    for (int i = 0; i < 60000; ++i)
        lines.append(QStringLiteral("[S%1] line %2 of a long transcript").arg(i % 3).arg(i + 1));
    const QString text = lines.join(QLatin1Char('\n'));
    FileViewText view;
    view.resize(600, 400);
    view.show();
    QSignalSpy indexed(&view, &FileViewText::indexed);
    // After setPlainText some lines are already counted but not all; show_line for a line not yet
    // found has to wait for indexing, and QSignalSpy::wait waits up to its default of five
    // seconds.
    view.setPlainText(text);
    QVERIFY(view.line_count() > 0);
    QVERIFY(!view.fully_indexed());
    view.show_line(54321);
    QVERIFY(indexed.wait());
    QCOMPARE(view.line_count(), 60000);
    QCOMPARE(view.marked_line(), 54321);
    // The jump leaves the marked line at the top of the view, or at most 3 lines below it.
    QVERIFY(view.first_visible_line() <= 54321 && view.first_visible_line() >= 54321 - 3);
    QCOMPARE(view.toPlainText(), text);
    // Matching ignores case, and the selection gives the document's own lower-case text.
    QVERIFY(view.find(QStringLiteral("LINE 59999 OF")));
    QCOMPARE(view.selected_text(), QStringLiteral("line 59999 of"));
}

// QTEST_MAIN makes the application and runs every slot; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestWordListFileView)
#include "test_wordlist_fileview.moc"
