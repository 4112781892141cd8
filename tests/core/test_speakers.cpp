// Speaker profiles and a term by speaker on hand-made transcripts, figures computed by hand.

#include "analysis/speaker_profile.h"
#include "analysis/term_by_speaker.h"
#include "analysis_helpers.h"
#include "concordance/search_term.h"

#include <QtTest>

using namespace pelmora;
using namespace test_helpers;

namespace {

// "one": None says "hello there"; INT's one turn runs across a blank line, a repeated tag and an
// annotation, and holds "int", a word spelled like a code; "and" is still INT's before the tag
// mid-line; A_ is an alias of A. "two": B, then INT.
const std::vector<std::pair<QString, QString>> kTalk = {
    {QStringLiteral("one"), QStringLiteral("hello there\n[INT] int is here\n\n[INT] yes [laughs] yes\n"
                                           "and [A] no [B] ok\n[A_] fine")},
    {QStringLiteral("two"), QStringLiteral("[B] yes yes no\n[INT] ok")},
};
// The map makes laughs an annotation, whose tag is dropped without changing the speaker, and A_ an
// alias shown as A. So "fine" is A's and both "yes" stay INT's.
const QByteArray kTalkMap = "code,speaker\nlaughs,\nA_,A\n";

// Builds prefix+i for each i from from up to but not including to, each repeated repeat times in a
// row, joined by blanks: words("b", 0, 2, 2) gives "b0 b0 b1 b1".
QString words(const QString& prefix, int from, int to, int repeat = 1) {
    QStringList out;
    for (int i = from; i < to; ++i)
        for (int r = 0; r < repeat; ++r)
            out.append(prefix + QString::number(i));
    return out.join(QLatin1Char(' '));
}

// A: 2,500 tokens in three turns over two documents. Its first chunk of 1,000 ends inside its
// second turn and holds 1,000 types; its second holds ten types, all seen before; 500 are left
// over. B: exactly 1,000 tokens, each type twice. C: 999 tokens of one type.
std::vector<std::pair<QString, QString>> chunked_talk() {
    // ten is x0 to x9 a hundred times: 1,000 tokens of ten types, which make A's second chunk.
    QStringList ten;
    for (int r = 0; r < 100; ++r)
        ten.append(words(QStringLiteral("x"), 0, 10));
    QStringList c;
    for (int i = 0; i < 999; ++i)
        c.append(QStringLiteral("c"));
    // d1 gives A 600 and then 400 tokens around a B turn of 600. d2 gives A 1,500 (the ten list
    // and z0 to z499), B 400 and C 999. The totals are A 2,500, B 1,000 and C 999, or 4,499 in
    // all.
    return {{QStringLiteral("d1"), QStringLiteral("[A] ") + words(QStringLiteral("x"), 0, 600) +
                                       QStringLiteral("\n[B] ") + words(QStringLiteral("b"), 0, 300, 2) +
                                       QStringLiteral("\n[A] ") + words(QStringLiteral("x"), 600, 1000)},
            {QStringLiteral("d2"), QStringLiteral("[A] ") + ten.join(QLatin1Char(' ')) + QLatin1Char(' ') +
                                       words(QStringLiteral("z"), 0, 500) + QStringLiteral("\n[B] ") +
                                       words(QStringLiteral("b"), 300, 500, 2) + QStringLiteral("\n[C] ") +
                                       c.join(QLatin1Char(' '))}};
}

// An empty string leaves documents or speakers unset, since splitting it would give one empty
// name. filter is the SpeakerFilter's int value from the data row.
AnalysisScope scope_of(const QString& documents, int filter, const QString& speakers) {
    AnalysisScope scope;
    if (!documents.isEmpty())
        scope.documents = documents.split(QLatin1Char(','));
    scope.filter = static_cast<SpeakerFilter>(filter);
    if (!speakers.isEmpty())
        scope.speakers = speakers.split(QLatin1Char(','));
    return scope;
}

} // namespace

class TestSpeakers : public QObject {
    Q_OBJECT

private slots:
    void profile_data();
    void profile();
    void term_by_speaker_data();
    void term_by_speaker();
    void numbers_sort_as_numbers();
    void cancelled();
};

// chunked picks chunked_talk without a map, otherwise kTalk with kTalkMap. Share is a percentage
// of the tokens in scope, or of the document's tokens by document. MLT is Tokens over Turns, TTR
// is Types over Tokens, and STTR stays empty without a full chunk of 1,000.
void TestSpeakers::profile_data() {
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<QString>("documents");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("speakers");
    QTest::addColumn<bool>("by_document");
    QTest::addColumn<QString>("csv");

    const QString header = QStringLiteral("Speaker,Tokens,Share,Turns,MLT,Types,TTR,STTR,Documents\n");
    // kTalk has 15 tokens: INT 7 (int, is, here, yes, yes, and, ok), B 4, A 2 and None 2. INT's
    // share is 7/15 = 46.67, its 2 turns give an MLT of 3.50, and its 6 types give a TTR of 6/7 =
    // 0.8571.
    QTest::newRow("everyone; ties in Tokens by code point, None as its text")
        << false << QString() << int(SpeakerFilter::All) << QString() << false
        << header + "INT,7,46.67,2,3.50,6,0.8571,,2\n"
                    "B,4,26.67,2,2.00,3,0.7500,,2\n"
                    "A,2,13.33,2,1.00,2,1.0000,,1\n"
                    "None,2,13.33,1,2.00,2,1.0000,,1\n";
    // Without INT, document one keeps 5 tokens: A 2, None 2 and B 1, which gives shares of 40, 40
    // and 20.
    QTest::newRow("one document, all but INT: the null speaker stays")
        << false << "one" << int(SpeakerFilter::Except) << "INT" << false
        << header + "A,2,40.00,2,1.00,2,1.0000,,1\n"
                    "None,2,40.00,1,2.00,2,1.0000,,1\n"
                    "B,1,20.00,1,1.00,1,1.0000,,1\n";
    // B alone is the whole scope, hence 100.00.
    QTest::newRow("only B") << false << QString() << int(SpeakerFilter::Only) << "B" << false
                            << header + "B,4,100.00,2,2.00,3,0.7500,,2\n";
    // Document one holds 11 tokens, so INT's 6 is 54.55; document two holds 4, so B's 3 is 75.00.
    QTest::newRow("by document: Share of the document")
        << false << QString() << int(SpeakerFilter::All) << QString() << true
        << "Document," + header +
               "one,INT,6,54.55,1,6.00,5,0.8333,,1\n"
               "one,A,2,18.18,2,1.00,2,1.0000,,1\n"
               "one,None,2,18.18,1,2.00,2,1.0000,,1\n"
               "one,B,1,9.09,1,1.00,1,1.0000,,1\n"
               "two,B,3,75.00,1,3.00,2,0.6667,,1\n"
               "two,INT,1,25.00,1,1.00,1,1.0000,,1\n";
    // A's first chunk is its d1 speech with 1,000 types and its second the ten list with 10 types,
    // so STTR = (1.0 + 0.01) / 2 = 0.5050; its last 500 tokens make no chunk. B's single chunk has
    // 500 types, and C's 999 tokens make none. A's share is 2,500 / 4,499 = 55.57.
    QTest::newRow("STTR: full chunks across turns and documents; exactly 1,000; 999")
        << true << QString() << int(SpeakerFilter::All) << QString() << false
        << header + "A,2500,55.57,3,833.33,1500,0.6000,0.5050,2\n"
                    "B,1000,22.23,2,500.00,500,0.5000,0.5000,2\n"
                    "C,999,22.20,1,999.00,1,0.0010,,1\n";
    // Chunks restart in each document. d1's A is one full chunk and d1's B (600) none. d2's A has
    // the ten list as its chunk, an STTR of 0.0100, and a TTR of 510 / 1,500 = 0.3400.
    QTest::newRow("STTR by document: chunks of each pair")
        << true << QString() << int(SpeakerFilter::All) << QString() << true
        << "Document," + header +
               "d1,A,1000,62.50,2,500.00,1000,1.0000,1.0000,1\n"
               "d1,B,600,37.50,1,600.00,300,0.5000,,1\n"
               "d2,A,1500,51.74,1,1500.00,510,0.3400,0.0100,1\n"
               "d2,C,999,34.46,1,999.00,1,0.0010,,1\n"
               "d2,B,400,13.80,1,400.00,200,0.5000,,1\n";
}

void TestSpeakers::profile() {
    QFETCH(bool, chunked);
    QFETCH(QString, documents);
    QFETCH(int, filter);
    QFETCH(QString, speakers);
    QFETCH(bool, by_document);
    QFETCH(QString, csv);
    const auto layer = chunked ? layer_of(chunked_talk()) : layer_of(kTalk, kTalkMap);
    QString error;
    // When resolving fails, error holds the reason, and QVERIFY2 shows it.
    const auto scope = resolve_scope(*layer, scope_of(documents, filter, speakers), &error);
    QVERIFY2(scope, qPrintable(error));
    const auto table = speaker_profile(layer, *scope, by_document);
    QVERIFY(table);
    QCOMPARE(csv_of({*table}), csv);
}

void TestSpeakers::term_by_speaker_data() {
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("documents");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("speakers");
    QTest::addColumn<bool>("by_document");
    QTest::addColumn<QString>("csv");

    const QString header = QStringLiteral("Speaker,Hits,Tokens,\"Per 1,000\",Documents with hits,Documents,Range\n");
    // yes is said twice by INT in one and twice by B in two. B's 2 of 4 tokens give 500.000 per
    // 1,000 and INT's 2 of 7 give 285.714. Each of them speaks in 2 documents and hits in 1, a
    // Range of 50.00.
    QTest::newRow("equal hits: Per 1,000 decides, then the name")
        << "yes" << QString() << int(SpeakerFilter::All) << QString() << false
        << header + "B,2,4,500.000,1,2,50.00\n"
                    "INT,2,7,285.714,1,2,50.00\n"
                    "A,0,2,0.000,0,1,0.00\n"
                    "None,0,2,0.000,0,1,0.00\n";
    // The word int is spoken once by INT, 1/7 = 142.857 per 1,000; the rows with no hit then
    // follow by name.
    QTest::newRow("a tag is not speech: [INT] never hits int")
        << "int" << QString() << int(SpeakerFilter::All) << QString() << false
        << header + "INT,1,7,142.857,1,2,50.00\n"
                    "A,0,2,0.000,0,1,0.00\n"
                    "B,0,4,0.000,0,2,0.00\n"
                    "None,0,2,0.000,0,1,0.00\n";
    // In document two INT says only "ok": one token and no hit.
    QTest::newRow("documents and speakers combine")
        << "yes"
        << "two" << int(SpeakerFilter::Only) << "INT" << false << header + "INT,0,1,0.000,0,1,0.00\n";
    // By document the table has no document-count columns. One's INT has 2 hits in 6 tokens,
    // 333.333; two's B has 2 in 3, 666.667.
    QTest::newRow("by document") << "yes" << QString() << int(SpeakerFilter::All) << QString() << true
                                 << "Document,Speaker,Hits,Tokens,\"Per 1,000\"\n"
                                    "one,INT,2,6,333.333\n"
                                    "one,A,0,2,0.000\n"
                                    "one,B,0,1,0.000\n"
                                    "one,None,0,2,0.000\n"
                                    "two,B,2,3,666.667\n"
                                    "two,INT,0,1,0.000\n";
}

void TestSpeakers::term_by_speaker() {
    QFETCH(QString, term);
    QFETCH(QString, documents);
    QFETCH(int, filter);
    QFETCH(QString, speakers);
    QFETCH(bool, by_document);
    QFETCH(QString, csv);
    const auto layer = layer_of(kTalk, kTalkMap);
    QString error;
    const auto scope = resolve_scope(*layer, scope_of(documents, filter, speakers), &error);
    QVERIFY2(scope, qPrintable(error));
    // Hits are found first under the same scope, and term_by_speaker then counts them per speaker.
    const TermHits hits = find_term_hits(*layer, pattern_for(term, MatchMode::Equals), *scope);
    const auto table = pelmora::term_by_speaker(layer, *scope, hits.hits, by_document);
    QVERIFY(table);
    QCOMPARE(csv_of({*table}), csv);
}

void TestSpeakers::numbers_sort_as_numbers() {
    // A view sorts on the unrounded values; cells without a figure hold none.
    const auto layer = layer_of(kTalk, kTalkMap);
    QString error;
    const auto table = speaker_profile(layer, *resolve_scope(*layer, {}, &error), false);
    // Row 0 is INT, the speaker with the most tokens; its Share cell keeps 100 × 7 / 15 = 46.666…,
    // not the 46.67 written in the CSV.
    const int share = table->captions.indexOf(QStringLiteral("Share"));
    const int sttr = table->captions.indexOf(QStringLiteral("STTR"));
    QVERIFY(table->numeric[static_cast<std::size_t>(share)] && !table->numeric[0]);
    QCOMPARE(table->value(0, share), 100.0 * 7 / 15);
    // With only 15 tokens no speaker fills a chunk of 1,000, so the STTR cell holds NaN.
    QVERIFY(std::isnan(table->value(0, sttr)));
}

void TestSpeakers::cancelled() {
    const auto layer = layer_of(kTalk, kTalkMap);
    QString error;
    const auto scope = resolve_scope(*layer, {}, &error);
    // A flag already set before the call makes both builders return nothing; the hits between the
    // calls are found without the flag.
    CancelFlag cancel{true};
    QVERIFY(!speaker_profile(layer, *scope, false, &cancel));
    const TermHits hits = find_term_hits(*layer, pattern_for(QStringLiteral("yes"), MatchMode::Equals), *scope);
    QVERIFY(!pelmora::term_by_speaker(layer, *scope, hits.hits, false, &cancel));
}

QTEST_GUILESS_MAIN(TestSpeakers)
#include "test_speakers.moc"
