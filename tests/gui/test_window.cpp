// The main window as a user meets it: the form, the actions, closing, shortcuts and text intake.

#include "../hostile_files.h"
#include "gui_support.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

#include <fcntl.h>

class TestWindow : public QObject {
    Q_OBJECT

private slots:
    void starts_with_its_frame();
    void panel_fonts_data();
    void panel_fonts();
    void actions_data();
    void actions();
    void menus_and_tool_bar_hold_their_entries();
    void close_asks_and_no_keeps_everything_data();
    void close_asks_and_no_keeps_everything();
    void shared_shortcuts_run_once_data();
    void shared_shortcuts_run_once();
    void backspace_deletes_what_the_focused_list_holds();
    void adds_files_and_lists_documents_and_speakers();
    void duplicate_stops_the_batch_and_keeps_earlier_files();
    void unreadable_file_is_reported_and_stops_the_batch();
    void hostile_files_are_refused_data();
    void hostile_files_are_refused();
    void file_name_that_is_not_utf8_loads();
    void enter_runs_the_all_search();
    void pasted_text_is_imported_under_its_name();
    void information_box_empties_the_results_but_status_box_does_not();
    void about_box_and_window_commands();
    void real_boxes_show_their_titles_icons_and_texts();
};

// Each test builds its own Window, so no state carries from one test to the next. The checks here
// read the window as it is right after construction, before anything is loaded or shown.
void TestWindow::starts_with_its_frame() {
    Window w;
    QCOMPARE(w->objectName(), QStringLiteral("MainWindow"));
    QCOMPARE(w->windowTitle(), QStringLiteral("PELMORA Concordance Software | 2020"));
    // The designed size, unless the screen is smaller (the offscreen one is 800 x 600): then the
    // window opens within the screen's available area.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // boundedTo takes the smaller value on each axis. On an 800 x 600 offscreen screen whose
    // available area is the whole screen, QSize(1390, 838).boundedTo(800 x 600) gives 800 x 600.
    // On a larger screen the designed 1390 x 838 is kept.
    QCOMPARE(w->size(), QSize(1390, 838).boundedTo(screen.size()));
    QCOMPARE(w->font().pointSize(), 13);
    QCOMPARE(QApplication::font().family(), QStringLiteral("Arial"));
    QCOMPARE(QApplication::font().pointSize(), 8);
    // The two tab widgets carry fonts different from both the window's 13 points and the
    // application's 8 points, so each panel is set apart from its parent.
    QCOMPARE(w->form().tabWidget->font().pointSize(), 7);
    QCOMPARE(w->form().tabWidget_Concordance->font().pointSize(), 9);
    QVERIFY(!w->windowIcon().isNull());

    const QStringList left{QStringLiteral("Text File(s)"), QStringLiteral("Speaker Code"), QStringLiteral("Word List")};
    const QStringList right{QStringLiteral("Concordance"), QStringLiteral("Detailed Word List"),
                            QStringLiteral("File View"), QStringLiteral("Pelmora Clipboard"),
                            QStringLiteral("Import Text")};
    // Tab captions are compared by position, so reordering the pages in the form fails here even
    // if every caption is still present.
    for (int i = 0; i < left.size(); ++i)
        QCOMPARE(w->form().tabWidget->tabText(i), left[i]);
    for (int i = 0; i < right.size(); ++i)
        QCOMPARE(w->form().tabWidget_Concordance->tabText(i), right[i]);
    QCOMPARE(w->form().tabWidget->currentIndex(), 0);
    QCOMPARE(w->form().tabWidget_Concordance->currentIndex(), 0);
    QCOMPARE(w->form().tabWidget->minimumWidth(), 200);
    QCOMPARE(w->form().tabWidget->maximumWidth(), 250);

    // The Import Text page is complete.
    QCOMPARE(w->form().label_FileName_3->text(), QStringLiteral("File Name:"));
    QCOMPARE(w->form().label_FileName_3->width(), 130);
    QCOMPARE(w->form().lineEdit_FileName->placeholderText(), QStringLiteral("Type here..."));
    QCOMPARE(w->form().label_FileName_2->text(), QStringLiteral("Paste your text here:"));
    QCOMPARE(w->form().btn_import_text->size(), QSize(68, 68));
    QVERIFY(w->form().btn_import_text->text().isEmpty());

    // A fresh window has no loaded lines, every selection pointer is null and neither background
    // job is busy; later tests rely on this empty start.
    QCOMPARE(w->combined_files_lines()->row_count(), 0);
    QVERIFY(!w->pmr_file_name && !w->conc_selected_files && !w->conc_selected_speakers);
    QVERIFY(!w->wordlist_selected_files && !w->wordlist_selected_speakers && !w->active_selection);
    QVERIFY(!w->conc_job->busy() && !w->word_list_job->busy());
}

void TestWindow::panel_fonts_data() {
    // QtTest runs panel_fonts once per row added here, with that row's widget name and expected
    // point size.
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("points");
    // The left panel's pages.
    for (const char* name :
         {"listview_files_conc", "label", "listview_speaker_code", "label_2", "listview_lateral_wordlist", "label_10"})
        QTest::newRow(name) << QString::fromLatin1(name) << 7;
    // The right panel's pages: labels, lists, line edits and radio buttons.
    for (const char* name : {"lineEdit", "label_itm_sel_conc", "label_time_taken", "radio_single_wd", "radio_equals",
                             "label_7", "radio_search_all", "radio_sort_frequency", "label_tot_n", "label_FileName",
                             "list_FileView_participants", "label_6", "lineEdit_FileName", "label_FileName_2"})
        QTest::newRow(name) << QString::fromLatin1(name) << 9;
    // Widgets with fonts of their own keep them.
    QTest::newRow("results table") << QStringLiteral("table_results_concordance") << 13;
    // These rows hold sizes unlike the 7 and 9 of their panels, so a font set on a whole panel
    // must not reach these widgets.
    QTest::newRow("word-list table") << QStringLiteral("tableWidget_word_list") << 8;
    QTest::newRow("file view text") << QStringLiteral("label_text_FileView") << 8;
}

void TestWindow::panel_fonts() {
    QFETCH(QString, widget);
    QFETCH(int, points);
    Window w;
    w->show();
    // findChild searches the whole object tree by object name, so a widget on a tab page that is
    // not current is still found. A null result fails the row before any font is read.
    auto* found = w->findChild<QWidget*>(widget);
    QVERIFY(found);
    QCOMPARE(found->font().pointSize(), points);
    QCOMPARE(found->font().family(), QStringLiteral("Arial"));
}

void TestWindow::actions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("shortcut");
    // Every string is kept as given, so the empty shortcut in some rows becomes an empty
    // QKeySequence. Such a row asserts that the action has no shortcut at all.
    auto row = [](const char* name, const char* caption, const char* tip, const char* shortcut) {
        QTest::newRow(name) << QString::fromUtf8(name) << QString::fromUtf8(caption) << QString::fromUtf8(tip)
                            << QString::fromUtf8(shortcut);
    };
    row("actionNew_2", "New", "New", "Ctrl+N");
    row("actionOpen", "Open", "Open", "Ctrl+O");
    row("actionAdd_Text_File", "Add Text File", "Add Text File", "");
    row("actionSave_2", "Save", "Save", "Ctrl+S");
    row("actionSave_As", "Save As...", "Save As", "Ctrl+Shift+S"); // the toolkit drops the ellipsis
    row("actionQuit_2", "Quit", "Quit", "Ctrl+Q");
    row("actionMinimize", "Minimize", "Minimize", "Ctrl+M");
    row("actionMaximize", "Maximize", "Maximize", "Ctrl+Shift+M");
    row("actionHide_Pelmora", "Hide Pelmora", "Hide Pelmora", "Ctrl+H");
    row("actionAbout_Pelmora", "About Pelmora", "About Pelmora", "Ctrl+U");
    // The tool-bar actions repeat the menu actions' shortcuts (Ctrl+N, Ctrl+O, Ctrl+S,
    // Ctrl+Shift+S, Ctrl+Q). shared_shortcuts_run_once checks that one key press still opens only
    // one box.
    row("actionNew", "New", "New", "Ctrl+N");
    row("actionOpen_File", "Open", "Open", "Ctrl+O");
    row("actionAdd_File", "Add File", "Add File", "");
    row("actionSave", "Save", "Save", "Ctrl+S");
    row("actionSaveAs", "Save As", "Save As", "Ctrl+Shift+S");
    row("actionMerge", "Merge", "Merge", "");
    // Both delete actions share Backspace; backspace_deletes_what_the_focused_list_holds shows
    // that focus decides which list loses an entry.
    row("actionDelete", "Delete Text", "Delete Text", "Backspace");
    row("actionDelete_Merge", "Delete \"Merge of\"", "Delete \"Merge of\"", "Backspace");
    row("actionDelete_All", "Delete All Files", "Delete All Files", "");
    row("actionQuit", "Quit", "Quit", "Ctrl+Q");
    row("actionPelmora_User_Guide", "Pelmora User Guide", "Pelmora User Guide", "");
}

void TestWindow::actions() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, tip);
    QFETCH(QString, shortcut);
    Window w;
    auto* action = w->findChild<QAction*>(name);
    QVERIFY(action);
    QCOMPARE(action->text(), caption);
    // The tip column matches the caption column on every row except Save As..., where only the
    // caption has the ellipsis.
    QCOMPARE(action->toolTip(), tip); // without a tool tip of its own an action shows its caption
    QCOMPARE(action->shortcut(), QKeySequence(shortcut));
    // The check applies to every row, so none of these actions may have an icon.
    QVERIFY(action->icon().isNull());
}

void TestWindow::menus_and_tool_bar_hold_their_entries() {
    Window w;
    // Separators become "|" so the joined list checks where each separator sits as well as the
    // order of the actions. For example, "actionMinimize actionMaximize | actionHide_Pelmora"
    // splits into four entries, the third a separator.
    auto names = [](const QList<QAction*>& actions) {
        QStringList out;
        for (QAction* a : actions)
            out.append(a->isSeparator() ? QStringLiteral("|") : a->objectName());
        return out;
    };
    // The menu bar must hold exactly three entries in this order; a fourth menu fails the size
    // check before the titles are compared.
    QCOMPARE(w->form().menubar->actions().size(), 3);
    QCOMPARE(w->form().menuFile->title(), QStringLiteral("File"));
    QCOMPARE(w->form().menuWindow->title(), QStringLiteral("Window"));
    QCOMPARE(w->form().menuAbout->title(), QStringLiteral("About"));
    QCOMPARE(w->form().menubar->actions().at(0)->menu(), w->form().menuFile);
    QCOMPARE(w->form().menubar->actions().at(1)->menu(), w->form().menuWindow);
    QCOMPARE(w->form().menubar->actions().at(2)->menu(), w->form().menuAbout);
    QCOMPARE(
        names(w->form().menuFile->actions()),
        QString("actionNew_2 actionOpen actionAdd_Text_File actionSave_2 actionSave_As | actionQuit_2").split(' '));
    QCOMPARE(names(w->form().menuWindow->actions()),
             QString("actionMinimize actionMaximize | actionHide_Pelmora").split(' '));
    QCOMPARE(names(w->form().menuAbout->actions()), QStringList{QStringLiteral("actionAbout_Pelmora")});
    QCOMPARE(names(w->form().toolBar->actions()),
             QString("actionNew actionOpen_File | actionAdd_File actionSave actionSaveAs actionMerge | actionDelete "
                     "actionDelete_Merge actionDelete_All | actionQuit")
                 .split(' '));
    QCOMPARE(w->form().toolBar->windowTitle(), QStringLiteral("toolBar"));
    QVERIFY(!w->form().toolBar->isMovable());
    QVERIFY(w->form().toolBar->isFloatable());
    QCOMPARE(w->form().toolBar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(w->form().toolBar->maximumHeight(), 30);
    QCOMPARE(w->form().toolBar->font().pointSize(), 13);
    // An action added to no menu and no tool bar has no associated widgets. The user-guide action
    // exists in the form but is placed nowhere.
    QVERIFY(w->form().actionPelmora_User_Guide->associatedWidgets().isEmpty());
}

void TestWindow::close_asks_and_no_keeps_everything_data() {
    // An empty string stands for the window's own close() rather than an action, so all three ways
    // of quitting go through the same question.
    QTest::addColumn<QString>("how");
    QTest::newRow("menu Quit") << QStringLiteral("actionQuit_2");
    QTest::newRow("tool-bar Quit") << QStringLiteral("actionQuit");
    QTest::newRow("close button") << QString();
}

void TestWindow::close_asks_and_no_keeps_everything() {
    QFETCH(QString, how);
    Window w;
    w->show();
    // A pasted document gives the window something to lose, so the test can show that answering No
    // keeps it.
    w.paste(QStringLiteral("doc"), QStringLiteral("[A] hello"));
    // The fake dialogs hand out queued answers in order; this false is the reply to the first
    // question box the close attempt opens.
    w.dialogs->answers.enqueue(false);
    if (how.isEmpty())
        w->close();
    else
        w->findChild<QAction*>(how)->trigger();
    // The window is still visible, and the last recorded box was the exit question with Yes as its
    // default button.
    QVERIFY(w->isVisible());
    QCOMPARE(w.dialogs->shown.last().kind, QStringLiteral("question"));
    QCOMPARE(w.dialogs->shown.last().title, QStringLiteral("Confirm Exit"));
    QCOMPARE(w.dialogs->shown.last().text, QStringLiteral("Are you sure you want to exit?"));
    QCOMPARE(w.dialogs->shown.last().default_button, QMessageBox::Yes);
    // The document list and the combined lines still hold the pasted document after the refused
    // close.
    QCOMPARE(entries(w->form().listview_files_conc), QStringList{QStringLiteral("doc")});
    QCOMPARE(w->combined_files_lines()->row_count(), 1);

    // With true queued, the same route must now close the window; the assertion after it checks
    // that the window is hidden.
    w.dialogs->answers.enqueue(true);
    if (how.isEmpty())
        w->close();
    else
        w->findChild<QAction*>(how)->trigger();
    QVERIFY(!w->isVisible());
}

void TestWindow::shared_shortcuts_run_once_data() {
    // Every row's key sequence is bound to two actions, one on a menu and one on the tool bar. The
    // kind and title name the one box that must appear.
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("Ctrl+N") << QKeySequence(QStringLiteral("Ctrl+N")) << "question"
                            << "Question Message";
    QTest::newRow("Ctrl+O") << QKeySequence(QStringLiteral("Ctrl+O")) << "open_file"
                            << "Select Files";
    QTest::newRow("Ctrl+S") << QKeySequence(QStringLiteral("Ctrl+S")) << "save_file"
                            << "Save File";
    QTest::newRow("Ctrl+Shift+S") << QKeySequence(QStringLiteral("Ctrl+Shift+S")) << "save_file"
                                  << "Save File";
    QTest::newRow("Ctrl+Q") << QKeySequence(QStringLiteral("Ctrl+Q")) << "question"
                            << "Confirm Exit";
}

void TestWindow::shared_shortcuts_run_once() {
    QFETCH(QKeySequence, keys);
    QFETCH(QString, kind);
    QFETCH(QString, title);
    Window w;
    w->show();
    // Window shortcuts only fire in an active window, so the test waits for activation before
    // sending keys.
    QApplication::setActiveWindow(w.main.get());
    QVERIFY(QTest::qWaitForWindowActive(w.main.get()));
    // One reply is queued for each kind of box, so whichever box the shortcut opens can return at
    // once.
    w.dialogs->answers.enqueue(false);
    w.dialogs->files.enqueue(QString());
    QTest::keySequence(w.main.get(), keys);
    // Exactly one recorded box shows the shared shortcut ran once. Two would mean both actions
    // fired; none would mean the press did nothing.
    QCOMPARE(w.dialogs->shown.size(), 1);
    QCOMPARE(w.dialogs->shown[0].kind, kind);
    QCOMPARE(w.dialogs->shown[0].title, title);
}

void TestWindow::backspace_deletes_what_the_focused_list_holds() {
    Window w;
    w->show();
    QApplication::setActiveWindow(w.main.get());
    QVERIFY(QTest::qWaitForWindowActive(w.main.get()));
    w.paste(QStringLiteral("a"), QStringLiteral("x"));
    w.paste(QStringLiteral("b"), QStringLiteral("y"));
    // Merge works on the selected documents, so both are selected first; the one merge entry is
    // what the later Backspace presses remove.
    w->form().listview_files_conc->selectAll();
    w->form().actionMerge->trigger();
    QCOMPARE(w->form().listview_files_conc_merged->count(), 1);

    // In a text field Backspace edits the text and deletes nothing.
    w->form().tabWidget_Concordance->setCurrentIndex(0);
    w->form().lineEdit->setText(QStringLiteral("walk"));
    w->form().lineEdit->setFocus();
    QTest::keyClick(w->form().lineEdit, Qt::Key_Backspace);
    QCOMPARE(w->form().lineEdit->text(), QStringLiteral("wal"));
    QCOMPARE(w->form().listview_files_conc->count(), 2);
    QCOMPARE(w->form().listview_files_conc_merged->count(), 1);

    // In the merge list it deletes the selected merge, nothing else.
    w->form().listview_files_conc_merged->setFocus();
    w->form().listview_files_conc_merged->item(0)->setSelected(true);
    QTest::keyClick(w->form().listview_files_conc_merged, Qt::Key_Backspace);
    QCOMPARE(w->form().listview_files_conc_merged->count(), 0);
    QCOMPARE(w->form().listview_files_conc->count(), 2);

    // In the document list it deletes the selected document.
    w->form().listview_files_conc->setFocus();
    // Selection is cleared before item 0 is picked so that only "a" is selected; the assertion
    // then shows only "b" remains.
    w->form().listview_files_conc->clearSelection();
    w->form().listview_files_conc->item(0)->setSelected(true);
    QTest::keyClick(w->form().listview_files_conc, Qt::Key_Backspace);
    QCOMPARE(entries(w->form().listview_files_conc), QStringList{QStringLiteral("b")});
    // Neither delete asked for confirmation or reported anything.
    QVERIFY(w.dialogs->shown.isEmpty());
}

void TestWindow::adds_files_and_lists_documents_and_speakers() {
    QTemporaryDir dir;
    // The helper writes the given bytes into the temporary directory and returns the path; the
    // directory and its files go away at the end of the test.
    const QString a = write_file(dir, QStringLiteral("alpha.txt"), "[A] one\n[B] two\nthree\n");
    // "beta.v2.txt" is listed as "beta", so a document's name ends at the first dot, not at the
    // last. The CRLF line end still splits the text into two lines.
    const QString b = write_file(dir, QStringLiteral("beta.v2.txt"), "[C] four\r\n[A] five");
    Window w;
    // add_files answers the open-files dialog with these paths. It is recorded as shown[0] with
    // the filter string in its text field.
    w.add_files({a, b});
    QCOMPARE(w.dialogs->shown[0].kind, QStringLiteral("open_files"));
    QCOMPARE(w.dialogs->shown[0].title, QStringLiteral("Select Files"));
    QCOMPARE(w.dialogs->shown[0].text, QStringLiteral("Text Files (*.txt);;"));
    QVERIFY(!w.dialogs->shown[0].has_parent);
    QCOMPARE(entries(w->form().listview_files_conc), QStringList({QStringLiteral("alpha"), QStringLiteral("beta")}));
    QStringList codes = entries(w->form().listview_speaker_code);
    // Speaker codes are sorted before comparing because the list order is not part of what is
    // checked.
    codes.sort();
    QCOMPARE(codes, QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // The five rows are alpha's three lines plus beta's two. Unlike pasted text, alpha's final LF
    // adds no row.
    QCOMPARE(w->combined_files_lines()->row_count(), 5);
    // Only the file dialog was recorded, so loading two good files raises no other box.
    QCOMPARE(w.dialogs->shown.size(), 1);

    // A cancelled dialog changes nothing.
    w.add_files({});
    QCOMPARE(w->form().listview_files_conc->count(), 2);
}

void TestWindow::duplicate_stops_the_batch_and_keeps_earlier_files() {
    QTemporaryDir dir;
    const QString a = write_file(dir, QStringLiteral("a.txt"), "[A] first\n");
    // "a.b.txt" is also named "a", since the name ends at the first dot. It clashes with the file
    // already loaded, and the third file is never read.
    const QString ab = write_file(dir, QStringLiteral("a.b.txt"), "[B] second\n");
    const QString c = write_file(dir, QStringLiteral("c.txt"), "[C] third\n");
    Window w;
    w.add_files({a, ab, c});
    QCOMPARE(entries(w->form().listview_files_conc), QStringList{QStringLiteral("a")});
    // Only speaker A is listed: B belongs to the refused file and C to the file after it.
    QCOMPARE(entries(w->form().listview_speaker_code), QStringList{QStringLiteral("A")});
    QCOMPARE(
        w.dialogs->texts(QStringLiteral("information")),
        QStringList{QStringLiteral("The file a alrady exists in corpus. Please rename it or upload another file")});
    QCOMPARE(w.dialogs->shown.last().title, QStringLiteral("Information Box"));
}

void TestWindow::unreadable_file_is_reported_and_stops_the_batch() {
    QTemporaryDir dir;
    const QString a = write_file(dir, QStringLiteral("a.txt"), "[A] first\n");
    // The path is built inside the temporary directory but never written, so reading it fails.
    const QString missing = dir.filePath(QStringLiteral("gone.txt"));
    const QString c = write_file(dir, QStringLiteral("c.txt"), "[C] third\n");
    Window w;
    w.add_files({a, missing, c});
    QCOMPARE(entries(w->form().listview_files_conc), QStringList{QStringLiteral("a")});
    const QStringList boxes = w.dialogs->texts(QStringLiteral("information"));
    QCOMPARE(boxes.size(), 1);
    // The failing path must appear in the box text; QVERIFY2 prints the whole text when it does
    // not.
    QVERIFY2(boxes[0].contains(missing), qPrintable(boxes[0]));
}

void TestWindow::hostile_files_are_refused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << "fifo"
                          << "it is not a regular file.";
    QTest::newRow("folder") << "folder"
                            << "it is a folder.";
    QTest::newRow("link to /dev/zero") << "zero"
                                       << "it is not a regular file.";
    // The expected text gives the size found and the limit, each rounded to one decimal place in
    // gigabytes.
    QTest::newRow("too large") << "sparse"
                               << "it is too large (1.1 GB; the limit is 1.0 GB).";
}

void TestWindow::hostile_files_are_refused() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString before = write_file(dir, QStringLiteral("before.txt"), "[A] first\n");
    // The helper creates a special entry of the given kind in the directory and returns its path.
    const QString hostile = test_helpers::make_hostile_file(dir.path(), kind);
    const QString after = write_file(dir, QStringLiteral("after.txt"), "[C] third\n");
    Window w;
    // Loading runs off the window's thread; it must come back, refuse the file and stop there.
    w.add_files({before, hostile, after});
    // Only the file before the hostile one is loaded; the file after it is skipped, as in the
    // other batch tests.
    QCOMPARE(entries(w->form().listview_files_conc), QStringList{QStringLiteral("before")});
    QCOMPARE(w.dialogs->texts(QStringLiteral("information")),
             QStringList{QStringLiteral("Could not read the file %1: %2").arg(hostile, reason)});
    QCOMPARE(entries(w->form().listview_speaker_code), QStringList{QStringLiteral("A")});
}

void TestWindow::file_name_that_is_not_utf8_loads() {
    QTemporaryDir dir;
    // The raw 0xFF byte is not valid UTF-8, so the path is kept as bytes. A QString path would be
    // re-encoded and name a different file.
    const QByteArray native = QFile::encodeName(dir.path()) + "/caf\xFF.txt";
    QFile file;
    // POSIX open takes the bytes as they are. AutoCloseHandle gives the descriptor to QFile, so
    // file.close() also closes it.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT, 0600);
    QVERIFY(fd >= 0 && file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    file.write("[A] un caf\xC3\xA9\n");
    file.close();
    Window w;
    // decodeName turns the raw name into the QString a file dialog would return, with the bad byte
    // replaced by U+FFFD; that replacement character is what the list shows.
    w.add_files({QFile::decodeName(native)}); // as the file dialog gives it
    QVERIFY(w.dialogs->shown.size() == 1);    // the file dialog only
    QCOMPARE(entries(w->form().listview_files_conc), QStringList{QStringLiteral("caf\uFFFD")});
}

void TestWindow::enter_runs_the_all_search() {
    Window w;
    w.paste(QStringLiteral("d"), QStringLiteral("[A] yes and yes"));
    w->form().lineEdit->setText(QStringLiteral("yes"));
    // Return in the search field runs the search over all files; the label reports that scope as
    // soon as the key is handled.
    QTest::keyClick(w->form().lineEdit, Qt::Key_Return);
    QCOMPARE(w->form().label_itm_sel_conc->text(), QStringLiteral("Text File(s) Searched: <b> All Text Files </b>"));
    // QTRY_COMPARE polls until the count appears or the timeout passes, since the search result
    // comes from a background job. "yes and yes" holds the word twice, giving 2.
    QTRY_COMPARE(w->form().label_n_tkn_found->text(), QStringLiteral("Token(s) found: <b>2</b>"));
}

void TestWindow::pasted_text_is_imported_under_its_name() {
    Window w;
    w.paste(QStringLiteral("my notes"), QStringLiteral("[A] x\n[Speaker 1] y\n"));
    QCOMPARE(entries(w->form().listview_files_conc), QStringList{QStringLiteral("my notes")});
    // Only A is listed; the bracketed "Speaker 1" on the second line does not appear among the
    // speaker codes.
    QCOMPARE(entries(w->form().listview_speaker_code), QStringList{QStringLiteral("A")});
    QCOMPARE(w->combined_files_lines()->row_count(), 3); // the final LF gives an empty last line
    // Both fields keep their contents; a second import under the same name is refused.
    QCOMPARE(w->form().lineEdit_FileName->text(), QStringLiteral("my notes"));
    // Clicking import again with the fields unchanged repeats the same name, which is refused with
    // the duplicate message. The pasted text is left in place.
    w->form().btn_import_text->click();
    QCOMPARE(w->form().listview_files_conc->count(), 1);
    QCOMPARE(w.dialogs->texts(QStringLiteral("information")).last(),
             QStringLiteral("The file my notes alrady exists in corpus. Please rename it or upload another file"));
    QVERIFY(!w->form().plainTextEdit->toPlainText().isEmpty());

    // The clear button empties both import fields but does not touch the corpus: the document
    // stays listed.
    w->form().btn_import_clear->click();
    QVERIFY(w->form().plainTextEdit->toPlainText().isEmpty());
    QVERIFY(w->form().lineEdit_FileName->text().isEmpty());
    QCOMPARE(w->form().listview_files_conc->count(), 1);
}

void TestWindow::information_box_empties_the_results_but_status_box_does_not() {
    Window w;
    w.paste(QStringLiteral("d"), QStringLiteral("[A] walk"));
    w->form().lineEdit->setText(QStringLiteral("walk"));
    w->form().btn_search_conc->click();
    // The search fills the table from a background job, so the row count is polled; the one hit is
    // what the next steps may or may not clear.
    QTRY_COMPARE(w->form().table_results_concordance->model()->rowCount(), 1);
    w->display_file_status(QStringLiteral("status"));
    QCOMPARE(w->form().table_results_concordance->model()->rowCount(), 1);
    // The information box clears the table to zero rows and zero columns. The status box before it
    // used the same dialog kind but left the hit in place.
    w->display_info_box(QStringLiteral("info"));
    QCOMPARE(w->form().table_results_concordance->model()->rowCount(), 0);
    QCOMPARE(w->form().table_results_concordance->model()->columnCount(), 0);
    // Both messages were recorded as information boxes, in the order they were shown.
    QCOMPARE(w.dialogs->texts(QStringLiteral("information")),
             QStringList({QStringLiteral("status"), QStringLiteral("info")}));
}

void TestWindow::about_box_and_window_commands() {
    Window w;
    w->show();
    w->form().actionAbout_Pelmora->trigger();
    QCOMPARE(w.dialogs->shown.last().kind, QStringLiteral("about"));
    QCOMPARE(w.dialogs->shown.last().title, QStringLiteral("About Pelmora"));
    QVERIFY(w.dialogs->shown.last().text.startsWith(
        QStringLiteral("<b>Pelmora</b> <br>Concordance Software<br><br> Version Beta <br>")));
    // Hiding goes through the action; the window is shown again before the next steps so maximize
    // and minimize act on a visible window.
    w->form().actionHide_Pelmora->trigger();
    QVERIFY(!w->isVisible());
    w->show();
    w->form().actionMaximize->trigger();
    // windowState is a set of flags, so each check tests one bit rather than comparing the whole
    // state.
    QVERIFY(w->windowState() & Qt::WindowMaximized);
    w->form().actionMinimize->trigger();
    QVERIFY(w->windowState() & Qt::WindowMinimized);
}

void TestWindow::real_boxes_show_their_titles_icons_and_texts() {
    // Unlike the other tests, these are the real dialogs. Each call blocks in a modal event loop
    // until something in that loop closes the box.
    QtDialogs dialogs;
    QWidget parent;
    struct Seen {
        QString title, text;
        // Fields that are not filled in start as "none", so a box without an icon or default
        // button leaves a clear value for the checks.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton default_button = QMessageBox::NoButton;
        bool parented = false;
    } seen;
    // Inspects the box once it is open, then answers it.
    auto answer_next_box = [&](QMessageBox::StandardButton press) {
        // A zero-delay timer fires inside the box's modal loop, after the box is open. press is
        // captured by value because the lambda runs after answer_next_box has returned. seen and
        // parent are taken by reference and outlive every box.
        QTimer::singleShot(0, [&, press] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen = {box->windowTitle(),
                    box->text(),
                    box->icon(),
                    box->standardButtons(),
                    box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton,
                    box->parentWidget() == &parent};
            // Clicking the pressed button closes the box and ends the modal loop, so the dialogs
            // call returns and the checks below read seen.
            box->button(press)->click();
        });
    };

    answer_next_box(QMessageBox::Ok);
    dialogs.information(&parent, QStringLiteral("Information Box"), QStringLiteral("Please select a file first"));
    QCOMPARE(seen.title, QStringLiteral("Information Box"));
    QCOMPARE(seen.text, QStringLiteral("Please select a file first"));
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(seen.parented);

    answer_next_box(QMessageBox::Ok);
    dialogs.help(&parent, QStringLiteral("For single word token(s), select 'Single Word' button"));
    QCOMPARE(seen.title, QStringLiteral("Help"));
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    answer_next_box(QMessageBox::No);
    // The last argument becomes the default button. Answering No must make question return false.
    QVERIFY(!dialogs.question(&parent, QStringLiteral("Question Message"), QStringLiteral("Sure?"), QMessageBox::No));
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(seen.default_button, QMessageBox::No);

    answer_next_box(QMessageBox::Yes);
    QVERIFY(dialogs.question(&parent, QStringLiteral("Confirm Exit"), QStringLiteral("Are you sure you want to exit?"),
                             QMessageBox::Yes));
    QCOMPARE(seen.title, QStringLiteral("Confirm Exit"));
    QCOMPARE(seen.default_button, QMessageBox::Yes);

    // The save dialog: one entry a file type, and a bare name that gets its ending before the
    // dialog asks whether to replace the file of that name.
    QTemporaryDir dir;
    // An empty tour.csv already exists, so saving under "tour" runs into the replace question once
    // the ending is added.
    QFile existing(dir.filePath(QStringLiteral("tour.csv")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    QStringList filters;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        filters = dialog->nameFilters();
        dialog->setDirectory(dir.path());
        dialog->selectFile(QStringLiteral("tour"));
        // The overwrite question opens only after accept, inside the file dialog's own handling.
        // The answer is set up before accept so that the next zero-delay timer finds that question
        // and presses Yes.
        answer_next_box(QMessageBox::Yes);
        // The accept call goes through the meta-object system, so the dialog handles it exactly as
        // if its accept button had been pressed.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const QString chosen = dialogs.save_file_name(&parent, QStringLiteral("Save File"),
                                                  QStringLiteral("CSV Files (*.csv);;All Files (*)"));
    // The filter string is split at ";;" into one entry per file type.
    QCOMPARE(filters, QStringList({QStringLiteral("CSV Files (*.csv)"), QStringLiteral("All Files (*)")}));
    QCOMPARE(QFileInfo(chosen).fileName(), QStringLiteral("tour.csv"));
    // The replace question names the file with its ending, showing the ending was added before the
    // dialog checked for an existing file.
    QVERIFY(seen.text.contains(QStringLiteral("tour.csv")));

    // The ending follows the file type chosen in the dialog.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->setDirectory(dir.path());
        // Down on the file-type box moves from the first filter to the second, SVG. The bare name
        // "plot" then gets ".svg" rather than ".png".
        QTest::keyClick(dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")), Qt::Key_Down);
        dialog->selectFile(QStringLiteral("plot"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QCOMPARE(QFileInfo(dialogs.save_file_name(&parent, QStringLiteral("Save Plot"),
                                              QStringLiteral("PNG Images (*.png);;SVG Images (*.svg)")))
                 .fileName(),
             QStringLiteral("plot.svg"));
}

// QTEST_MAIN builds the QApplication the widgets need and runs every private slot. For each X with
// an X_data slot, it runs X once per data row.
QTEST_MAIN(TestWindow)
#include "test_window.moc"
