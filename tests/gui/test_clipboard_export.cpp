// Check-all, the clipboard and the four CSV exports through the real window.

#include "gui_support.h"
#include "window/clipboard_model.h"
#include "window/results_model.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTableView>

class TestClipboardExport : public QObject {
    Q_OBJECT

private slots:
    void check_all_cycles();
    void check_all_on_nothing_does_nothing();
    void transfer_appends_checked_rows();
    void clear_then_transfer_restores_captions();
    void clipboard_model_passes_the_model_checks();
    void exports_write_what_the_tables_show_data();
    void exports_write_what_the_tables_show();
    void export_dialog_and_cancel();
    void failed_export_keeps_an_existing_file_data();
    void failed_export_keeps_an_existing_file();
};

namespace {

// The exact information-box texts after an export. Tests compare them with the whole list of
// information texts, so an extra box also fails.
const QString kOk = QStringLiteral("The data was exported successfully.");
const QString kFailed =
    QStringLiteral("Permission denied: Please ensure that no similar file is currently open and try again.");

// Three matches of walk, the middle one with a comma and quotes around it.
void searched(Window& w) {
    // Searching walk gives three hits, rows 0 to 2 in text order. Row 1's contexts hold the comma
    // and the quotes that test CSV quoting.
    w.paste(QStringLiteral("doc"), QStringLiteral("[A] walk one\n[B] say \"walk\", then\n[A] a walk"));
    w->form().lineEdit->setText(QStringLiteral("walk"));
    w->form().btn_search_conc->click();
    QTRY_VERIFY(qobject_cast<ResultsModel*>(w->form().table_results_concordance->model()));
}

// Column 6 is the results model's check column. Setting CheckStateRole there does what ticking the
// box in the view does.
void set_checks(Window& w, const QList<int>& rows) {
    QAbstractItemModel* m = w->form().table_results_concordance->model();
    for (int r : rows)
        m->setData(m->index(r, 6), Qt::Checked, Qt::CheckStateRole);
}

QList<int> checked_rows(Window& w) {
    QList<int> out;
    QAbstractItemModel* m = w->form().table_results_concordance->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 6).data(Qt::CheckStateRole).toInt() == Qt::Checked)
            out.append(r);
    return out;
}

QByteArray read_all(const QString& path) {
    QFile f(path);
    // A missing file reads as a marker rather than as empty bytes, so a byte comparison cannot
    // pass by accident.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

void TestClipboardExport::check_all_cycles() {
    Window w;
    searched(w);
    set_checks(w, {1});
    // The spy is attached after row 1 is ticked, so it counts only the check-all's signals.
    QSignalSpy changes(w->form().table_results_concordance->model(), &QAbstractItemModel::dataChanged);
    // With one of three rows ticked, the first click ticks all, the second clears all, and the
    // third ticks all again.
    w->form().btn_check_boxes_results->click();
    QCOMPARE(checked_rows(w), QList<int>({0, 1, 2}));
    QCOMPARE(changes.size(), 1); // one notification for all rows
    w->form().btn_check_boxes_results->click();
    QCOMPARE(checked_rows(w), QList<int>());
    w->form().btn_check_boxes_results->click();
    QCOMPARE(checked_rows(w), QList<int>({0, 1, 2}));
    // The toolkit's diagnostics are silenced from then on.
    const QtMessageHandler installed = qInstallMessageHandler(nullptr);
    QVERIFY(installed == &Main::suppress_qt_warnings);
}

void TestClipboardExport::check_all_on_nothing_does_nothing() {
    Window w;
    // Each click below finds nothing to tick: no model, cleared results, then a search with no
    // hits. None of them may raise a box.
    w->form().btn_check_boxes_results->click(); // no model at all
    searched(w);
    w->form().btn_clear_results->click();
    w->form().btn_check_boxes_results->click();
    w.paste(QStringLiteral("other"), QStringLiteral("nothing here"));
    w->form().lineEdit->setText(QStringLiteral("zebra"));
    w->form().btn_search_conc->click();
    // Waits for the zero-hit label so the last click runs on the finished empty search.
    QTRY_COMPARE(w->form().label_n_tkn_found->text(), QStringLiteral("Token(s) found: <b>0</b>"));
    w->form().btn_check_boxes_results->click();
    QVERIFY(w.dialogs->shown.isEmpty());
    // Resets the message handler so that one installed by the window does not outlive this test.
    qInstallMessageHandler(nullptr);
}

void TestClipboardExport::transfer_appends_checked_rows() {
    Window w;
    QVERIFY(!w->form().table_results_to_export->model());
    searched(w);
    w->form().btn_add_to_list->click(); // nothing checked: nothing moves, but the view gets the clipboard
    // Even an empty transfer attaches the clipboard model to the view. It has six columns: the
    // results' columns 0 to 5, without the check column.
    QTRY_COMPARE(w->form().table_results_to_export->model(), w->table_results_to_export_model);
    QCOMPARE(w->table_results_to_export_model->rowCount(), 0);
    QCOMPARE(w->table_results_to_export_model->columnCount(), 6);

    set_checks(w, {0, 2});
    w->form().btn_add_to_list->click();
    // Rows 0 and 2 are appended on each click, so a repeated transfer keeps duplicates: 2 rows,
    // then 4.
    QTRY_COMPARE(w->table_results_to_export_model->rowCount(), 2);
    w->form().btn_add_to_list->click();
    QTRY_COMPARE(w->table_results_to_export_model->rowCount(), 4);
    QCOMPARE(checked_rows(w), QList<int>({0, 2})); // the checks stay
    QCOMPARE(w->form().tabWidget_Concordance->currentIndex(), 0);

    QAbstractItemModel* clip = w->table_results_to_export_model;
    QAbstractItemModel* results = w->form().table_results_concordance->model();
    for (int c = 0; c < 6; ++c) {
        // Clipboard row 1 is the second row of the first transfer, which is results row 2.
        QCOMPARE(clip->index(1, c).data().toString(), results->index(2, c).data().toString());
        QCOMPARE(clip->headerData(c, Qt::Horizontal).toString(), results->headerData(c, Qt::Horizontal).toString());
        // Transferred rows centre every cell; the token keeps its own look.
        QCOMPARE(clip->index(1, c).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        // Column 3 is the token, the only bold cell.
        QCOMPARE(clip->index(1, c).data(Qt::FontRole).value<QFont>().bold(), c == 3);
    }
    QCOMPARE(w->form().table_results_to_export->sizeAdjustPolicy(), QAbstractScrollArea::AdjustIgnored);
    QCOMPARE(w->form().table_results_to_export->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestClipboardExport::clear_then_transfer_restores_captions() {
    Window w;
    // Clearing before any transfer must not create a model.
    w->form().btn_clear_results_ResL->click(); // before any transfer: nothing changes
    QVERIFY(!w->form().table_results_to_export->model());
    searched(w);
    set_checks(w, {1});
    w->form().btn_add_to_list->click();
    QTRY_COMPARE(w->table_results_to_export_model->rowCount(), 1);
    w->form().btn_clear_results_ResL->click();
    // Clearing drops the columns and captions as well as the rows. The next transfer rebuilds all
    // six, ending with Source.
    QCOMPARE(w->table_results_to_export_model->rowCount(), 0);
    QCOMPARE(w->table_results_to_export_model->columnCount(), 0);
    QVERIFY(w.dialogs->shown.isEmpty());
    w->form().btn_add_to_list->click();
    QTRY_COMPARE(w->table_results_to_export_model->rowCount(), 1);
    QCOMPARE(w->table_results_to_export_model->columnCount(), 6);
    QCOMPARE(w->table_results_to_export_model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Source"));
}

void TestClipboardExport::clipboard_model_passes_the_model_checks() {
    // The tester watches every change made below and reports a broken model contract as a QtTest
    // failure.
    ClipboardModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QStringList texts{QStringLiteral("A"),   QStringLiteral("1"),     QStringLiteral("left"),
                            QStringLiteral("tok"), QStringLiteral("right"), QStringLiteral("doc")};
    ClipboardBatch two = restored_batch({texts, texts});
    // A batch marked not restored behaves like a transfer: its cells are centred (checked below).
    // A restored batch keeps the contexts right and left aligned once restore_captions runs.
    two.restored = false;
    ClipboardModel transferred(two);
    // append_from moves the rows, leaving the source model empty.
    model.append_from(transferred);
    QCOMPARE(transferred.rowCount(), 0);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(1, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    model.clear();
    ClipboardModel restored(restored_batch({texts}));
    model.append_from(restored);
    model.restore_captions();
    QCOMPARE(model.row_texts(0), texts);
    QCOMPARE(model.index(0, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(model.index(0, 4).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    // A snapshot keeps the clipboard as it was, whatever happens to the model afterwards.
    const pelmora::TableSnapshot frozen = model.snapshot();
    model.clear();
    QCOMPARE(frozen.rows, 1);
    QCOMPARE(frozen.cell(0, 3), QStringLiteral("tok"));
}

void TestClipboardExport::exports_write_what_the_tables_show_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("expected");
    // CSV rows end in CRLF. A field holding a comma or a quote is wrapped in quotes with inner
    // quotes doubled. For example, row 1's left context ends in say " and is written as "[A] walk
    // one [B] say """. Row 2's empty right context becomes an empty field.
    const QByteArray header = "Code,Line,Left Context,Token,Right Context,Source\r\n";
    const QByteArray row0 = "A,1,[A] ,walk,\" one [B] say \"\"walk\"\", then\",doc\r\n";
    const QByteArray row1 = "B,2,\"[A] walk one [B] say \"\"\",walk,\"\"\", then [A] a walk\",doc\r\n";
    const QByteArray row2 = "A,3,\"[B] say \"\"walk\"\", then [A] a \",walk,,doc\r\n";
    QTest::newRow("full concordance") << "btn_export_full_concordance" << header + row0 + row1 + row2;
    // Only row 1 is ticked and transferred, so the checked-rows and clipboard exports write the
    // same single row.
    QTest::newRow("checked rows") << "btn_export_results" << header + row1;
    QTest::newRow("clipboard") << "btn_download_results_list" << header + row1;
    // Sorted by frequency, walk leads with its 3 hits, and only the Word column is written.
    QTest::newRow("word list, words only") << "btn_download_WL" << QByteArray("Word\r\nwalk\r\none\r\nsay\r\nthen\r\n");
}

void TestClipboardExport::exports_write_what_the_tables_show() {
    QFETCH(QString, button);
    QFETCH(QByteArray, expected);
    Window w;
    searched(w);
    // Every row of the data shares this setup: row 1 ticked and transferred and a word list built,
    // so each export button has something to write.
    set_checks(w, {1});
    w->form().btn_add_to_list->click();
    QTRY_COMPARE(w->table_results_to_export_model->rowCount(), 1);
    w->form().radio_sort_frequency->setChecked(true);
    w->form().btn_word_list->click();
    QTRY_VERIFY(w->form().tableWidget_word_list->model());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    w.dialogs->files.enqueue(path);
    // Clears earlier boxes so only the export's own boxes are compared.
    w.dialogs->shown.clear();
    w->findChild<QPushButton*>(button)->click();
    QTRY_COMPARE(w.dialogs->texts(QStringLiteral("information")), QStringList{kOk});
    QCOMPARE(read_all(path), expected);
}

void TestClipboardExport::export_dialog_and_cancel() {
    Window w;
    searched(w);
    // An empty name acts as a cancel. Only the save dialog shows, and no export job is left
    // running.
    w.dialogs->files.enqueue(QString());
    w->form().btn_export_full_concordance->click();
    QCOMPARE(w.dialogs->shown.size(), 1);
    QCOMPARE(w.dialogs->shown[0].title, QStringLiteral("Save File"));
    // The filter reaches the scripted dialog in its text field.
    QCOMPARE(w.dialogs->shown[0].text, QStringLiteral("CSV Files (*.csv);;All Files (*)"));
    QVERIFY(w.dialogs->shown[0].has_parent);
    QVERIFY(!w->export_job->busy());
}

void TestClipboardExport::failed_export_keeps_an_existing_file_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("unwritable");
    // With nothing to export, the window shows the same permission message. The existing file
    // stays byte for byte, and no other file appears in the folder.
    QTest::newRow("concordance without results") << "btn_export_full_concordance" << false;
    QTest::newRow("checked rows without results") << "btn_export_results" << false;
    QTest::newRow("clipboard before any transfer") << "btn_download_results_list" << false;
    QTest::newRow("word list before any list") << "btn_download_WL" << false;
    QTest::newRow("unwritable folder") << "btn_export_full_concordance" << true;
}

void TestClipboardExport::failed_export_keeps_an_existing_file() {
    QFETCH(QString, button);
    QFETCH(bool, unwritable);
    Window w;
    QTemporaryDir dir;
    QString path = write_file(dir, QStringLiteral("old.csv"), "precious\r\n");
    if (unwritable) {
        searched(w);
        // A path under /proc cannot be created even with results present, so only the message is
        // checked.
        path = QStringLiteral("/proc/pelmora-cannot-write/out.csv");
    }
    w.dialogs->files.enqueue(path);
    w->findChild<QPushButton*>(button)->click();
    QTRY_COMPARE(w.dialogs->texts(QStringLiteral("information")), QStringList{kFailed});
    if (!unwritable) {
        QCOMPARE(read_all(path), QByteArray("precious\r\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.csv")});
    }
}

QTEST_MAIN(TestClipboardExport)
#include "test_clipboard_export.moc"
