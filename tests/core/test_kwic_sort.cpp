// Concordance rows ordered by the words around the match and by their columns.

#include "analysis/kwic_sort.h"
#include "analysis_helpers.h"
#include "concordance/engine.h"
#include "concordance/search_term.h"
#include "wordlist/word_count.h"

#include <QRandomGenerator>
#include <QtTest>

#include <numeric>

using namespace pelmora;
using namespace test_helpers;

using Documents = std::vector<std::pair<QString, QString>>;
// Registers the document list type so that QTest columns and QFETCH can carry it.
Q_DECLARE_METATYPE(Documents)

namespace {

// Tokens of "k": b0 the1 x2 | the3 a4 | c5 the6 | d7 the8 b9. The concordance of "the" has five
// rows, the third being the THE inside the tag [THE]: its L1 is a4 and its R1 c5.
const Documents kContext = {{QStringLiteral("k"), QStringLiteral("[A] b the x\nthe a\n[THE] c the\nd the b")}};

// Pairs a concordance with a token layer built from the same line table. The refusals case shows
// that kwic_order rejects a layer built from a different table.
struct Sorted {
    std::shared_ptr<const Concordance> concordance;
    TokenLayer::Ptr layer;
};

// Runs the pattern over every document, then builds the layer from the same table object with an
// empty speaker map.
Sorted search(const Documents& documents, const QString& pattern) {
    const LineTable::Ptr table = file_table(documents);
    Sorted s;
    s.concordance = run_concordance(table, pattern, Scope::all()).result;
    s.layer = TokenLayer::build(table, SpeakerMap());
    return s;
}

// Writes concordance row numbers separated by spaces, the form the expected orders are written in.
QString joined(const std::vector<std::int32_t>& rows) {
    QStringList out;
    for (const std::int32_t r : rows)
        out.append(QString::number(r));
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestKwicSort : public QObject {
    Q_OBJECT

private slots:
    void parse_keys_data();
    void parse_keys();
    void order_data();
    void order();
    void key_spans_data();
    void key_spans();
    void cell_spans_data();
    void cell_spans();
    void large_concordance_on_every_core();
    void refusals();
};

void TestKwicSort::parse_keys_data() {
    QTest::addColumn<QString>("text");
    // On failure the expected text is the error message with an "error: " prefix in front.
    QTest::addColumn<QString>("keys"); // the names read back, or the error
    QTest::newRow("no key") << ""
                            << "";
    QTest::newRow("every name") << "L3,L2,L1"
                                << "L3,L2,L1";
    // Blanks around each name are trimmed, and the text written back has none.
    QTest::newRow("blanks around names") << " Node , Code,Line"
                                         << "Node,Code,Line";
    QTest::newRow("Source and R3") << "Source,R3"
                                   << "Source,R3";
    QTest::newRow("unknown") << "R1,R4"
                             << "error: Unknown sort key 'R4': the keys are L3, L2, L1, Node, R1, R2, R3, Code, "
                                "Source and Line.";
    // Names are matched case-sensitively, so r1 is unknown.
    QTest::newRow("names are exact")
        << "r1"
        << "error: Unknown sort key 'r1': the keys are L3, L2, L1, Node, R1, R2, R3, Code, Source and Line.";
    // An empty name between two commas is refused, not skipped.
    QTest::newRow("an empty name")
        << "R1,,R2"
        << "error: Unknown sort key '': the keys are L3, L2, L1, Node, R1, R2, R3, Code, Source and Line.";
    // Four names are refused even though each of them is valid.
    QTest::newRow("more than three") << "L1,R1,R2,Line"
                                     << "error: At most 3 sort keys, not 4.";
}

void TestKwicSort::parse_keys() {
    QFETCH(QString, text);
    QFETCH(QString, keys);
    QString error;
    const auto parsed = parse_kwic_keys(text, &error);
    if (keys.startsWith(QLatin1String("error: "))) {
        QVERIFY(!parsed);
        // mid(7) removes the seven characters of the "error: " prefix.
        QCOMPARE(error, keys.mid(7));
        return;
    }
    QVERIFY(parsed);
    QCOMPARE(kwic_keys_text(*parsed), keys);
}

void TestKwicSort::order_data() {
    QTest::addColumn<Documents>("documents");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("rows"); // concordance rows in the sorted order

    const QString the = pattern_for(QStringLiteral("the"), MatchMode::Equals);
    // L1 of the rows: b x a c d; L3: (none) b x the c; R2: the c the the (none).
    QTest::newRow("L1") << kContext << the << "L1"
                        << "2 0 3 4 1";
    // The missing L3 of row 0 sorts ahead of every word, followed by b (1), c (4), the (3) and x
    // (2).
    QTest::newRow("a missing L3 at the document's start comes first") << kContext << the << "L3"
                                                                      << "0 1 4 3 2";
    // Rows 0, 2 and 3 all have "the" as R2 and keep their corpus order. They follow the missing R2
    // of row 4 and the c of row 1.
    QTest::newRow("ties keep corpus order") << kContext << the << "R2"
                                            << "4 1 0 2 3";
    // L1 breaks that three-way tie: a (2), then b (0), then c (3).
    QTest::newRow("a second key orders the ties of the first") << kContext << the << "R2,L1"
                                                               << "4 1 2 0 3";
    // With no key, kwic_order returns the concordance's own order.
    QTest::newRow("no key: table order") << kContext << the << ""
                                         << "0 1 2 3 4";
    // "alk" inside walking, talks, walked: neither the rest of its word nor the word itself is
    // L1 or R1. L1: (none) walking talks; R1: talks walked (none).
    const Documents mid_word = {{QStringLiteral("m"), QStringLiteral("[A] walking talks, walked")}};
    // The missing L1 of row 0 comes first, and talks (2) sorts before walking (1).
    QTest::newRow("a match in mid-word, L1") << mid_word << "alk"
                                             << "L1"
                                             << "0 2 1";
    // The missing R1 of row 2 comes first, then talks (0), then walked (1).
    QTest::newRow("a match in mid-word, R1") << mid_word << "alk"
                                             << "R1"
                                             << "2 0 1";
    // Context words lower-cased, by code point: zed zed éa.
    QTest::newRow("code point order of forms")
        << Documents{{QStringLiteral("p"), QString::fromUtf8("éa walk zed walk Zed walk")}}
        << pattern_for(QStringLiteral("walk"), MatchMode::Equals) << "L1"
        << "1 2 0";
    // StartsWith matches Walk, walk, WALKS and walked. Their lower-cased forms walk, walk, walked,
    // walks give the order 0 1 3 2.
    QTest::newRow("Node: the match lower-cased")
        << Documents{{QStringLiteral("n"), QStringLiteral("Walk walk WALKS walked")}}
        << pattern_for(QStringLiteral("walk"), MatchMode::StartsWith) << "Node"
        << "0 1 3 2";
    // Rows: b/0 Y, b/1 X, a/0 None, a/0 Z; "b" is loaded before "a".
    const Documents columns = {{QStringLiteral("b"), QStringLiteral("[Y] one\n[X] one")},
                               {QStringLiteral("a"), QStringLiteral("one [Z] one")}};
    const QString one = pattern_for(QStringLiteral("one"), MatchMode::Equals);
    // The codes sort as None, X, Y, Z because N is below X, giving rows 2 1 0 3.
    QTest::newRow("Code by code point, None as its text") << columns << one << "Code"
                                                          << "2 1 0 3";
    // Source a sorts before b even though b was loaded first; ties keep corpus order, giving 2 3 0
    // 1.
    QTest::newRow("Source") << columns << one << "Source"
                            << "2 3 0 1";
    QTest::newRow("Line as a number") << columns << one << "Line"
                                      << "0 2 3 1";
    QTest::newRow("three keys") << columns << one << "Line,Source,R1"
                                << "3 2 0 1";
}

void TestKwicSort::order() {
    QFETCH(Documents, documents);
    QFETCH(QString, pattern);
    QFETCH(QString, keys);
    QFETCH(QString, rows);
    const Sorted s = search(documents, pattern);
    QString error;
    // Every case's keys are valid, so the parse result is dereferenced without a check.
    const KwicOrder order = kwic_order(*s.concordance, *s.layer, *parse_kwic_keys(keys, &error));
    QVERIFY(!order.error && !order.cancelled);
    QCOMPARE(joined(order.rows), rows);
}

void TestKwicSort::key_spans_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("span"); // line:start-end
    QTest::newRow("L1 on the line above") << 1 << "L1"
                                          << "0:10-11";
    QTest::newRow("L2 missing") << 0 << "L2"
                                << "none";
    // Row 2's L1 is the a of "the a", at 4-5.
    QTest::newRow("inside a tag: L1") << 2 << "L1"
                                      << "1:4-5";
    // R1 is the c that follows "[THE] ", at 6-7.
    QTest::newRow("inside a tag: R1 after the tag") << 2 << "R1"
                                                    << "2:6-7";
    // The node is THE inside the brackets, at 1-4.
    QTest::newRow("inside a tag: Node") << 2 << "Node"
                                        << "2:1-4";
    QTest::newRow("R2 on the next line") << 3 << "R2"
                                         << "3:2-5";
    // Code names a column, not a word around the node, so there is no span.
    QTest::newRow("a column has no word") << 3 << "Code"
                                          << "none";
}

void TestKwicSort::key_spans() {
    QFETCH(int, row);
    QFETCH(QString, key);
    QFETCH(QString, span);
    const Sorted s = search(kContext, pattern_for(QStringLiteral("the"), MatchMode::Equals));
    QString error;
    // Each key is parsed on its own and the first parsed key is used.
    const auto found = kwic_key_span(*s.concordance, *s.layer, row, parse_kwic_keys(key, &error)->front());
    QCOMPARE(found ? QStringLiteral("%1:%2-%3").arg(found->line).arg(found->start).arg(found->end)
                   : QStringLiteral("none"),
             span);
}

void TestKwicSort::cell_spans_data() {
    QTest::addColumn<Documents>("documents");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("key");
    // The column is ColLeft, ColToken or ColRight. A cell joins lines with a space and stops at a
    // blank line.
    QTest::addColumn<QString>("span"); // column:start-end in the cell's text

    // Row 0's left cell is "alpha beta [A] gamma ", its right cell " delta" (the line below is blank).
    const Documents lines = {{QStringLiteral("c"), QStringLiteral("alpha beta\n[A] gamma the delta\n\nthe epsilon")}};
    // "alpha beta " is 11 code points and "[A] " is 4 more, so gamma spans 15-20. The tag stays in
    // the cell text but is never a word.
    QTest::newRow("L1 on the match's line") << lines << 0 << "L1" << QStringLiteral("%1:15-20").arg(ColLeft);
    QTest::newRow("L3 on the line above") << lines << 0 << "L3" << QStringLiteral("%1:0-5").arg(ColLeft);
    QTest::newRow("R1") << lines << 0 << "R1" << QStringLiteral("%1:1-6").arg(ColRight);
    // R2 is the "the" after the blank line: the word has a span in the document, but the cell does
    // not show it.
    QTest::newRow("R2 beyond the blank line is not shown") << lines << 0 << "R2"
                                                           << "none";
    // Row 1 is the last "the", and its L1, delta, lies above the blank line.
    QTest::newRow("L1 above a blank line is not shown") << lines << 1 << "L1"
                                                        << "none";
    QTest::newRow("Node") << lines << 1 << "Node" << QStringLiteral("%1:0-3").arg(ColToken);
    // A cell shows 80 code points: words longer than that are cut at the cell's edge.
    const Documents long_words = {
        {QStringLiteral("l"), QString(90, QLatin1Char('y')) + QStringLiteral(" the ") + QString(90, QLatin1Char('z'))}};
    // The left cell's last 80 code points are 79 y and a space, so the cut word spans 0-79. The
    // right cell is a space followed by 79 z, giving 1-80.
    QTest::newRow("cut at the left edge") << long_words << 0 << "L1" << QStringLiteral("%1:0-79").arg(ColLeft);
    QTest::newRow("cut at the right edge") << long_words << 0 << "R1" << QStringLiteral("%1:1-80").arg(ColRight);
}

void TestKwicSort::cell_spans() {
    QFETCH(Documents, documents);
    QFETCH(int, row);
    QFETCH(QString, key);
    QFETCH(QString, span);
    const Sorted s = search(documents, pattern_for(QStringLiteral("the"), MatchMode::Equals));
    QString error;
    const auto word = kwic_key_span(*s.concordance, *s.layer, row, parse_kwic_keys(key, &error)->front());
    // A cell span is looked up only when the key has a word.
    const auto cell = word ? kwic_cell_span(*s.concordance, row, *word) : std::nullopt;
    QCOMPARE(cell ? QStringLiteral("%1:%2-%3").arg(cell->column).arg(cell->start).arg(cell->end)
                  : QStringLiteral("none"),
             span);
    if (cell) // the span is the word, as far as the cell shows it
        QVERIFY(QStringView(s.concordance->cell_text(row, cell->column))
                    .mid(cell->start, cell->end - cell->start)
                    .toString()
                    .contains(QRegularExpression(QStringLiteral("^\\w+$"))));
}

void TestKwicSort::large_concordance_on_every_core() {
    // Enough rows for the keys to be built in parts; checked against a plain comparison of texts.
    const QStringList vocabulary{"the", "a", "walk", "Walks", "ΣΑΣ", "zed", "éa", "x1", "_"};
    // A fixed seed keeps the random text the same on every run.
    QRandomGenerator random(7);
    QString text;
    // 4000 lines of 80 words, half of them the node, give 160,000 rows; a speaker tag opens every
    // seventh line.
    for (int line = 0; line < 4000; ++line) {
        if (line % 7 == 0)
            text += QStringLiteral("[S%1] ").arg(line % 3);
        // Every other word is the node.
        for (int w = 0; w < 80; ++w)
            text += (w % 2 ? vocabulary[static_cast<int>(random.bounded(vocabulary.size()))] : QStringLiteral("the")) +
                    QLatin1Char(' ');
        text += QLatin1Char('\n');
    }
    const Sorted s = search({{QStringLiteral("big"), text}}, pattern_for(QStringLiteral("the"), MatchMode::Equals));
    QVERIFY(s.concordance->row_count() > 140000);
    QString error;
    const std::vector<KwicKey> keys = *parse_kwic_keys(QStringLiteral("R1,L2"), &error);
    const KwicOrder order = kwic_order(*s.concordance, *s.layer, keys);

    // Returns the token_form of the key's word, or an empty string when there is none, so missing
    // words sort first here as they do in kwic_order.
    auto word = [&](int row, KwicKey key) {
        const auto span = kwic_key_span(*s.concordance, *s.layer, row, key);
        return span ? token_form(QStringView(s.layer->table()->document(0).line(span->line))
                                     .mid(span->start, span->end - span->start))
                    : QString();
    };
    std::vector<std::int32_t> expected(static_cast<std::size_t>(s.concordance->row_count()));
    std::iota(expected.begin(), expected.end(), 0);
    std::vector<std::pair<QString, QString>> words;
    for (int r = 0; r < s.concordance->row_count(); ++r)
        words.emplace_back(word(r, keys[0]), word(r, keys[1]));
    // The reference order is a stable sort by the R1 form and then the L2 form, using
    // code_point_less.
    std::stable_sort(expected.begin(), expected.end(), [&](std::int32_t a, std::int32_t b) {
        const auto& x = words[static_cast<std::size_t>(a)];
        const auto& y = words[static_cast<std::size_t>(b)];
        if (x.first != y.first)
            return code_point_less(x.first, y.first);
        return code_point_less(x.second, y.second);
    });
    // Because the reference is stable, rows that are equal on both keys must also keep their
    // corpus order in kwic_order.
    QVERIFY(order.rows == expected);
}

void TestKwicSort::refusals() {
    const Sorted s = search(kContext, pattern_for(QStringLiteral("the"), MatchMode::Equals));
    const std::vector<KwicKey> keys{KwicKey::R1};
    CancelFlag cancel{true};
    // The flag is set before the call, so the order must come back cancelled and empty.
    const KwicOrder stopped = kwic_order(*s.concordance, *s.layer, keys, &cancel);
    QVERIFY(stopped.cancelled && stopped.rows.empty());
    // A layer of another corpus cannot tell the words around these rows.
    const auto other = TokenLayer::build(file_table(kContext), SpeakerMap());
    // The other layer covers the same text but is built from a second table; kwic_order still
    // reports an error, so matching text is not enough.
    QVERIFY(kwic_order(*s.concordance, *other, keys).error);
}

QTEST_GUILESS_MAIN(TestKwicSort)
#include "test_kwic_sort.moc"
