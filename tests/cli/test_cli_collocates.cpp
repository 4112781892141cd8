// pelmora-cli collocates and clusters on a small transcript, compared byte for byte.

#include "cli_support.h"

#include <QtTest>

namespace {

// Runs the tool's collocates and clusters commands through run_cli and compares the CSV on
// standard output byte for byte with the expected rows. Each row of output_data carries the
// arguments, the exact CSV and the start of the totals line on standard error; that line ends in a
// seconds value that varies, so only its prefix is matched. refusals_data lists bad arguments that
// must end with status 1, empty standard output and a standard-error message starting with the
// given text. kCollocatesHeader opens every collocates result, including one with no qualifying
// word.
const QByteArray kCollocatesHeader = "Word,Freq,FreqL,FreqR,Freq in scope,MI,T,LL,logDice\r\n";

} // namespace

class TestCliCollocates : public QObject {
    Q_OBJECT

private slots:
    void output_data();
    void output();
    void refusals_data();
    void refusals();
};

// The figures in the first row follow from the counts in its comment: for you, MI = log2(3/2.4) =
// 0.322, T = (3 - 2.4)/√3 = 0.346 and logDice = 14 + log2(2·3/(3+3)) = 14. For i, E = 2·3·4/15 =
// 1.6, so MI = log2(1/1.6) = -0.678, T = -0.6 and logDice = 14 + log2(2/5) = 12.678. In the
// one-speaker row, E = 2·2·10/8 = 5, which gives MI = log2(2/5) = -1.322 and T = -3/√2 = -2.121.
void TestCliCollocates::output_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QByteArray>("totals"); // the start of stderr's last line

    // INT: so you know what i mean | REF: i mean you know / it was hard | INT: you know.
    // F = 3, W = 4, Nt = 15. The third hit's L2 is REF's "hard": another turn, so not counted.
    // you: O = 3 = f, E = 2.4, cells [[3,9],[0,3]]; i, mean: O = 1, f = 2, cells [[1,11],[1,2]];
    // it, so, was, what: O = 1 = f, cells [[1,11],[0,3]], tied on LL, so by word.
    QTest::newRow("collocates") << QStringList{"collocates", "--term", "know", "--span",
                                               "2,2",        "--min",  "1",    "talk.txt"}
                                << kCollocatesHeader + "you,3,3,0,3,0.322,0.346,1.516,14.000\r\n"
                                                       "i,1,0,1,2,-0.678,-0.600,1.077,12.678\r\n"
                                                       "mean,1,1,0,2,-0.678,-0.600,1.077,12.678\r\n"
                                                       "it,1,0,1,1,0.322,0.200,0.464,13.000\r\n"
                                                       "so,1,1,0,1,0.322,0.200,0.464,13.000\r\n"
                                                       "was,1,0,1,1,0.322,0.200,0.464,13.000\r\n"
                                                       "what,1,0,1,1,0.322,0.200,0.464,13.000\r\n"
                                << QByteArray("hits=3 tokens=15 rows=7 seconds=");
    // INT alone: F = 2, W = 10, Nt = 8; you: O = 2 = f, E = 5; F·W > Nt leaves one row of cells, LL 0.
    QTest::newRow("collocates of one speaker, default span")
        << QStringList{"collocates", "--term=know", "--speakers", "INT", "--min", "2", "talk.txt"}
        << kCollocatesHeader + "you,2,2,0,2,-1.322,-2.121,0.000,14.000\r\n"
        << QByteArray("hits=2 tokens=8 rows=1 seconds=");
    // A term absent from the transcript still writes the header. output() then also requires
    // standard error to open with the zero-hit notice.
    QTest::newRow("a term without hits: the header only")
        << QStringList{"collocates", "--term", "zebra", "talk.txt"} << kCollocatesHeader
        << QByteArray("hits=0 tokens=15 rows=0 seconds=");
    // The same text twice, as a file and pasted: every count doubles and spans two documents.
    QTest::newRow("clusters") << QStringList{"clusters", "--n",      "2-3",     "--min",
                                             "3",        "talk.txt", "--paste", "again=talk.txt"}
                              << QByteArray("Cluster,N,Freq,Range\r\nyou know,2,6,2\r\ni mean,2,4,2\r\n")
                              << QByteArray("tokens=30 rows=2 seconds=");
    // The row above pastes the file a second time, which doubles you know from 3 to 6 and i mean
    // from 2 to 4, and --min 3 drops every cluster seen once per copy. Here WAS matches was
    // regardless of case, and only the two trigrams holding it remain.
    QTest::newRow("clusters holding a word")
        << QStringList{"clusters", "--n=3", "--term", "WAS", "--min", "1", "talk.txt"}
        << QByteArray("Cluster,N,Freq,Range\r\nit was hard,3,1,1\r\nknow it was,3,1,1\r\n")
        << QByteArray("tokens=15 rows=2 seconds=");
}

// Status and the exact standard output are checked first. Only the last line of standard error
// must start with the totals, so notes printed before it do not fail the row.
void TestCliCollocates::output() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, totals);
    const Run run = run_cli(arguments);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, csv);
    // Trimming removes the final newline, so last() is the totals line rather than an empty piece
    // after it.
    const QList<QByteArray> lines = run.err.trimmed().split('\n');
    QVERIFY2(lines.last().startsWith(totals), run.err.constData());
    // A row with no hits also expects the zero-hit notice at the very start of standard error,
    // ahead of the totals.
    if (totals.startsWith("hits=0"))
        QVERIFY2(run.err.startsWith("0 hits"), run.err.constData());
}

void TestCliCollocates::refusals_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");
    // Each side of the span may take 0 to 10 words, so 11 on the left is refused although the
    // right side's 5 is valid.
    QTest::newRow("span outside 0-10") << QStringList{"collocates", "--term", "know", "--span", "11,5", "talk.txt"}
                                       << QByteArray("The span takes from 0 to 10 words on each side.\n");
    // 0,0 is inside the range on both sides but leaves no word to count, so it gets a message of
    // its own.
    QTest::newRow("span of nothing") << QStringList{"collocates", "--term", "know", "--span", "0,0", "talk.txt"}
                                     << QByteArray("The span needs at least one word on one side.\n");
    QTest::newRow("span of one number") << QStringList{"collocates", "--term", "know", "--span", "5", "talk.txt"}
                                        << QByteArray("--span takes two whole numbers L,R, such as 5,5\n");
    QTest::newRow("minimum 0") << QStringList{"collocates", "--term", "know", "--min", "0", "talk.txt"}
                               << QByteArray("--min takes a whole number from 1 to 2147483647\n");
    QTest::newRow("no term") << QStringList{"collocates", "talk.txt"} << QByteArray("collocates needs --term\n");
    // With --multi the term is read as a pattern, and the unbalanced parenthesis makes it fail to
    // compile. Only the fixed opening of the message is pinned; the text after the colon is not.
    QTest::newRow("a pattern that does not compile")
        << QStringList{"collocates", "--term", "know(", "--multi", "talk.txt"}
        << QByteArray("The search term is not a valid pattern: ");
    // Cluster lengths run from 2 to 6, so 1-3 is refused even though 3 is allowed. The next row,
    // 4-2, is refused for its order, not its range.
    QTest::newRow("lengths outside 2-6") << QStringList{"clusters", "--n", "1-3", "talk.txt"}
                                         << QByteArray("Cluster lengths go from 2 to 6 words.\n");
    QTest::newRow("lengths the wrong way round")
        << QStringList{"clusters", "--n", "4-2", "talk.txt"}
        << QByteArray("The shortest cluster length cannot exceed the longest.\n");
    QTest::newRow("lengths that are no number")
        << QStringList{"clusters", "--n", "two", "talk.txt"}
        << QByteArray("--n takes a length or a range of lengths, such as 3 or 2-4\n");
    // For clusters, --term must be a single word, and the space makes you know a phrase.
    QTest::newRow("a cluster word that is a phrase")
        << QStringList{"clusters", "--n", "2", "--term", "you know", "talk.txt"}
        << QByteArray("The word a cluster must hold is a single word of letters, digits or underscores: you know\n");
    QTest::newRow("an unknown speaker") << QStringList{"clusters", "--n", "2", "--speakers", "JUDGE", "talk.txt"}
                                        << QByteArray("No speaker named JUDGE in the loaded documents.\n");
}

// Every refusal must exit with status 1 and write no partial CSV to standard output. The message
// is matched as a prefix of standard error.
void TestCliCollocates::refusals() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    const Run run = run_cli(arguments);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.startsWith(message), run.err.constData());
}

QTEST_GUILESS_MAIN(TestCliCollocates)
#include "test_cli_collocates.moc"
