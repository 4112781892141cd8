// Reading a concordance in the window: sorting by context words (the order everywhere, ticks
// kept, key words coloured), jumping from a row to its line in File View, finding text there,
// and the sort keys in project files.

#include "common/job_runner.h"
#include "common/spinner_widget.h"
#include "gui_support.h"
#include "window/clipboard_model.h"
#include "window/file_view_text.h"
#include "window/key_word_delegate.h"
#include "window/results_model.h"
#include "window/sort_bar.h"
#include "window/window_host.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

using pelmora::KwicKey;

class TestConcordanceSort : public QObject {
    Q_OBJECT

private slots:
    void sorted_order_is_the_order_everywhere();
    void key_words_are_coloured();
    void escape_stops_a_sort();
    void closing_while_a_sort_runs();
    void row_jumps_to_its_line_data();
    void row_jumps_to_its_line();
    void project_keeps_the_sort_keys();
};

namespace {

const QString kOk = QStringLiteral("The data was exported successfully.");

// Four matches of walk; by R1: the missing word first, then away, then the two homes in corpus
// order; R2 then puts "again" before "today".
const QString kDoc = QStringLiteral("[A] a walk home today\n[B] the walk away now\n[A] one walk home again\n[B] walk");

void searched(Window& w) {
    w.paste(QStringLiteral("doc"), kDoc);
    w->form().lineEdit->setText(QStringLiteral("walk"));
    w->form().btn_search_conc->click();
    QTRY_VERIFY(qobject_cast<ResultsModel*>(w->form().table_results_concordance->model()));
}

ResultsModel* results(Window& w) {
    return qobject_cast<ResultsModel*>(w->form().table_results_concordance->model());
}

// Picks a key in a sort box as the user does.
void choose(Window& w, int box, const QString& key) {
    QComboBox* combo = w->sort_bar->key_box(box);
    combo->setCurrentIndex(combo->findText(key));
}

// The Line column from top to bottom: the documents' lines tell the rows apart.
QStringList lines_shown(const QAbstractItemModel* m, int column = pelmora::ColLine) {
    QStringList out;
    for (int r = 0; m && r < m->rowCount(); ++r)
        out.append(m->index(r, column).data().toString());
    return out;
}

QStringList ticked_lines(Window& w) {
    QStringList out;
    const QAbstractItemModel* m = w->form().table_results_concordance->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, pelmora::ColCheck).data(Qt::CheckStateRole).toInt() == Qt::Checked)
            out.append(m->index(r, pelmora::ColLine).data().toString());
    return out;
}

void tick(Window& w, int shown_row) {
    QAbstractItemModel* m = w->form().table_results_concordance->model();
    m->setData(m->index(shown_row, pelmora::ColCheck), Qt::Checked, Qt::CheckStateRole);
}

// The lines of the CSV rows after the header, read from the Line field.
QStringList csv_lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    QStringList out;
    const QList<QByteArray> records = f.readAll().split('\n');
    for (int i = 1; i < records.size(); ++i)
        if (!records[i].isEmpty())
            out.append(QString::fromUtf8(records[i].split(',').value(1)));
    return out;
}

QString export_with(Window& w, QPushButton* button, const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    w.dialogs->files.enqueue(path);
    const int boxes = w.dialogs->texts(QStringLiteral("information")).size();
    button->click();
    [&] { QTRY_COMPARE(w.dialogs->texts(QStringLiteral("information")).size(), boxes + 1); }();
    return path;
}

// Pixels of a cell close to a colour.
int pixels_of(const QImage& image, const QRect& cell, const QColor& colour) {
    int n = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - colour.red()) + std::abs(p.green() - colour.green()) +
                    std::abs(p.blue() - colour.blue()) <
                40)
                ++n;
        }
    return n;
}

} // namespace

void TestConcordanceSort::sorted_order_is_the_order_everywhere() {
    Window w;
    searched(w);
    QCOMPARE(lines_shown(results(w)), QStringList({"1", "2", "3", "4"})); // no key: corpus order
    QCOMPARE(w->sort_bar->status(), QStringLiteral("Rows in corpus order"));
    QVERIFY(!w->sort_bar->key_box(1)->isEnabled());

    choose(w, 0, QStringLiteral("R1"));
    QTRY_COMPARE(lines_shown(results(w)), QStringList({"4", "2", "1", "3"}));
    QCOMPARE(w->concordance_sort, std::vector<KwicKey>{KwicKey::R1});
    QCOMPARE(results(w)->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    tick(w, 0);
    tick(w, 2);
    QCOMPARE(ticked_lines(w), QStringList({"4", "1"}));
    // The current cell follows its row too.
    w->form().table_results_concordance->setCurrentIndex(results(w)->index(2, pelmora::ColToken));

    choose(w, 1, QStringLiteral("R2"));
    QTRY_COMPARE(lines_shown(results(w)), QStringList({"4", "2", "3", "1"}));
    QCOMPARE(ticked_lines(w), QStringList({"4", "1"})); // the ticks stayed with their rows
    QCOMPARE(w->form().table_results_concordance->currentIndex().row(), 3);
    QVERIFY(w->sort_bar->status().startsWith(QStringLiteral("4 rows sorted by R1, R2 in ")));

    // Check-all, the clipboard and both exports take the shown order.
    w->form().btn_add_to_list->click();
    QTRY_COMPARE(lines_shown(w->table_results_to_export_model), QStringList({"4", "1"}));
    QTemporaryDir dir;
    QCOMPARE(csv_lines(export_with(w, w->form().btn_export_results, dir, QStringLiteral("ticked.csv"))),
             QStringList({"4", "1"}));
    QCOMPARE(csv_lines(export_with(w, w->form().btn_export_full_concordance, dir, QStringLiteral("all.csv"))),
             QStringList({"4", "2", "3", "1"}));
    QCOMPARE(w.dialogs->texts(QStringLiteral("information")), QStringList({kOk, kOk}));
    w->form().btn_check_boxes_results->click();
    QCOMPARE(ticked_lines(w), QStringList({"4", "2", "3", "1"}));
    qInstallMessageHandler(nullptr);

    // Emptying the first box empties the second: corpus order again, ticks still on their rows.
    choose(w, 0, QString(QChar(0x2014)));
    QCOMPARE(w->sort_bar->keys(), std::vector<KwicKey>());
    QTRY_COMPARE(lines_shown(results(w)), QStringList({"1", "2", "3", "4"}));

    // A new search keeps the chosen keys; a page asking for a sorted concordance sets them.
    choose(w, 0, QStringLiteral("R1"));
    w->form().btn_search_conc->click();
    QTRY_COMPARE(lines_shown(results(w)), QStringList({"4", "2", "1", "3"}));
    w->analysis_host->show_concordance(
        {QStringLiteral("walk"), pelmora::WordMode::Single, pelmora::MatchMode::Equals, {KwicKey::L1}});
    QCOMPARE(w->sort_bar->keys(), std::vector<KwicKey>{KwicKey::L1});
    // L1 reads across line ends within a document: line 4's is "again".
    QTRY_COMPARE(lines_shown(results(w)), QStringList({"1", "4", "3", "2"}));
}

void TestConcordanceSort::key_words_are_coloured() {
    Window w;
    w->resize(1366, 768);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.main.get()));
    searched(w);
    w->sort_bar->choose_keys({KwicKey::R1, KwicKey::L1, KwicKey::Node});
    QTRY_COMPARE(lines_shown(results(w)), QStringList({"4", "2", "1", "3"}));

    // Row "the walk away now": away red on the right, the green on the left, walk blue.
    QTableView* view = w->form().table_results_concordance;
    const QImage image = view->viewport()->grab().toImage();
    const auto cell = [&](int column) { return view->visualRect(results(w)->index(1, column)); };
    const QColor red = key_word_colour(0), green = key_word_colour(1), blue = key_word_colour(2);
    QVERIFY(pixels_of(image, cell(pelmora::ColRight), red) > 5);
    QCOMPARE(pixels_of(image, cell(pelmora::ColRight), green), 0);
    QVERIFY(pixels_of(image, cell(pelmora::ColLeft), green) > 5);
    QCOMPARE(pixels_of(image, cell(pelmora::ColLeft), red), 0);
    QVERIFY(pixels_of(image, cell(pelmora::ColToken), blue) > 5);
    // The first row has no word right of its match: nothing red there.
    QCOMPARE(pixels_of(image, view->visualRect(results(w)->index(0, pelmora::ColRight)), red), 0);
    // The cells keep the model's texts and looks.
    QCOMPARE(results(w)->index(1, pelmora::ColRight).data().toString(),
             QStringLiteral(" away now [A] one walk home again"));
    QCOMPARE(results(w)->index(1, pelmora::ColRight).data(Qt::ForegroundRole).value<QBrush>().color(),
             QColor(255, 255, 255));
}

void TestConcordanceSort::escape_stops_a_sort() {
    Window w;
    searched(w);
    w->sort_bar->choose_keys({KwicKey::R1});
    QTRY_COMPARE(lines_shown(results(w)), QStringList({"4", "2", "1", "3"}));
    // Escape before the next order arrives: the rows keep the order they show, and so do the boxes.
    w->sort_bar->choose_keys({KwicKey::L1});
    w->cancel_running_jobs();
    QCOMPARE(w->sort_bar->keys(), std::vector<KwicKey>{KwicKey::R1});
    QCOMPARE(w->concordance_sort, std::vector<KwicKey>{KwicKey::R1});
    QCOMPARE(w->sort_bar->status(), QStringLiteral("Sort cancelled: rows sorted by R1"));
    QTest::qWait(200);
    QCOMPARE(lines_shown(results(w)), QStringList({"4", "2", "1", "3"}));
    QVERIFY(w->concordance_loader->isHidden());
}

void TestConcordanceSort::closing_while_a_sort_runs() {
    // The window goes while its sort is still running: nothing it owned may be touched after.
    for (int i = 0; i < 20; ++i) {
        auto w = std::make_unique<Window>();
        searched(*w);
        (*w)->sort_bar->choose_keys({KwicKey::R1, KwicKey::R2});
        QVERIFY((*w)->sort_runner->busy());
        w.reset();
    }
}

void TestConcordanceSort::row_jumps_to_its_line_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("line");
    QTest::newRow("result row, double click") << "results"
                                              << "double click" << 150;
    QTest::newRow("result row, Enter") << "results"
                                       << "Enter" << 150;
    QTest::newRow("result row in a short document") << "results"
                                                    << "Enter" << 6;
    QTest::newRow("clipboard row, double click") << "clipboard"
                                                 << "double click" << 150;
    QTest::newRow("clipboard row, Enter") << "clipboard"
                                          << "Enter" << 6;
    QTest::newRow("clipboard row of a deleted document") << "clipboard"
                                                         << "deleted" << 150;
}

void TestConcordanceSort::row_jumps_to_its_line() {
    QFETCH(QString, table);
    QFETCH(QString, how);
    QFETCH(int, line);
    Window w;
    w->resize(1366, 768);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.main.get()));
    // One match, on the given line of a document that is not the current one.
    QString text;
    for (int i = 1; i <= 200; ++i)
        text += (i > 1 ? QStringLiteral("\n") : QString()) +
                (i == line ? QStringLiteral("[B] here is the needle we seek") : QStringLiteral("[A] hay %1").arg(i));
    const QString name = line > 100 ? QStringLiteral("long") : QStringLiteral("short");
    w.paste(name,
            line > 100 ? text : QStringLiteral("[A] hay\n[A] more hay\n[A] hay\n\n[A] hay\n[B] the needle\n[A] hay"));
    w.paste(QStringLiteral("other"), QStringLiteral("[C] nothing"));
    w->form().listview_files_conc->setCurrentRow(1);
    w->form().lineEdit->setText(QStringLiteral("needle"));
    w->form().btn_search_conc->click();
    QTRY_COMPARE(results(w) ? results(w)->rowCount() : 0, 1);

    QTableView* view = w->form().table_results_concordance;
    if (table == QLatin1String("clipboard")) {
        tick(w, 0);
        w->form().btn_add_to_list->click();
        QTRY_COMPARE(w->table_results_to_export_model->rowCount(), 1);
        view = w->form().table_results_to_export;
        w->form().tabWidget_Concordance->setCurrentWidget(w->form().tab_2);
        QTest::qWait(50); // the page lays out its table
    }
    if (how == QLatin1String("deleted")) {
        w->form().listview_files_conc->clearSelection();
        w->form().listview_files_conc->item(0)->setSelected(true);
        w->delete_selected_items();
    }
    const QRect cell = view->visualRect(view->model()->index(0, pelmora::ColLeft));
    if (how == QLatin1String("Enter")) {
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, pelmora::ColLeft));
        QTest::keyClick(view, Qt::Key_Return);
    } else {
        // A double click is a click and then the second press.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }

    FileViewText* file = w->form().label_text_FileView;
    if (how == QLatin1String("deleted")) {
        QCOMPARE(w.dialogs->texts(QStringLiteral("information")),
                 QStringList{QStringLiteral("The document long is no longer loaded.")});
        QVERIFY(w->form().tabWidget_Concordance->currentWidget() != w->form().tab_7);
        return;
    }
    QCOMPARE(w->form().tabWidget_Concordance->currentWidget(), w->form().tab_7);
    QTRY_COMPARE(file->marked_line(), line - 1);
    QCOMPARE(w->form().label_FileName->text(),
             QStringLiteral("File Name: <b> <font color='#b53464'> %1 </b>").arg(name));
    QCOMPARE(w->form().listview_files_conc->currentItem()->text(), name);
    QCOMPARE(w->form().label_number_of_lines->text(), QStringLiteral("Number of Lines: %1").arg(line > 100 ? 200 : 7));
    QCOMPARE(entries(w->form().list_FileView_participants), QStringList({"A", "B"}));
    // The line is in view, a little below the top; a document that fits does not scroll at all.
    if (line < 100) {
        QCOMPARE(file->first_visible_line(), 0);
    } else {
        QVERIFY(file->first_visible_line() <= line - 1);
        QVERIFY(file->first_visible_line() >= line - 4);
    }

    // Ctrl+F finds text in the shown document, Enter the next place, Shift+Enter the one before.
    QVERIFY(file->hasFocus());
    QTest::keyClick(file, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(file->find_field()->isVisible());
    QTest::keyClicks(file->find_field(), QStringLiteral("HAY"));
    QTest::keyClick(file->find_field(), Qt::Key_Return);
    QCOMPARE(file->selected_text(), QStringLiteral("hay"));
    QTest::keyClicks(file->find_field(), QStringLiteral(" 2"));
    QTest::keyClick(file->find_field(), Qt::Key_Return);
    if (line > 100) {
        QCOMPARE(file->selected_text(), QStringLiteral("hay 2"));
        QTest::keyClick(file->find_field(), Qt::Key_Return); // hay 20, then hay 21 ...
        QTest::keyClick(file->find_field(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(file->selected_text(), QStringLiteral("hay 2"));
        QCOMPARE(file->first_visible_line(), 0);
    } else {
        QVERIFY(file->find_field()->styleSheet().contains(QStringLiteral("background"))); // not found
    }
    QTest::keyClick(file->find_field(), Qt::Key_Escape);
    QVERIFY(!file->find_field()->isVisible());
}

void TestConcordanceSort::project_keeps_the_sort_keys() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sorted.pmr"));
    {
        Window w;
        searched(w);
        w->sort_bar->choose_keys({KwicKey::R1, KwicKey::R2});
        QTRY_COMPARE(lines_shown(results(w)), QStringList({"4", "2", "3", "1"}));
        w.dialogs->files.enqueue(path);
        w->form().actionSave_As->trigger();
        QTRY_COMPARE(w.dialogs->texts(QStringLiteral("information")), QStringList{kOk});
    }
    Window back;
    back.dialogs->files.enqueue(path);
    back->form().actionOpen->trigger();
    back.wait_for_load();
    QCOMPARE(back->sort_bar->keys(), (std::vector<KwicKey>{KwicKey::R1, KwicKey::R2}));
    QTRY_COMPARE(lines_shown(results(back)), QStringList({"4", "2", "3", "1"}));

    // New forgets the keys: the boxes show none and the next search shows corpus order.
    back.dialogs->answers.enqueue(true);
    back->form().actionNew_2->trigger();
    QCOMPARE(back->sort_bar->keys(), std::vector<KwicKey>());
    QVERIFY(back->concordance_sort.empty());
}

QTEST_MAIN(TestConcordanceSort)
#include "test_concordance_sort.moc"
