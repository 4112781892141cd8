// The transcript check: codes counted under the identity map, each flag in turn, suggestions,
// and what each document lacks.

#include "analysis/speaker_profile.h"
#include "analysis/transcript_check.h"
#include "analysis_helpers.h"

#include <QtTest>

#include <numeric>

using namespace pelmora;
using namespace test_helpers;

using Documents = std::vector<std::pair<QString, QString>>;
// Registers the vector of name and text pairs as a metatype, so that `QTest::addColumn<Documents>`
// and `QFETCH` can carry it as a data column.
Q_DECLARE_METATYPE(Documents)

namespace {

// "a" opens with talk before any tag and a stray '['; its last line holds a ']' outside every tag
// and the tag "[a [b]". JUSTICE BREYER is a variant of JUSTICE_BREYER (5 lines), JSUTICE_BREYER a
// typo of it (5 × 1 lines), JUSTICE_BREYRE is not (5 < 5 × 2). "MR X" and "Mr_X" tie on lines:
// the first by code point leads. [laughs] ends JUSTICE BREYER's talk when every tag is a speaker.
const Documents kCodes = {
    {QStringLiteral("a"), QStringLiteral("hi there [\n"
                                         "[JUSTICE_BREYER] one two\n"
                                         "[JUSTICE_BREYER] three\n"
                                         "[JUSTICE BREYER] four [laughs] five\n"
                                         "[JSUTICE_BREYER] six\n"
                                         "[] seven\n"
                                         "[inaudible 00:01:12] eight\n"
                                         "] odd [a [b] c]")},
    {QStringLiteral("b"), QStringLiteral("[JUSTICE_BREYER] x\n"
                                         "[JUSTICE_BREYER] y [JUSTICE_BREYER] z\n"
                                         "[JUSTICE_BREYER] w\n"
                                         "[JUSTICE_BREYRE] v\n"
                                         "[JUSTICE_BREYRE] u\n"
                                         "[MR X] t\n"
                                         "[Mr_X] s")},
};

// The header of the code table as `csv_of` prints it. Every expected string puts its rows right
// after it, so a change of column must be made here and in every expected row.
const QString kCodeHeader = QStringLiteral("Code,Lines,Documents,Tokens,Flag,Suggestion,Mapped to\n");
const QString kDocumentHeader =
    QStringLiteral("Document,Tokens Before First Speaker Tag,Unmatched Bracket Lines,Line Numbers\n");

// Joins `times` copies of `line` with '\n' and no trailing newline, so callers put their own '\n'
// between blocks; zero copies give an empty string. For example, `repeated("[ABCDG] g", 5)` gives
// five lines, which is 5 lines and 5 tokens for ABCDG.
QString repeated(const QString& line, int times) {
    QStringList out;
    for (int i = 0; i < times; ++i)
        out.append(line);
    return out.join(QLatin1Char('\n'));
}

} // namespace

// Each `*_data` slot fills the rows that QtTest hands, one at a time, to the slot of the same name
// without the suffix.
class TestTranscriptCheck : public QObject {
    Q_OBJECT

private slots:
    void check_data();
    void check();
    void osa_distances_data();
    void osa_distances();
    void keys_and_annotations_data();
    void keys_and_annotations();
    void suggestions_into_the_map();
    void cancelled();
};

// Each row gives the documents, a speaker map as CSV bytes (empty for no map), and the whole
// expected CSV of both tables.
void TestTranscriptCheck::check_data() {
    QTest::addColumn<Documents>("documents");
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QString>("csv");

    // Code rows run by lines, most first, then by code point, which is why "" and 'J' come before
    // 'M', then 'a', 'i' and 'l'. JUSTICE_BREYER has 5 lines: two in "a" and three in "b", where
    // "y … z" shares one line. It has 7 tokens: one two three, then x y z w.
    QTest::newRow("each flag; tokens as if unmapped; unmatched brackets")
        << kCodes << QByteArray()
        << kCodeHeader +
               "JUSTICE_BREYER,5,2,7,,,\n"
               "JUSTICE_BREYRE,2,1,2,,,\n"
               ",1,1,1,empty,,\n"
               "JSUTICE_BREYER,1,1,1,typo,JUSTICE_BREYER,\n"
               "JUSTICE BREYER,1,1,1,variant,JUSTICE_BREYER,\n"
               "MR X,1,1,1,,,\n"
               "Mr_X,1,1,1,variant,MR X,\n"
               "a [b,1,1,1,annotation,annotation,\n"
               "inaudible 00:01:12,1,1,2,annotation,annotation,\n"
               "laughs,1,1,1,annotation,annotation,\n"
               "\n" +
               kDocumentHeader + "a,2,2,1 8\nb,0,0,\n";
    // A map makes [note] an annotation: the talk after it is before the first speaker tag,
    // while the code table still counts it for note.
    QTest::newRow("the map decides only the tokens before the first speaker tag")
        << Documents{{QStringLiteral("c"), QStringLiteral("[note] so so\n[A] yes")}}
        << QByteArray("code,speaker\nnote,\n")
        << kCodeHeader + "A,1,1,1,,,\nnote,1,1,2,annotation,annotation,annotation\n\n" + kDocumentHeader + "c,2,0,\n";
    // ABCDE is one edit from ABCDF, ABCDG and ABCD. ABCDF and ABCDG tie at 5 lines, so ABCDF wins
    // by code point. ABCD, also one edit from ABCDF and outweighed five to one, gets no flag,
    // since its key is short. ABCXZ's near code ABCXY has only 4 lines, which is under 5 × 1.
    QTest::newRow("typo: most lines, ties by code point; not for short keys or under 5x")
        << Documents{{QStringLiteral("t"), repeated(QStringLiteral("[ABCDG] g"), 5) + QLatin1Char('\n') +
                                               repeated(QStringLiteral("[ABCDF] f"), 5) + QLatin1Char('\n') +
                                               repeated(QStringLiteral("[ABCXY] y"), 4) +
                                               QStringLiteral("\n[ABCDE] e\n[ABCD] d\n[ABCXZ] z")}}
        << QByteArray()
        << kCodeHeader +
               "ABCDF,5,1,5,,,\n"
               "ABCDG,5,1,5,,,\n"
               "ABCXY,4,1,4,,,\n"
               "ABCD,1,1,1,,,\n"
               "ABCDE,1,1,1,typo,ABCDF,\n"
               "ABCXZ,1,1,1,,,\n"
               "\n" +
               kDocumentHeader + "t,0,0,\n";
    // The last name part, upper-cased, of a code with another key and at least 5x the lines;
    // a typo comes first; parts under 4 characters and codes under 5x never count.
    QTest::newRow("similar: the same last name part as a code used five times as often")
        << Documents{{QStringLiteral("s"),
                      repeated(QStringLiteral("[JUSTICE_ALITO] a"), 5) + QLatin1Char('\n') +
                          repeated(QStringLiteral("[JUSTICE_GORSUCH] g"), 5) + QLatin1Char('\n') +
                          repeated(QStringLiteral("[JUSTICE_KAVANAUGH] k"), 5) + QLatin1Char('\n') +
                          repeated(QStringLiteral("[MR_OLSON] o"), 5) + QLatin1Char('\n') +
                          repeated(QStringLiteral("[JUSTICE_LEE] l"), 5) + QLatin1Char('\n') +
                          repeated(QStringLiteral("[MR_BREYER] b"), 5) + QLatin1Char('\n') +
                          repeated(QStringLiteral("[JUSTICE_BREYER] b"), 5) + QLatin1Char('\n') +
                          repeated(QStringLiteral("[JUSTICE_THOMAS] t"), 4) + QLatin1Char('\n') +
                          QStringLiteral("[JUDGE_ALITO] a\n[JUST_GORSUCH] g\n[JUSTICE_TO_KAVANAUGH] k\n"
                                         "[MR_MR_OLSON] o\n[Judge Alito 2] x\n[JUDGE_LEE] l\n[JUDGE_BREYER] b\n"
                                         "[JUDGE_THOMAS] t\n[JUSTICE_ALIT] a")}}
        << QByteArray()
        << kCodeHeader +
               "JUSTICE_ALITO,5,1,5,,,\n"
               "JUSTICE_BREYER,5,1,5,,,\n"
               "JUSTICE_GORSUCH,5,1,5,,,\n"
               "JUSTICE_KAVANAUGH,5,1,5,,,\n"
               "JUSTICE_LEE,5,1,5,,,\n"
               "MR_BREYER,5,1,5,,,\n"
               "MR_OLSON,5,1,5,,,\n"
               "JUSTICE_THOMAS,4,1,4,,,\n"
               "JUDGE_ALITO,1,1,1,similar,JUSTICE_ALITO,\n"
               "JUDGE_BREYER,1,1,1,similar,JUSTICE_BREYER,\n"
               "JUDGE_LEE,1,1,1,,,\n"
               "JUDGE_THOMAS,1,1,1,,,\n"
               "JUSTICE_ALIT,1,1,1,typo,JUSTICE_ALITO,\n"
               "JUSTICE_TO_KAVANAUGH,1,1,1,similar,JUSTICE_KAVANAUGH,\n"
               "JUST_GORSUCH,1,1,1,similar,JUSTICE_GORSUCH,\n"
               "Judge Alito 2,1,1,1,,,\n"
               "MR_MR_OLSON,1,1,1,similar,MR_OLSON,\n"
               "\n" +
               kDocumentHeader + "s,0,0,\n";
    // Mapped to reads the map's entry for every document; the code table still counts unmapped.
    QTest::newRow("mapped to: a speaker, annotation, per document, nothing")
        << Documents{{QStringLiteral("one"), QStringLiteral("[A_] a\n[laughs] b\n[CJ] c\n[B] d\n[INT] e")},
                     {QStringLiteral("two"), QStringLiteral("[CJ] f\n[B] g")}}
        << QByteArray("code,speaker,document\nA_,A,\nlaughs,,\nCJ,REHNQUIST,one\nCJ,ROBERTS,two\nB,B2,\n"
                      "B,,one\n")
        << kCodeHeader +
               "B,2,2,2,,,B2\n"
               "CJ,2,2,2,,,per document\n"
               "A_,1,1,1,,,A\n"
               "INT,1,1,1,,,\n"
               "laughs,1,1,1,annotation,annotation,annotation\n"
               "\n" +
               kDocumentHeader + "one,0,0,\ntwo,0,0,\n";
}

// Builds a token layer from the documents and the map, runs the check on it, and compares the two
// rendered tables with the expected CSV.
void TestTranscriptCheck::check() {
    QFETCH(Documents, documents);
    QFETCH(QByteArray, map);
    QFETCH(QString, csv);
    const auto layer = layer_of(documents, map);
    const auto check = check_transcripts(layer);
    // A null result is what `cancelled()` expects from a set flag. Here nothing cancels, so the
    // result must be present before it is rendered.
    QVERIFY(check);
    QCOMPARE(csv_of(check_tables(check)), csv);
}

// Each row gives two strings and their optimal string alignment distance.
void TestTranscriptCheck::osa_distances_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("distance");
    QTest::newRow("equal") << "BREYER"
                           << "BREYER" << 0;
    QTest::newRow("empty") << ""
                           << "ABC" << 3;
    QTest::newRow("adjacent transposition") << "JSUTICE"
                                            << "JUSTICE" << 1;
    QTest::newRow("insertion") << "BREYER"
                               << "BREYERE" << 1;
    QTest::newRow("deletion") << "BREYER"
                              << "BEYER" << 1;
    QTest::newRow("substitution") << "GINSBURG"
                                  << "GINSBERG" << 1;
    // Under optimal string alignment, "CA"→"ABC" costs 3. The cheaper path of transposing to "AC"
    // and then inserting B would edit the transposed pair a second time, which this distance
    // forbids.
    QTest::newRow("no substring edited twice") << "CA"
                                               << "ABC" << 3;
    QTest::newRow("two edits") << "KITTEN"
                               << "SITTIN" << 2;
    // Each string holds two code points, and the second is a surrogate pair in UTF-16. The 1 is
    // one substituted code point.
    QTest::newRow("code points, not UTF-16 units")
        << QString::fromUtf8("A\U0001D400") << QString::fromUtf8("A\U0001D401") << 1;
}

// Both argument orders are compared, so every row also requires that the distance be symmetric.
void TestTranscriptCheck::osa_distances() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, distance);
    QCOMPARE(osa_distance(a, b), distance);
    QCOMPARE(osa_distance(b, a), distance);
}

// Each row gives a raw code, its comparison key, its last name part and whether it looks like an
// annotation.
void TestTranscriptCheck::keys_and_annotations_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("last"); // the last name part
    QTest::addColumn<bool>("annotation");
    QTest::newRow("blank and underscore go") << "JUSTICE BREYER"
                                             << "JUSTICEBREYER"
                                             << "BREYER" << false;
    QTest::newRow("case goes") << "Justice_Breyer"
                               << "JUSTICEBREYER"
                               << "BREYER" << false;
    // The apostrophe, the full stop and the hyphen are dropped from the key and also split name
    // parts, so the last part of "Mr. O'Neil-2" is just "2".
    QTest::newRow("punctuation goes, decimal digits stay") << "Mr. O'Neil-2"
                                                           << "MRONEIL2"
                                                           << "2" << false;
    // The key upper-cases fully, so 'ß' becomes "SS". Among these rows, a code with lower-case
    // letters and no capitals, such as this one, counts as an annotation, while the mixed
    // "Justice_Breyer" does not.
    QTest::newRow("full upper-casing") << QString::fromUtf8("straße") << "STRASSE"
                                       << "STRASSE" << true;
    // '²' is no decimal digit, so it is dropped and the key is just "X".
    QTest::newRow("a superscript digit is no decimal digit") << QString::fromUtf8("X²") << "X"
                                                             << "X" << false;
    QTest::newRow("other scripts' digits stay")
        << QString::fromUtf8("MR P٣") << QString::fromUtf8("MRP٣") << QString::fromUtf8("P٣") << false;
    // Digits and the colon split parts, so the last part is "05". The time stamp "10:05" makes
    // this capitals-only code an annotation, while "1:5" in the next row does not.
    QTest::newRow("a time stamp among capitals") << "Q 10:05"
                                                 << "Q1005"
                                                 << "05" << true;
    QTest::newRow("not a time stamp") << "NOTE 1:5"
                                      << "NOTE15"
                                      << "5" << false;
    // 'ǅ' upper-cases to 'Ǆ', but being title-case it counts as neither capital nor lower-case, so
    // the code is no annotation.
    QTest::newRow("a title-case letter is neither")
        << QString::fromUtf8("ǅ") << QString::fromUtf8("Ǆ") << QString::fromUtf8("Ǆ") << false;
    QTest::newRow("digits only") << "123"
                                 << "123"
                                 << "123" << false;
    // The trailing colon goes, so the last part is KAVANAUGH. `check_data` needs this to rank
    // JUSTICE_TO_KAVANAUGH as similar to JUSTICE_KAVANAUGH.
    QTest::newRow("trailing punctuation") << "JUSTICE_TO_KAVANAUGH:"
                                          << "JUSTICETOKAVANAUGH"
                                          << "KAVANAUGH" << false;
    // Letters outside the BMP stay as their surrogate pairs in both the key and the last part.
    QTest::newRow("letters beyond the basic plane")
        << QString::fromUtf8("MR 𝐀𝐁") << QString::fromUtf8("MR𝐀𝐁") << QString::fromUtf8("𝐀𝐁") << false;
    // Nothing survives, so both the key and the last part are empty strings.
    QTest::newRow("nothing to keep") << "--"
                                     << ""
                                     << "" << false;
}

// Runs the three helpers on the same code, so each row fixes how they agree on it.
void TestTranscriptCheck::keys_and_annotations() {
    QFETCH(QString, code);
    QFETCH(QString, key);
    QFETCH(QString, last);
    QFETCH(bool, annotation);
    QCOMPARE(code_key(code), key);
    QCOMPARE(last_name_part(code), last);
    QCOMPARE(looks_like_annotation(code), annotation);
}

// Passes every row index, 0 to n-1, so `suggested_entries` itself must skip rows with no flag.
// Typo and variant rows give their suggestion as the speaker, and annotation rows give an empty
// speaker.
void TestTranscriptCheck::suggestions_into_the_map() {
    const auto layer = layer_of(kCodes);
    const auto check = check_transcripts(layer);
    std::vector<int> every_row(check->codes.size());
    std::iota(every_row.begin(), every_row.end(), 0);
    SpeakerMap map;
    for (const SpeakerMap::Entry& e : suggested_entries(*check, every_row))
        map.set(e.code, e.speaker);
    // CRLF is turned into LF so that the comparison depends only on the entries and not on the
    // line endings of `to_csv`.
    QCOMPARE(QString::fromUtf8(map.to_csv()).replace(QLatin1String("\r\n"), QLatin1String("\n")),
             QStringLiteral("code,speaker\n"
                            "JSUTICE_BREYER,JUSTICE_BREYER\n"
                            "JUSTICE BREYER,JUSTICE_BREYER\n"
                            "Mr_X,MR X\n"
                            "a [b,\n"
                            "inaudible 00:01:12,\n"
                            "laughs,\n"));
    // With the map the spellings are one speaker and the notes no speaker at all.
    const auto mapped = TokenLayer::build(layer->table(), map);
    QString error;
    // Builds a profile over the rebuilt layer. `{}` asks `resolve_scope` for its default scope,
    // and its result is dereferenced directly.
    const auto profile = speaker_profile(mapped, *resolve_scope(*mapped, {}, &error), false);
    // Row 0 now bears the merged name, so the map entries took effect when the layer was rebuilt
    // from the same table.
    QCOMPARE(profile->text(0, 0), QStringLiteral("JUSTICE_BREYER"));
    QCOMPARE(profile->text(0, 1), QStringLiteral("10"));
    // Rows 0 and 1 are JUSTICE_BREYER and JUSTICE_BREYRE, neither of which is flagged, so they
    // suggest nothing.
    QVERIFY(suggested_entries(*check, {0, 1}).empty());
}

// A flag already set before the call makes `check_transcripts` return a null result instead of a
// partial check.
void TestTranscriptCheck::cancelled() {
    CancelFlag cancel{true};
    QVERIFY(!check_transcripts(layer_of(kCodes), &cancel));
}

// Supplies `main` without a GUI application. The moc include that follows is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestTranscriptCheck)
#include "test_transcript_check.moc"
