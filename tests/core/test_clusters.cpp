// Clusters: runs within turns, the word filter, the minimum, range, order, long clusters whose
// keys are hashes, the count that sifts out n-grams seen once, and the bad options.

#include "analysis/clusters.h"
#include "analysis/ngram_table.h"
#include "analysis_helpers.h"

#include <QtTest>

using namespace pelmora;
using namespace test_helpers;

namespace {

// Rows as "cluster|N|Freq|Range" joined by "; ", in table order.
QString rows_of(const TokenLayer::Ptr& layer, const Clusters& clusters) {
    const ResultTable table = clusters_table(layer, std::make_shared<const Clusters>(clusters));
    QStringList rows;
    for (int r = 0; r < table.rows; ++r)
        rows.append(QStringList({table.text(r, 0), table.text(r, 1), table.text(r, 2), table.text(r, 3)})
                        .join(QLatin1Char('|')));
    return rows.join(QStringLiteral("; "));
}

} // namespace

class TestClusters : public QObject {
    Q_OBJECT

private slots:
    void clusters_data();
    void clusters();
    void hashed_keys();
    void colliding_keys();
    void options_data();
    void options();
    void cancel();
};

void TestClusters::clusters_data() {
    QTest::addColumn<QStringList>("texts"); // one per document
    QTest::addColumn<QString>("lengths");   // "A-B"
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("min");
    QTest::addColumn<QStringList>("speakers"); // empty: all
    QTest::addColumn<QString>("rows");

    // A: you know what / I mean you know; B: what I mean; A: you know. "what I" runs over A's
    // line end; B's "mean" and A's "you" never pair, so "mean you" is seen once.
    const QStringList talk{"[A] you know what\nI mean you know\n[B] what I mean\n[A] you know"};
    QTest::newRow("runs stay in the turn, across line ends")
        << talk << "2-2"
        << "" << 2 << QStringList() << "you know|2|3|1; i mean|2|2|1; what i|2|2|1";
    QTest::newRow("several lengths in one table")
        << talk << "2-3"
        << "" << 2 << QStringList() << "you know|2|3|1; i mean|2|2|1; what i|2|2|1; what i mean|3|2|1";
    QTest::newRow("only turns in scope") << talk << "2-3"
                                         << "" << 2 << QStringList{"A"} << "you know|2|3|1";
    QTest::newRow("range counts documents") << QStringList{"[A] so so so\n[B] ok then", "[B] so so ok then"} << "2-2"
                                            << "" << 3 << QStringList() << "so so|2|3|2";
    QTest::newRow("minimum 1 keeps what is seen once") << QStringList{"[A] a b a b\n[B] b a c"} << "2-2"
                                                       << "" << 1 << QStringList() << "a b|2|2|1; b a|2|2|1; a c|2|1|1";
    // a b c b a: the runs holding c; "c c" holds it twice and is still one run.
    QTest::newRow("word filter, matched as a form")
        << QStringList{"[A] a b c b a\n[B] C c"} << "2-3"
        << "C" << 1 << QStringList() << "a b c|3|1|1; b c|2|1|1; b c b|3|1|1; c b|2|1|1; c b a|3|1|1; c c|2|1|1";
    QTest::newRow("a word that never occurs") << talk << "2-3"
                                              << "zebra" << 1 << QStringList() << "";
    // By code point: a blank before every letter ("a b" < "a b c" < "ab c"), and U+FF41 before
    // U+1D4B6, which UTF-16 order would swap.
    QTest::newRow("ties in frequency go by code point")
        << QStringList{QString::fromUtf8("[A] ab c\n[B] a b c\n[C] ab c\n[D] a b c\n[E] \xF0\x9D\x92\xB6 x\n"
                                         "[F] \xEF\xBD\x81 x\n[G] \xF0\x9D\x92\xB6 x\n[H] \xEF\xBD\x81 x")}
        << "2-3"
        << "" << 2 << QStringList()
        << QString::fromUtf8("a b|2|2|1; a b c|3|2|1; ab c|2|2|1; b c|2|2|1; \xEF\xBD\x81 x|2|2|1; "
                             "\xF0\x9D\x92\xB6 x|2|2|1");
    QTest::newRow("no tokens") << QStringList{"[A]\n\n"} << "2-6"
                               << "" << 1 << QStringList() << "";
}

void TestClusters::clusters() {
    QFETCH(QStringList, texts);
    QFETCH(QString, lengths);
    QFETCH(QString, word);
    QFETCH(int, min);
    QFETCH(QStringList, speakers);
    QFETCH(QString, rows);
    const auto layer = layer_of(numbered_documents(texts));
    ClusterOptions options;
    options.shortest = lengths.section(QLatin1Char('-'), 0, 0).toInt();
    options.longest = lengths.section(QLatin1Char('-'), 1, 1).toInt();
    options.word = word;
    options.min_frequency = min;
    const ResolvedScope scope = scope_of(*layer, speakers);
    const Clusters found = find_clusters(*layer, scope, options);
    QVERIFY(!found.error);
    QCOMPARE(rows_of(layer, found), rows);
    // A table allowed no memory sifts out what is seen once first: the same rows.
    options.table_bytes = 0;
    QCOMPARE(rows_of(layer, find_clusters(*layer, scope, options)), rows);
}

void TestClusters::hashed_keys() {
    // 1,100 other words make 11 bits a form: five forms fit a 64-bit key, six do not, so 6-grams
    // are counted by hash and compared on their tokens, and sort after their 5-gram prefix.
    QStringList filler;
    for (int i = 0; i < 1100; ++i)
        filler.append(QStringLiteral("w%1").arg(i));
    const auto layer = layer_of(numbered_documents(
        {"[A] " + filler.join(QLatin1Char(' ')) + "\n[B] a b c d e f\n[C] a b c d e f", "[A] a b c d e f q"}));
    ClusterOptions options;
    options.shortest = 5;
    options.longest = 6;
    const QString expected = QStringLiteral("a b c d e|5|3|2; a b c d e f|6|3|2; b c d e f|5|3|2");
    QCOMPARE(rows_of(layer, find_clusters(*layer, scope_of(*layer, {}), options)), expected);
    options.table_bytes = 0;
    QCOMPARE(rows_of(layer, find_clusters(*layer, scope_of(*layer, {}), options)), expected);
}

void TestClusters::colliding_keys() {
    // Key 7 stands for two n-grams (told apart here by their token); 2,000 others make the table grow.
    NgramTable table;
    auto add = [&](std::uint64_t key, std::uint32_t document, std::uint32_t token) {
        table.add(key, mix64(key), document, token, [&](const NgramEntry& e) { return e.token == token; });
    };
    for (std::uint32_t k = 100; k < 2100; ++k)
        add(k, 0, k);
    add(7, 0, 1);
    add(7, 0, 2);
    add(7, 1, 1);
    add(7, 2, 1);
    add(7, 2, 2);
    QCOMPARE(int(table.size()), 2002);
    QStringList sevens;
    int others = 0;
    table.for_each([&](const NgramEntry& e) {
        if (e.key == 7)
            sevens.append(QStringLiteral("token %1: %2 in %3").arg(e.token).arg(e.count).arg(e.range));
        else
            others += e.count == 1 && e.range == 1 && e.token == e.key;
    });
    sevens.sort();
    QCOMPARE(sevens, QStringList({"token 1: 3 in 3", "token 2: 2 in 2"}));
    QCOMPARE(others, 2000);
}

void TestClusters::options_data() {
    QTest::addColumn<int>("shortest");
    QTest::addColumn<int>("longest");
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("min");
    QTest::addColumn<QString>("error");
    QTest::newRow("2-6") << 2 << 6 << "" << 1 << "";
    QTest::newRow("one length, a word with blanks around it") << 4 << 4 << " Straße " << 2 << "";
    QTest::newRow("shorter than 2") << 1 << 3 << "" << 2 << "Cluster lengths go from 2 to 6 words.";
    QTest::newRow("longer than 6") << 2 << 7 << "" << 2 << "Cluster lengths go from 2 to 6 words.";
    QTest::newRow("from above to") << 4 << 3 << "" << 2 << "The shortest cluster length cannot exceed the longest.";
    QTest::newRow("minimum 0") << 2 << 3 << "" << 0 << "The minimum frequency must be at least 1.";
    QTest::newRow("two words") << 2 << 3 << "you know" << 2
                               << "The word a cluster must hold is a single word of letters, digits or underscores: "
                                  "you know";
    QTest::newRow("a pattern") << 2 << 3 << "kn.w" << 2
                               << "The word a cluster must hold is a single word of letters, digits or underscores: "
                                  "kn.w";
}

void TestClusters::options() {
    QFETCH(int, shortest);
    QFETCH(int, longest);
    QFETCH(QString, word);
    QFETCH(int, min);
    QFETCH(QString, error);
    ClusterOptions options;
    options.shortest = shortest;
    options.longest = longest;
    options.word = word;
    options.min_frequency = min;
    QCOMPARE(check_cluster_options(options).value_or(QString()), error);
    const auto layer = layer_of(numbered_documents({"[A] a b"}));
    QCOMPARE(find_clusters(*layer, scope_of(*layer, {}), options).error.value_or(QString()), error);
}

void TestClusters::cancel() {
    const auto layer = layer_of(numbered_documents({"[A] a b a b"}));
    CancelFlag cancel{true};
    const Clusters c = find_clusters(*layer, scope_of(*layer, {}), ClusterOptions(), &cancel);
    QVERIFY(c.cancelled);
    QCOMPARE(c.size(), 0);
}

QTEST_GUILESS_MAIN(TestClusters)
#include "test_clusters.moc"
