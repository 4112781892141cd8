// The Collocates and Clusters pages through the real window: figures counted by hand, sorting,
// copying, export, bad input and the links to the Concordance page.

#include "common/result_table_model.h"
#include "common/result_table_view.h"
#include "common/scope_picker.h"
#include "common/spinner_widget.h"
#include "gui_support.h"
#include "pages/analyses_tab.h"
#include "pages/clusters/clusters_page.h"
#include "pages/collocates/collocates_page.h"

#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QSpinBox>

using pelmora::KwicKey;

class TestCollocatesPages : public QObject {
    Q_OBJECT

private slots:
    void collocates_end_to_end();
    void collocates_link_data();
    void collocates_link();
    void clusters_end_to_end();
    void clusters_link_data();
    void clusters_link();
    void bad_input_data();
    void bad_input();
    void running_count_is_cancelled_data();
    void running_count_is_cancelled();
};

namespace {

// Turns: A "you know i don t know", B "well you know what", A "i know"; then C "you know".
void load(Window& w) {
    // The first document has 12 tokens and the second 2: 14 in all, with 5 hits of know.
    w.paste(QStringLiteral("talk"), QStringLiteral("[A] you know I don't know\n[B] well you know what\n[A] I know"));
    w.paste(QStringLiteral("more"), QStringLiteral("[C] you know"));
}

/** A widget of a page by its object name (the test fails on a missing one). */
template <typename T> T* part(const QWidget* page, const char* name) {
    // qFatal stops the whole run with the missing name rather than letting a null pointer crash
    // later.
    T* found = page->findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("No widget %s", name);
    return found;
}

template <typename Page> Page* open_page(Window& w) {
    auto* page = w->analyses_tab->findChild<Page*>();
    // Showing the window lets mouse and key events reach it. It also makes Window's destructor
    // answer the close question.
    w->show();
    w->form().tabWidget_Concordance->setCurrentWidget(w->analyses_tab);
    w->analyses_tab->pages()->setCurrentWidget(page);
    return page;
}

// Searches in view order, so after sorting it gives the row as shown. It returns -1 when no row
// matches.
int view_row(const ResultTableView* view, const QString& first_cell) {
    for (int r = 0; r < view->model()->rowCount(); ++r)
        if (view->model()->index(r, 0).data().toString() == first_cell)
            return r;
    return -1;
}

QStringList row_texts(const ResultTableView* view, const QString& first_cell, int columns) {
    const int row = view_row(view, first_cell);
    QStringList texts;
    // A missing row yields an empty list, so the comparison fails with the found texts visible.
    for (int c = 0; row >= 0 && c < columns; ++c)
        texts.append(view->model()->index(row, c).data().toString());
    return texts;
}

QStringList column_texts(const ResultTableView* view, int column) {
    QStringList texts;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        texts.append(view->model()->index(r, column).data().toString());
    return texts;
}

void click_header(ResultTableView* view, int column) {
    QHeaderView* header = view->horizontalHeader();
    // The click lands 4 pixels inside the column's section, at mid-height.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 4, header->height() / 2));
}

void double_click(ResultTableView* view, int row) {
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    // As the mouse sends it: a click, then the second press as a double-click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

QStringList read_lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Splitting on CRLF and skipping empty parts drops the final line ending, so the count is data
    // rows plus the header.
    return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// An unanchored pattern matches anywhere, so the status patterns use ^ and $.
bool matches(const QString& text, const QString& pattern) {
    return QRegularExpression(pattern).match(text).hasMatch();
}

} // namespace

void TestCollocatesPages::collocates_end_to_end() {
    Window w;
    load(w);
    auto* page = open_page<CollocatesPage>(w);
    QTRY_COMPARE(entries(part<QListWidget>(page, "list_documents")), (QStringList{"talk", "more"}));
    QCOMPARE(entries(part<QListWidget>(page, "list_speakers")), (QStringList{"A", "B", "C"}));

    part<QLineEdit>(page, "line_term")->setText(QStringLiteral("know"));
    part<QSpinBox>(page, "spin_colloc_min")->setValue(1);
    part<QPushButton>(page, "btn_colloc_find")->click();
    // The elapsed time varies, so the status is matched by pattern. There are 7 rows: you, know,
    // i, don, t, well and what.
    QTRY_VERIFY2(matches(part<QLabel>(page, "label_colloc_status")->text(),
                         QStringLiteral("^5 hits in 14 tokens in scope \\(all documents; all speakers\\); 7 rows; "
                                        "\\d+\\.\\d\\d s$")),
                 qPrintable(part<QLabel>(page, "label_colloc_status")->text()));
    ResultTableView* table = part<ResultTableView>(page, "table_collocates");
    // Word, Freq, FreqL, FreqR, Freq in scope; windows stop where the turn ends.
    QCOMPARE(row_texts(table, QStringLiteral("you"), 5), (QStringList{"you", "4", "4", "0", "3"}));
    QCOMPARE(row_texts(table, QStringLiteral("i"), 5), (QStringList{"i", "3", "2", "1", "2"}));
    QCOMPARE(row_texts(table, QStringLiteral("well"), 5), (QStringList{"well", "1", "1", "0", "1"}));

    click_header(table, 0);
    // The header click sorts the table by word in ascending order.
    QCOMPARE(column_texts(table, 0), (QStringList{"don", "i", "know", "t", "well", "what", "you"}));
    table->selectRow(0);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    // The copy is tab-separated. don lies right of the first know and left of the second, giving
    // 2, 1 and 1.
    QVERIFY2(QApplication::clipboard()->text().startsWith(QStringLiteral("don\t2\t1\t1\t1\t")),
             qPrintable(QApplication::clipboard()->text()));

    // Two downloads in a row: each is written and each reports.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("collocates.csv"));
    w.dialogs->files.enqueue(dir.filePath(QStringLiteral("first.csv")));
    part<QPushButton>(page, "btn_colloc_export")->click();
    w.dialogs->files.enqueue(path);
    part<QPushButton>(page, "btn_colloc_export")->click();
    QTRY_COMPARE(w.dialogs->texts(QStringLiteral("information")),
                 QStringList({QStringLiteral("The data was exported successfully."),
                              QStringLiteral("The data was exported successfully.")}));
    QCOMPARE(read_lines(dir.filePath(QStringLiteral("first.csv"))).size(), 8);
    const QStringList lines = read_lines(path);
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[0], QStringLiteral("Word,Freq,FreqL,FreqR,Freq in scope,MI,T,LL,logDice"));
    // The first data row is don, so the export follows the view's sort order.
    QVERIFY2(lines[1].startsWith(QStringLiteral("don,2,1,1,1,")), qPrintable(lines[1]));

    // Across turns the span runs on into the next speaker's words.
    part<QCheckBox>(page, "check_colloc_across_turns")->setChecked(true);
    part<QPushButton>(page, "btn_colloc_find")->click();
    // Across turns, well lies within the span right of both knows of the first turn and left of
    // the knows in B and in the last A turn: 2 left plus 2 right.
    QTRY_COMPARE(row_texts(table, QStringLiteral("well"), 5), (QStringList{"well", "4", "2", "2", "1"}));

    // A new document makes the figures stale: they go, and the lists take the new names.
    w.paste(QStringLiteral("third"), QStringLiteral("[D] know"));
    // Pasting clears the table and the status at once, without waiting.
    QCOMPARE(table->model()->rowCount(), 0);
    QCOMPARE(part<QLabel>(page, "label_colloc_status")->text(), QString());
    QVERIFY(!part<QPushButton>(page, "btn_colloc_export")->isEnabled());
    QTRY_COMPARE(entries(part<QListWidget>(page, "list_speakers")), (QStringList{"A", "B", "C", "D"}));
}

void TestCollocatesPages::collocates_link_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("key");
    // The link sorts the concordance on L1 when the word stands more often left of the term, and
    // on R1 when it stands more often right or as often on both sides.
    QTest::newRow("more often left") << "you" << int(KwicKey::L1);
    QTest::newRow("more often right") << "what" << int(KwicKey::R1);
    QTest::newRow("as often on both sides") << "know" << int(KwicKey::R1);
}

void TestCollocatesPages::collocates_link() {
    QFETCH(QString, word);
    QFETCH(int, key);
    Window w;
    load(w);
    auto* page = open_page<CollocatesPage>(w);
    // The surrounding blanks are trimmed when the term reaches the Concordance page.
    part<QLineEdit>(page, "line_term")->setText(QStringLiteral("  know "));
    part<QSpinBox>(page, "spin_colloc_min")->setValue(1);
    part<QPushButton>(page, "btn_colloc_find")->click();
    ResultTableView* table = part<ResultTableView>(page, "table_collocates");
    QTRY_COMPARE(table->model()->rowCount(), 7);
    // The link uses the term of the table shown, not the field as edited since.
    part<QLineEdit>(page, "line_term")->setText(QStringLiteral("edited since")); // the link follows the table shown

    double_click(table, view_row(table, word));
    QCOMPARE(w->form().tabWidget_Concordance->currentWidget(), w->form().tab_5);
    QCOMPARE(w->form().lineEdit->text(), QStringLiteral("know"));
    QVERIFY(w->form().radio_single_wd->isChecked() && w->form().radio_equals->isChecked());
    QCOMPARE(w->concordance_sort, std::vector<KwicKey>{KwicKey(key)});
    QCOMPARE(w->form().label_itm_sel_conc->text(), QStringLiteral("Text File(s) Searched: <b> All Text Files </b>"));
    // Same 5 hits of know that the collocate count found.
    QTRY_COMPARE(w->form().label_n_tkn_found->text(), QStringLiteral("Token(s) found: <b>5</b>"));
}

void TestCollocatesPages::clusters_end_to_end() {
    Window w;
    load(w);
    auto* page = open_page<ClustersPage>(w);
    QCOMPARE(part<QSpinBox>(page, "spin_clusters_from")->value(), 2);
    QCOMPARE(part<QSpinBox>(page, "spin_clusters_to")->value(), 4);
    QCOMPARE(part<QSpinBox>(page, "spin_clusters_min")->value(), 2);

    part<QSpinBox>(page, "spin_clusters_to")->setValue(3);
    part<QSpinBox>(page, "spin_clusters_min")->setValue(1);
    part<QPushButton>(page, "btn_clusters_find")->click();
    // Lengths 2 to 3 with minimum 1 give 14 rows: 8 two-word and 6 three-word clusters, with none
    // crossing a turn.
    QTRY_VERIFY2(matches(part<QLabel>(page, "label_clusters_status")->text(),
                         QStringLiteral("^14 tokens in scope \\(all documents; all speakers\\); 14 rows; "
                                        "\\d+\\.\\d\\d s$")),
                 qPrintable(part<QLabel>(page, "label_clusters_status")->text()));
    ResultTableView* table = part<ResultTableView>(page, "table_clusters");
    // Cluster, N, Freq, Range (documents)
    QCOMPARE(row_texts(table, QStringLiteral("you know"), 4), (QStringList{"you know", "2", "3", "2"}));
    QCOMPARE(row_texts(table, QStringLiteral("don t know"), 4), (QStringList{"don t know", "3", "1", "1"}));
    // The speaker changes between "know" and "well".
    QCOMPARE(view_row(table, QStringLiteral("know well")), -1);

    click_header(table, 1);
    // Sorting on N puts the eight 2-word clusters before the six 3-word ones.
    QCOMPARE(column_texts(table, 1).join(QString()), QStringLiteral("22222222333333"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clusters.csv"));
    w.dialogs->files.enqueue(path);
    part<QPushButton>(page, "btn_clusters_export")->click();
    QTRY_COMPARE(w.dialogs->texts(QStringLiteral("information")),
                 QStringList{QStringLiteral("The data was exported successfully.")});
    const QStringList lines = read_lines(path);
    QCOMPARE(lines.size(), 15);
    QCOMPARE(lines[0], QStringLiteral("Cluster,N,Freq,Range"));
    // The export follows the view's N sort, so the file runs from a 2-word cluster to a 3-word
    // one.
    QCOMPARE(lines[1], QStringLiteral("you know,2,3,2"));
    QCOMPARE(lines.last(), QStringLiteral("you know what,3,1,1"));
}

void TestCollocatesPages::clusters_link_data() {
    QTest::addColumn<QString>("cluster");
    QTest::addColumn<QString>("term");
    QTest::addColumn<int>("count");
    QTest::newRow("words apart by blanks") << "you know"
                                           << "you\\W+know" << 3;
    QTest::newRow("words apart by an apostrophe") << "don t know"
                                                  << "don\\W+t\\W+know" << 1;
}

void TestCollocatesPages::clusters_link() {
    QFETCH(QString, cluster);
    QFETCH(QString, term);
    QFETCH(int, count);
    Window w;
    load(w);
    auto* page = open_page<ClustersPage>(w);
    part<QSpinBox>(page, "spin_clusters_min")->setValue(1);
    part<QPushButton>(page, "btn_clusters_find")->click();
    ResultTableView* table = part<ResultTableView>(page, "table_clusters");
    QTRY_VERIFY(table->model()->rowCount() > 0);

    double_click(table, view_row(table, cluster));
    QCOMPARE(w->form().tabWidget_Concordance->currentWidget(), w->form().tab_5);
    QCOMPARE(w->form().lineEdit->text(), term);
    // A multi-word term selects the matching mode itself, so no help box appears.
    QVERIFY(w->form().radio_multi_wd->isChecked() && w->form().radio_equals->isChecked());
    QVERIFY(w.dialogs->texts(QStringLiteral("help")).isEmpty());
    QCOMPARE(w->form().label_itm_sel_conc->text(), QStringLiteral("Text File(s) Searched: <b> All Text Files </b>"));
    QTRY_COMPARE(w->form().label_n_tkn_found->text(), QStringLiteral("Token(s) found: <b>%1</b>").arg(count));
}

void TestCollocatesPages::bad_input_data() {
    QTest::addColumn<QString>("page");   // "colloc" or "clusters", as its widgets' names say
    QTest::addColumn<QString>("fields"); // object name=value; a radio's name alone ticks it
    QTest::addColumn<QString>("box");    // kind of box, or empty for none
    QTest::addColumn<QString>("text");
    // For example, a status of 0 hits in 14 tokens means the search ran and found nothing.
    QTest::addColumn<QString>("status"); // how the status line starts; empty: it stays empty
    QTest::addColumn<int>("rows");

    const QString span = QStringLiteral("The span takes from 0 to 10 words on each side.");
    const QString minimum = QStringLiteral("The minimum frequency must be at least 1.");
    const QString lengths = QStringLiteral("Cluster lengths go from 2 to 6 words.");
    QTest::newRow("span over 10") << "colloc"
                                  << "spin_colloc_right=11"
                                  << "information" << span << "" << 0;
    QTest::newRow("span 0 on both sides") << "colloc"
                                          << "spin_colloc_left=0;spin_colloc_right=0"
                                          << "information"
                                          << "The span needs at least one word on one side."
                                          << "" << 0;
    QTest::newRow("collocates minimum 0") << "colloc"
                                          << "spin_colloc_min=0"
                                          << "information" << minimum << "" << 0;
    QTest::newRow("no hits") << "colloc"
                             << "line_term=zebra"
                             << ""
                             << ""
                             << "0 hits in 14 tokens" << 0;
    QTest::newRow("pattern that does not compile")
        << "colloc"
        << "line_term=(know;radio_term_multi"
        << "information"
        << "The search term is not a valid pattern: missing closing parenthesis"
        << "" << 0;
    // After the help box the mode is switched to multi-word (checked at the end) and the search
    // still runs.
    QTest::newRow("term that does not fit the word mode")
        << "colloc"
        << "line_term=you know"
        << "help"
        << "For multi word token(s) or token(s) with punctuation(s), select 'Compound/Multi Word' button"
        << "3 hits in 14 tokens" << 0;
    QTest::newRow("length 1") << "clusters"
                              << "spin_clusters_from=1"
                              << "information" << lengths << "" << 0;
    QTest::newRow("length 7") << "clusters"
                              << "spin_clusters_to=7"
                              << "information" << lengths << "" << 0;
    QTest::newRow("from above to") << "clusters"
                                   << "spin_clusters_from=4;spin_clusters_to=3"
                                   << "information"
                                   << "The shortest cluster length cannot exceed the longest."
                                   << "" << 0;
    QTest::newRow("clusters minimum 0") << "clusters"
                                        << "spin_clusters_min=0"
                                        << "information" << minimum << "" << 0;
    QTest::newRow("word that is not a plain word")
        << "clusters"
        << "lineEdit_clusters_word=you know"
        << "information"
        << "The word a cluster must hold is a single word of letters, digits or underscores: you know"
        << "" << 0;
    // A word that never occurs still writes the status, with no rows.
    QTest::newRow("word that never occurs") << "clusters"
                                            << "lineEdit_clusters_word=zebra"
                                            << ""
                                            << ""
                                            << "14 tokens in scope" << 0;
}

void TestCollocatesPages::bad_input() {
    QFETCH(QString, page);
    QFETCH(QString, fields);
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, status);
    QFETCH(int, rows);
    Window w;
    load(w);
    // The page name also builds the widget names btn_<page>_find and label_<page>_status.
    const bool collocates = page == QLatin1String("colloc");
    QWidget* shown = collocates ? static_cast<QWidget*>(open_page<CollocatesPage>(w)) : open_page<ClustersPage>(w);
    if (collocates)
        part<QLineEdit>(shown, "line_term")->setText(QStringLiteral("know"));
    // Each part is tried as a spin box, then a line edit, then a radio button. part stops the run
    // if no such radio exists.
    for (const QString& field : fields.split(QLatin1Char(';'))) {
        const QString name = field.section(QLatin1Char('='), 0, 0);
        const QString value = field.section(QLatin1Char('='), 1);
        if (auto* spin = shown->findChild<QSpinBox*>(name))
            spin->setValue(value.toInt());
        else if (auto* edit = shown->findChild<QLineEdit*>(name))
            edit->setText(value);
        else
            part<QRadioButton>(shown, qPrintable(name))->setChecked(true);
    }
    part<QPushButton>(shown, qPrintable(QStringLiteral("btn_%1_find").arg(page)))->click();

    auto* label = part<QLabel>(shown, qPrintable(QStringLiteral("label_%1_status").arg(page)));
    if (!box.isEmpty())
        QTRY_COMPARE(w.dialogs->texts(box), QStringList{text});
    if (!status.isEmpty())
        QTRY_VERIFY2(label->text().startsWith(status), qPrintable(label->text()));
    else
        QCOMPARE(label->text(), QString());
    // Exactly one box when one is expected, none otherwise, so no extra dialog slips by.
    QCOMPARE(w.dialogs->shown.size(), box.isEmpty() ? 0 : 1);
    QCOMPARE(shown->findChild<ResultTableView*>()->model()->rowCount(), rows);
    if (box == QLatin1String("help"))
        QVERIFY(part<QRadioButton>(shown, "radio_term_multi")->isChecked());
}

void TestCollocatesPages::running_count_is_cancelled_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("by_escape"); // else by the indicator's Cancel button
    QTest::newRow("collocates, Escape") << "colloc" << true;
    QTest::newRow("collocates, Cancel button") << "colloc" << false;
    QTest::newRow("clusters, Escape") << "clusters" << true;
    QTest::newRow("clusters, Cancel button") << "clusters" << false;
}

void TestCollocatesPages::running_count_is_cancelled() {
    QFETCH(QString, page);
    QFETCH(bool, by_escape);
    Window w;
    load(w);
    const bool collocates = page == QLatin1String("colloc");
    QWidget* shown = collocates ? static_cast<QWidget*>(open_page<CollocatesPage>(w)) : open_page<ClustersPage>(w);
    if (collocates)
        part<QLineEdit>(shown, "line_term")->setText(QStringLiteral("know"));
    auto* find = part<QPushButton>(shown, qPrintable(QStringLiteral("btn_%1_find").arg(page)));
    auto* label = part<QLabel>(shown, qPrintable(QStringLiteral("label_%1_status").arg(page)));
    auto* table = shown->findChild<ResultTableView*>();
    auto* spinner = shown->findChild<SpinnerWidget*>();

    // Escape is a shortcut of the active window.
    QVERIFY(QTest::qWaitForWindowActive(w.main.get())); // Escape is a shortcut of the active window
    // No result can arrive before the event loop runs again, so the cancel always comes first.
    find->click();
    QVERIFY(spinner->isVisible());
    QVERIFY(spinner->cancel_button->isVisible());
    if (by_escape)
        QTest::keyClick(w.main.get(), Qt::Key_Escape);
    else
        spinner->cancel_button->click();
    QVERIFY(spinner->isHidden());
    QCOMPARE(label->text(), QStringLiteral("Search cancelled."));
    // After a pause the status must still read cancelled, so a late result of the dropped count
    // must not overwrite it.
    QTest::qWait(200);
    QCOMPARE(label->text(), QStringLiteral("Search cancelled."));
    QCOMPARE(table->model()->rowCount(), 0);

    // A new search after a cancel must run to completion.
    find->click();
    QTRY_VERIFY(table->model()->rowCount() > 0);
    QVERIFY(spinner->isHidden());
}

QTEST_MAIN(TestCollocatesPages)
#include "test_collocates_pages.moc"
