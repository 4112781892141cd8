// The Speakers page end to end in the real window: profile, term by speaker, check, the speaker map.

#include "gui_support.h"

#include "common/result_table_model.h"
#include "common/result_table_view.h"
#include "common/spinner_widget.h"
#include "concordance/result_rows.h"
#include "pages/analyses_tab.h"
#include "pages/speakers/speaker_map_editor.h"
#include "pages/speakers/speakers_page.h"
#include "window/window_host.h"
#include "window/sort_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

// Two interviews: a variant spelling (Rosa), a note read as a speaker (laughs), words and a stray
// bracket before the first speaker tag of "two".
const QString kOne = QStringLiteral("[INT] where did you grow up\n"
                                    "[ROSA] by the sea [laughs] the sea\n"
                                    "[Rosa] a small town by the sea\n");
const QString kTwo = QStringLiteral("Transcript two]\n"
                                    "[INT] and you\n"
                                    "[ROSA] yes\n");

/** The window with the fixture loaded and the Speakers page in front. */
struct SpeakersWindow {
    Window w;
    SpeakersPage* page;

    SpeakersWindow() {
        w.paste(QStringLiteral("one"), kOne);
        w.paste(QStringLiteral("two"), kTwo);
        w->show();
        w->form().tabWidget_Concordance->setCurrentWidget(w->analyses_tab);
        page = w->analyses_tab->findChild<SpeakersPage*>();
    }
    // Looks a child of the page up by object name. If no child has that name, findChild returns
    // null, and every helper below dereferences that null.
    template <typename T> T* child(const char* name) const { return page->findChild<T*>(QLatin1String(name)); }
    void click(const char* button) const { child<QPushButton>(button)->click(); }
    ResultTableView* table(const char* name) const { return child<ResultTableView>(name); }
    QString status(const char* label) const { return child<QLabel>(label)->text(); }
    void tab(int index) const { child<QTabWidget>("tabs_speakers")->setCurrentIndex(index); }
};

// Collects the ColLine cell of each row, in the order the model presents them, so a sort can be
// checked by which lines come first.
QStringList lines_shown(const QAbstractItemModel* m) {
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out.append(m->index(r, pelmora::ColLine).data().toString());
    return out;
}

/** The rows shown, each as its cells joined by commas. */
QStringList rows(const ResultTableView* view) {
    QStringList out;
    const QAbstractItemModel* m = view->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells.append(m->index(r, c).data().toString());
        out.append(cells.join(QLatin1Char(',')));
    }
    return out;
}

// Scans column 0 for an exact, case-sensitive match and returns the first row found, or -1 if
// there is none. "Rosa" and "ROSA" are therefore different rows.
int row_of(const ResultTableView* view, const QString& first_cell) {
    for (int r = 0; r < view->model()->rowCount(); ++r)
        if (view->model()->index(r, 0).data().toString() == first_cell)
            return r;
    return -1;
}

// An unreadable file gives an empty array, so a comparison against it fails instead of throwing.
QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Derived from the fixture. INT has 5 tokens in one and 2 in two, so 7 tokens in 2 turns: 7/21 =
// 33.33%, MLT 3.50. "you" appears twice, so 6 types and TTR 6/7 = 0.8571. The note [laughs] takes
// "the sea" away from ROSA, leaving ROSA 3 + 1 tokens. "Transcript two]" gives None 2 tokens. The
// total is 21.
const QStringList kProfile = {
    QStringLiteral("INT,7,33.33,2,3.50,6,0.8571,,2"), QStringLiteral("Rosa,6,28.57,1,6.00,6,1.0000,,1"),
    QStringLiteral("ROSA,4,19.05,2,2.00,4,1.0000,,2"), QStringLiteral("None,2,9.52,1,2.00,2,1.0000,,1"),
    QStringLiteral("laughs,2,9.52,1,2.00,2,1.0000,,1")};

// Each "the" is one hit against the speaker's tokens, given per thousand: laughs 1/2 → 500, ROSA
// 1/4 → 250, Rosa 1/6 → 166.667. ROSA has its hit in one of its 2 documents, hence 50.00.
const QStringList kTheBySpeaker = {QStringLiteral("laughs,1,2,500.000,1,1,100.00"),
                                   QStringLiteral("ROSA,1,4,250.000,1,2,50.00"),
                                   QStringLiteral("Rosa,1,6,166.667,1,1,100.00"),
                                   QStringLiteral("INT,0,7,0.000,0,2,0.00"), QStringLiteral("None,0,2,0.000,0,1,0.00")};

} // namespace

class TestSpeakersPage : public QObject {
    Q_OBJECT

private slots:
    void profile_check_and_a_suggestion_into_the_map();
    void check_columns_fit_the_rarest_codes();
    void term_by_speaker_data();
    void term_by_speaker();
    void speaker_map_import_and_apply();
    void entries_for_one_document();
    void notes_check_box();
    void unseen_pages_build_no_token_layer();
};

void TestSpeakersPage::profile_check_and_a_suggestion_into_the_map() {
    SpeakersWindow s;
    ResultTableView* profile = s.table("table_profile");
    QTRY_COMPARE(entries(s.child<QListWidget>("list_documents")), QStringList({"one", "two"}));

    // A run cancelled from the busy indicator shows nothing.
    s.click("btn_profile_run");
    auto* spinner = s.child<QWidget>("tab_profile")->findChild<SpinnerWidget*>();
    QVERIFY(spinner->isVisible());
    spinner->cancel_button->click();
    QVERIFY(!spinner->isVisible());
    // Gives a late result from the cancelled run time to arrive, so an empty table proves that no
    // result came, not that none had come yet.
    QTest::qWait(100);
    QCOMPARE(profile->model()->rowCount(), 0);
    QCOMPARE(s.status("label_profile_status"), QStringLiteral("Cancelled."));

    s.click("btn_profile_run");
    QTRY_COMPARE(rows(profile), kProfile);
    QVERIFY(s.status("label_profile_status").startsWith(QStringLiteral("21 tokens in scope; 5 rows; ")));
    // Counts are right-aligned. The largest Share gets a bar value of 1.0, because INT's 33.33 is
    // the top of the column.
    QCOMPARE(profile->model()->index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(profile->model()->index(0, 2).data(ResultTableModel::BarRole).toDouble(), 1.0);

    // Sorted by a click on the Speaker header, copied, and exported in the order shown.
    QHeaderView* header = profile->horizontalHeader();
    // Clicks 5 px inside the Speaker header section. The first click's sort direction is not fixed
    // here, so the expected order is reversed when the indicator shows descending.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 5, 5));
    QStringList speakers = {"INT", "None", "ROSA", "Rosa", "laughs"};
    if (header->sortIndicatorOrder() == Qt::DescendingOrder)
        std::reverse(speakers.begin(), speakers.end());
    QStringList shown;
    for (const QString& row : rows(profile))
        shown.append(row.section(QLatin1Char(','), 0, 0));
    QCOMPARE(shown, speakers);
    profile->selectRow(row_of(profile, QStringLiteral("INT")));
    QTest::keySequence(profile, QKeySequence::Copy);
    // A copy is tab-separated. The empty STTR cell stays as two adjacent tabs, keeping later
    // columns in place.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("INT\t7\t33.33\t2\t3.50\t6\t0.8571\t\t2"));
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("profile.csv"));
    s.w.dialogs->files.enqueue(csv);
    s.click("btn_profile_export");
    QTRY_VERIFY(s.w.dialogs->texts(QStringLiteral("information")).contains("The data was exported successfully."));
    const QList<QByteArray> lines = read_file(csv).split('\n');
    // Rows end in CRLF. Splitting on '\n' leaves the '\r' on each line.
    QCOMPARE(lines.first(), QByteArray("Speaker,Tokens,Share,Turns,MLT,Types,TTR,STTR,Documents\r"));
    // The first data row is the first speaker in the shown sort order, so the export follows the
    // view and not the computed order.
    QCOMPARE(lines.at(1).split(',').first(), speakers.first().toUtf8());

    // The check: the code table under the identity map, and what each document lacks.
    s.tab(2);
    s.click("btn_check_run");
    ResultTableView* codes = s.table("table_check_codes");
    ResultTableView* documents = s.table("table_check_documents");
    // Columns run code, then counts, then tokens, flag, suggestion and Mapped to. Rosa is flagged
    // as a variant of ROSA, and laughs as an annotation. None has no row here.
    QTRY_COMPARE(rows(codes), QStringList({"INT,2,2,7,,,", "ROSA,2,2,4,,,", "Rosa,1,1,6,variant,ROSA,",
                                           "laughs,1,1,2,annotation,annotation,"}));
    QCOMPARE(rows(documents), QStringList({"one,0,0,", "two,2,1,1"}));

    // A document row leads to its first unmatched bracket line in File View.
    const QRect cell = documents->visualRect(documents->model()->index(1, 0));
    QTest::mouseClick(documents->viewport(), Qt::LeftButton, {}, cell.center());
    // A single click selects the row, and the double click then opens File View at document two's
    // first unmatched bracket, which is the "]" on its first line.
    QTest::mouseDClick(documents->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(s.w->form().tabWidget_Concordance->currentWidget(), s.w->form().tab_7);
    QTRY_VERIFY(s.w->form().label_FileName->text().contains(QStringLiteral("two")));

    // The variant's suggestion goes into the map; the profile is computed again under it.
    s.w->form().tabWidget_Concordance->setCurrentWidget(s.w->analyses_tab);
    codes->selectRow(row_of(codes, QStringLiteral("Rosa")));
    // Sorting after the selection proves that the selection follows the Rosa row and not its row
    // index.
    codes->sortByColumn(0, Qt::DescendingOrder); // the choice follows its row through a sort
    QCOMPARE(codes->selectionModel()->selectedRows().value(0).data().toString(), QStringLiteral("Rosa"));
    s.click("btn_check_use");
    QVERIFY(s.w.dialogs->texts(QStringLiteral("information")).last().contains(QStringLiteral("[Rosa] \u2192 ROSA")));
    pelmora::SpeakerMap expected;
    expected.set(QStringLiteral("Rosa"), QStringLiteral("ROSA"));
    // Using the suggestion adds exactly one entry, Rosa → ROSA, to the workspace map, and the
    // editor shows it as one row.
    QCOMPARE(s.w->workspace->speaker_map(), expected);
    QCOMPARE(s.child<QTableWidget>("table_map")->rowCount(), 1);
    // Rosa's 6 tokens merge into ROSA: 10 tokens in 3 turns (MLT 3.33). The types
    // by/the/sea/yes/a/small/town give 7, and 7/10 = 0.7000.
    QTRY_COMPARE(rows(profile), QStringList({"ROSA,10,47.62,3,3.33,7,0.7000,,2", "INT,7,33.33,2,3.50,6,0.8571,,2",
                                             "None,2,9.52,1,2.00,2,1.0000,,1", "laughs,2,9.52,1,2.00,2,1.0000,,1"}));
    QTRY_COMPARE(entries(s.child<QListWidget>("list_speakers")), QStringList({"INT", "ROSA", "laughs"}));
    // The check is run again: its rows stay, and Mapped to shows what the suggestion did.
    QTRY_COMPARE(rows(codes), QStringList({"INT,2,2,7,,,", "ROSA,2,2,4,,,", "Rosa,1,1,6,variant,ROSA,ROSA",
                                           "laughs,1,1,2,annotation,annotation,"}));
    QVERIFY(s.w.dialogs->unexpected.isEmpty());
}

void TestSpeakersPage::check_columns_fit_the_rarest_codes() {
    // 150 codes of two lines each, then a variant and a note: the flagged codes are the rarest, at
    // the bottom of the code table, and their texts are the longest.
    Window w;
    QString text;
    for (int i = 0; i < 150; ++i)
        text += QStringLiteral("[S%1] a\n[S%1] b\n").arg(i, 3, 10, QLatin1Char('0'));
    const QString long_code = QStringLiteral("THE_HONOURABLE_MEMBER_FOR_SOMEWHERE");
    // The long code gets two turns, like the others. Its spaced, mixed-case spelling then appears
    // once, and is flagged as a variant of it.
    text += QLatin1Char('[') + long_code + QStringLiteral("] c\n[") + long_code + QStringLiteral("] c\n");
    w.paste(QStringLiteral("many"),
            text + QStringLiteral("[The Honourable Member For Somewhere] c\n[inaudible 00:01:12] d"));
    w->show();
    w->form().tabWidget_Concordance->setCurrentWidget(w->analyses_tab);
    auto* page = w->analyses_tab->findChild<SpeakersPage*>();
    page->findChild<QTabWidget*>(QStringLiteral("tabs_speakers"))->setCurrentIndex(2);
    page->findChild<QPushButton*>(QStringLiteral("btn_check_run"))->click();
    auto* codes = page->findChild<ResultTableView*>(QStringLiteral("table_check_codes"));
    // 150 S codes + the long code + its variant + the note = 153 rows. Row 151 is the variant,
    // with the long code as its suggestion.
    QTRY_COMPARE(codes->model()->rowCount(), 153);
    QCOMPARE(codes->model()->index(151, 5).data().toString(), long_code);
    const QFontMetrics metrics = codes->fontMetrics();
    // These widths must fit texts that are only in the bottom rows, so column sizing has to take
    // rows that start off-screen into account.
    QVERIFY(codes->columnWidth(0) > metrics.horizontalAdvance(QStringLiteral("inaudible 00:01:12")));
    QVERIFY(codes->columnWidth(4) > metrics.horizontalAdvance(QStringLiteral("annotation")));
    QVERIFY(codes->columnWidth(5) > metrics.horizontalAdvance(long_code));
}

void TestSpeakersPage::term_by_speaker_data() {
    QTest::addColumn<QString>("term");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QString>("match");
    QTest::addColumn<bool>("all_but_int_in_one");
    QTest::addColumn<QString>("box"); // the help or information box the run shows, if any
    QTest::addColumn<QStringList>("expected");

    // With "the", every hit also has "sea" next to it. That is why the "the sea" row below expects
    // the same table.
    QTest::newRow("a word; hits inside a tag do not count")
        << "the" << false << "radio_term_equals" << false << QString() << kTheBySpeaker;
    QTest::newRow("starts with, everyone but INT in one document")
        << "s" << false << "radio_term_starts_with" << true << QString()
        << QStringList({"Rosa,2,6,333.333,1,1,100.00", "laughs,1,2,500.000,1,1,100.00", "ROSA,1,3,333.333,1,1,100.00"});
    QTest::newRow("two words switch to Compound/Multi-word")
        << "the sea" << false << "radio_term_anywhere" << false
        << "For multi word token(s) or token(s) with punctuation(s), select 'Compound/Multi Word' button"
        << kTheBySpeaker;
    // With Multi chosen the term is read as a pattern. An unbalanced parenthesis stops the run
    // with that message and no rows.
    QTest::newRow("not a pattern") << "(laughs" << true << "radio_term_equals" << false
                                   << "The search term is not a valid pattern: missing closing parenthesis"
                                   << QStringList();
}

void TestSpeakersPage::term_by_speaker() {
    QFETCH(QString, term);
    QFETCH(bool, multi);
    QFETCH(QString, match);
    QFETCH(bool, all_but_int_in_one);
    QFETCH(QString, box);
    QFETCH(QStringList, expected);

    SpeakersWindow s;
    QTRY_COMPARE(entries(s.child<QListWidget>("list_speakers")), QStringList({"INT", "ROSA", "laughs", "Rosa"}));
    if (all_but_int_in_one) {
        s.child<QListWidget>("list_documents")->item(0)->setCheckState(Qt::Checked);
        // Together with ticking INT below, this keeps every speaker but INT. The test relies on
        // index 2 of the filter combo giving that.
        s.child<QComboBox>("combo_speaker_filter")->setCurrentIndex(2);
        s.child<QListWidget>("list_speakers")->item(0)->setCheckState(Qt::Checked);
    }
    s.tab(1);
    // Each data row names its match mode by the radio button's object name.
    s.child<QRadioButton>(match.toLatin1().constData())->setChecked(true);
    s.child<QRadioButton>(multi ? "radio_term_multi" : "radio_term_single")->setChecked(true);
    s.child<QLineEdit>("line_term")->setText(term);
    s.click("btn_term_run");

    ResultTableView* table = s.table("table_term");
    if (expected.isEmpty()) {
        QTRY_COMPARE(s.status("label_term_status"), box);
        // The error shows both as the status and as the only information box.
        QCOMPARE(s.w.dialogs->texts(QStringLiteral("information")), QStringList{box});
        QCOMPARE(table->model()->rowCount(), 0);
        return;
    }
    QTRY_COMPARE(rows(table), expected);
    // A help box appears only for the multi-word case. When it does, the page has switched the
    // mode to Multi on its own.
    QCOMPARE(s.w.dialogs->texts(QStringLiteral("help")), box.isEmpty() ? QStringList() : QStringList{box});
    if (!box.isEmpty())
        QVERIFY(s.child<QRadioButton>("radio_term_multi")->isChecked());

    // A row leads to the term's concordance.
    const QRect cell = table->visualRect(table->model()->index(0, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    // The double click moves to the concordance tab and fills its search box with the run's term.
    QCOMPARE(s.w->form().tabWidget_Concordance->currentWidget(), s.w->form().tab_5);
    QCOMPARE(s.w->form().lineEdit->text(), term);
}

void TestSpeakersPage::speaker_map_import_and_apply() {
    SpeakersWindow s;
    s.tab(3);
    QTRY_COMPARE(entries(s.child<QListWidget>("list_speakers")), QStringList({"INT", "ROSA", "laughs", "Rosa"}));
    auto* map = s.child<QTableWidget>("table_map");
    QTemporaryDir dir;

    // A malformed file is named with its line and changes nothing.
    s.w.dialogs->files.enqueue(write_file(dir, "bad.csv", "code,speaker\nRosa,ROSA\nlaughs,,x\n"));
    s.click("btn_map_import");
    QVERIFY(s.w.dialogs->texts(QStringLiteral("information")).last().contains(QStringLiteral("line 3")));
    QCOMPARE(map->rowCount(), 0);

    // A good one fills the editor; the editor says what its entries do, and Apply puts them in effect.
    s.w.dialogs->files.enqueue(
        write_file(dir, "map.csv",
                   "\xEF\xBB\xBF"
                   "code,speaker\r\nRosa,ROSA\r\nROSA,Rosa Diaz\r\nGHOST,Someone\r\nlaughs,\r\n"));
    s.click("btn_map_import");
    QCOMPARE(map->rowCount(), 4);
    const QLabel* notes = s.child<QLabel>("label_map_notes");
    for (const QString& note :
         {QStringLiteral("[Rosa] \u2192 ROSA, which is itself mapped"),
          QStringLiteral("[GHOST] occurs in no loaded document; its entry is kept"), QStringLiteral("Not applied yet")})
        QTRY_VERIFY2(notes->text().contains(note), qPrintable(notes->text()));
    // Importing only fills the editor. The workspace map stays empty until Apply.
    QVERIFY(s.w->workspace->speaker_map().empty());

    s.click("btn_map_apply");
    QCOMPARE(s.w->workspace->speaker_map().entries().size(), std::size_t(4));
    // An entry with an empty speaker makes the code resolve to nothing, so laughs leaves the
    // speaker list.
    QVERIFY(!s.w->workspace->speaker_map().resolve(QStringLiteral("laughs")));
    // ROSA still appears because Rosa maps to ROSA and is not followed on to Rosa Diaz. Original
    // ROSA turns become Rosa Diaz.
    QTRY_COMPARE(entries(s.child<QListWidget>("list_speakers")), QStringList({"INT", "Rosa Diaz", "ROSA"}));

    // The editor writes what it shows, in the form it reads.
    const QString out = dir.filePath(QStringLiteral("out.csv"));
    s.w.dialogs->files.enqueue(out);
    s.click("btn_map_export");
    // The exported bytes are compared with the map's own CSV form, so export and to_csv agree.
    QCOMPARE(read_file(out), s.w->workspace->speaker_map().to_csv());
    QVERIFY(s.w.dialogs->unexpected.isEmpty());
}

void TestSpeakersPage::entries_for_one_document() {
    SpeakersWindow s;
    s.tab(3);
    QTRY_COMPARE(entries(s.child<QListWidget>("list_speakers")), QStringList({"INT", "ROSA", "laughs", "Rosa"}));
    auto* map = s.child<QTableWidget>("table_map");
    // Renders each editor row as code|speaker|x-if-ticked|document. In the imported data, the only
    // ticked row is the one whose speaker is empty.
    auto cells = [map] {
        QStringList out;
        for (int r = 0; r < map->rowCount(); ++r)
            out.append(map->item(r, 0)->text() + QLatin1Char('|') + map->item(r, 1)->text() + QLatin1Char('|') +
                       (map->item(r, 2)->checkState() == Qt::Checked ? QStringLiteral("x") : QString()) +
                       QLatin1Char('|') + map->item(r, 3)->text());
        return out;
    };
    QTemporaryDir dir;
    s.w.dialogs->files.enqueue(write_file(
        dir, "map.csv", "code,speaker,document\nROSA,Rosa Diaz,one\nRosa,ROSA,\nINT,Host,nowhere\nlaughs,,one\n"));
    s.click("btn_map_import");
    QCOMPARE(cells(), QStringList({"ROSA|Rosa Diaz||one", "Rosa|ROSA||", "INT|Host||nowhere", "laughs||x|one"}));
    const QLabel* notes = s.child<QLabel>("label_map_notes");
    QVERIFY2(notes->text().contains(QStringLiteral("No document named nowhere is loaded; its entries are kept.")),
             qPrintable(notes->text()));

    // A code may have one entry per document.
    s.click("btn_map_add");
    // The added row is row index 4 (row 5 in the notes). Giving it ROSA in one duplicates row 1,
    // which the notes report right away. Clearing its document then turns it into an entry for
    // every document.
    map->item(4, 0)->setText(QStringLiteral("ROSA"));
    map->item(4, 1)->setText(QStringLiteral("Ms Rosa"));
    map->item(4, 3)->setText(QStringLiteral("one"));
    QVERIFY2(notes->text().contains(QStringLiteral("Row 5: [ROSA] in one is already on row 1.")),
             qPrintable(notes->text()));
    map->item(4, 3)->setText(QString());

    // In one, ROSA is Rosa Diaz and laughs a note; elsewhere ROSA is Ms Rosa.
    s.click("btn_map_apply");
    QCOMPARE(s.w->workspace->speaker_map().resolve(QStringLiteral("ROSA"), QStringLiteral("one")),
             std::optional<QString>(QStringLiteral("Rosa Diaz")));
    // In one, ROSA → Rosa Diaz, and Rosa → ROSA without chaining. In two, ROSA → Ms Rosa. INT's
    // entry names a document that is not loaded, so INT stays.
    QTRY_COMPARE(entries(s.child<QListWidget>("list_speakers")), QStringList({"INT", "Rosa Diaz", "ROSA", "Ms Rosa"}));

    // Exported with three columns, entries for every document first; read back as written.
    const QString out = dir.filePath(QStringLiteral("out.csv"));
    s.w.dialogs->files.enqueue(out);
    s.click("btn_map_export");
    // Entries with no document come first, then entries for a given document, whatever order the
    // editor had.
    QCOMPARE(read_file(out), QByteArray("code,speaker,document\r\nRosa,ROSA,\r\nROSA,Ms Rosa,\r\n"
                                        "ROSA,Rosa Diaz,one\r\nINT,Host,nowhere\r\nlaughs,,one\r\n"));
    s.w.dialogs->files.enqueue(out);
    s.click("btn_map_import");
    // Reimporting the export gives back rows in the exported order, not the order of the first
    // import.
    QCOMPARE(cells(), QStringList({"Rosa|ROSA||", "ROSA|Ms Rosa||", "ROSA|Rosa Diaz||one", "INT|Host||nowhere",
                                   "laughs||x|one"}));
    QVERIFY(s.w.dialogs->unexpected.isEmpty());
}

void TestSpeakersPage::notes_check_box() {
    Window w;
    w.paste(QStringLiteral("hearing"), QStringLiteral("[INT] so (zebra) well\n(Laughter.)\n[ROSA] so yes"));
    w->show();
    w->form().tabWidget_Concordance->setCurrentWidget(w->analyses_tab);
    auto* page = w->analyses_tab->findChild<SpeakersPage*>();
    auto* profile = page->findChild<ResultTableView*>(QStringLiteral("table_profile"));
    page->findChild<QPushButton*>(QStringLiteral("btn_profile_run"))->click();
    // Before ticking, the round-bracket words count. INT has so, zebra, well and laughter: 4
    // tokens in one turn.
    QTRY_COMPARE(rows(profile), QStringList({"INT,4,66.67,1,4.00,4,1.0000,,1", "ROSA,2,33.33,1,2.00,2,1.0000,,1"}));

    // Ticked, it takes effect at once (a draft entry stays a draft) and the figures follow.
    page->findChild<QTabWidget*>(QStringLiteral("tabs_speakers"))->setCurrentIndex(3);
    page->findChild<QPushButton*>(QStringLiteral("btn_map_add"))->click();
    auto* box = page->findChild<QCheckBox*>(QStringLiteral("check_notes"));
    QCOMPARE(box->text(), QStringLiteral("Round-bracket notes are not speech"));
    QVERIFY(!box->isChecked());
    // Ticking takes effect without Apply. The map stays empty and the added row stays in the
    // editor, but the notes no longer count: INT drops to 2 tokens, 50.00 each.
    box->click();
    QVERIFY(w->workspace->speaker_map().notes_not_speech());
    QVERIFY(w->workspace->speaker_map().empty());
    QCOMPARE(page->findChild<QTableWidget*>(QStringLiteral("table_map"))->rowCount(), 1);
    QTRY_COMPARE(rows(profile), QStringList({"INT,2,50.00,1,2.00,2,1.0000,,1", "ROSA,2,50.00,1,2.00,2,1.0000,,1"}));

    // The concordance sorts by the words as written: R1 of line 1 is zebra, not well.
    w->form().tabWidget_Concordance->setCurrentWidget(w->form().tab_5);
    w->form().lineEdit->setText(QStringLiteral("so"));
    w->form().btn_search_conc->click();
    QTRY_COMPARE(w->form().table_results_concordance->model()->rowCount(), 2);
    QComboBox* key = w->sort_bar->key_box(0);
    key->setCurrentIndex(key->findText(QStringLiteral("R1")));
    QTRY_COMPARE(lines_shown(w->form().table_results_concordance->model()), QStringList({"3", "1"}));

    // Saved with the project, and back on Open.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.pmr"));
    w.dialogs->files.enqueue(path);
    w->form().actionSave_As->trigger();
    QTRY_VERIFY(QFileInfo::exists(path));
    // Answers the New action's confirmation with yes, so the workspace is cleared and the box goes
    // back to unticked.
    w.dialogs->answers.enqueue(true);
    w->form().actionNew_2->trigger();
    QVERIFY(!box->isChecked());
    QVERIFY(!w->workspace->speaker_map().notes_not_speech());
    w.dialogs->files.enqueue(path);
    w->form().actionOpen->trigger();
    // Opening the saved project restores both the tick and the map setting.
    QTRY_VERIFY(box->isChecked());
    QVERIFY(w->workspace->speaker_map().notes_not_speech());
}

void TestSpeakersPage::unseen_pages_build_no_token_layer() {
    // Loading transcripts costs nothing for the analyses until one of their pages is shown.
    Window w;
    w->show();
    w.paste(QStringLiteral("one"), QStringLiteral("[INT] so tell me\n[ROSA] well"));
    // Leaves time for any background work started by the paste, so a missing layer is not just
    // work still in progress.
    QTest::qWait(300);
    Workspace* host = w->workspace;
    // peek only looks. It must find no token layer for this corpus and map until the analyses tab
    // is shown.
    QVERIFY(!host->layer_cache()->peek(host->corpus(), host->speaker_map()));
    w->form().tabWidget_Concordance->setCurrentWidget(w->analyses_tab);
    QTRY_VERIFY(host->layer_cache()->peek(host->corpus(), host->speaker_map()));
}

QTEST_MAIN(TestSpeakersPage)
#include "test_speakers_page.moc"
