// pelmora-cli keywords and dispersion on small fixtures, compared byte for byte.

#include "cli_support.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs the keywords and dispersion commands on small fixtures and compares the CSV on standard
// output byte for byte, checking some rows for a note or message on standard error. csv() ends
// every record with CRLF, the line ending of all expected output, so each case can list its
// records as plain strings, with an empty string giving a blank line between tables. kKeyness and
// kSpread are the fixture files appended to each command line. kKeywordsHeader quotes the two Per
// 1,000 headings because they contain a comma. The plot tests write PNG or SVG files into a
// temporary folder and check their first bytes. The last test checks that a plot of more than
// 1,000 parts is refused before any file is written.
QByteArray csv(const QList<QByteArray>& records) {
    QByteArray out;
    for (const QByteArray& r : records)
        out += r + "\r\n";
    return out;
}

const QStringList kKeyness{"keyness_1.txt", "keyness_2.txt"};
const QStringList kSpread{"spread_1.txt", "spread_2.txt", "spread_3.txt"};
const QByteArray kKeywordsHeader = "Word,Freq T,Freq R,\"Per 1,000 T\",\"Per 1,000 R\",LL,Log Ratio,Sign";

} // namespace

class TestCliKeywords : public QObject {
    Q_OBJECT

private slots:
    void outputs_data();
    void outputs();
    void refusals_data();
    void refusals();
    void plots_data();
    void plots();
    void plot_of_too_many_parts();
};

// In a_rows both sides hold 11 tokens, since 5/11 per thousand is 454.545. For q, 5 against 0, LL
// = 2·5·ln(5/2.5) = 6.931 and Log Ratio = log2(5/0.5) = 3.322, so a zero count enters the ratio as
// 0.5. For w, 3 gives log2(6) = 2.585.
void TestCliKeywords::outputs_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("note"); // a line expected on stderr, or empty

    const QByteArray a_rows =
        csv({kKeywordsHeader, "q,5,0,454.545,0.000,6.931,3.322,+", "x,5,0,454.545,0.000,6.931,3.322,+",
             "z,0,5,0.000,454.545,6.931,-3.322,-", "w,0,3,0.000,272.727,4.159,-2.585,-"});
    // Without a reference option the reference is the rest of the loaded text. That matches
    // --ref-speakers=B here, so both rows expect the same CSV.
    QTest::newRow("keywords of a speaker against the rest")
        << (QStringList{"keywords", "--speakers", "A"} + kKeyness) << a_rows << QByteArray();
    QTest::newRow("against a reference speaker, --option=value")
        << (QStringList{"keywords", "--speakers=A", "--ref-speakers=B"} + kKeyness) << a_rows << QByteArray();
    // The reference is all of keyness_1, which holds 17 tokens since 4/17 per thousand is 235.294.
    // Nine of those tokens are also A's. The run still succeeds and only adds the note.
    QTest::newRow("overlapping scopes are noted")
        << (QStringList{"keywords", "--speakers", "A", "--ref-docs", "keyness_1"} + kKeyness)
        << csv({kKeywordsHeader, "z,0,4,0.000,235.294,3.992,-2.372,-"})
        << QByteArray("Note: the target and the reference overlap; 9 tokens count on both sides.");
    // --min 5 drops w, whose larger count is 3.
    QTest::newRow("a higher minimum") << (QStringList{"keywords", "--speakers", "A", "--min", "5"} + kKeyness)
                                      << csv({kKeywordsHeader, "q,5,0,454.545,0.000,6.931,3.322,+",
                                              "x,5,0,454.545,0.000,6.931,3.322,+",
                                              "z,0,5,0.000,454.545,6.931,-3.322,-"})
                                      << QByteArray();
    // DP compares each document's share of the hits with its share of the 18 tokens: |2/4 - 6/18|
    // + |0 - 8/18| + |2/4 - 4/18| = 0.8889, and half of that is 0.4444. DPnorm divides by 1 minus
    // the smallest share: 0.4444/(1 - 4/18) = 0.5714. A position is the offset over the length,
    // for example 2/6 = 0.3333.
    QTest::newRow("dispersion by document")
        << (QStringList{"dispersion", "--term", "the"} + kSpread)
        << csv({"Document,Tokens,Hits,\"Per 1,000\",Positions", "spread_1,6,2,333.333,0.3333 0.6667",
                "spread_2,8,0,0.000,", "spread_3,4,2,500.000,0.0000 0.2500", "", "Range,DP,DPnorm", "2,0.4444,0.5714"})
        << QByteArray("parts=3 hits=4");
    // THE matches the, ignoring case. The shares are 10/14 and 4/14 against hits of 1/2 each, so
    // DP = 0.2143 and DPnorm = 0.2143/(1 - 4/14) = 0.3000.
    QTest::newRow("dispersion by speaker in some documents")
        << (QStringList{"dispersion", "--term", "THE", "--by", "speaker", "--docs", "spread_1,spread_2"} + kSpread)
        << csv({"Speaker,Tokens,Hits,\"Per 1,000\"", "B,10,1,100.000", "A,4,1,250.000", "", "Range,DP,DPnorm",
                "2,0.2143,0.3000"})
        << QByteArray();
}

// An empty note means standard error is not checked at all.
void TestCliKeywords::outputs() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, note);
    const Run run = run_cli(arguments);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, out);
    if (!note.isEmpty())
        QVERIFY2(run.err.contains(note), run.err.constData());
}

// Messages are matched with contains, so only a distinctive part of each is given.
void TestCliKeywords::refusals_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    // Excluding both speakers leaves the target with no tokens.
    QTest::newRow("empty target") << (QStringList{"keywords", "--except-speakers", "A,B"} + kKeyness)
                                  << QByteArray("The target has no tokens.");
    // With no scope options the target is everything, so the rest has no tokens to serve as the
    // reference.
    QTest::newRow("empty rest") << (QStringList{"keywords"} + kKeyness) << QByteArray("The reference has no tokens.");
    QTest::newRow("minimum below 1") << (QStringList{"keywords", "--speakers", "A", "--min", "0"} + kKeyness)
                                     << QByteArray("--min takes a whole number from 1");
    QTest::newRow("unknown reference speaker")
        << (QStringList{"keywords", "--speakers", "A", "--ref-speakers", "C"} + kKeyness)
        << QByteArray("No speaker named C");
    // A reference list of speakers and a reference list of exceptions are not accepted together.
    QTest::newRow("both reference speaker lists")
        << (QStringList{"keywords", "--ref-speakers", "A", "--ref-except-speakers", "B"} + kKeyness)
        << QByteArray("not both");
    QTest::newRow("dispersion without a term")
        << (QStringList{"dispersion"} + kSpread) << QByteArray("dispersion needs --term");
    QTest::newRow("unknown part kind") << (QStringList{"dispersion", "--term", "the", "--by", "line"} + kSpread)
                                       << QByteArray("--by takes document or speaker");
    // --plot takes only the .svg and .png suffixes.
    QTest::newRow("unknown picture format")
        << (QStringList{"dispersion", "--term", "the", "--plot", "plot.gif"} + kSpread) << QByteArray(".svg or .png");
    // Each filter matches something on its own, but B has no tokens in spread_3, so their
    // combination is empty.
    QTest::newRow("a scope without tokens")
        << (QStringList{"dispersion", "--term", "the", "--speakers", "B", "--docs", "spread_3"} + kSpread)
        << QByteArray("The scope has no tokens.");
}

// A refusal exits with status 1 and writes no CSV to standard output.
void TestCliKeywords::refusals() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    const Run run = run_cli(arguments);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.contains(message), run.err.constData());
}

// Each row gives a file name and the bytes the file must start with: the PNG signature or an XML
// declaration. The capital suffix checks that the format is chosen regardless of case.
void TestCliKeywords::plots_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("png") << "plot.png" << QByteArray("\x89PNG\r\n\x1a\n");
    QTest::newRow("svg, suffix in capitals") << "plot.SVG" << QByteArray("<?xml");
}

void TestCliKeywords::plots() {
    QFETCH(QString, name);
    QFETCH(QByteArray, start);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // Without a session (cron, ssh) Qt has no runtime folder: that is no business of the output.
    qunsetenv("XDG_RUNTIME_DIR");
    // -o sends the CSV to d.csv, so this one run must write both the table and the picture.
    const Run run =
        run_cli(QStringList{"dispersion", "--term", "the", "--plot", path, "-o", dir.filePath("d.csv")} + kSpread);
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.startsWith("parts="), run.err.constData());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith(start));
    // SVG is text, so the document names used as labels can be found in its bytes.
    if (start.startsWith("<?xml"))
        QVERIFY(bytes.contains("spread_3"));
    QVERIFY(QFile::exists(dir.filePath("d.csv")));
}

// The loop runs from 0 to 1000 inclusive, giving 1,001 speakers S0 to S1000, each saying the once.
// That is one part more than a plot allows.
void TestCliKeywords::plot_of_too_many_parts() {
    QTemporaryDir dir;
    QByteArray text;
    for (int i = 0; i <= 1000; ++i)
        text += "[S" + QByteArray::number(i) + "] the end\n";
    QFile transcript(dir.filePath("many.txt"));
    QVERIFY(transcript.open(QIODevice::WriteOnly) && transcript.write(text) == text.size());
    transcript.close();
    const QString csv = dir.filePath("d.csv");
    const Run run = run_cli({"dispersion", "--term", "the", "--by", "speaker", transcript.fileName(), "--plot",
                             dir.filePath("plot.png"), "-o", csv});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, QByteArray("A plot shows at most 1,000 parts, and this dispersion has 1,001: narrow the scope "
                                 "to plot it.\n"));
    // The refusal comes before any output: the folder afterwards holds only the transcript, with
    // neither plot.png nor d.csv.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"many.txt"});
}

QTEST_GUILESS_MAIN(TestCliKeywords)
#include "test_cli_keywords.moc"
