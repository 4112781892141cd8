// The Keywords and Dispersion pages through the real window: figures, scopes, the links to the
// Concordance and File View pages, and the exports.

#include "common/result_table_model.h"
#include "common/result_table_view.h"
#include "gui_support.h"
#include "pages/analyses_tab.h"
#include "pages/dispersion/dispersion_page.h"
#include "pages/dispersion/dispersion_plot_view.h"
#include "pages/keywords/keywords_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>

// Each private slot runs as one test, in the order declared; a slot ending in _data adds named
// rows that QFETCH reads back in the slot of the same name, so each row runs that slot once, with
// a fresh Window.
class TestKeywordsPages : public QObject {
    Q_OBJECT

private slots:
    void keywords_of_a_speaker_and_their_concordance();
    void keyword_scopes_data();
    void keyword_scopes();
    void dispersion_figures_data();
    void dispersion_figures();
    void term_is_checked_as_on_the_concordance_page_data();
    void term_is_checked_as_on_the_concordance_page();
    void tick_opens_its_line_in_file_view_data();
    void tick_opens_its_line_in_file_view();
    void figures_download_with_positions_and_summary();
    void plot_saves_as_png_or_svg_data();
    void plot_saves_as_png_or_svg();
    void no_plot_of_too_many_parts();
};

namespace {

// The single information message both exports show on success; the download and save tests wait
// until the dialog list holds exactly this.
const QString kOk = QStringLiteral("The data was exported successfully.");

// A: cat cat cat dog | cat dog (6 tokens); B: dog dog bird | dog bird bird (6 tokens).
void load_fixture(Window& w) {
    w.paste(QStringLiteral("a"), QStringLiteral("[A] cat cat cat dog\n[B] dog dog bird"));
    w.paste(QStringLiteral("b"), QStringLiteral("[B] dog bird bird\n[A] cat dog"));
}

/** Brings a page to the front; nullptr when its scope lists were not filled in time. */
template <typename Page> Page* open_page(Window& w) {
    // The page is looked up by type under the analyses tab, so the test drives the instance the
    // window itself shows.
    auto* page = w->analyses_tab->findChild<Page*>();
    // The window is shown before switching tabs so the later mouse clicks land on laid-out
    // widgets.
    w->show();
    w->form().tabWidget_Concordance->setCurrentWidget(w->analyses_tab);
    w->analyses_tab->pages()->setCurrentWidget(page);
    // The scope lists fill once the token layer of the corpus is ready.
    auto* documents = page->template findChild<QListWidget*>(QStringLiteral("list_documents"));
    // qWaitFor keeps the event loop running until the list holds both fixture documents or its
    // timeout passes; on timeout the caller gets nullptr and its QVERIFY fails.
    return QTest::qWaitFor([&] { return documents->count() == 2; }) ? page : nullptr;
}

// Matches both type and object name; yields nullptr when no descendant has that name with that
// type.
template <typename T> T* child(QWidget* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
}

/** Sets a scope picker: speaker filter (0 all, 1 only the ticked, 2 all but) and the ticked speakers. */
void set_speakers(QWidget* picker, int filter, const QStringList& speakers) {
    // Every item is set, ticked or not, so an empty list unticks all speakers; with filter 1 that
    // leaves an empty scope, which keyword_scopes relies on.
    auto* list = child<QListWidget>(picker, "list_speakers");
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(speakers.contains(list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
    child<QComboBox>(picker, "combo_speaker_filter")->setCurrentIndex(filter);
}

/** The rows as shown, cells joined by commas. */
QStringList shown_rows(const ResultTableView* view) {
    QStringList rows;
    // The view's own model is read, so after a header click the rows come in the sorted order the
    // user sees.
    const QAbstractItemModel* m = view->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells.append(m->index(r, c).data().toString());
        rows.append(cells.join(QLatin1Char(',')));
    }
    return rows;
}

QByteArray read_all(const QString& path) {
    QFile f(path);
    // An unreadable file gives a visible marker instead of an empty array, so a failed comparison
    // shows why.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

/** Runs SHOW DISPERSION; nullptr when no plot came in time. */
DispersionPage* show_dispersion(Window& w, const QString& term, int parts) {
    // The term and the parts (0 by document, 1 by speaker) are set before the click so the
    // computation uses them.
    auto* page = open_page<DispersionPage>(w);
    if (!page)
        return nullptr;
    child<QLineEdit>(page, "line_term")->setText(term);
    child<QComboBox>(page, "combo_dispersion_parts")->setCurrentIndex(parts);
    child<QPushButton>(page, "btn_show_dispersion")->click();
    auto* plot = child<DispersionPlotView>(page, "plot_dispersion");
    // Waits for a plot; where the plot is refused it stays null, so the refusal test does its own
    // clicks instead of this helper.
    return QTest::qWaitFor([&] { return plot->plot() != nullptr; }) ? page : nullptr;
}

} // namespace

void TestKeywordsPages::keywords_of_a_speaker_and_their_concordance() {
    Window w;
    load_fixture(w);
    auto* page = open_page<KeywordsPage>(w);
    QVERIFY(page);
    // Filter 1 with only A ticked makes A's 6 tokens the target; the reference is left at its
    // default.
    set_speakers(child<QWidget>(page, "scope_target"), 1, {QStringLiteral("A")});
    child<QPushButton>(page, "btn_find_keywords")->click();
    auto* table = child<ResultTableView>(page, "table_keywords");
    // Only cat and bird pass; the page fills the table asynchronously, hence the retrying compare.
    QTRY_COMPARE(table->model()->rowCount(), 2);

    // cat: 4 of A's 6 tokens, none of B's 6: E1 = 2, LL = 2 · 4 ln 2, Log Ratio = log2((4/6) / (0.5/6)) = 3.
    // bird: 3 of B's, none of A's: LL = 2 · 3 ln 2, Log Ratio = log2(1/6). dog (2 against 3) is no keyword.
    const QStringList expected{QStringLiteral("cat,4,0,666.667,0.000,5.545,3.000,+"),
                               QStringLiteral("bird,0,3,0.000,500.000,4.159,-2.585,-")};
    QCOMPARE(shown_rows(table), expected);
    QVERIFY(child<QLabel>(page, "label_keywords_status")->text().startsWith(QStringLiteral("2 keywords (1 +, 1 −)")));
    // The LL column (index 5, 5.545 for cat) is right-aligned and carries a bar value for drawing.
    QCOMPARE(table->model()->index(0, 5).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QVERIFY(table->model()->index(0, 5).data(ResultTableModel::BarRole).isValid());

    QHeaderView* header = table->horizontalHeader();
    // Clicking the LL header sorts on it; the first click orders ascending here, so bird (4.159)
    // comes before cat (5.545).
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(5) + 5, header->height() / 2));
    QTRY_COMPARE(shown_rows(table), (QStringList{expected[1], expected[0]}));

    // The word's concordance runs as the ALL search does, whatever the word mode was.
    w->form().radio_multi_wd->setChecked(true);
    // After the sort, row 1 is cat.
    const QRect cat = table->visualRect(table->model()->index(1, 0));
    // A view takes a double click only on the cell pressed before it.
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, cat.center());
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, cat.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cat.center());
    // The double click switches the concordance tab widget to tab_5 with the word filled in.
    QCOMPARE(w->form().tabWidget_Concordance->currentWidget(), w->form().tab_5);
    QCOMPARE(w->form().lineEdit->text(), QStringLiteral("cat"));
    QVERIFY(w->form().radio_single_wd->isChecked() && w->form().radio_equals->isChecked());
    // cat occurs 4 times, 3 in a and 1 in b, all spoken by A.
    QTRY_COMPARE(w->form().label_n_tkn_found->text(), QStringLiteral("Token(s) found: <b>4</b>"));
    // No information box may appear on the way.
    QVERIFY(w.dialogs->texts(QStringLiteral("information")).isEmpty());
}

void TestKeywordsPages::keyword_scopes_data() {
    QTest::addColumn<QStringList>("target"); // only these speakers; empty: everyone
    QTest::addColumn<bool>("target_only");
    QTest::addColumn<bool>("rest_of_corpus");
    QTest::addColumn<bool>("reference_only"); // only the ticked, none ticked
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("status");

    // Every refusal box ends with this sentence; the status line instead starts with "Nothing was
    // computed:" and the bare reason.
    const QString hint = QStringLiteral(" Please choose other documents or speakers; nothing was computed.");
    QTest::newRow("no speaker ticked: empty target")
        << QStringList() << true << true << false << QStringLiteral("The target has no tokens.") + hint
        << QStringLiteral("Nothing was computed: The target has no tokens.");
    QTest::newRow("whole corpus: nothing left for the reference")
        << QStringList() << false << true << false << QStringLiteral("The reference has no tokens.") + hint
        << QStringLiteral("Nothing was computed: The reference has no tokens.");
    // Reference filter 1 with nobody ticked leaves the reference with no tokens although the
    // target has 6.
    QTest::newRow("empty reference") << QStringList{QStringLiteral("A")} << true << false << true
                                     << QStringLiteral("The reference has no tokens.") + hint
                                     << QStringLiteral("Nothing was computed: The reference has no tokens.");
    // A's 6 tokens lie in the target and in the reference (everything): allowed, and said.
    QTest::newRow("overlap") << QStringList{QStringLiteral("A")} << true << false << false << QString()
                             << QStringLiteral("0 keywords (0 +, 0 −) · target 6 tokens: all documents; only A · "
                                               "reference 12 tokens: all documents; all speakers · ");
}

void TestKeywordsPages::keyword_scopes() {
    QFETCH(QStringList, target);
    QFETCH(bool, target_only);
    QFETCH(bool, rest_of_corpus);
    QFETCH(bool, reference_only);
    QFETCH(QString, box);
    QFETCH(QString, status);

    Window w;
    load_fixture(w);
    auto* page = open_page<KeywordsPage>(w);
    QVERIFY(page);
    // Filter 0 ignores the ticks, so an empty list means all speakers; filter 1 with an empty list
    // means nobody.
    set_speakers(child<QWidget>(page, "scope_target"), target_only ? 1 : 0, target);
    child<QCheckBox>(page, "check_rest_of_corpus")->setChecked(rest_of_corpus);
    // The reference picker is disabled exactly while rest of corpus is checked.
    QCOMPARE(child<QWidget>(page, "scope_reference")->isEnabled(), !rest_of_corpus);
    // The reference filter is set even when disabled; with rest of corpus checked it does not
    // decide the outcome.
    set_speakers(child<QWidget>(page, "scope_reference"), reference_only ? 1 : 0, {});
    child<QPushButton>(page, "btn_find_keywords")->click();

    auto* label = child<QLabel>(page, "label_keywords_status");
    QTRY_VERIFY(label->text().startsWith(status));
    // A box appears only when nothing was computed; the overlap row shows none.
    QCOMPARE(w.dialogs->texts(QStringLiteral("information")), box.isEmpty() ? QStringList() : QStringList{box});
    // The overlap note (A's 6 tokens on both sides) is added exactly when a computation ran.
    QCOMPARE(label->text().endsWith(QStringLiteral("Note: the target and the reference overlap; 6 tokens count "
                                                   "on both sides.")),
             box.isEmpty());
    // No row gives keywords: three are refused and the overlap finds 0.
    QCOMPARE(child<ResultTableView>(page, "table_keywords")->model()->rowCount(), 0);
}

void TestKeywordsPages::dispersion_figures_data() {
    QTest::addColumn<QString>("term");
    // Index into combo_dispersion_parts.
    QTest::addColumn<int>("parts"); // 0 by document, 1 by speaker
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("summary");

    // dog: a (7 tokens) 3 hits, b (5 tokens) 2 hits; DP = 0.5 (|3/5 − 7/12| + |2/5 − 5/12|) = 1/60,
    // DPnorm = DP / (1 − 5/12).
    QTest::newRow("by document") << "dog" << 0 << QStringList{"a,7,3,428.571", "b,5,2,400.000"}
                                 << "Range 2 of 2 · DP 0.0167 · DPnorm 0.0286 · 5 hits in 12 tokens";
    // A 6 tokens 2 hits, B 6 tokens 3 hits: DP = 0.5 (0.1 + 0.1), DPnorm = 0.1 / 0.5.
    QTest::newRow("by speaker") << "dog" << 1 << QStringList{"A,6,2,333.333", "B,6,3,500.000"}
                                << "Range 2 of 2 · DP 0.1000 · DPnorm 0.2000 · 5 hits in 12 tokens";
    // With no hits, Range is 0 and DP and DPnorm are shown as dashes instead of numbers; each part
    // still gets a row with 0 hits.
    QTest::newRow("no hits") << "zebra" << 0 << QStringList{"a,7,0,0.000", "b,5,0,0.000"}
                             << "Range 0 of 2 · DP – · DPnorm – · 0 hits in 12 tokens";
}

void TestKeywordsPages::dispersion_figures() {
    QFETCH(QString, term);
    QFETCH(int, parts);
    QFETCH(QStringList, rows);
    QFETCH(QString, summary);

    Window w;
    load_fixture(w);
    auto* page = show_dispersion(w, term, parts);
    QVERIFY(page);
    QCOMPARE(shown_rows(child<ResultTableView>(page, "table_dispersion")), rows);
    QVERIFY2(child<QLabel>(page, "label_dispersion_status")->text().startsWith(summary),
             qPrintable(child<QLabel>(page, "label_dispersion_status")->text()));
    // Both modes split this corpus into two parts: two documents or two speakers.
    QCOMPARE(child<DispersionPlotView>(page, "plot_dispersion")->plot()->dispersion().parts.size(), std::size_t(2));
    // A valid term shows no dialog of any kind.
    QVERIFY(w.dialogs->shown.isEmpty());
}

void TestKeywordsPages::term_is_checked_as_on_the_concordance_page_data() {
    QTest::addColumn<QString>("term");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("multi_after");
    // Hit counts follow the fixture: the phrase dog dog is found once, bird 3 times (1 in a, 2 in
    // b).
    QTest::addColumn<int>("hits"); // -1: nothing computed

    QTest::newRow("several words in Single Word")
        << "dog dog" << false << "help"
        << "For multi word token(s) or token(s) with punctuation(s), select 'Compound/Multi Word' button" << true << 1;
    QTest::newRow("one word in Multi-word") << "bird" << true << "help"
                                            << "For single word token(s), select 'Single Word' button" << false << 3;
    QTest::newRow("no term") << "  " << false << "information"
                             << "Please type a term to locate first." << false << -1;
}

void TestKeywordsPages::term_is_checked_as_on_the_concordance_page() {
    QFETCH(QString, term);
    QFETCH(bool, multi);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(bool, multi_after);
    QFETCH(int, hits);

    Window w;
    load_fixture(w);
    auto* page = open_page<DispersionPage>(w);
    QVERIFY(page);
    child<QRadioButton>(page, multi ? "radio_term_multi" : "radio_term_single")->setChecked(true);
    child<QLineEdit>(page, "line_term")->setText(term);
    child<QPushButton>(page, "btn_show_dispersion")->click();
    // Exactly one dialog of the expected kind is shown, with this text.
    QCOMPARE(w.dialogs->texts(kind), QStringList{text});
    QCOMPARE(child<QRadioButton>(page, "radio_term_multi")->isChecked(), multi_after);
    // Starts With is offered only in Single Word mode.
    QCOMPARE(child<QRadioButton>(page, "radio_term_starts_with")->isEnabled(), !multi_after);
    auto* plot = child<DispersionPlotView>(page, "plot_dispersion");
    // Nothing signals that no computation ran, so a short fixed wait gives a late plot the chance
    // to appear before asserting none did.
    if (hits < 0) {
        QTest::qWait(50);
        QVERIFY(!plot->plot());
        return;
    }
    QTRY_VERIFY(plot->plot());
    // The plot is built from the term as corrected by the mode switch.
    QCOMPARE(plot->plot()->dispersion().hits.size(), std::size_t(hits));
}

void TestKeywordsPages::tick_opens_its_line_in_file_view_data() {
    QTest::addColumn<int>("hit");
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("line");

    // dog's hits: a line 0, a line 1 (twice), b line 0 (at the very start of the bar), b line 1.
    QTest::newRow("first hit") << 0 << 0 << "a" << 0;
    QTest::newRow("second line") << 2 << 0 << "a" << 1;
    // Offset 0 of b puts the tick on the bar's left edge.
    QTest::newRow("start of a bar") << 3 << 1 << "b" << 0;
    QTest::newRow("other document") << 4 << 1 << "b" << 1;
}

void TestKeywordsPages::tick_opens_its_line_in_file_view() {
    QFETCH(int, hit);
    QFETCH(int, part);
    QFETCH(QString, document);
    QFETCH(int, line);

    Window w;
    load_fixture(w);
    auto* page = show_dispersion(w, QStringLiteral("dog"), 0);
    QVERIFY(page);
    auto* view = child<DispersionPlotView>(page, "plot_dispersion");
    const pelmora::DispersionPlot& plot = *view->plot();
    // The tick's x and the middle of its part's bar are used directly as coordinates on the view.
    const QPoint tick(plot.tick_x(static_cast<std::size_t>(hit)),
                      plot.bar_rect(static_cast<std::size_t>(part)).center().y());
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, tick);

    // A click on a tick opens tab_7 with the hit's document selected and its line marked.
    QCOMPARE(w->form().tabWidget_Concordance->currentWidget(), w->form().tab_7);
    QCOMPARE(w->form().listview_files_conc->currentItem()->text(), document);
    QTRY_COMPARE(w->form().label_text_FileView->marked_line(), line);

    // Between the ticks nothing happens.
    w->form().tabWidget_Concordance->setCurrentWidget(w->analyses_tab);
    // One eighth of the bar (position 0.125) lies before a's first tick at 3/7 and between b's
    // ticks at 0 and 4/5, so the click hits nothing on either row.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                      QPoint(plot.bar_rect(0).left() + plot.bar_rect(0).width() / 8, tick.y()));
    QCOMPARE(w->form().tabWidget_Concordance->currentWidget(), w->analyses_tab);
}

void TestKeywordsPages::figures_download_with_positions_and_summary() {
    Window w;
    load_fixture(w);
    auto* page = show_dispersion(w, QStringLiteral("dog"), 0);
    QVERIFY(page);
    // Sorting by Hits ascending puts b (2) before a (3); the CSV follows this order.
    child<ResultTableView>(page, "table_dispersion")->sortByColumn(2, Qt::AscendingOrder); // Hits
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dog.csv"));
    // The scripted save dialog answers the next file request with this path.
    w.dialogs->files.enqueue(path);
    child<QPushButton>(page, "btn_download_dispersion")->click();
    QTRY_COMPARE(w.dialogs->texts(QStringLiteral("information")), QStringList{kOk});
    // In the order shown, with the positions that are not on screen: p / tokens of the document.
    QCOMPARE(read_all(path), QByteArray("Document,Tokens,Hits,\"Per 1,000\",Positions\r\n"
                                        "b,5,2,400.000,0.0000 0.8000\r\n"
                                        "a,7,3,428.571,0.4286 0.5714 0.7143\r\n"
                                        "\r\n"
                                        "Range,DP,DPnorm\r\n"
                                        "2,0.0167,0.0286\r\n"));
}

void TestKeywordsPages::plot_saves_as_png_or_svg_data() {
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("start");

    QTest::newRow("png") << "plot.png"
                         << "plot.png" << QByteArray("\x89PNG");
    // The suffix is matched without regard to case, and the name is kept as typed.
    QTest::newRow("svg") << "plot.SVG"
                         << "plot.SVG" << QByteArray("<?xml");
    // A name without a suffix is saved as PNG with .png appended.
    QTest::newRow("no suffix: png") << "plot"
                                    << "plot.png" << QByteArray("\x89PNG");
}

void TestKeywordsPages::plot_saves_as_png_or_svg() {
    QFETCH(QString, asked);
    QFETCH(QString, written);
    QFETCH(QByteArray, start);

    Window w;
    load_fixture(w);
    auto* page = show_dispersion(w, QStringLiteral("dog"), 0);
    QVERIFY(page);
    QTemporaryDir dir;
    w.dialogs->files.enqueue(dir.filePath(asked));
    child<QPushButton>(page, "btn_save_plot")->click();
    // The save dialog offers PNG first, then SVG.
    QCOMPARE(w.dialogs->texts(QStringLiteral("save_file")),
             QStringList{QStringLiteral("PNG Images (*.png);;SVG Images (*.svg)")});
    QTRY_COMPARE(w.dialogs->texts(QStringLiteral("information")), QStringList{kOk});
    const QByteArray bytes = read_all(dir.filePath(written));
    QVERIFY(bytes.startsWith(start));
    if (start.startsWith("\x89PNG")) {
        const QImage image = QImage::fromData(bytes, "PNG");
        // A PNG is decoded and must have the plot's own size.
        QCOMPARE(image.size(), child<DispersionPlotView>(page, "plot_dispersion")->plot()->size());
    } else {
        // An SVG is checked only for its XML header and an svg element.
        QVERIFY(bytes.contains("<svg"));
    }
}

// The figures of 1,001 speakers are shown, but the plot is refused with the reason, on screen and
// when it is saved.
void TestKeywordsPages::no_plot_of_too_many_parts() {
    Window w;
    QString many;
    // Speakers S0 to S1000 make 1,001 parts; b's speaker A makes 1,002, over the 1,000 a plot may
    // show.
    for (int i = 0; i <= 1000; ++i)
        many += QStringLiteral("[S%1] dog\n").arg(i);
    w.paste(QStringLiteral("a"), many);
    w.paste(QStringLiteral("b"), QStringLiteral("[A] cat dog"));
    auto* page = open_page<DispersionPage>(w);
    QVERIFY(page);
    child<QLineEdit>(page, "line_term")->setText(QStringLiteral("dog"));
    // Parts by speaker; by document there would be only two.
    child<QComboBox>(page, "combo_dispersion_parts")->setCurrentIndex(1);
    child<QPushButton>(page, "btn_show_dispersion")->click();
    const QString refusal = QStringLiteral("A plot shows at most 1,000 parts, and this dispersion has 1,002: narrow "
                                           "the scope to plot it.");
    auto* status = child<QLabel>(page, "label_dispersion_status");
    QTRY_VERIFY2(status->text().endsWith(refusal), qPrintable(status->text()));
    // The figures table still lists all 1,002 parts.
    QCOMPARE(child<ResultTableView>(page, "table_dispersion")->model()->rowCount(), 1002);
    QVERIFY(!child<DispersionPlotView>(page, "plot_dispersion")->plot());
    // With no plot, saving shows the same refusal instead of a file dialog.
    child<QPushButton>(page, "btn_save_plot")->click();
    QCOMPARE(w.dialogs->texts(QStringLiteral("information")), QStringList{refusal});
}

// Supplies main(), which creates the application object and runs the slots of TestKeywordsPages.
QTEST_MAIN(TestKeywordsPages)
#include "test_keywords_pages.moc"
