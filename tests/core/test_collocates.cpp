// Collocates: the four statistics on figures worked out by hand, the windows (turn limit, across
// turns, scope), the minimum, the order and the bad options.

#include "analysis/collocates.h"
#include "analysis_helpers.h"
#include "concordance/search_term.h"

#include <QBuffer>
#include <QtTest>

using namespace pelmora;
using namespace test_helpers;

namespace {

QByteArray csv_of(const ResultTable& table) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write_tables({table}, &buffer);
    return buffer.data();
}

} // namespace

class TestCollocates : public QObject {
    Q_OBJECT

private slots:
    void statistics_data();
    void statistics();
    void windows_data();
    void windows();
    void table_and_order();
    void options_data();
    void options();
    void bad_pattern_and_cancel();
};

void TestCollocates::statistics_data() {
    QTest::addColumn<int>("o");
    QTest::addColumn<int>("hits");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("f");
    QTest::addColumn<int>("nt");
    QTest::addColumn<QString>("expected"); // MI T LL logDice
    // E = F·W·f/Nt; the 2×2 cells are [[O, F·W−O], [f−O, Nt−rest]], each clipped at 0.
    // E = 2·2·2/14 = 0.5714; cells [[2,2],[0,10]]; LL = 2(2 ln 3.5 + 2 ln(2/3.4286) + 10 ln(10/8.5714)).
    QTest::newRow("every cell but one filled") << 2 << 2 << 2 << 2 << 14 << "1.807 1.010 5.938 14.000";
    // E = 0.8; cells [[3,13],[2,82]]; logDice = 14 + log2(6/9).
    QTest::newRow("all four cells filled") << 3 << 4 << 4 << 5 << 100 << "1.907 1.270 5.358 13.415";
    // Overlapping windows see the form more often than it occurs: f − O clips to 0.
    QTest::newRow("O above f") << 4 << 3 << 4 << 3 << 50 << "2.474 1.640 12.601 14.415";
    // F·W = 50 slots in 14 tokens: the last cell clips to 0 and the total is 51, not Nt.
    QTest::newRow("more slots than tokens") << 4 << 5 << 10 << 5 << 14 << "-2.158 -6.929 4.840 13.678";
    // Rarer near the term than elsewhere: E = 5, MI and T below zero, LL still positive.
    QTest::newRow("repelled") << 1 << 10 << 10 << 50 << 1000 << "-2.322 -4.000 5.311 9.093";
    // Every slot holds the form: F·W − O = 0 leaves that cell out of the sum.
    QTest::newRow("every slot") << 6 << 3 << 2 << 9 << 60 << "2.737 2.082 27.553 14.000";
}

void TestCollocates::statistics() {
    QFETCH(int, o);
    QFETCH(int, hits);
    QFETCH(int, w);
    QFETCH(int, f);
    QFETCH(int, nt);
    QFETCH(QString, expected);
    const CollocateStatistics s = collocate_statistics(o, hits, w, f, nt);
    QCOMPARE(QStringList({fixed(s.mi, 3), fixed(s.t, 3), fixed(s.ll, 3), fixed(s.log_dice, 3)}).join(QLatin1Char(' ')),
             expected);
}

void TestCollocates::windows_data() {
    QTest::addColumn<QStringList>("texts"); // one per document
    QTest::addColumn<QString>("term");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<bool>("across");
    QTest::addColumn<QStringList>("speakers"); // empty: all
    QTest::addColumn<QString>("counts");       // word:FreqL/FreqR, by word
    QTest::addColumn<int>("hits");
    QTest::addColumn<int>("tokens");

    // a0 b1 x2 c3 d4 | B: e5 f6 | A: g7 x8 h9
    const QStringList turns{"[A] a b x c\nd [B] e f\n[A] g x h"};
    QTest::newRow("the window stays in the turn, across a line end")
        << turns << "x" << false << 5 << 5 << false << QStringList() << "a:1/0 b:1/0 c:0/1 d:0/1 g:1/0 h:0/1" << 2
        << 10;
    QTest::newRow("across turns: only the document limits it")
        << turns << "x" << false << 5 << 5 << true << QStringList() << "a:1/0 b:1/0 c:1/1 d:1/1 e:1/1 f:1/1 g:1/1 h:0/1"
        << 2 << 10;
    QTest::newRow("across turns: a speaker out of scope keeps the slots but is not counted")
        << turns << "x" << false << 5 << 5 << true << QStringList{"A"} << "a:1/0 b:1/0 c:1/1 d:1/1 g:1/1 h:0/1" << 2
        << 8;
    // R1..R3 of the first hit are c d e; e takes the third slot, so g (R5) stays out.
    QTest::newRow("across turns: the slot of an uncounted token is used up")
        << turns << "x" << false << 0 << 3 << true << QStringList{"A"} << "c:0/1 d:0/1 h:0/1" << 2 << 8;
    QTest::newRow("a hit of a speaker out of scope is no hit; the other speaker ends the window")
        << turns << "e" << false << 5 << 5 << false << QStringList{"B"} << "f:0/1" << 1 << 2;
    QTest::newRow("overlapping windows count every slot; the term itself can be a collocate")
        << QStringList{"[A] x x y"} << "x" << false << 1 << 1 << false << QStringList() << "x:1/1 y:0/1" << 2 << 3;
    QTest::newRow("the tokens of a multi-word node are in no window")
        << QStringList{"[A] a new york b New York c"} << "new york" << true << 1 << 1 << false << QStringList()
        << "a:1/0 b:1/1 c:0/1" << 2 << 7;
    QTest::newRow("documents never share a window") << QStringList{"[A] a x", "[A] x b"} << "x" << false << 5 << 5
                                                    << true << QStringList() << "a:1/0 b:0/1" << 2 << 4;
    QTest::newRow("no hits: no rows, tokens still counted")
        << turns << "zebra" << false << 5 << 5 << false << QStringList() << "" << 0 << 10;
}

void TestCollocates::windows() {
    QFETCH(QStringList, texts);
    QFETCH(QString, term);
    QFETCH(bool, multi);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(bool, across);
    QFETCH(QStringList, speakers);
    QFETCH(QString, counts);
    QFETCH(int, hits);
    QFETCH(int, tokens);
    const auto layer = layer_of(numbered_documents(texts));
    CollocateOptions options;
    options.left = left;
    options.right = right;
    options.across_turns = across;
    options.min_frequency = 1;
    const TermCheck check = check_term(term, multi ? WordMode::Multi : WordMode::Single);
    QVERIFY(!check.help_message);
    const Collocates c =
        find_collocates(*layer, pattern_for(check.token, MatchMode::Equals), scope_of(*layer, speakers), options);
    QVERIFY(!c.error);
    QStringList out;
    for (const CollocateRow& r : c.rows)
        out.append(QStringLiteral("%1:%2/%3").arg(layer->form_text(r.form)).arg(r.freq_left).arg(r.freq_right));
    out.sort();
    QCOMPARE(out.join(QLatin1Char(' ')), counts);
    QCOMPARE(c.hits, std::int64_t(hits));
    QCOMPARE(c.tokens_in_scope, std::int64_t(tokens));
}

void TestCollocates::table_and_order() {
    // Span 1,1, F = 2, W = 2, Nt = 14 (B's tokens count too). p is L1 of both hits: the first row
    // of the statistics table. q and é are R1 once and occur once: E = 2·2·1/14 = 0.2857,
    // cells [[1,3],[0,10]], LL = 2(ln 3.5 + 3 ln(3/3.714) + 10 ln(10/9.286)) = 2.706. Equal LL
    // goes by word, é after every ASCII letter.
    const auto layer = layer_of(numbered_documents({QStringLiteral("[A] p x q r s t u v p x \u00e9 w\n[B] z z")}));
    CollocateOptions options;
    options.left = 1;
    options.right = 1;
    options.min_frequency = 1;
    auto c = std::make_shared<const Collocates>(
        find_collocates(*layer, pattern_for(QStringLiteral("x"), MatchMode::Equals), scope_of(*layer, {}), options));
    QCOMPARE(csv_of(collocates_table(layer, c)), QByteArray("Word,Freq,FreqL,FreqR,Freq in scope,MI,T,LL,logDice\r\n"
                                                            "p,2,2,0,2,1.807,1.010,5.938,14.000\r\n"
                                                            "q,1,0,1,1,1.807,0.714,2.706,13.415\r\n"
                                                            "\xC3\xA9,1,0,1,1,1.807,0.714,2.706,13.415\r\n"));
    QCOMPARE(c->rows[0].side(), CollocateSide::Left);
    QCOMPARE(c->rows[1].side(), CollocateSide::Right);
    const ResultTable table = collocates_table(layer, c);
    QCOMPARE(table.value(0, 7), c->rows[0].ll);
    QVERIFY(std::isnan(table.value(0, 0)));
}

void TestCollocates::options_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("min");
    QTest::addColumn<QString>("error");
    QTest::newRow("widest") << 10 << 10 << 1 << "";
    QTest::newRow("one side empty") << 0 << 4 << 3 << "";
    QTest::newRow("too wide") << 11 << 5 << 3 << "The span takes from 0 to 10 words on each side.";
    QTest::newRow("negative") << 5 << -1 << 3 << "The span takes from 0 to 10 words on each side.";
    QTest::newRow("both sides 0") << 0 << 0 << 3 << "The span needs at least one word on one side.";
    QTest::newRow("minimum 0") << 5 << 5 << 0 << "The minimum frequency must be at least 1.";
}

void TestCollocates::options() {
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, min);
    QFETCH(QString, error);
    CollocateOptions options;
    options.left = left;
    options.right = right;
    options.min_frequency = min;
    QCOMPARE(check_collocate_options(options).value_or(QString()), error);
    // The same refusal comes back from the computation, before any search.
    const auto layer = layer_of(numbered_documents({"[A] a x b"}));
    const Collocates c = find_collocates(*layer, QStringLiteral("("), scope_of(*layer, {}), options);
    if (!error.isEmpty())
        QCOMPARE(c.error.value_or(QString()), error);
}

void TestCollocates::bad_pattern_and_cancel() {
    const auto layer = layer_of(numbered_documents({"[A] a x b a x b a x b"}));
    const Collocates bad = find_collocates(*layer, QStringLiteral("x("), scope_of(*layer, {}), CollocateOptions());
    QVERIFY(bad.error && bad.error->startsWith(QLatin1String("The search term is not a valid pattern: ")));

    // The minimum (default 3), span 1,3: a fills 5 slots, b exactly 3, x 2 (in its neighbours'
    // windows), y 1; rows need O >= 3.
    const auto mixed = layer_of(numbered_documents({"[A] a x b a x b a x b y"}));
    CollocateOptions options;
    options.left = 1;
    options.right = 3;
    QStringList kept;
    for (const CollocateRow& r : find_collocates(*mixed, QStringLiteral("\\bx\\b"), scope_of(*mixed, {}), options).rows)
        kept.append(mixed->form_text(r.form) + QString::number(r.freq()));
    kept.sort();
    QCOMPARE(kept.join(QLatin1Char(' ')), QStringLiteral("a5 b3"));

    CancelFlag cancel{true};
    QVERIFY(find_collocates(*layer, QStringLiteral("\\bx\\b"), scope_of(*layer, {}), CollocateOptions(), &cancel)
                .cancelled);
}

QTEST_GUILESS_MAIN(TestCollocates)
#include "test_collocates.moc"
