// pelmora-cli speakers, check and concordance --sort on the fixtures of tests/data, byte for byte.

#include "../hostile_files.h"
#include "cli_support.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// speakers.txt: None says "hello there"; INT talks across a blank line and an annotation;
// A_ is mapped to A. speakers_two.txt: B, then INT.
const QStringList kTalk{"--speaker-map", "speakers_map.csv", "speakers.txt", "speakers_two.txt"};

// Returns the full path of the written file. A failed open or a short write stops the whole test
// program through qFatal, not just one row.
QString write_file(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write a test file");
    return file.fileName();
}

} // namespace

class TestCliSpeakers : public QObject {
    Q_OBJECT

private slots:
    void tables_data();
    void tables();
    void refusals_data();
    void refusals();
    void hostile_speaker_maps_data();
    void hostile_speaker_maps();
    void warning_for_a_code_that_occurs_nowhere();
    void help_names_every_command_and_option();
};

// In every row, standard output must match exactly and standard error must start with the totals.
// The seconds value that ends the totals is left open.
void TestCliSpeakers::tables_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QByteArray>("totals"); // the start of stderr

    // INT has 7 of the 15 tokens, which is 46.67 percent. 7 tokens over 2 turns give MLT 3.50, and
    // 6 types over 7 tokens give TTR 0.8571. Rows run by tokens, highest first, and A comes before
    // None at the tie of 2.
    QTest::newRow("profile") << QStringList{"speakers"} + kTalk
                             << QByteArray("Speaker,Tokens,Share,Turns,MLT,Types,TTR,STTR,Documents\r\n"
                                           "INT,7,46.67,2,3.50,6,0.8571,,2\r\n"
                                           "B,4,26.67,2,2.00,3,0.7500,,2\r\n"
                                           "A,2,13.33,2,1.00,2,1.0000,,1\r\n"
                                           "None,2,13.33,1,2.00,2,1.0000,,1\r\n")
                             << QByteArray("rows=4 tokens=15 seconds=");
    // Excluding A removes its 2 tokens, leaving 13. Per 1,000 is hits over the row's tokens, so 2
    // of 6 is 333.333. A speaker with no hits in a document still gets a row.
    QTest::newRow("a term by speaker and document, in a scope")
        << QStringList{"speakers", "--term=yes", "--by-document", "--except-speakers", "A"} + kTalk
        << QByteArray("Document,Speaker,Hits,Tokens,\"Per 1,000\"\r\n"
                      "speakers,INT,2,6,333.333\r\n"
                      "speakers,B,0,1,0.000\r\n"
                      "speakers,None,0,2,0.000\r\n"
                      "speakers_two,B,2,3,666.667\r\n"
                      "speakers_two,INT,0,1,0.000\r\n")
        << QByteArray("rows=5 hits=4 tokens=13 seconds=");
    // The code table counts as if unmapped: "and" follows [laughs]; A_ ties with A and comes later.
    QTest::newRow("check") << QStringList{"check"} + kTalk
                           << QByteArray("Code,Lines,Documents,Tokens,Flag,Suggestion,Mapped to\r\n"
                                         "INT,3,2,5,,,\r\n"
                                         "B,2,2,4,,,\r\n"
                                         "A,1,1,1,,,\r\n"
                                         "A_,1,1,1,variant,A,A\r\n"
                                         "laughs,1,1,2,annotation,annotation,annotation\r\n"
                                         "\r\n"
                                         "Document,Tokens Before First Speaker Tag,Unmatched Bracket Lines,"
                                         "Line Numbers\r\n"
                                         "speakers,2,0,\r\n"
                                         "speakers_two,0,0,\r\n")
                           << QByteArray("codes=5 flagged=2 unmatched_bracket_lines=0 seconds=");
    // notes.txt: a heading, "(inaudible)" and "(laughs)" in CJ's turns, "(Laughter.)" on a line of its own.
    QTest::newRow("notes are speech by default")
        << QStringList{"speakers", "notes.txt"}
        << QByteArray("Speaker,Tokens,Share,Turns,MLT,Types,TTR,STTR,Documents\r\n"
                      "CJ,9,56.25,2,4.50,9,1.0000,,1\r\n"
                      "None,4,25.00,1,4.00,4,1.0000,,1\r\n"
                      "MR_A,3,18.75,1,3.00,3,1.0000,,1\r\n")
        << QByteArray("rows=3 tokens=16 seconds=");
    // With --notes, CJ drops from 9 tokens to 7 and MR_A from 3 to 2, and None loses its row.
    // Shares are then taken of 9 tokens, so 7/9 is 77.78.
    QTest::newRow("--notes: a note counts for no one")
        << QStringList{"speakers", "--notes", "notes.txt"}
        << QByteArray("Speaker,Tokens,Share,Turns,MLT,Types,TTR,STTR,Documents\r\n"
                      "CJ,7,77.78,2,3.50,7,1.0000,,1\r\n"
                      "MR_A,2,22.22,1,2.00,2,1.0000,,1\r\n")
        << QByteArray("rows=2 tokens=9 seconds=");
    // laughter occurs only inside a note, so there are no hits at all, yet each speaker keeps a
    // row of zeros.
    QTest::newRow("--notes: a hit inside a note is no hit")
        << QStringList{"speakers", "--term", "laughter", "--notes", "notes.txt"}
        << QByteArray("Speaker,Hits,Tokens,\"Per 1,000\",Documents with hits,Documents,Range\r\n"
                      "CJ,0,7,0.000,0,1,0.00\r\n"
                      "MR_A,0,2,0.000,0,1,0.00\r\n")
        << QByteArray("rows=2 hits=0 tokens=9 seconds=");
    // check counts tokens the same way as the --notes profile, giving CJ 7 and MR_A 2.
    QTest::newRow("--notes: the check's token counts follow")
        << QStringList{"check", "--notes", "notes.txt"}
        << QByteArray("Code,Lines,Documents,Tokens,Flag,Suggestion,Mapped to\r\n"
                      "CJ,2,1,7,,,\r\n"
                      "MR_A,1,1,2,,,\r\n"
                      "\r\n"
                      "Document,Tokens Before First Speaker Tag,Unmatched Bracket Lines,Line Numbers\r\n"
                      "notes,0,0,\r\n")
        << QByteArray("codes=2 flagged=0 unmatched_bracket_lines=0 seconds=");
    // INT is Host in speakers_two and Interviewer elsewhere; B is an annotation in speakers only.
    QTest::newRow("a map with entries for one document")
        << QStringList{"speakers", "--speaker-map", "speakers_map_documents.csv", "speakers.txt", "speakers_two.txt"}
        << QByteArray("Speaker,Tokens,Share,Turns,MLT,Types,TTR,STTR,Documents\r\n"
                      "Interviewer,6,40.00,1,6.00,5,0.8333,,1\r\n"
                      "B,3,20.00,1,3.00,2,0.6667,,1\r\n"
                      "A,2,13.33,1,2.00,2,1.0000,,1\r\n"
                      "None,2,13.33,1,2.00,2,1.0000,,1\r\n"
                      "A_,1,6.67,1,1.00,1,1.0000,,1\r\n"
                      "Host,1,6.67,1,1.00,1,1.0000,,1\r\n")
        << QByteArray("rows=6 tokens=15 seconds=");
    // In the row above, the same map splits INT into Interviewer and Host and leaves A_ its own
    // row. Here B's Mapped to reads per document because no single name applies to it. A_ keeps
    // its variant suggestion A but has an empty Mapped to.
    QTest::newRow("check: Mapped to under a map with entries for one document")
        << QStringList{"check", "--speaker-map", "speakers_map_documents.csv", "speakers.txt", "speakers_two.txt"}
        << QByteArray("Code,Lines,Documents,Tokens,Flag,Suggestion,Mapped to\r\n"
                      "INT,3,2,5,,,Interviewer\r\n"
                      "B,2,2,4,,,per document\r\n"
                      "A,1,1,1,,,\r\n"
                      "A_,1,1,1,variant,A,\r\n"
                      "laughs,1,1,2,annotation,annotation,annotation\r\n"
                      "\r\n"
                      "Document,Tokens Before First Speaker Tag,Unmatched Bracket Lines,Line Numbers\r\n"
                      "speakers,2,0,\r\n"
                      "speakers_two,0,0,\r\n")
        << QByteArray("codes=5 flagged=2 unmatched_bracket_lines=0 seconds=");
    // R1 of the rows: we, yes (three lines down), yes, walking.
    QTest::newRow("concordance sorted by R1") << QStringList{"concordance", "--term", "yes", "--sort", "R1", "kwic.txt"}
                                              << QByteArray("Code,Line,Left Context,Token,Right Context,Source\r\n"
                                                            "B,4,yes [B] ,yes, Walking home,kwic\r\n"
                                                            "A,1,[A] ,yes,\", we walked more text, yes\",kwic\r\n"
                                                            "A,2,\"[A] yes, we walked more text, \",yes,,kwic\r\n"
                                                            "A,4,,yes, [B] yes Walking home,kwic\r\n")
                                              << QByteArray("count=4 seconds=");
}

// Unlike the collocates tests, the totals must open standard error, so any line printed ahead of
// them fails the row.
void TestCliSpeakers::tables() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, totals);
    const Run run = run_cli(arguments);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, csv);
    QVERIFY2(run.err.startsWith(totals), run.err.constData());
}

void TestCliSpeakers::refusals_data() {
    QTest::addColumn<QStringList>("arguments");
    // A non-empty map is written to a temporary file and passed as the last option.
    QTest::addColumn<QByteArray>("map"); // written to map.csv in a temporary folder when given
    QTest::addColumn<QByteArray>("message");
    // Every name in --speakers is checked: INT exists, but NOPE refuses the whole run.
    QTest::newRow("unknown speaker") << QStringList{"speakers", "--speakers", "INT,NOPE"} + kTalk << QByteArray()
                                     << QByteArray("No speaker named NOPE in the loaded documents.\n");
    // The map renames A_ to A, so A_ is no speaker name and naming it is refused.
    QTest::newRow("an alias's source is no speaker name")
        << QStringList{"speakers", "--term", "yes", "--except-speakers", "A_"} + kTalk << QByteArray()
        << QByteArray("No speaker named A_ in the loaded documents.\n");
    QTest::newRow("the null speaker cannot be named")
        << QStringList{"speakers", "--except-speakers", "None"} + kTalk << QByteArray()
        << QByteArray("None is the talk before a document's first speaker tag, not a speaker name: a list of "
                      "speakers never holds it, a list of exceptions always keeps it.\n");
    QTest::newRow("unknown document") << QStringList{"speakers", "--docs", "speakers,three"} + kTalk << QByteArray()
                                      << QByteArray("No document named three is loaded.\n");
    QTest::newRow("a malformed speaker map")
        << QStringList{"check", "speakers.txt"} << QByteArray("code,speaker\n\nlaughs,\nA_,A,B\n")
        << QByteArray(": line 4: 3 fields where code,speaker has 2\n");
    QTest::newRow("a three-column map with a short record")
        << QStringList{"check", "speakers.txt"} << QByteArray("code,speaker,document\nA_,A,\nlaughs,\n")
        << QByteArray(": line 3: 2 fields where code,speaker,document has 3\n");
    QTest::newRow("check covers every document")
        << QStringList{"check", "--docs", "speakers"} + kTalk << QByteArray()
        << QByteArray("The command check does not take --docs (see --help)\n");
    QTest::newRow("unknown sort key")
        << QStringList{"concordance", "--term", "yes", "--sort", "R1,Speaker", "kwic.txt"} << QByteArray()
        << QByteArray(
               "Unknown sort key 'Speaker': the keys are L3, L2, L1, Node, R1, R2, R3, Code, Source and Line.\n");
    // Each key here is valid; the refusal is only for there being four.
    QTest::newRow("four sort keys") << QStringList{"concordance", "--term", "yes", "--sort", "L1,R1,R2,R3", "kwic.txt"}
                                    << QByteArray() << QByteArray("At most 3 sort keys, not 4.\n");
}

// Standard error is matched at its end, so the map's temporary path before ': line' is not pinned.
// It must hold no seconds= totals, which shows that no table was made.
void TestCliSpeakers::refusals() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, map);
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    if (!map.isEmpty())
        arguments << QStringLiteral("--speaker-map") << write_file(dir, QStringLiteral("map.csv"), map);
    const Run run = run_cli(arguments);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.endsWith(message), run.err.constData());
    QVERIFY2(!run.err.contains("seconds="), run.err.constData());
}

// A speaker map is checked before it is opened, as a transcript is: no wait on a FIFO, no endless
// device, no file larger than a map can be.
void TestCliSpeakers::hostile_speaker_maps_data() {
    // kind selects what make_hostile_file builds; reason is the text expected after the path in
    // the message.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << "folder"
                              << "it is a folder";
    QTest::newRow("a FIFO") << "fifo"
                            << "it is not a regular file";
    QTest::newRow("a link to /dev/zero") << "zero"
                                         << "it is not a regular file";
    QTest::newRow("a link to /dev/urandom") << "urandom"
                                            << "it is not a regular file";
    QTest::newRow("a file over the limit") << "sparse"
                                           << "it is too large (1126.4 MB; the limit is 64 MB)";
}

// Standard error must equal the whole sentence, including the path returned for the hostile file.
// Status 1 and an empty standard output show that the map is refused before any table.
void TestCliSpeakers::hostile_speaker_maps() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = test_helpers::make_hostile_file(dir.path(), kind);
    const Run run = run_cli({"speakers", "--speaker-map", path, "speakers.txt"});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, QStringLiteral("The speaker map %1 cannot be read: %2\n").arg(path, reason).toUtf8());
}

// GHOST occurs in no document, and speakers_two is not loaded since only speakers.txt is given.
// The document gets a single warning even though two entries name it. Both warnings come before
// the totals line, and the run still succeeds.
void TestCliSpeakers::warning_for_a_code_that_occurs_nowhere() {
    QTemporaryDir dir;
    const QString map = write_file(dir, QStringLiteral("map.csv"),
                                   "code,speaker,document\nA_,A,\nGHOST,A,\nA_,B,speakers_two\nB,A,speakers_two\n");
    const Run run = run_cli({"speakers", "--speakers", "A", "--speaker-map", map, "speakers.txt"});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.startsWith("Warning: the speaker map has an entry for GHOST, which occurs in no document.\n"
                                "Warning: the speaker map has an entry for the document speakers_two, which is not "
                                "loaded.\n"
                                "rows=1 "),
             run.err.constData());
    // A_ merges into A, so A holds 2 tokens in 2 turns and 100 percent of the selected scope.
    QCOMPARE(
        run.out,
        QByteArray("Speaker,Tokens,Share,Turns,MLT,Types,TTR,STTR,Documents\r\nA,2,100.00,2,1.00,2,1.0000,,1\r\n"));
}

// Each fragment must occur somewhere in the help text on standard output, and a failure names the
// missing fragment.
void TestCliSpeakers::help_names_every_command_and_option() {
    const Run run = run_cli({"--help"});
    QCOMPARE(run.status, 0);
    for (const char* word : {"  speakers [--term T", "  check [--speaker-map FILE]", "--sort K1[,K2[,K3]]",
                             "--by-document", "--except-speakers", "--speaker-map FILE", "code,speaker,document",
                             "--notes", "Per 1,000", "STTR", "similar", "Mapped to", "Unmatched Bracket Lines"})
        QVERIFY2(run.out.contains(word), word);
}

QTEST_GUILESS_MAIN(TestCliSpeakers)
#include "test_cli_speakers.moc"
