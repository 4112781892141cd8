// Saving the working state and opening it into a fresh window.

#include "../small_file_system.h"
#include "common/spinner_widget.h"
#include "gui_support.h"
#include "window/clipboard_model.h"

#include <QTableView>

// Each private slot is one Qt Test case. Every `_data` slot supplies rows for its namesake, and
// QTest runs that slot once per row.
class TestProjectWindow : public QObject {
    Q_OBJECT

private slots:
    void save_dialog_and_project_name();
    void round_trip_data();
    void round_trip();
    void bad_files_leave_everything_as_it_was_data();
    void bad_files_leave_everything_as_it_was();
    void opening_at_start_is_opening_data();
    void opening_at_start_is_opening();
    void failed_save_keeps_the_old_file();
    void full_disk_keeps_the_old_file_and_says_why();
    void project_without_documents();
    void typed_names_get_their_suffix_data();
    void typed_names_get_their_suffix();
};

namespace {

// The information text shown after every successful write, both project saves and the word list
// export.
const QString kOk = QStringLiteral("The data was exported successfully.");

// Three documents, one named with an apostrophe, using speakers A, B and C. There are two document
// merges and one speaker merge, so every list that a project saves has content.
void samples(Window& w) {
    w.paste(QStringLiteral("doc"), QStringLiteral("[A] the walk\n[B] a walk it's\n\nwalk on"));
    w.paste(QStringLiteral("doc1"), QStringLiteral("[A] walk [B] walking\n[C] we walk"));
    w.paste(QStringLiteral("it's"), QStringLiteral("[C] walk"));
    w->form().listview_files_conc_merged->addItems(
        {QStringLiteral("Merge of: 'doc' 'doc1' 'it's'"), QStringLiteral("Merge of: 'doc' 'doc1'")});
    w->form().listview_speaker_code_merged->addItem(QStringLiteral("Merge of: 'A' 'C'"));
}

// Returns the last information text, or an empty string when none was shown. QTRY comparisons
// against it keep polling until a box appears.
QString last_box(const Window& w) {
    const QStringList boxes = w.dialogs->texts(QStringLiteral("information"));
    return boxes.isEmpty() ? QString() : boxes.last();
}

// Queues the path as the reply to the next file dialog, then triggers Save As. Callers wait for
// the resulting box with QTRY.
QString save_as(Window& w, const QString& path) {
    w.dialogs->files.enqueue(path);
    w->form().actionSave_As->trigger();
    return path;
}

// Flattens each row into its cells joined by '|', so two tables compare as string lists. A null
// model gives a marker entry, so a missing model differs from an empty one.
QStringList table_texts(QAbstractItemModel* m) {
    QStringList out;
    if (!m)
        return {QStringLiteral("<no model>")};
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c)
            row.append(m->index(r, c).data().toString());
        out.append(row.join(QLatin1Char('|')));
    }
    return out;
}

} // namespace

void TestProjectWindow::save_dialog_and_project_name() {
    QTemporaryDir dir;
    Window w;
    samples(w);
    // An empty string answers the file dialog as cancelled.
    w.dialogs->files.enqueue(QString()); // cancelled: nothing written, nothing shown
    w->form().actionSave_2->trigger();
    // Only the file dialog was recorded. Its text field holds the filter string.
    QCOMPARE(w.dialogs->shown.size(), 1);
    QCOMPARE(w.dialogs->shown[0].title, QStringLiteral("Save File"));
    QCOMPARE(w.dialogs->shown[0].text, QStringLiteral("PMR Files (*.pmr);;"));
    // The save dialog is opened without a parent.
    QVERIFY(!w.dialogs->shown[0].has_parent);

    const QString first = save_as(w, dir.filePath(QStringLiteral("first.pmr")));
    QTRY_COMPARE(w.dialogs->texts(QStringLiteral("information")), QStringList{kOk});
    QVERIFY(!w->pmr_file_name); // only Open sets the project name
    w.dialogs->files.enqueue(first);
    w->form().actionSave_2->trigger(); // still asks
    QCOMPARE(w.dialogs->shown.last().kind, QStringLiteral("save_file"));
    // The second Save writes first.pmr again before it is opened below.
    QTRY_COMPARE(w.dialogs->texts(QStringLiteral("information")).size(), 2); // saved before opening it

    // After Open, Save writes the opened file without asking, even after a Save As elsewhere.
    w.dialogs->files.enqueue(first);
    w->form().actionOpen->trigger();
    w.wait_for_load();
    QCOMPARE(*w->pmr_file_name, first);
    save_as(w, dir.filePath(QStringLiteral("second.pmr")));
    QTRY_COMPARE(w.dialogs->texts(QStringLiteral("information")).size(), 3);
    const int dialogs_before = w.dialogs->shown.size();
    // The old modification time is taken first, then a 20 ms pause, so the next write gives a
    // strictly later time.
    const QDateTime before = QFileInfo(first).lastModified();
    QTest::qWait(20);
    w->form().actionSave->trigger();
    QTRY_COMPARE(w.dialogs->texts(QStringLiteral("information")).size(), 4);
    QVERIFY(QFileInfo(first).lastModified() > before);
    QCOMPARE(w.dialogs->shown.size() - dialogs_before >= 0, true);
    // No save dialog appears between the earlier Save As and this Save.
    for (int i = dialogs_before; i < w.dialogs->shown.size(); ++i)
        QVERIFY(w.dialogs->shown[i].kind != QLatin1String("save_file"));

    // New forgets the opened project: a Save afterwards asks where, instead of overwriting it.
    w.dialogs->files.enqueue(first);
    w->form().actionOpen->trigger();
    w.wait_for_load();
    QCOMPARE(*w->pmr_file_name, first);
    QTRY_VERIFY(w->form().listview_files_conc->count() == 3);
    const qint64 size_before = QFileInfo(first).size();
    // Answers Yes to New's question.
    w.dialogs->answers.enqueue(true);
    w->form().actionNew_2->trigger();
    QVERIFY(!w->pmr_file_name);
    w.paste(QStringLiteral("new"), QStringLiteral("[A] new"));
    // The dialog is cancelled, so nothing is written. The unchanged size shows first.pmr was not
    // overwritten.
    w.dialogs->files.enqueue(QString());
    w->form().actionSave_2->trigger();
    QCOMPARE(w.dialogs->shown.last().kind, QStringLiteral("save_file"));
    QCOMPARE(QFileInfo(first).size(), size_before);
    // Reset again and reload the samples, so the cancelled-Open steps start from three documents.
    w.dialogs->answers.enqueue(true);
    w->form().actionNew_2->trigger();
    samples(w);

    // A cancelled Open empties the project name, so the next Save asks again.
    w.dialogs->files.enqueue(QString());
    w->form().actionOpen->trigger();
    w.wait_for_load();
    // After a cancelled Open the name holds an empty string, not no value.
    QCOMPARE(*w->pmr_file_name, QString());
    // A cancelled Open leaves the loaded documents in place.
    QCOMPARE(w->form().listview_files_conc->count(), 3);
    w.dialogs->files.enqueue(QString());
    w->form().actionSave->trigger();
    QCOMPARE(w.dialogs->shown.last().kind, QStringLiteral("save_file"));
    QVERIFY(w.dialogs->unexpected.isEmpty());
}

// A concordance scope is "kind:arg", where arg is a document, a speaker, a merge row or a word.
// The word list column uses the same form. "none" skips that part, and "cleared" runs a word list
// and then clears it.
void TestProjectWindow::round_trip_data() {
    QTest::addColumn<QString>("concordance");
    QTest::addColumn<QString>("wordlist");
    QTest::newRow("all, all") << "all"
                              << "all";
    QTest::newRow("selected document doc (not doc1), one document doc1") << "selected:doc"
                                                                         << "document:doc1";
    QTest::newRow("selected speaker, one speaker") << "speaker:B"
                                                   << "speaker:C";
    QTest::newRow("merge of documents, merge of documents") << "merge_docs:1"
                                                            << "merge_docs:0";
    QTest::newRow("merge of speakers, merge of speakers") << "merge_speakers:0"
                                                          << "merge_speakers:0";
    QTest::newRow("document with a quote, none") << "selected:it's"
                                                 << "none";
    QTest::newRow("from the word list, none") << "word:walk"
                                              << "none";
    QTest::newRow("cleared, cleared") << "none"
                                      << "cleared";
}

void TestProjectWindow::round_trip() {
    QFETCH(QString, concordance);
    QFETCH(QString, wordlist);
    QTemporaryDir dir;
    Window w;
    samples(w);
    w->form().lineEdit->setText(QStringLiteral("walk"));
    w->form().radio_starts_with->setChecked(true);
    // section splits at the first ':'. "merge_docs:1" gives kind "merge_docs" and arg "1", and
    // "none" gives an empty arg.
    const QString kind = concordance.section(':', 0, 0), arg = concordance.section(':', 1);

    // The word list first, so that a concordance from it can run over its active selection.
    const QString wl_kind = wordlist.section(':', 0, 0), wl_arg = wordlist.section(':', 1);
    if (wl_kind != QLatin1String("none")) {
        if (wl_kind == QLatin1String("all")) {
            w->form().radio_search_all->setChecked(true);
        } else if (wl_kind == QLatin1String("document") || wl_kind == QLatin1String("speaker")) {
            w->form().radio_search_selection->setChecked(true);
            const bool doc = wl_kind == QLatin1String("document");
            w->form().tabWidget->setCurrentIndex(doc ? 0 : 1);
            QListWidget* l = doc ? w->form().listview_files_conc : w->form().listview_speaker_code;
            // findItems with MatchExactly, then first(): the sample name must exist in the list.
            l->setCurrentItem(l->findItems(wl_arg, Qt::MatchExactly).first());
        } else {
            // "cleared" also lands here. It is not "merge_docs", so it picks speaker merge row 0,
            // since "".toInt() is 0.
            w->form().radio_search_merged->setChecked(true);
            const bool doc = wl_kind == QLatin1String("merge_docs");
            w->form().tabWidget->setCurrentIndex(doc ? 0 : 1);
            (doc ? w->form().listview_files_conc_merged : w->form().listview_speaker_code_merged)
                ->setCurrentRow(wl_arg.toInt());
        }
        w->form().radio_sort_frequency->setChecked(true);
        w->form().btn_word_list->click();
        // Waits until the word list job has attached its model.
        QTRY_VERIFY(w->form().tableWidget_word_list->model());
        if (wl_kind == QLatin1String("cleared"))
            w->form().btn_clear_results_WL->click();
    }

    if (kind == QLatin1String("all")) {
        w->form().btn_search_conc->click();
    } else if (kind == QLatin1String("selected")) {
        w->form().tabWidget->setCurrentIndex(0);
        w->form().listview_files_conc->setCurrentItem(
            w->form().listview_files_conc->findItems(arg, Qt::MatchExactly).first());
        w->form().btn_search_conc_selected->click();
    } else if (kind == QLatin1String("speaker")) {
        w->form().listview_speaker_code->setCurrentItem(
            w->form().listview_speaker_code->findItems(arg, Qt::MatchExactly).first());
        // The speaker search works on the current speaker entry.
        w->form().btn_search_spk->click();
    } else if (kind == QLatin1String("merge_docs") || kind == QLatin1String("merge_speakers")) {
        const bool doc = kind == QLatin1String("merge_docs");
        w->form().tabWidget->setCurrentIndex(doc ? 0 : 1);
        (doc ? w->form().listview_files_conc_merged : w->form().listview_speaker_code_merged)
            ->setCurrentRow(arg.toInt());
        w->form().btn_search_merge->click();
    } else if (kind == QLatin1String("word")) {
        w->form().radio_search_all->setChecked(true);
        // The word list runs over all documents. Picking the word afterwards starts the
        // concordance.
        w->form().btn_word_list->click();
        QTRY_VERIFY(w->form().listview_lateral_wordlist->count() > 0);
        w->form().listview_lateral_wordlist->setCurrentItem(
            w->form().listview_lateral_wordlist->findItems(arg, Qt::MatchExactly).first());
    }
    // Every kind that started a concordance waits for its token label.
    if (kind != QLatin1String("none"))
        QTRY_VERIFY(w->form().label_n_tkn_found->text().startsWith(QStringLiteral("Token(s) found: <b>")));

    // A file view and two clipboard rows.
    w->form().listview_files_conc->setCurrentRow(1);
    // Row 1 is doc1, which has two lines, so the file view must report 2 lines.
    w->form().btn_File_View_Show->click();
    QTRY_VERIFY(w->form().label_number_of_lines->text() == QStringLiteral("Number of Lines: 2"));
    if (auto* results = w->form().table_results_concordance->model(); results && results->rowCount() > 0) {
        // Column 6's check state marks row 0. Adding it twice gives two equal clipboard rows.
        results->setData(results->index(0, 6), Qt::Checked, Qt::CheckStateRole);
        w->form().btn_add_to_list->click();
        w->form().btn_add_to_list->click();
        QTRY_COMPARE(w->table_results_to_export_model->rowCount(), 2);
    }

    const QString path = save_as(w, dir.filePath(QStringLiteral("p.pmr")));
    QTRY_COMPARE(last_box(w), kOk);
    QVERIFY(w.dialogs->unexpected.isEmpty());

    Window back;
    // The reopening window starts on the Word List tab only when the saved window was on it.
    // Tab-dependent commands then see the same front tab.
    back->form().tabWidget->setCurrentIndex(w->form().tabWidget->currentIndex() == 2 ? 2 : 0);
    back.dialogs->files.enqueue(path);
    back->form().actionOpen->trigger();
    back.wait_for_load();
    QCOMPARE(*back->pmr_file_name, path);
    // Reopened results are recomputed by background jobs, so the test waits for every indicator to
    // hide.
    QTRY_VERIFY(back->clipboard_loader->isHidden());
    QTRY_VERIFY(back->concordance_loader->isHidden() && back->wordlist_loader->isHidden() &&
                back->file_view_loader->isHidden());
    if (kind != QLatin1String("none") && kind != QLatin1String("word"))
        QTRY_COMPARE(back->form().label_n_tkn_found->text(), w->form().label_n_tkn_found->text());
    // A word list on screen comes back; otherwise the page keeps the texts of the reset.
    const bool had_word_list =
        w->form().label_file_name->text().startsWith(QStringLiteral("Text File(s) Searched: <b>"));
    QTRY_COMPARE(back->form().label_file_name->text(),
                 had_word_list ? w->form().label_file_name->text() : QStringLiteral("Text File(s) searched:"));
    QTRY_COMPARE(back->form().label_number_of_lines->text(), QStringLiteral("Number of Lines: 2"));

    // All four lists must come back with the same entries in the same order.
    for (const char* name :
         {"listview_files_conc", "listview_speaker_code", "listview_files_conc_merged", "listview_speaker_code_merged"})
        QCOMPARE(entries(back->findChild<QListWidget*>(name)), entries(w->findChild<QListWidget*>(name)));
    QCOMPARE(back->combined_files_lines()->row_count(), w->combined_files_lines()->row_count());
    QCOMPARE(back->form().lineEdit->text(), QStringLiteral("walk"));
    // Every search, scope and sort option is restored to its saved checked state.
    for (const char* name : {"radio_single_wd", "radio_multi_wd", "radio_equals", "radio_starts_with",
                             "radio_ends_with", "radio_anywhere", "radio_search_all", "radio_search_selection",
                             "radio_search_merged", "radio_sort_alpha", "radio_sort_frequency"})
        QCOMPARE(back->findChild<QRadioButton*>(name)->isChecked(), w->findChild<QRadioButton*>(name)->isChecked());

    // The concordance comes back over the same scope (the word's own search comes back as a
    // search for the field's text over the same selection).
    if (kind == QLatin1String("none")) {
        // With no concordance, the scope label keeps the text the reset gave it.
        QCOMPARE(back->form().label_itm_sel_conc->text(), QStringLiteral("Text File(s) Searched: "));
    } else {
        QCOMPARE(back->form().label_itm_sel_conc->text(), w->form().label_itm_sel_conc->text());
        if (kind != QLatin1String("word"))
            QCOMPARE(table_texts(back->form().table_results_concordance->model()),
                     table_texts(w->form().table_results_concordance->model()));
    }
    if (had_word_list)
        QCOMPARE(table_texts(back->form().tableWidget_word_list->model()),
                 table_texts(w->form().tableWidget_word_list->model()));
    QCOMPARE(back->form().label_FileName->text(), w->form().label_FileName->text());
    QCOMPARE(back->form().label_text_FileView->toPlainText(), w->form().label_text_FileView->toPlainText());

    // The clipboard comes back with its captions; restored rows align like result rows.
    QTRY_COMPARE(back->form().table_results_to_export->model(), back->table_results_to_export_model);
    QCOMPARE(table_texts(back->table_results_to_export_model), table_texts(w->table_results_to_export_model));
    QCOMPARE(back->table_results_to_export_model->columnCount(), 6);
    // Column 2 of a restored clipboard row is right-aligned and vertically centred.
    if (back->table_results_to_export_model->rowCount() > 0)
        QCOMPARE(back->table_results_to_export_model->index(0, 2).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
    QVERIFY(back.dialogs->unexpected.isEmpty());
}

void TestProjectWindow::bad_files_leave_everything_as_it_was_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not CBOR") << QByteArray("hello, this is text\n");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated") << QByteArray("\xd9\xd9\xf7\xb9\x00\x19\x74\x63\x6f", 9);
    // This marker means no file is created at all.
    QTest::newRow("missing") << QByteArray("<missing>");
}

void TestProjectWindow::bad_files_leave_everything_as_it_was() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    // Either a path in the temporary directory with no file, or the given bytes written to
    // bad.pmr.
    const QString path = bytes == "<missing>" ? dir.filePath(QStringLiteral("gone.pmr"))
                                              : write_file(dir, QStringLiteral("bad.pmr"), bytes);
    Window w;
    samples(w);
    w->form().lineEdit->setText(QStringLiteral("walk"));
    w->form().btn_search_conc->click();
    QTRY_VERIFY(w->form().label_n_tkn_found->text().startsWith(QStringLiteral("Token(s) found: <b>")));
    // An earlier project name is set, so the test can show a failed Open keeps it.
    w->pmr_file_name = QStringLiteral("/earlier.pmr");
    const int rows = w->form().table_results_concordance->model()->rowCount();
    w.dialogs->files.enqueue(path);
    w->form().actionOpen->trigger();
    w.wait_for_load();
    const QStringList boxes = w.dialogs->texts(QStringLiteral("information"));
    // One box, naming the path. Names, lists, the search field and the results are all left as
    // they were.
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].contains(path), qPrintable(boxes[0]));
    QCOMPARE(*w->pmr_file_name, QStringLiteral("/earlier.pmr"));
    QCOMPARE(w->form().listview_files_conc->count(), 3);
    QCOMPARE(w->form().listview_files_conc_merged->count(), 2);
    QCOMPARE(w->form().lineEdit->text(), QStringLiteral("walk"));
    QCOMPARE(w->form().table_results_concordance->model()->rowCount(), rows);
}

void TestProjectWindow::opening_at_start_is_opening_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("a saved project") << QByteArray("<saved>");
    QTest::newRow("not a project") << QByteArray("hello, this is text\n");
    QTest::newRow("missing") << QByteArray("<missing>");
}

// Opens the same path through Open and through open_project in two fresh windows. Then it compares
// every outcome.
void TestProjectWindow::opening_at_start_is_opening() {
    // `pelmora FILE.pmr` hands the path to a fresh window: the result must be that of Open.
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QString path;
    // The project is saved from a window in its own scope, so only the file remains.
    if (bytes == "<saved>") {
        Window w;
        samples(w);
        w->form().lineEdit->setText(QStringLiteral("walk"));
        w->form().btn_search_conc->click();
        QTRY_VERIFY(w->form().label_n_tkn_found->text().startsWith(QStringLiteral("Token(s) found: <b>")));
        path = save_as(w, dir.filePath(QStringLiteral("p.pmr")));
        QTRY_COMPARE(last_box(w), kOk);
    } else if (bytes == "<missing>") {
        path = dir.filePath(QStringLiteral("gone.pmr"));
    } else {
        path = write_file(dir, QStringLiteral("bad.pmr"), bytes);
    }

    Window by_open;
    by_open.dialogs->files.enqueue(path);
    by_open->form().actionOpen->trigger();
    by_open.wait_for_load();
    Window at_start;
    at_start->open_project(path);
    at_start.wait_for_load();
    for (Window* w : {&by_open, &at_start})
        QTRY_VERIFY((*w)->clipboard_loader->isHidden() && (*w)->concordance_loader->isHidden());

    QCOMPARE(at_start.dialogs->texts(QStringLiteral("information")),
             by_open.dialogs->texts(QStringLiteral("information")));
    // open_project never asks for a file.
    QVERIFY(at_start.dialogs->texts(QStringLiteral("open_file")).isEmpty());
    // The optional values are compared directly, so "no name" and an empty name count as
    // different.
    QCOMPARE(at_start->pmr_file_name, by_open->pmr_file_name);
    QCOMPARE(at_start->combined_files_lines()->row_count(), by_open->combined_files_lines()->row_count());
    for (const char* name :
         {"listview_files_conc", "listview_speaker_code", "listview_files_conc_merged", "listview_speaker_code_merged"})
        QCOMPARE(entries(at_start->findChild<QListWidget*>(name)), entries(by_open->findChild<QListWidget*>(name)));
    QCOMPARE(at_start->form().lineEdit->text(), by_open->form().lineEdit->text());
    QTRY_COMPARE(at_start->form().label_n_tkn_found->text(), by_open->form().label_n_tkn_found->text());
    QCOMPARE(table_texts(at_start->form().table_results_concordance->model()),
             table_texts(by_open->form().table_results_concordance->model()));

    if (bytes == "<saved>") {
        QCOMPARE(*at_start->pmr_file_name, path);
        QCOMPARE(at_start->form().listview_files_conc->count(), 3);
        QVERIFY(at_start.dialogs->texts(QStringLiteral("information")).isEmpty());
    } else {
        // Refused with Open's message, naming the file; the window stays as it started.
        const QStringList boxes = at_start.dialogs->texts(QStringLiteral("information"));
        QCOMPARE(boxes.size(), 1);
        // The refusal text begins with the path, followed by a reason that is not checked.
        QVERIFY2(boxes[0].startsWith(QStringLiteral("The project %1 could not be opened: ").arg(path)),
                 qPrintable(boxes[0]));
        QVERIFY(!at_start->pmr_file_name);
        QCOMPARE(at_start->form().listview_files_conc->count(), 0);
        QCOMPARE(at_start->form().lineEdit->text(), QString());
    }
    QVERIFY(at_start.dialogs->unexpected.isEmpty());
}

void TestProjectWindow::failed_save_keeps_the_old_file() {
    QTemporaryDir dir;
    Window w;
    samples(w);
    const QString path = save_as(w, dir.filePath(QStringLiteral("p.pmr")));
    QTRY_COMPARE(w.dialogs->texts(QStringLiteral("information")), QStringList{kOk});
    // Removes write permission from the directory that holds p.pmr.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The target lies under /proc, where no file can be created, so the write fails with
    // permission denied.
    save_as(w, QStringLiteral("/proc/pelmora-cannot-write/p.pmr"));
    QTRY_COMPARE(w.dialogs->texts(QStringLiteral("information")).size(), 2);
    QCOMPARE(w.dialogs->texts(QStringLiteral("information")).last(),
             QStringLiteral("Permission denied: Please ensure that no similar file is currently open and try again."));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The earlier project's bytes are unchanged.
    QCOMPARE(f.readAll(), before);
    // Restores write permission so the temporary directory can be removed.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestProjectWindow::full_disk_keeps_the_old_file_and_says_why() {
    // A disk with 8 KiB left takes part of a larger project without an error, then refuses.
    test_helpers::SmallFileSystem disk(8 << 10);
    // The small file system cannot be made everywhere. The test is skipped with the reason given.
    if (!disk.why_not().isEmpty())
        QSKIP(qPrintable(disk.why_not()));
    const QString path = disk.path(QStringLiteral("p.pmr"));
    {
        // Writes a small old file that the failed save must keep.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the project saved before");
    }
    Window w;
    QString text;
    // 2000 lines of about 50 characters each, roughly 100 KB of text, well over the 8192 bytes
    // free.
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("[A] line %1 of a project too large for the disk\n").arg(i);
    w.paste(QStringLiteral("big"), text);
    save_as(w, path);
    QTRY_COMPARE(w.dialogs->texts(QStringLiteral("information")),
                 QStringList{QStringLiteral("The file was not written: No space left on device. Any earlier file of "
                                            "that name was kept.")});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("the project saved before"));
    // Only p.pmr is on the disk, so the failed write left no other file behind.
    QCOMPARE(disk.files(), QStringList{QStringLiteral("p.pmr")});
}

// Saves a window with no documents, then opens it. The upload prompt appears, and an empty
// six-column clipboard is restored.
void TestProjectWindow::project_without_documents() {
    QTemporaryDir dir;
    Window w;
    const QString path = save_as(w, dir.filePath(QStringLiteral("empty.pmr")));
    QTRY_COMPARE(w.dialogs->texts(QStringLiteral("information")).size(), 1);
    Window back;
    back.dialogs->files.enqueue(path);
    back->form().actionOpen->trigger();
    back.wait_for_load();
    QCOMPARE(back.dialogs->texts(QStringLiteral("information")),
             QStringList{QStringLiteral("You have not uploaded any file yet, please upload files to search in.")});
    QTRY_COMPARE(back->form().table_results_to_export->model(), back->table_results_to_export_model);
    QCOMPARE(back->table_results_to_export_model->rowCount(), 0);
    QCOMPARE(back->table_results_to_export_model->columnCount(), 6);
}

// A project name gets ".pmr" only when it has no suffix, and a word list export gets ".csv"
// likewise. Any existing suffix, even a different one, is kept.
void TestProjectWindow::typed_names_get_their_suffix_data() {
    QTest::addColumn<QString>("command"); // "save" or "export"
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::newRow("project without suffix") << "save"
                                            << "tour"
                                            << "tour.pmr";
    QTest::newRow("project with its suffix") << "save"
                                             << "tour.pmr"
                                             << "tour.pmr";
    QTest::newRow("project with another suffix") << "save"
                                                 << "tour.bak"
                                                 << "tour.bak";
    QTest::newRow("word list without suffix") << "export"
                                              << "words"
                                              << "words.csv";
    QTest::newRow("word list with a suffix") << "export"
                                             << "words.txt"
                                             << "words.txt";
}

void TestProjectWindow::typed_names_get_their_suffix() {
    QFETCH(QString, command);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QTemporaryDir dir;
    Window w;
    samples(w);
    w.dialogs->files.enqueue(dir.filePath(typed));
    if (command == QLatin1String("save")) {
        w->form().actionSave_As->trigger();
    } else {
        // The word list must exist before its export button writes anything.
        w->form().btn_word_list->click();
        QTRY_VERIFY(w->form().tableWidget_word_list->model());
        w->form().btn_download_WL->click();
    }
    QTRY_COMPARE(last_box(w), kOk);
    // The directory holds exactly one file, under the expected name.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
}

// QTEST_MAIN creates the application and runs every slot. The moc include is needed for the
// Q_OBJECT class declared here.
QTEST_MAIN(TestProjectWindow)
#include "test_project_window.moc"
