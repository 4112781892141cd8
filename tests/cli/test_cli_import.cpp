// pelmora-cli on transcripts of other formats: import, the times of lines and concordance rows.

#include "cli_support.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs the tool's import, lines and concordance commands on timed and untimed transcripts and
// compares what they write. kMeeting is the plain text expected from meeting.vtt both on standard
// output and in a file written by a folder import, so both routes must give the same bytes. Reader
// failures and name clashes are expected to exit with status 2 and usage errors with status 1. The
// lines and concordance tests pin cue times in milliseconds and the Start and End columns in
// seconds.
const QByteArray kMeeting = "[Anna] We walk to the river (birds)\nand walk back.\n[Ben] Nice walk.\n";

// On a failed open this returns a marker that no expected value equals, so the comparison fails
// with a readable difference.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot read>");
}

} // namespace

class TestCliImport : public QObject {
    Q_OBJECT

private slots:
    void import_one_file_data();
    void import_one_file();
    void import_into_folder();
    void refusals_data();
    void refusals();
    void lines_with_times();
    void concordance_with_times_data();
    void concordance_with_times();
};

void TestCliImport::import_one_file_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("out");
    // -o - writes to standard output just as leaving out -o does, so both rows expect kMeeting.
    QTest::newRow("to standard output") << QStringList{"import", "meeting.vtt"} << kMeeting;
    QTest::newRow("-o -") << QStringList{"import", "meeting.vtt", "-o", "-"} << kMeeting;
    // Only the tiers named in --tiers are read from the TextGrid, and the result is a single line
    // of text.
    QTest::newRow("chosen tiers") << QStringList{"import", "--tiers", "Jun,events",
                                                 "../../samples/allotment_praat.TextGrid"}
                                  << QByteArray("[Jun] I can bring a new tap on Saturday (laughs) if someone holds the "
                                                "ladder.\n");
    // kwic.txt is written back with its blank line and the tag in the middle of a line, as loaded.
    QTest::newRow("bracket text as it loads")
        << QStringList{"import", "kwic.txt"}
        << QByteArray("[A] yes, we walked\nmore text, yes\n\nyes [B] yes\nWalking "
                      "home\n");
}

// Standard error is compared before status, so an unexpected warning shows up as the failure.
void TestCliImport::import_one_file() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, out);
    const Run run = run_cli(arguments);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, out);
}

// -o names a folder two levels below the temporary one that does not exist yet. The import must
// create it and write one .txt per input, named after the input's base name.
void TestCliImport::import_into_folder() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("made/here"));
    const Run run = run_cli({"import", "meeting.vtt", "../../samples/allotment_word.docx", "-o", out});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    // QDir(path) sorts by name, so this list is alphabetical whatever the order of the arguments.
    QCOMPARE(QDir(out).entryList(QDir::Files), (QStringList{"allotment_word.txt", "meeting.txt"}));
    QCOMPARE(read_all(out + QStringLiteral("/meeting.txt")), kMeeting);
    // Only the end of the converted .docx is pinned: its last paragraph as a speaker line.
    QVERIFY(read_all(out + QStringLiteral("/allotment_word.txt"))
                .endsWith("[Maya] Thank you, Jun. Let's write that down.\n"));
}

void TestCliImport::refusals_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("err");
    // One file that its reader refuses fails the whole run with status 2 even though the other
    // file reads. The message carries the reader's own line number.
    QTest::newRow("a file its reader refuses")
        << QStringList{"lines", "meeting.vtt", "broken.srt"} << 2
        << QByteArray("Could not read the file broken.srt: the block has no timing line (line 5).\n");
    QTest::newRow("importing it") << QStringList{"import", "broken.srt"} << 2
                                  << QByteArray("Could not read the file broken.srt: the block has no timing line "
                                                "(line 5).\n");
    // A tier that the EAF lacks is a read error of that file (status 2), not a usage error.
    QTest::newRow("a tier the file has not")
        << QStringList{"lines", "--tiers", "Maya,nobody", "../../samples/allotment_elan.eaf"} << 2
        << QByteArray("Could not read the file ../../samples/allotment_elan.eaf: it has no tier named nobody.\n");
    // Several inputs cannot share standard output, so without -o FOLDER this is a usage error with
    // status 1.
    QTest::newRow("several files, no folder") << QStringList{"import", "meeting.vtt", "kwic.txt"} << 1
                                              << QByteArray("import of several files needs -o FOLDER, a folder that "
                                                            "can be made\n");
    // The second path goes out to samples and back into tests/data, ending again in meeting.vtt,
    // so both inputs share the base name meeting. OUT is replaced by a temporary folder in
    // refusals().
    QTest::newRow("two files of one name")
        << QStringList{"import", "meeting.vtt", "../../samples/../tests/data/meeting.vtt", "-o", "OUT"} << 2
        << QByteArray("The file meeting alrady exists in corpus. Please rename it or upload another file\n");
}

// OUT is replaced only where it is a whole argument, anchored at both ends. Standard error must
// match in full, not as a prefix.
void TestCliImport::refusals() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, err);
    QTemporaryDir dir;
    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^OUT$")), dir.path());
    const Run run = run_cli(arguments);
    QCOMPARE(run.err, err);
    QCOMPARE(run.status, status);
}

// Each line of output is one JSON object. Lines from meeting.vtt carry start_ms and end_ms; lines
// from cat.txt have no time keys at all.
void TestCliImport::lines_with_times() {
    const Run run = run_cli({"lines", "meeting.vtt", "cat.txt"});
    QCOMPARE(run.status, 0);
    const QList<QByteArray> rows = run.out.split('\n');
    QCOMPARE(rows.size(), 6);
    // The first line has pre_line null because nothing comes before it in its document. Its cue
    // runs from 1000 to 2500 ms.
    QCOMPARE(rows[0],
             QByteArray("{\"file_name\":\"meeting\",\"line_number\":1,\"speaker_name\":[\"Anna\"],\"pre_line\":null,"
                        "\"current_line\":\"[Anna] We walk to the river (birds)\",\"next_line\":\"and walk "
                        "back.\",\"start_ms\":1000,\"end_ms\":2500}"));
    // The third vtt line is the last of its document, so next_line is null rather than the first
    // line of cat.txt.
    QVERIFY(rows[2].endsWith(",\"next_line\":null,\"start_ms\":4000,\"end_ms\":5250}"));
    // cat.txt has no times, so its record closes right after next_line.
    QVERIFY(rows[3].endsWith(",\"next_line\":\"the END\"}"));
}

// Times print in seconds with three decimals, 2500 ms as 2.500. kwic.txt rows leave Start and End
// empty, hence the two trailing commas. Fields that hold a comma are quoted.
void TestCliImport::concordance_with_times_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("out");
    const QByteArray header = "Code,Line,Left Context,Token,Right Context,Source,Start,End\r\n";
    const QByteArray anna =
        "Anna,2,[Anna] We walk to the river (birds) and ,walk, back. [Ben] Nice walk.,meeting,2.500,4.000\r\n";
    const QByteArray a = "A,1,\"[A] yes, we \",walked,\" more text, yes\",kwic,,\r\n";
    // --match starts finds both walk and Walking, ignoring case. The contexts run across line
    // breaks and into the next speaker's turn.
    QTest::newRow("times after Source, empty where none")
        << QStringList{"concordance", "--term", "walk", "--match", "starts", "--times", "meeting.vtt", "kwic.txt"}
        << header + "Anna,1,[Anna] We ,walk, to the river (birds) and walk back.,meeting,1.000,2.500\r\n" + anna +
               "Ben,3,and walk back. [Ben] Nice ,walk,.,meeting,4.000,5.250\r\n" + a +
               "B,5,yes [B] yes ,Walking, home,kwic,,\r\n";
    // The L1 words are and, Nice, We, we and yes. Byte order would put Nice first, so the sort
    // ignores case, and the tied We and we keep their input order.
    QTest::newRow("sorted rows keep their times")
        << QStringList{"concordance", "--term", "walk", "--match",     "starts",
                       "--times",     "--sort", "L1",   "meeting.vtt", "kwic.txt"}
        << header + anna + "Ben,3,and walk back. [Ben] Nice ,walk,.,meeting,4.000,5.250\r\n" +
               "Anna,1,[Anna] We ,walk, to the river (birds) and walk back.,meeting,1.000,2.500\r\n" + a +
               "B,5,yes [B] yes ,Walking, home,kwic,,\r\n";
}

// Only status and standard output are checked here; standard error is not.
void TestCliImport::concordance_with_times() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, out);
    const Run run = run_cli(arguments);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, out);
}

QTEST_GUILESS_MAIN(TestCliImport)
#include "test_cli_import.moc"
