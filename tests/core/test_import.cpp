// Transcript formats to bracket text: per format a table of sources with the text and times
// worked out by hand, then loading them as files.

#include "corpus/ingestion.h"
#include "import/import.h"

#include <KZip>

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

using namespace pelmora;

namespace {

// A converted source as the tables give it: the text, the times ("start/end" per line, "-" for
// none), or the refusal ("reason (line N)").
struct Converted {
    // Bracket text as converted, one line per document line, each ending in a newline.
    QString text;
    // One "start/end" pair per line, separated by blanks; "-" marks a missing time.
    QString times;
    // Empty on success; otherwise the reason, with "(line N)" appended when the importer names a
    // line.
    QString error;
};

// A missing time prints as "-", so "-/-" is a line with neither start nor end.
QString time_text(const std::optional<std::int64_t>& ms) {
    return ms ? QString::number(*ms) : QStringLiteral("-");
}

// Imports the source under the document name "doc" and flattens it into a Converted. On refusal
// only error is set, with the line appended when error.line is above 0, so refusals without a
// position (a zip that is no Word document, JSON of the wrong shape) show the bare reason. tiers
// stays unset by default; the tiers slot passes a list.
Converted convert(SourceFormat format, const QByteArray& source, const std::optional<QStringList>& tiers = {}) {
    ImportError error;
    const auto doc = import_transcript(format, source, QStringLiteral("doc"), tiers, &error);
    if (!doc)
        return {{}, {}, error.line > 0 ? QStringLiteral("%1 (line %2)").arg(error.reason).arg(error.line) : error.reason};
    Converted c;
    QStringList times;
    // Every line gets a trailing newline, so a document without lines yields empty text and empty
    // times, as the header-only and no-tiers rows expect.
    for (int i = 0; i < doc->line_count(); ++i) {
        c.text += doc->line(i) + QLatin1Char('\n');
        times.append(time_text(doc->start_ms(i)) + QLatin1Char('/') + time_text(doc->end_ms(i)));
    }
    c.times = times.join(QLatin1Char(' '));
    return c;
}

// Columns shared by the per-format _data slots; row and refused fill them in this order.
void add_columns() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("times");
    QTest::addColumn<QString>("error");
}

void row(const char* name, const QByteArray& source, const QString& text, const QString& times,
         const QString& error = {}) {
    QTest::newRow(name) << source << text << times << error;
}

// A refusal row expects empty text and times besides its error, since convert sets nothing else
// then.
void refused(const char* name, const QByteArray& source, const QString& error) {
    QTest::newRow(name) << source << QString() << QString() << error;
}

// Shared body of the per-format slots: reads the current row and converts without a tier choice,
// and every column must match, error included.
void check(SourceFormat format) {
    QFETCH(QByteArray, source);
    QFETCH(QString, text);
    QFETCH(QString, times);
    QFETCH(QString, error);
    const Converted c = convert(format, source);
    QCOMPARE(c.error, error);
    QCOMPARE(c.text, text);
    QCOMPARE(c.times, times);
}

// Puts the matching byte-order mark in front (FE FF for big-endian, FF FE for little-endian), so
// the input carries its byte order in its first two bytes.
QByteArray utf16(const QString& text, bool big_endian) {
    QTextCodec* codec = QTextCodec::codecForName(big_endian ? "UTF-16BE" : "UTF-16LE");
    return QByteArray(big_endian ? "\xFE\xFF" : "\xFF\xFE") + codec->fromUnicode(text);
}

// Builds a zip archive in memory through a QBuffer over bytes; close finishes the archive before
// the bytes are returned, and a failed open aborts the test.
QByteArray zip_of(const QVector<QPair<QString, QByteArray>>& files) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    KZip zip(&buffer);
    if (!zip.open(QIODevice::WriteOnly))
        qFatal("cannot write a zip");
    for (const auto& f : files)
        zip.writeFile(f.first, f.second);
    zip.close();
    return bytes;
}

// A minimal Word package: a content-types part and word/document.xml whose root declares the w and
// mc prefixes, so body fragments may use both.
QByteArray docx_of(const QByteArray& body) {
    return zip_of({{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                   {QStringLiteral("word/document.xml"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<w:document "
                    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><w:body>" +
                        body + "</w:body></w:document>"}});
}

// One paragraph with one run; xml:space preserve keeps blanks at the text's ends.
QByteArray paragraph(const QByteArray& text) {
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// Slots 0..5, 0 and 2 without a value; tiers Interviewer (no participant), Bea (a speaker of
// another name) and a dependent gloss tier.
const QByteArray kElan = R"(<?xml version="1.0" encoding="UTF-8"?>
<ANNOTATION_DOCUMENT FORMAT="3.0">
  <HEADER TIME_UNITS="milliseconds"/>
  <TIME_ORDER>
    <TIME_SLOT TIME_SLOT_ID="t0"/>
    <TIME_SLOT TIME_SLOT_ID="t1" TIME_VALUE="1000"/>
    <TIME_SLOT TIME_SLOT_ID="t2"/>
    <TIME_SLOT TIME_SLOT_ID="t3" TIME_VALUE="3000"/>
    <TIME_SLOT TIME_SLOT_ID="t5" TIME_VALUE="500"/>
  </TIME_ORDER>
  <TIER TIER_ID="Interviewer" PARTICIPANT="">
    <ANNOTATION><ALIGNABLE_ANNOTATION ANNOTATION_ID="a1" TIME_SLOT_REF1="t1" TIME_SLOT_REF2="t3">
      <ANNOTATION_VALUE>So [pause]
        tell me</ANNOTATION_VALUE></ALIGNABLE_ANNOTATION></ANNOTATION>
    <ANNOTATION><ALIGNABLE_ANNOTATION ANNOTATION_ID="a2" TIME_SLOT_REF1="t0" TIME_SLOT_REF2="t1">
      <ANNOTATION_VALUE>Hello</ANNOTATION_VALUE></ALIGNABLE_ANNOTATION></ANNOTATION>
  </TIER>
  <TIER TIER_ID="Bea-tier" PARTICIPANT="Bea">
    <ANNOTATION><ALIGNABLE_ANNOTATION ANNOTATION_ID="b1" TIME_SLOT_REF1="t1" TIME_SLOT_REF2="t2">
      <ANNOTATION_VALUE>Yes</ANNOTATION_VALUE></ALIGNABLE_ANNOTATION></ANNOTATION>
    <ANNOTATION><ALIGNABLE_ANNOTATION ANNOTATION_ID="b2" TIME_SLOT_REF1="t3" TIME_SLOT_REF2="t3">
      <ANNOTATION_VALUE>  </ANNOTATION_VALUE></ALIGNABLE_ANNOTATION></ANNOTATION>
    <ANNOTATION><ALIGNABLE_ANNOTATION ANNOTATION_ID="b3" TIME_SLOT_REF1="t5" TIME_SLOT_REF2="t3">
      <ANNOTATION_VALUE>well</ANNOTATION_VALUE></ALIGNABLE_ANNOTATION></ANNOTATION>
    <ANNOTATION><ALIGNABLE_ANNOTATION ANNOTATION_ID="b4" TIME_SLOT_REF1="t1" TIME_SLOT_REF2="t3">
      <ANNOTATION_VALUE>me too</ANNOTATION_VALUE></ALIGNABLE_ANNOTATION></ANNOTATION>
  </TIER>
  <TIER TIER_ID="gloss" PARENT_REF="Bea-tier">
    <ANNOTATION><ALIGNABLE_ANNOTATION ANNOTATION_ID="c1" TIME_SLOT_REF1="t0" TIME_SLOT_REF2="t1">
      <ANNOTATION_VALUE>GLOSS</ANNOTATION_VALUE></ALIGNABLE_ANNOTATION></ANNOTATION>
  </TIER>
</ANNOTATION_DOCUMENT>
)";

// Two interval tiers around a point tier; "" in a text, a text over two lines, empty intervals.
const QByteArray kTextGrid = R"(File type = "ooTextFile"
Object class = "TextGrid"

xmin = 0 
xmax = 3.5 
tiers? <exists> 
size = 3 
item []: 
    item [1]:
        class = "IntervalTier" 
        name = "Ann" 
        xmin = 0 
        xmax = 3.5 
        intervals: size = 3 
        intervals [1]:
            xmin = 0 
            xmax = 1.0005 
            text = "she said ""hi"" [laughs]" 
        intervals [2]:
            xmin = 1.0005 
            xmax = 2 
            text = "" 
        intervals [3]:
            xmin = 2 
            xmax = 3.5 
            text = "two
lines" 
    item [2]:
        class = "TextTier" 
        name = "bells" 
        xmin = 0 
        xmax = 3.5 
        points: size = 1 
        points [1]:
            number = 1 
            mark = "ding" 
    item [3]:
        class = "IntervalTier" 
        name = "Bo" 
        xmin = 0 
        xmax = 3.5 
        intervals: size = 2 
        intervals [1]:
            xmin = 0 
            xmax = 2 
            text = "overlap" 
        intervals [2]:
            xmin = 2 
            xmax = 3.5 
            text = "" 
)";

// Kept as a QString so utf16() can encode it in either byte order; the short format gives the
// values in fixed order without keys.
const QString kShortTextGrid = QStringLiteral(R"(File type = "ooTextFile short"
"TextGrid"

0
2
<exists>
1
"IntervalTier"
"Zoë"
0
2
2
0
1
"ja"
1
2
"nee"
)");

// A failed open or a short write aborts the test, so later steps never read a partial file.
void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

// Each format's _data slot lists sources with hand-worked text and times, and its slot hands the
// format to check().
class TestImport : public QObject {
    Q_OBJECT

private slots:
    void webvtt_data();
    void webvtt() { check(SourceFormat::WebVtt); }
    void srt_data();
    void srt() { check(SourceFormat::Srt); }
    void whisper_json_data();
    void whisper_json() { check(SourceFormat::WhisperJson); }
    void chat_data();
    void chat() { check(SourceFormat::Chat); }
    void elan_data();
    void elan() { check(SourceFormat::Elan); }
    void textgrid_data();
    void textgrid() { check(SourceFormat::TextGrid); }
    void docx_data();
    void docx() { check(SourceFormat::Docx); }
    void cleaning_data();
    void cleaning();
    void tiers_data();
    void tiers();
    void format_by_suffix_data();
    void format_by_suffix();
    void loading_files();
};

void TestImport::webvtt_data() {
    add_columns();
    // A voice span gives the speaker in brackets; the second cue is Anna again, so it adds no
    // bracket, and its two text lines join with a blank. A voice class such as .loud is dropped, a
    // name may hold blanks, and a time may leave out the hours.
    row("voice spans, a turn carried on", R"(WEBVTT

1
00:00:01.000 --> 00:00:02.500
<v Anna>Hello there</v>

00:00:02.500 --> 00:00:04.000
<v Anna>How are
you?

00:04.000 --> 00:05.000
<v.loud Ben Smith>Fine, thanks.
)",
        "[Anna] Hello there\nHow are you?\n[Ben Smith] Fine, thanks.\n", "1000/2500 2500/4000 4000/5000");
    // Two of four cues start with NAME:, which is half, so those prefixes become speakers;
    // brackets around a name are dropped and [Music] turns into (Music). A number before the colon
    // is no name. Times may have one-digit fields and a short fraction: 0:0:1.2 is 1200 ms.
    row("NAME: in half of the cues, meeting software's times", R"(WEBVTT

1
0:0:0.570 --> 0:0:1.2
[SPEAKER_01]: hi [Music]

2
0:0:1.2 --> 0:0:2.0
SPEAKER_02: hello

3
0:0:2.0 --> 0:0:3.0
no name here

4
0:0:3.0 --> 0:0:4.0
12: a number is no name
)",
        "[SPEAKER_01] hi (Music)\n[SPEAKER_02] hello\nno name here\n12: a number is no name\n",
        "570/1200 1200/2000 2000/3000 3000/4000");
    // Only two of five cues carry a name, the empty ones counted, so the prefixes stay as text.
    // Cues that end up empty, blank or only tags, give no line and lose their times, hence no
    // 3000/4000 or 4000/5000.
    row("NAME: in fewer than half of the cues, empty ones counting", R"(WEBVTT

00:01.000 --> 00:02.000
A: one

00:02.000 --> 00:03.000
B: two

00:03.000 --> 00:04.000

00:04.000 --> 00:05.000
<i></i>

00:05.000 --> 00:06.000
three
)",
        "A: one\nB: two\nthree\n", "1000/2000 2000/3000 5000/6000");
    // Header text, STYLE, NOTE and REGION blocks, cue settings, tags and inline timestamps are
    // dropped; &amp;, &lt; and &nbsp; are decoded, &lrm; disappears and &quot; stays as written. A
    // block without a timing line is skipped, and a cue holding only </v> adds nothing.
    row("markup, entities, settings and blocks that are no cues", R"(WEBVTT - a title
Kind: captions

STYLE
::cue { color: red }

NOTE 00:00.000 --> 00:01.000 looks like a cue

REGION
id:fred

00:01.000 --> 00:02.000 align:start position:10%
<c.yellow>Fish</c> &amp; <i>chips</i> &lt;3 <00:00:01.500>now&nbsp;please&lrm; &quot;

just text
without a timing line

00:02.000 --> 00:03.000
</v>
)",
        "Fish & chips <3 now please &quot;\n", "1000/2000");
    // Each cue repeats the previous cue's last line; the repeat is dropped, leaving one line per
    // new caption line. The last cue repeats as well but carries a voice, and it is kept with
    // [Bob].
    row("rolling captions", R"(WEBVTT

00:00.000 --> 00:02.000
the quick brown

00:02.000 --> 00:04.000
the quick brown
fox jumps over

00:04.000 --> 00:06.000
fox jumps over
the lazy dog

00:06.000 --> 00:07.000
<v Bob>the lazy dog
)",
        "the quick brown\nfox jumps over\nthe lazy dog\n[Bob] the lazy dog\n", "0/2000 2000/4000 4000/6000 6000/7000");
    // A timing line right after a text line still opens a new cue.
    row("a cue without the blank line before it",
        "WEBVTT\n\n00:01.000 --> 00:02.000\none\n00:02.000 --> 00:03.000\ntwo\n", "one\ntwo\n", "1000/2000 2000/3000");
    // 0.0005 s is 0.5 ms and rounds up to 1; 0.0014 s is 1.4 ms and rounds down to 1.
    row("fractions rounded half away from zero", "WEBVTT\n\n00:00.0005 --> 00:00.0014\nx\n", "x\n", "1/1");
    // The UTF-8 byte-order mark is skipped and CR LF is read as one line end, leaving no CR in the
    // text.
    row("byte-order mark and CR LF", "\xEF\xBB\xBFWEBVTT\r\n\r\n00:01.000 --> 00:02.000\r\nhi\r\n", "hi\n",
        "1000/2000");
    row("header only", "WEBVTT\n", "", "");
    // Without WEBVTT on the first line the whole source is refused.
    refused("no header", "1\n00:01.000 --> 00:02.000\nhi\n", "it does not start with WEBVTT (line 1)");
}

void TestImport::srt_data() {
    add_columns();
    // Names before a colon become speakers, and the repeated Anna adds no bracket. {\an8} and the
    // <i> tags go, [door] becomes (door) and &amp; is decoded. The third timing line uses a dot
    // before its milliseconds and has position settings after the end time, both accepted.
    row("names, tags and override codes", R"(1
00:00:01,000 --> 00:00:02,000
Anna: {\an8}<i>Hello</i> [door]

2
00:00:02,000 --> 00:00:03,500
Anna: again

3
00:00:03.500 --> 00:00:05,000 X1:10 X2:20
Ben: bye &amp; thanks
)",
        "[Anna] Hello (door)\nagain\n[Ben] bye & thanks\n", "1000/2000 2000/3500 3500/5000");
    // The first cue has no index line. The second holds only tags, so it gives no line and
    // 2000/3000 is lost. One name in three cues is too few, so "Note:" stays in the text; trailing
    // blank lines are harmless.
    row("no index, an empty cue, too few names", R"(00:00:01,000 --> 00:00:02,000
Note: keep calm

2
00:00:02,000 --> 00:00:03,000
<i></i>

3
00:00:03,000 --> 00:00:04,000
carry on


)",
        "Note: keep calm\ncarry on\n", "1000/2000 3000/4000");
    // The literal is split so the hex escape \xBF does not take the following 1 as another hex
    // digit. Bare CR also ends lines here.
    row("byte-order mark and CR line ends",
        "\xEF\xBB\xBF"
        "1\r00:00:01,000 --> 00:00:02,000\rhi\r",
        "hi\n", "1000/2000");
    // "world" stands alone in a block, so the whole source is refused at its line, unlike WebVTT,
    // which skips such blocks.
    refused("a block without a timing line", "1\n00:00:01,000 --> 00:00:02,000\nhello\n\nworld\n",
            "the block has no timing line (line 5)");
}

void TestImport::whisper_json_data() {
    add_columns();
    // Seconds become milliseconds rounded half away from zero: 0.0005 → 1, 1.2345 → 1235. A null
    // speaker adds no bracket, and SPEAKER_00 again continues the turn. The blank segment gives no
    // line and loses 3000/4000; brackets around a speaker name are removed and leading blanks
    // trimmed.
    row("segments with speakers", R"({"language": "en", "segments": [
  {"start": 0.0005, "end": 1.2345, "text": " Hello [inaudible]", "speaker": "SPEAKER_00"},
  {"start": 1.5, "end": 2, "text": " still me", "speaker": null},
  {"start": 2, "end": 3, "text": " and me", "speaker": "SPEAKER_00"},
  {"start": 3, "end": 4, "text": "  ", "speaker": "SPEAKER_01"},
  {"start": 4, "end": 5.5, "text": "Yes.", "speaker": "[SPEAKER_01]"}
]})",
        "[SPEAKER_00] Hello (inaudible)\nstill me\nand me\n[SPEAKER_01] Yes.\n",
        "1/1235 1500/2000 2000/3000 4000/5500");
    // whisper.cpp's transcription array takes its times from offsets in milliseconds; the second
    // entry has no timestamps and is still read.
    row("whisper.cpp's transcription", R"({"transcription": [
  {"timestamps": {"from": "00:00:00,000", "to": "00:00:01,500"}, "offsets": {"from": 0, "to": 1500}, "text": " Good morning."},
  {"offsets": {"from": 1500, "to": 2750}, "text": " [BLANK_AUDIO]"}
]})",
        "Good morning.\n(BLANK_AUDIO)\n", "0/1500 1500/2750");
    // After the UTF-8 mark, the byte E9 is not valid UTF-8 and is read as the replacement
    // character U+FFFD rather than refusing the file.
    row("byte-order mark, bytes that are not UTF-8",
        "\xEF\xBB\xBF{\"segments\": [{\"start\": 0, \"end\": 1, \"text\": \"caf\xE9\"}]}",
        QStringLiteral("caf\uFFFD\n"), "0/1000");
    // The JSON parser's message is passed on in parentheses, with the line of the doubled comma.
    refused("not JSON", "{\n\"segments\": [\n  {\"start\": 0,, }\n]}",
            "it is not valid JSON (unterminated object) (line 3)");
    // A top-level array has neither key, and the refusal carries no line.
    refused("other JSON", "[1, 2]", "it holds neither an array segments nor an array transcription");
    // Segments are counted from 1; the second lacks end, so it is the one named.
    refused("a segment without its end",
            R"({"segments": [{"start": 0, "end": 1, "text": "a"}, {"start": 1, "text": "b"}]})",
            "segment 2 is not an object with start and end (seconds), text and an optional speaker");
    // A speaker that is a number fails the segment check just as a missing field does.
    refused("a speaker that is no text", R"({"segments": [{"start": 0, "end": 1, "text": "a", "speaker": 3}]})",
            "segment 1 is not an object with start and end (seconds), text and an optional speaker");
}

void TestImport::chat_data() {
    add_columns();
    // Header lines starting with @ and % tiers are skipped with their tab-indented continuations,
    // while a tab line after an utterance joins it. A start_end pair between bullet marks sets the
    // times, and bullets leave the text. The second CHI line has no bullet, hence -/-. In the last
    // MOT line the malformed bullet is dropped and the times are 3000/3500, not the later
    // 4000_5000; an utterance holding only a bullet gives no line.
    row("utterances, continuation lines, tiers and bullets",
        "@UTF8\n@Begin\n@Participants:\tCHI Target_Child, MOT Mother,\n\tFAT Father\n"
        "*CHI:\tmore [/] more cookie . \x15"
        "1000_2500\x15\n%mor:\tqn|more n|cookie .\n\tcontinued tier\n"
        "*CHI:\tplease .\n*MOT:\there you\n\tare . \x15"
        "2500_4000\x15\n@Comment:\ta comment\n\tthat goes on\n"
        "*MOT:\t\x15"
        "bad\x15 a bullet without times, then \x15"
        "3000_3500\x15 x \x15"
        "4000_5000\x15\n"
        "*FAT:\t\x15"
        "5000_6000\x15\n@End\n",
        "[CHI] more (/) more cookie .\nplease .\n[MOT] here you are .\na bullet without times, then x\n",
        "1000/2500 -/- 2500/4000 3000/3500");
    // Lines that are no header, tier or utterance, * without a colon included, are ignored, not
    // refused.
    row("lines it does not know", "hello\n\tcontinued\n*no colon\n", "", "");
}

void TestImport::elan_data() {
    add_columns();
    // Only top tiers are read, so the dependent gloss never appears. Lines of both tiers merge by
    // start time, and b3 starts at 500 though its slot is listed last. The unvalued slots come out
    // as 0 for t0 and 1000 for t2, and the blank b2 gives no line. The Interviewer tier has an
    // empty participant and shows its tier id, while Bea-tier shows Bea. The newline and indent
    // inside a1 collapse into one blank.
    row("top tiers in time order", kElan,
        "[Interviewer] Hello\n[Bea] well\nYes\n[Interviewer] So (pause) tell me\n[Bea] me too\n",
        "0/1000 500/3000 1000/1000 1000/3000 1000/3000");
    // XML that parses but has another root element is refused, naming that root.
    refused("another root", "<?xml version='1.0'?>\n<TextGrid/>",
            "it is not an ELAN file (its root element is TextGrid) (line 2)");
    // The XML parser's message is passed on in parentheses.
    refused("XML that does not parse", "<ANNOTATION_DOCUMENT>\n<TIER TIER_ID=\"a\">\n</ANNOTATION_DOCUMENT>",
            "it is not valid XML (Opening and ending tag mismatch.) (line 3)");
    // Pointing b3 at an undeclared slot refuses the file rather than dropping the annotation.
    refused("a slot that is not there", QByteArray(kElan).replace("TIME_SLOT_REF1=\"t5\"", "TIME_SLOT_REF1=\"t9\""),
            "an annotation refers to the time slot t9, which does not exist (line 23)");
}

void TestImport::textgrid_data() {
    add_columns();
    // Doubled quotes inside a text are one quote, a text over two lines joins with a blank, and
    // empty intervals and the point tier give no lines. Intervals of both tiers merge by start
    // time, Ann and Bo both at 0. xmax 1.0005 s is 1000.5 ms and rounds to 1001.
    row("long format, interval tiers in time order", kTextGrid,
        "[Ann] she said \"hi\" (laughs)\n[Bo] overlap\n[Ann] two lines\n", "0/1001 0/2000 2000/3500");
    // The short format gives the same values without keys; after the UTF-16 mark the non-ASCII ë
    // comes through intact.
    row("short format in UTF-16, little-endian", utf16(kShortTextGrid, false), QStringLiteral("[Zoë] ja\nnee\n"),
        "0/1000 1000/2000");
    row("short format in UTF-16, big-endian", utf16(kShortTextGrid, true), QStringLiteral("[Zoë] ja\nnee\n"),
        "0/1000 1000/2000");
    // <absent> in place of <exists> means no tiers: empty text, no refusal.
    row("no tiers", "File type = \"ooTextFile\"\nObject class = \"TextGrid\"\n0\n1\n<absent>\n", "", "");
    refused("another object", "File type = \"ooTextFile\"\nObject class = \"Pitch 1\"\n",
            "it is not a TextGrid (its object class is Pitch 1) (line 2)");
    // Cutting just before the first interval's xmax leaves the source ending where that time is
    // expected.
    refused("cut short", kTextGrid.left(kTextGrid.indexOf("xmax = 1.0005")),
            "it ends where a time was expected (line 17)");
    // Cutting before hi"" leaves the first text's opening quote unclosed.
    refused("a text not closed", kTextGrid.left(kTextGrid.indexOf("hi\"\"")), "a text is not closed (line 18)");
}

void TestImport::docx_data() {
    add_columns();
    // A heading is a name and then a time, split by a tab or blanks; its time goes to the next
    // paragraph. 0:05 and 12:30 read as minutes and seconds (5000, 750000), 1:02:03 with hours
    // (3723000). The Dr. Ruiz time lands on the Anna: line, after which the text returns to Dr.
    // Ruiz without a time. Lee (12:45) is followed by another heading, so only Kim's time is used.
    // Runs join, a break gives a blank, the empty paragraph is skipped, and end times are never
    // set.
    row("speaker headings, names and breaks",
        docx_of(paragraph("Interview, 3 May") +
                "<w:p><w:r><w:t>Speaker 1</w:t></w:r><w:r><w:tab/></w:r><w:r><w:t>0:05</w:t></w:r></w:p><w:p/>"
                "<w:p><w:r><w:t xml:space=\"preserve\">Hello </w:t></w:r><w:r><w:t>[laughs]</w:t></w:r>"
                "<w:r><w:br/></w:r><w:r><w:t>there</w:t></w:r></w:p>" +
                paragraph("and more") + paragraph("Dr. Ruiz  1:02:03") + paragraph("Anna: an interjection") +
                paragraph("back to the doctor") + paragraph("Lee (12:30): said in one line") +
                paragraph("Lee (12:45)") + paragraph("Kim   0:10") + paragraph("the time of the last heading")),
        "Interview, 3 May\n[Speaker 1] Hello (laughs) there\nand more\n[Anna] an interjection\n[Dr. Ruiz] back to the "
        "doctor\n[Lee] said in one line\n[Kim] the time of the last heading\n",
        "-/- 5000/- -/- 3723000/- -/- 750000/- 10000/-");
    // The same text box sits in both mc:Choice and mc:Fallback, and its text comes out once.
    row("a text box read once",
        docx_of("<w:p><w:r><mc:AlternateContent><mc:Choice><w:txbxContent>" + paragraph("boxed") +
                "</w:txbxContent></mc:Choice><mc:Fallback><w:txbxContent>" + paragraph("boxed") +
                "</w:txbxContent></mc:Fallback></mc:AlternateContent></w:r></w:p>"),
        "boxed\n", "-/-");
    // Bytes that are no zip, a zip without word/document.xml and a document.xml with a foreign
    // root all give this same reason, without a line.
    refused("not a zip", "plain text", "it is not a Word document");
    refused("a zip without a document", zip_of({{QStringLiteral("word/styles.xml"), "<w:styles/>"}}),
            "it is not a Word document");
    refused("a document of another kind", zip_of({{QStringLiteral("word/document.xml"), "<workbook/>"}}),
            "it is not a Word document");
    // Here the w prefix is undeclared, so the XML parser rejects the part and its message is
    // passed on.
    refused("a document that does not parse", zip_of({{QStringLiteral("word/document.xml"), "<w:document>\n<w:p>"}}),
            "its word/document.xml is not valid XML (Namespace prefix 'w' not declared) (line 1)");
}

void TestImport::cleaning_data() {
    // Text and names as every format's units are cleaned; eight characters are copied at a time
    // where they can be, so blanks and brackets sit on both sides of such blocks.
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("speaker");
    QTest::newRow("blanks at the ends and doubled") << "  leading and  double  blanks  "
                                                    << "leading and double blanks" << "leading and double blanks";
    QTest::newRow("a bracket starting a block") << "abcdefg [x] hijklmnop"
                                                << "abcdefg (x) hijklmnop" << "abcdefg (x) hijklmnop";
    QTest::newRow("two blanks after a block") << "abcdefgh  ijklmnopqrstuvwx"
                                              << "abcdefgh ijklmnopqrstuvwx" << "abcdefgh ijklmnopqrstuvwx";
    QTest::newRow("two blanks across blocks") << "abcdefg  hijklmno" << "abcdefg hijklmno" << "abcdefg hijklmno";
    // Only blanks: empty text and no speaker at all, read here as an empty QString.
    QTest::newRow("blanks only") << "                 " << "" << QString();
    // Tab, newline, CR, no-break space and the line separator each become a blank; the final
    // control character is not treated as white space and stays.
    QTest::newRow("other white space") << QStringLiteral("tab\tand\nnew line\r\u00a0nbsp\u2028 ok\x1c")
                                       << QStringLiteral("tab and new line nbsp ok\x1c")
                                       << QStringLiteral("tab and new line nbsp ok\x1c");
    QTest::newRow("letters beyond ASCII") << QStringLiteral("ünïcödé  wörds [ä]") << QStringLiteral("ünïcödé wörds (ä)")
                                          << QStringLiteral("ünïcödé wörds (ä)");
    // clean_text turns square brackets into round ones, while clean_speaker strips the outer
    // brackets and the blanks inside them.
    QTest::newRow("a name in brackets") << " [SPEAKER_01] " << "(SPEAKER_01)" << "SPEAKER_01";
    QTest::newRow("a name in brackets with blanks") << "[ Dr.  Who ]" << "( Dr. Who )" << "Dr. Who";
    // Only the outermost brackets are removed from a name, so the inner pair is left as ") (".
    QTest::newRow("brackets inside a name") << "[A] [B]" << "(A) (B)" << "A) (B";
    // Brackets holding only a blank leave no name.
    QTest::newRow("empty brackets") << "[ ]" << "( )" << QString();
}

// The same raw string goes through both cleaners, once as text and once as a speaker name.
void TestImport::cleaning() {
    QFETCH(QString, raw);
    QFETCH(QString, text);
    QFETCH(QString, speaker);
    QCOMPARE(clean_text(raw), text);
    QCOMPARE(clean_speaker(raw).value_or(QString()), speaker);
}

// The format is an int column, cast back in tiers(), so the row needs no metatype for
// SourceFormat.
void TestImport::tiers_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("tiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    const int elan = static_cast<int>(SourceFormat::Elan);
    const int textgrid = static_cast<int>(SourceFormat::TextGrid);
    // Choosing Bea-tier leaves only its three lines, still in time order, spoken by its
    // participant Bea.
    QTest::newRow("ELAN, one tier") << elan << kElan << QStringList{"Bea-tier"} << "[Bea] well\nYes\nme too\n"
                                    << QString();
    // A dependent tier is accepted as a choice but contributes no lines.
    QTest::newRow("ELAN, a dependent tier reads nothing") << elan << kElan << QStringList{"gloss"} << "" << QString();
    // Tier choices are tier ids; Bea is only a participant, so the whole conversion is refused.
    QTest::newRow("ELAN, a tier it has not")
        << elan << kElan << QStringList{"Interviewer", "Bea"} << QString() << "it has no tier named Bea";
    QTest::newRow("TextGrid, one tier") << textgrid << kTextGrid << QStringList{"Bo"} << "[Bo] overlap\n" << QString();
    // A point tier is accepted as a choice and yields nothing.
    QTest::newRow("TextGrid, a point tier reads nothing")
        << textgrid << kTextGrid << QStringList{"bells"} << "" << QString();
    // SRT ignores the tier list, even a name that matches nothing.
    QTest::newRow("other formats ignore tiers")
        << static_cast<int>(SourceFormat::Srt) << QByteArray("00:00:01,000 --> 00:00:02,000\nhi\n")
        << QStringList{"nobody"} << "hi\n"
        << QString();
}

void TestImport::tiers() {
    QFETCH(int, format);
    QFETCH(QByteArray, source);
    QFETCH(QStringList, tiers);
    QFETCH(QString, text);
    QFETCH(QString, error);
    // Unlike check(), passes the row's tier list to the importer; times are not compared here.
    const Converted c = convert(static_cast<SourceFormat>(format), source, tiers);
    QCOMPARE(c.error, error);
    QCOMPARE(c.text, text);
}

// Only the file name's last suffix decides, in any case; a dot in a folder name does not count,
// and an unknown suffix means plain text.
void TestImport::format_by_suffix_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("format");
    QTest::newRow("any case") << "talk.VTT" << static_cast<int>(SourceFormat::WebVtt);
    QTest::newRow("Praat's spelling") << "a.b.TextGrid" << static_cast<int>(SourceFormat::TextGrid);
    QTest::newRow("last suffix counts") << "notes.docx.txt" << static_cast<int>(SourceFormat::Text);
    QTest::newRow("a dot in the folder only") << "/data/in.vtt/talk" << static_cast<int>(SourceFormat::Text);
    QTest::newRow("unknown") << "talk.csv" << static_cast<int>(SourceFormat::Text);
}

void TestImport::format_by_suffix() {
    QFETCH(QString, path);
    QFETCH(int, format);
    QCOMPARE(static_cast<int>(source_format(path)), format);
}

void TestImport::loading_files() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // This file loads under the name "talk", so everything from the first dot of the file name is
    // dropped, .en as well as .VTT.
    const QString vtt = dir.filePath(QStringLiteral("talk.en.VTT"));
    const QString eaf = dir.filePath(QStringLiteral("session.eaf"));
    const QString srt = dir.filePath(QStringLiteral("broken.srt"));
    const QString txt = dir.filePath(QStringLiteral("later.txt"));
    write_file(vtt, "WEBVTT\n\n00:01.000 --> 00:02.000\n<v A>one [x]\n\n00:02.000 --> 00:03.000\ntwo\n");
    write_file(eaf, kElan);
    write_file(srt, "1\n00:00:01,000 --> 00:00:02,000\nok\n\n\nno timing\n");
    write_file(txt, "[A] plain\n");

    // A file refused by its reader stops the batch as an unreadable file does, with its line.
    const TierChoices tiers{{eaf, {QStringLiteral("Bea-tier")}}};
    // Files load in list order; the tier choice is keyed by path and picks Bea-tier for
    // session.eaf only.
    const LoadOutcome outcome = load_files(LineTable::empty(), {}, {vtt, eaf, srt, txt}, nullptr, nullptr, tiers);
    // talk and session were loaded before broken.srt stopped the batch, so later.txt is never
    // read.
    QCOMPARE(outcome.loaded_names, (QStringList{"talk", "session"}));
    QCOMPARE(outcome.stop_message,
             QStringLiteral("Could not read the file %1: the block has no timing line (line 6).").arg(srt));
    const LineTable& table = *outcome.table;
    const Document& talk = table.document(0);
    QCOMPARE(talk.line(0).toString(), QStringLiteral("[A] one (x)"));
    QCOMPARE(talk.line(1).toString(), QStringLiteral("two"));
    // The second line has no voice span and still belongs to speaker A, carried from the first.
    QCOMPARE(QString(talk.code(*talk.speakers_begin(1))), QStringLiteral("A"));
    QCOMPARE(talk.start_ms(1), std::optional<std::int64_t>(2000));
    QCOMPARE(talk.end_ms(1), std::optional<std::int64_t>(3000));
    // session holds only the three Bea-tier lines.
    QCOMPARE(table.document(1).line_count(), 3);

    // Deleting a document keeps the times of the others; a text file has none.
    QString error;
    // Removing talk leaves session as document 0, and later joins as document 1 through
    // read_transcript on the plain text file.
    const auto rest = outcome.table->without_document(QStringLiteral("talk"))
                          ->with_document(read_transcript(txt, QStringLiteral("later"), &error));
    // session's first line is Bea's "well" at 500 ms, so its times survive the removal.
    QCOMPARE(rest->document(0).start_ms(0), std::optional<std::int64_t>(500));
    QVERIFY(!rest->document(1).has_times());

    QStringList candidates;
    // Candidate tiers are the top tiers in file order, without the dependent gloss.
    QVERIFY(read_candidate_tiers(eaf, &candidates, &error));
    QCOMPARE(candidates, (QStringList{"Interviewer", "Bea-tier"}));
    // A text file offers no tiers: success with an empty list.
    QVERIFY(read_candidate_tiers(txt, &candidates, &error));
    QVERIFY(candidates.isEmpty());
    // An unclosed root makes the file unreadable: false, with the file path and the XML reason in
    // error.
    write_file(eaf, "<ANNOTATION_DOCUMENT>");
    QVERIFY(!read_candidate_tiers(eaf, &candidates, &error));
    QVERIFY2(error.startsWith(QStringLiteral("Could not read the file %1: it is not valid XML").arg(eaf)),
             qPrintable(error));
}

QTEST_GUILESS_MAIN(TestImport)
#include "test_import.moc"
