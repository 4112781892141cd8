// The Concordance page through the real window: searches, scopes, labels, word and match modes.

#include "gui_support.h"
#include "window/results_model.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTableView>

// Qt Test slots: each *_data slot fills a table of rows, its paired test reads one row at a time
// through QFETCH, and QTEST_MAIN at the end runs every slot against a freshly built Window.
class TestConcordancePage : public QObject {
    Q_OBJECT

private slots:
    void every_search_needs_a_document_data();
    void every_search_needs_a_document();
    void scoped_searches_data();
    void scoped_searches();
    void missing_selections_data();
    void missing_selections();
    void help_box_and_word_mode_data();
    void help_box_and_word_mode();
    void word_mode_switches_match_modes();
    void page_resets_before_the_result_and_clear_empties_it();
    void result_table_presents_the_rows();
    void results_model_passes_the_model_checks();
};

namespace {

// The information box text each search button is expected to show when no document has been
// loaded.
const QString kNoFiles = QStringLiteral("You have not uploaded any file yet, please upload files to search in.");

// Loads two documents: "a" holds walk three times over three lines and "it's" holds it twice on
// one line, so a search over everything finds 5.
void two_documents(Window& w) {
    w.paste(QStringLiteral("a"), QStringLiteral("[A] the walk\n[B] a walk\nwalk on"));
    w.paste(QStringLiteral("it's"), QStringLiteral("[A] walk [B] walk"));
}

// Finds a push button by object name, so the names in the data rows must match the form's widget
// names exactly.
QPushButton* button(Window& w, const QString& name) {
    return w->findChild<QPushButton*>(name);
}

} // namespace

// One row per concordance search button, each row named by the button's object name.
void TestConcordancePage::every_search_needs_a_document_data() {
    QTest::addColumn<QString>("button");
    for (const char* b : {"btn_search_conc", "btn_search_conc_selected", "btn_search_spk", "btn_search_merge"})
        QTest::newRow(b) << QString::fromLatin1(b);
}

// With nothing loaded, every button shows only the no-files box, leaves the three labels at their
// starting texts and starts no concordance job.
void TestConcordancePage::every_search_needs_a_document() {
    QFETCH(QString, button);
    // The QFETCH variable named button hides the helper of the same name, which is why the click
    // below calls it as ::button.
    Window w;
    ::button(w, button)->click();
    QCOMPARE(w.dialogs->texts(QStringLiteral("information")), QStringList{kNoFiles});
    QCOMPARE(w->form().label_itm_sel_conc->text(), QStringLiteral("Text File(s) Searched: "));
    QCOMPARE(w->form().label_n_tkn_found->text(), QStringLiteral("# Token(s) found: "));
    QCOMPARE(w->form().label_time_taken->text(), QStringLiteral("Time taken: "));
    QVERIFY(!w->conc_job->busy());
}

void TestConcordancePage::scoped_searches_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("tab");
    // Example: "listview_files_conc:1" takes section 0 as the list's object name and section 1 as
    // row 1, which is the second pasted document, "it's".
    QTest::addColumn<QString>("current"); // list object name : row
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("files");    // remembered, printed; "-" for null
    QTest::addColumn<QString>("speakers"); // remembered, printed or plain; "-" for null

    // Searching all documents finds 3 + 2 = 5 matches and remembers no file or speaker selection.
    QTest::newRow("all") << "btn_search_conc" << 0 << ""
                         << "Text File(s) Searched: <b> All Text Files </b>" << 5 << "-"
                         << "-";
    // Row 1 of the file list is "it's", whose two matches give the count; the file list is
    // remembered and printed as ["it's"].
    QTest::newRow("selected text file") << "btn_search_conc_selected" << 0 << "listview_files_conc:1"
                                        << "Text File(s) Searched: <b>[\"it's\"]</b>" << 2 << "[\"it's\"]"
                                        << "-";
    // A speaker search remembers a single plain code rather than a list, so the printed form below
    // is "text:B".
    QTest::newRow("selected speaker") << "btn_search_spk" << 1 << "listview_speaker_code:1"
                                      << "Text File(s) Searched: <b> B </b>" << 3 << "-"
                                      << "text:B";
    // The merge entry names 'a' and 'x'; only "a" is loaded, so the count is its 3 matches while
    // the remembered list keeps both names.
    QTest::newRow("merge of documents") << "btn_search_merge" << 0 << "listview_files_conc_merged:0"
                                        << "Text File(s) Searched: <b> ['a', 'x'] </b>" << 3 << "['a', 'x']"
                                        << "-";
    // On tab 1 the merge button reads the speaker merge list instead of the file merge list, and
    // speakers A and B together cover all 5 matches.
    QTest::newRow("merge of speakers") << "btn_search_merge" << 1 << "listview_speaker_code_merged:0"
                                       << "Text File(s) Searched: <b> ['A', 'B'] </b>" << 5 << "-"
                                       << "['A', 'B']";
}

void TestConcordancePage::scoped_searches() {
    QFETCH(QString, button);
    QFETCH(int, tab);
    QFETCH(QString, current);
    QFETCH(QString, label);
    QFETCH(int, count);
    QFETCH(QString, files);
    QFETCH(QString, speakers);
    Window w;
    two_documents(w);
    // Merge entries are added straight to the lists; their names are taken from the quoted parts
    // after "Merge of:".
    w->form().listview_files_conc_merged->addItem(QStringLiteral("Merge of: 'a' 'x'"));
    w->form().listview_speaker_code_merged->addItem(QStringLiteral("Merge of: 'A' 'B'"));
    // Padded with blanks to show that the search trims the term before building its pattern.
    w->form().lineEdit->setText(QStringLiteral("  walk "));
    // The tab must be set before the click, since the merge button picks its list by the current
    // tab.
    w->form().tabWidget->setCurrentIndex(tab);
    if (!current.isEmpty()) {
        auto* list = w->findChild<QListWidget*>(current.section(QLatin1Char(':'), 0, 0));
        list->setCurrentRow(current.section(QLatin1Char(':'), 1).toInt());
    }
    ::button(w, button)->click();
    // The scope label is already set when the click returns, while the count below needs QTRY
    // because the job reports later.
    QCOMPARE(w->form().label_itm_sel_conc->text(), label);
    QTRY_COMPARE(w->form().label_n_tkn_found->text(), QStringLiteral("Token(s) found: <b>%1</b>").arg(count));
    // The time label must show seconds with exactly two decimals, such as "0.04".
    QVERIFY(QRegularExpression(QStringLiteral("^Search completed in <b>\\d+\\.\\d\\d</b> seconds$"))
                .match(w->form().label_time_taken->text())
                .hasMatch());
    QCOMPARE(w->form().table_results_concordance->model()->rowCount(), count);

    // Turns a remembered Selection into the row's string form: a null selection becomes "-", a
    // single text gets a "text:" prefix, and a list goes through printed_list.
    auto printed = [](const pelmora::Selection& s) {
        if (!s)
            return QStringLiteral("-");
        if (std::holds_alternative<QString>(*s))
            return QStringLiteral("text:") + std::get<QString>(*s);
        return pelmora::printed_list(std::get<QStringList>(*s));
    };
    QCOMPARE(printed(w->conc_selected_files), files);
    QCOMPARE(printed(w->conc_selected_speakers), speakers);
    // No scoped search raises a dialog, not even the help box, because "walk" is a single word.
    QVERIFY(w.dialogs->shown.isEmpty());

    // A later search over all documents leaves the remembered selections as they were.
    ::button(w, QStringLiteral("btn_search_conc"))->click();
    QCOMPARE(printed(w->conc_selected_files), files);
    QCOMPARE(printed(w->conc_selected_speakers), speakers);
}

// Searches that cannot proceed: the term "of course" holds a blank, so every row's box list starts
// with the multi-word help text.
void TestConcordancePage::missing_selections_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("merge"); // a merge entry to make current, if any
    QTest::addColumn<QStringList>("boxes");
    const QString help =
        QStringLiteral("For multi word token(s) or token(s) with punctuation(s), select 'Compound/Multi Word' button");
    QTest::newRow("no current document") << "btn_search_conc_selected" << 0 << ""
                                         << QStringList{help, QStringLiteral("Please select a file first")};
    QTest::newRow("no current speaker") << "btn_search_spk" << 0 << ""
                                        << QStringList{help, QStringLiteral("Please select a speaker first")};
    // With no merge entry current, only the help box appears and there is no prompt to select a
    // merge.
    QTest::newRow("no current merge") << "btn_search_merge" << 0 << "" << QStringList{help};
    // On tab 2 a current merge entry still stops the search, again with only the help box.
    QTest::newRow("merge on Word List tab") << "btn_search_merge" << 2 << "Merge of: 'a' 'b'" << QStringList{help};
    // An entry with no quoted names after "Merge of:" draws the explicit merge prompt.
    QTest::newRow("merge without names") << "btn_search_merge" << 0 << "Merge of:"
                                         << QStringList{help, QStringLiteral("Please select a merge first!")};
}

void TestConcordancePage::missing_selections() {
    QFETCH(QString, button);
    QFETCH(int, tab);
    QFETCH(QString, merge);
    QFETCH(QStringList, boxes);
    Window w;
    two_documents(w);
    // The entry is made current so that only the tab or the missing names can stop the search.
    if (!merge.isEmpty()) {
        w->form().listview_files_conc_merged->addItem(merge);
        w->form().listview_files_conc_merged->setCurrentRow(0);
    }
    w->form().tabWidget->setCurrentIndex(tab);
    w->form().lineEdit->setText(QStringLiteral("of course")); // raises the help box first
    ::button(w, button)->click();
    // Collects the text of every box shown, in order, so both the order and the number of boxes
    // are checked.
    QStringList seen;
    for (const auto& s : w.dialogs->shown)
        seen.append(s.text);
    QCOMPARE(seen, boxes);
    // The page stays reset, still asking the user to wait; nothing was remembered.
    QCOMPARE(w->form().label_time_taken->text(),
             QStringLiteral("Search results may take some time to reflect in UI, please wait..... "));
    QCOMPARE(w->form().label_n_tkn_found->text(), QStringLiteral("Token(s) Found: "));
    // Both remembered selections stay null and no job is left running.
    QVERIFY(!w->conc_selected_files && !w->conc_selected_speakers);
    QVERIFY(!w->conc_job->busy());
}

// Each row gives a term, a word mode and a match mode and expects the pattern word_in builds:
// equals wraps the term in \b, starts-with adds \w* after it, ends-with adds \w* before it, and
// anywhere adds both. Characters such as ".", "\" or "(" go into the pattern unescaped.
void TestConcordancePage::help_box_and_word_mode_data() {
    QTest::addColumn<QString>("term");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QString>("match"); // radio to check first
    QTest::addColumn<QString>("help");  // "" for none, else "multi" / "single"
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("multi_after");
    QTest::newRow("trimmed word") << "  walk " << false << "radio_equals"
                                  << ""
                                  << "\\bwalk\\b" << false;
    QTest::newRow("apostrophe") << "don't" << false << "radio_equals"
                                << ""
                                << "\\bdon't\\b" << false;
    QTest::newRow("hyphen") << "e-mail" << false << "radio_starts_with"
                            << ""
                            << "\\be-mail\\w*\\b" << false;
    QTest::newRow("full stops") << "U.S." << false << "radio_ends_with"
                                << ""
                                << "\\b\\w*U.S.\\b" << false;
    QTest::newRow("number sign") << "#tag" << false << "radio_anywhere"
                                 << ""
                                 << "\\b\\w*#tag\\w*\\b" << false;
    QTest::newRow("backslash") << "a\\d" << false << "radio_equals"
                               << ""
                               << "\\ba\\d\\b" << false;
    // A blank inside the term switches to multi-word mode, and multi-word mode forces equals, so
    // the starts-with choice adds no \w* here.
    QTest::newRow("blank inside") << "of course" << false << "radio_starts_with"
                                  << "multi"
                                  << "\\bof course\\b" << true;
    QTest::newRow("percent") << "50%" << false << "radio_equals"
                             << "multi"
                             << "\\b50%\\b" << true;
    QTest::newRow("parentheses") << "(laughs)" << false << "radio_equals"
                                 << "multi"
                                 << "\\b(laughs)\\b" << true;
    // A single word typed in multi-word mode draws the single-word help and switches back to
    // single mode.
    QTest::newRow("single word in multi mode") << "walk" << true << "radio_equals"
                                               << "single"
                                               << "\\bwalk\\b" << false;
    // An empty or blank term is replaced by the placeholder word shown in the pattern, and the
    // chosen match mode still applies to it in single mode.
    QTest::newRow("empty in multi mode") << "" << true << "radio_equals"
                                         << "single"
                                         << "\\b_THISISANEMPTYSTRING__\\b" << false;
    QTest::newRow("empty in single mode") << "   " << false << "radio_anywhere"
                                          << ""
                                          << "\\b\\w*_THISISANEMPTYSTRING__\\w*\\b" << false;
}

void TestConcordancePage::help_box_and_word_mode() {
    QFETCH(QString, term);
    QFETCH(bool, multi);
    QFETCH(QString, match);
    QFETCH(QString, help);
    QFETCH(QString, pattern);
    QFETCH(bool, multi_after);
    Window w;
    // The match radio is checked before the word mode, because switching to multi-word mode checks
    // equals by itself.
    w->findChild<QRadioButton*>(match)->setChecked(true);
    (multi ? w->form().radio_multi_wd : w->form().radio_single_wd)->setChecked(true);
    w->form().lineEdit->setText(term);
    // word_in is called directly with no button click; the help box and any mode switch come from
    // it alone.
    QCOMPARE(w->word_in(), pattern);
    const QStringList helps = w.dialogs->texts(QStringLiteral("help"));
    if (help.isEmpty())
        QVERIFY(helps.isEmpty());
    else
        QCOMPARE(helps, QStringList{help == QLatin1String("multi")
                                        ? QStringLiteral("For multi word token(s) or token(s) with punctuation(s), "
                                                         "select 'Compound/Multi Word' button")
                                        : QStringLiteral("For single word token(s), select 'Single Word' button")});
    QCOMPARE(w->form().radio_multi_wd->isChecked(), multi_after);
    QCOMPARE(w->form().lineEdit->text(), term); // the search never changes the field
}

// Multi-word mode disables all four match radios, greys them out and checks equals; single mode
// enables them again in white and leaves equals checked.
void TestConcordancePage::word_mode_switches_match_modes() {
    Window w;
    const QList<QRadioButton*> modes{w->form().radio_equals, w->form().radio_starts_with, w->form().radio_ends_with,
                                     w->form().radio_anywhere};
    // Anywhere is checked first so that the move to equals on entering multi-word mode can be
    // seen.
    w->form().radio_anywhere->setChecked(true);
    w->form().radio_multi_wd->setChecked(true);
    QVERIFY(w->form().radio_equals->isChecked());
    for (QRadioButton* r : modes) {
        QVERIFY(!r->isEnabled());
        QVERIFY(r->styleSheet().contains(QStringLiteral("QRadioButton { color: gray; }")));
    }
    w->form().radio_single_wd->setChecked(true);
    QVERIFY(w->form().radio_equals->isChecked());
    for (QRadioButton* r : modes) {
        QVERIFY(r->isEnabled());
        QVERIFY(r->styleSheet().contains(QStringLiteral("QRadioButton { color: white; }")));
    }
    QVERIFY(w->form().radio_single_wd->isEnabled() && w->form().radio_multi_wd->isEnabled());
}

void TestConcordancePage::page_resets_before_the_result_and_clear_empties_it() {
    Window w;
    // The large document keeps the search running long enough for its intermediate states to be
    // checked.
    load_big(w, QStringLiteral("big"), 100000);
    w->form().lineEdit->setText(QStringLiteral("walk"));
    w->form().btn_search_conc->click();
    // Until the job reports, the page shows its reset state and the scope of the search.
    QCOMPARE(w->form().label_n_tkn_found->text(), QStringLiteral("Token(s) Found: "));
    // Before the job reports, the table holds a model with no columns rather than the previous
    // results.
    QCOMPARE(w->form().table_results_concordance->model()->columnCount(), 0);
    // Clearing during the search empties the table; the running search fills it again.
    w->form().btn_clear_results->click();
    // Clearing removes the model entirely and sets the labels to cleared texts, which differ from
    // both the starting and the reset texts.
    QVERIFY(!w->form().table_results_concordance->model());
    QCOMPARE(w->form().label_n_tkn_found->text(), QStringLiteral("# token(s) found"));
    QCOMPARE(w->form().label_itm_sel_conc->text(), QStringLiteral("Text File(s) Searched:"));
    // The search still running when the clear happened reports afterwards and fills the table
    // again with all 200000 matches.
    QTRY_COMPARE(w->form().label_n_tkn_found->text(), QStringLiteral("Token(s) found: <b>200000</b>"));
    QCOMPARE(w->form().table_results_concordance->model()->rowCount(), 200000);

    w->form().btn_clear_results->click();
    QVERIFY(!w->form().table_results_concordance->model());
    // Clearing after completion removes the table but leaves the time label as the finished search
    // set it.
    QVERIFY(w->form().label_time_taken->text().startsWith(QStringLiteral("Search completed in <b>")));
}

void TestConcordancePage::result_table_presents_the_rows() {
    Window w;
    QTableView* t = w->form().table_results_concordance;
    // The concordance table is read-only, extended cell selection, unsorted, and sized to its
    // contents in 13-point Arial.
    QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(t->tabKeyNavigation());
    QCOMPARE(t->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(t->selectionBehavior(), QAbstractItemView::SelectItems);
    QVERIFY(t->wordWrap() && !t->isSortingEnabled());
    QCOMPARE(t->sizeAdjustPolicy(), QAbstractScrollArea::AdjustToContents);
    QVERIFY(t->horizontalHeader()->cascadingSectionResizes());
    QVERIFY(!t->horizontalHeader()->stretchLastSection());
    QCOMPARE(t->horizontalHeader()->minimumSectionSize(), 1);
    QCOMPARE(t->verticalHeader()->minimumSectionSize(), 1);
    QCOMPARE(t->font().family(), QStringLiteral("Arial"));
    QCOMPARE(t->font().pointSize(), 13);

    // One line, searched in lower case, finds the upper-case WALK, so matching ignores case.
    w.paste(QStringLiteral("d"), QStringLiteral("[A] We WALK home"));
    w->form().lineEdit->setText(QStringLiteral("walk"));
    w->form().btn_search_conc->click();
    QTRY_VERIFY(qobject_cast<ResultsModel*>(t->model()));
    QAbstractItemModel* m = t->model();
    QStringList captions;
    for (int c = 0; c < m->columnCount(); ++c)
        captions.append(m->headerData(c, Qt::Horizontal).toString());
    // Seven columns, the last one captioned with a checked ballot box character and used for the
    // row's tick.
    QCOMPARE(captions, QStringList({QStringLiteral("Code"), QStringLiteral("Line"), QStringLiteral("Left Context"),
                                    QStringLiteral("Token"), QStringLiteral("Right Context"), QStringLiteral("Source"),
                                    QString(QChar(0x2611))}));
    QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("A"));
    QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("1"));
    // The left context keeps the speaker tag and its trailing blank, and the right context starts
    // with a blank.
    QCOMPARE(m->index(0, 2).data().toString(), QStringLiteral("[A] We "));
    QCOMPARE(m->index(0, 3).data().toString(), QStringLiteral("WALK"));
    QCOMPARE(m->index(0, 4).data().toString(), QStringLiteral(" home"));
    QCOMPARE(m->index(0, 5).data().toString(), QStringLiteral("d"));
    // The tick column has no display text, only a check state.
    QVERIFY(m->index(0, 6).data().isNull());

    const QModelIndex token = m->index(0, 3), left = m->index(0, 2), right = m->index(0, 4), code = m->index(0, 0);
    QCOMPARE(token.data(Qt::FontRole).value<QFont>().pointSize(), 13);
    QVERIFY(token.data(Qt::FontRole).value<QFont>().bold());
    // The token cell is bold 13-point in a solid deep pink, while the code cell is white 8-point
    // Arial and centred.
    QCOMPARE(token.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(181, 52, 100));
    QCOMPARE(token.data(Qt::ForegroundRole).value<QBrush>().style(), Qt::SolidPattern);
    QCOMPARE(code.data(Qt::FontRole).value<QFont>().pointSize(), 8);
    QCOMPARE(code.data(Qt::FontRole).value<QFont>().family(), QStringLiteral("Arial"));
    QCOMPARE(code.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 255, 255));
    QCOMPARE(code.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // The left context is right-aligned and the right context left-aligned, so both sit against
    // the token column.
    QCOMPARE(left.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(right.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));

    const QModelIndex check = m->index(0, 6);
    // The tick cell can be checked but not selected, while the other cells stay selectable.
    QCOMPARE(m->flags(check), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    QCOMPARE(check.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QVERIFY(m->flags(code) & Qt::ItemIsSelectable);
    // The user's click on the check box toggles it.
    t->resizeColumnsToContents();
    w->show();
    const QRect cell = t->visualRect(check);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_COMPARE(check.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
}

// Runs ResultsModel outside the window and lets QAbstractItemModelTester watch it while every row
// is ticked and one row is unticked.
void TestConcordancePage::results_model_passes_the_model_checks() {
    // Starts from an empty table; the blank middle line sits between the two speaker lines.
    auto table = pelmora::load_pasted(pelmora::LineTable::empty(), {}, QStringLiteral("d"),
                                      QStringLiteral("[A] walk and walk\n\n[B] walking"))
                     .table;
    // One pattern matches walk, walk and walking for three rows, and the other matches nothing, so
    // both the filled and the empty model are exercised.
    for (const QString& pattern : {QStringLiteral("\\bwalk\\w*\\b"), QStringLiteral("\\bnone\\b")}) {
        ResultsModel model(pelmora::run_concordance(table, pattern, pelmora::Scope::all()).result);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.set_all_checked(true);
        // setData is only tried when a row 0 exists, and it must report success when unticking.
        if (model.rowCount())
            QVERIFY(model.setData(model.index(0, 6), Qt::Unchecked, Qt::CheckStateRole));
    }
    // An empty scope gives a model without columns or captions.
    ResultsModel bare(
        pelmora::run_concordance(table, QStringLiteral("("), pelmora::Scope::of_files({QStringLiteral("x")})).result);
    QAbstractItemModelTester tester(&bare, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(bare.columnCount(), 0);
    QCOMPARE(bare.rowCount(), 0);
}

QTEST_MAIN(TestConcordancePage)
#include "test_concordance_page.moc"
