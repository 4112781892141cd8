// Tags, the speaker map, tokens, turns, scopes and the hits of a term, on hand-made transcripts.

#include "analysis/analysis_scope.h"
#include "analysis/term_hits.h"
#include "analysis_helpers.h"
#include "concordance/search_term.h"

#include <QtTest>

using namespace pelmora;
using namespace test_helpers;

class TestTokenLayer : public QObject {
    Q_OBJECT

private slots:
    void tokens_and_turns_data();
    void tokens_and_turns();
    void positions();
    void speaker_map_file_data();
    void speaker_map_file();
    void alias_chains();
    void scopes_data();
    void scopes();
    void hits_data();
    void hits();
    void cancelled_build();
    void hits_say_where_the_pattern_engine_gave_up();
};

void TestTokenLayer::tokens_and_turns_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QString>("tokens");
    QTest::addColumn<QString>("turns");
    QTest::addColumn<int>("before_first_speaker_tag");

    QTest::newRow("null speaker, then codes; a word spelled like a code still counts")
        << "so Hello\n[INT] int, is IT?\n[A] yes" << QByteArray() << "so/None hello/None int/INT is/INT it/INT yes/A"
        << "None:2 INT:3 A:1" << 2;
    QTest::newRow("turns run across blank and untagged lines; a repeated tag keeps the turn")
        << "[A] one two\n\nthree\n[A] four [A] five\n[B] six" << QByteArray()
        << "one/A two/A three/A four/A five/A six/B"
        << "A:5 B:1" << 0;
    QTest::newRow("a tag mid-word splits it and takes effect at its end") << "ab[X]cd" << QByteArray() << "ab/None cd/X"
                                                                          << "None:1 X:1" << 1;
    QTest::newRow("an annotation tag is removed but changes no speaker")
        << "[A] well [laughs] yes\n[laughs] no" << QByteArray("code,speaker\nlaughs,\n") << "well/A yes/A no/A"
        << "A:3" << 0;
    QTest::newRow("without a map every tag is a speaker")
        << "[A] well [laughs] yes" << QByteArray() << "well/A yes/laughs"
        << "A:1 laughs:1" << 0;
    QTest::newRow("an alias merges spellings; the first speaker tag may follow annotations")
        << "[note] a\n[JUSTICE_BREYER] b\n[JUSTICE BREYER] c"
        << QByteArray("code,speaker\nnote,\nJUSTICE_BREYER,JUSTICE BREYER\n")
        << "a/None b/JUSTICE BREYER c/JUSTICE BREYER"
        << "None:1 JUSTICE BREYER:2" << 1;
    QTest::newRow("tag text is never a token; a tag with no speech makes no turn")
        << "[A][B] x [a [b] c]" << QByteArray() << "x/B c/a [b"
        << "B:1 a [b:1" << 0;
    QTest::newRow("forms are lower-cased in full; final sigma within the token")
        << "ΟΔΟΣ Straße İ ΣΑΣ_Σ" << QByteArray() << QString::fromUtf8("οδος/None straße/None i̇/None σας_σ/None")
        << "None:4" << 4;
    QTest::newRow("no tokens at all") << "[A]\n\n"
                                      << QByteArray() << ""
                                      << "" << 0;
}

void TestTokenLayer::tokens_and_turns() {
    QFETCH(QString, text);
    QFETCH(QByteArray, map);
    QFETCH(QString, tokens);
    QFETCH(QString, turns);
    QFETCH(int, before_first_speaker_tag);
    const auto layer = layer_of({{QStringLiteral("d"), text}}, map);
    QCOMPARE(tokens_of(*layer, 0), tokens);
    QCOMPARE(turns_of(*layer, 0), turns);
    QCOMPARE(layer->document(0).tokens_before_first_speaker_tag(), before_first_speaker_tag);
}

void TestTokenLayer::positions() {
    // Line 0: "[A] the cat"; line 1 is blank; line 2: "sat [B] on".
    const auto layer = layer_of({{QStringLiteral("d"), QStringLiteral("[A] the cat\n\nsat [B] on")}});
    const Document& doc = layer->table()->document(0);
    const DocumentTokens& dt = layer->document(0);
    QCOMPARE(dt.token_count(), 4);
    QCOMPARE(dt.end(1, doc), 11);
    QCOMPARE(dt.line_of(2), 2);
    // The first token ending after an offset: inside "the", before it, in the tag, after the line's last token.
    QCOMPARE(dt.position_at(0, 5, doc), 0);
    QCOMPARE(dt.position_at(0, 1, doc), 0);
    QCOMPARE(dt.position_at(0, 11, doc), 2);
    QCOMPARE(dt.position_at(2, 10, doc), 4);
    // The first token starting at or after an offset.
    QCOMPARE(dt.first_token_from(0, 5), 1);
    QCOMPARE(dt.first_token_from(1, 0), 2);
    QCOMPARE(dt.first_token_from(2, 4), 3);
    // A speaker tag counts from its end.
    QCOMPARE(layer->speaker_name(dt.speaker_at(2, 0)), QStringLiteral("A"));
    QCOMPARE(layer->speaker_name(dt.speaker_at(2, 5)), QStringLiteral("A"));
    QCOMPARE(layer->speaker_name(dt.speaker_at(2, 7)), QStringLiteral("B"));
    QCOMPARE(layer->speaker_name(dt.speaker_at(0, 0)), QStringLiteral("None"));
}

void TestTokenLayer::speaker_map_file_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("entries"); // code=speaker, an annotation as code=; or the error
    QTest::newRow("BOM, CR LF, blank records, annotation, quoted comma")
        << QByteArray("\xEF\xBB\xBF"
                      "code,speaker\r\n\r\nJSUTICE,JUSTICE\r\nlaughs,\r\n\"a,b\",\"Smith, J.\"\r\n")
        << "JSUTICE=JUSTICE;laughs=;a,b=Smith, J.";
    QTest::newRow("a later entry replaces an earlier one where it stands")
        << QByteArray("code,speaker\nA,B\nC,D\nA,\n") << "A=;C=D";
    QTest::newRow("codes compare exactly: blanks are kept") << QByteArray("Code,Speaker\n A ,A\n") << " A =A";
    QTest::newRow("three fields") << QByteArray("code,speaker\nA,B\nA,B,C\n")
                                  << "error: line 3: 3 fields where code,speaker has 2";
    QTest::newRow("no header") << QByteArray("A,B\n") << "error: line 1: the first record must be code,speaker";
    QTest::newRow("empty file") << QByteArray() << "error: line 1: the first record must be code,speaker";
    QTest::newRow("unclosed quote") << QByteArray("code,speaker\n\n\"A,B\n")
                                    << "error: line 3: a quoted field is not closed";
}

void TestTokenLayer::speaker_map_file() {
    QFETCH(QByteArray, csv);
    QFETCH(QString, entries);
    SpeakerMap map;
    map.set(QStringLiteral("old"), QStringLiteral("entry"));
    const SpeakerMap before = map;
    QString error;
    if (entries.startsWith(QLatin1String("error: "))) {
        QVERIFY(!SpeakerMap::from_csv(csv, &map, &error));
        QCOMPARE(error, entries.mid(7));
        QVERIFY(map == before);
        return;
    }
    QVERIFY2(SpeakerMap::from_csv(csv, &map, &error), qPrintable(error));
    QStringList read;
    for (const auto& e : map.entries())
        read.append(e.code + QLatin1Char('=') + e.speaker.value_or(QString()));
    QCOMPARE(read.join(QLatin1Char(';')), entries);
    // The file form reads back to the same map.
    SpeakerMap again;
    QVERIFY(SpeakerMap::from_csv(map.to_csv(), &again, &error));
    QVERIFY(again == map);
}

void TestTokenLayer::alias_chains() {
    SpeakerMap map;
    map.set(QStringLiteral("A"), QStringLiteral("B"));
    map.set(QStringLiteral("B"), QStringLiteral("C"));
    map.set(QStringLiteral("X"), QStringLiteral("X"));
    QCOMPARE(map.resolve(QStringLiteral("A")), std::optional<QString>(QStringLiteral("B")));
    QCOMPARE(map.chained_codes(), QStringList{QStringLiteral("A")});
    QCOMPARE(map.codes_not_in({QStringLiteral("A"), QStringLiteral("B")}), QStringList{QStringLiteral("X")});
}

void TestTokenLayer::scopes_data() {
    QTest::addColumn<QStringList>("documents"); // empty: all
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("speakers");
    QTest::addColumn<QString>("in_scope"); // document:speaker pairs in scope, or the error
    QTest::newRow("all") << QStringList() << int(SpeakerFilter::All) << QStringList()
                         << "0:None 0:A 0:B 1:None 1:A 1:B";
    QTest::newRow("only: never the null speaker")
        << QStringList() << int(SpeakerFilter::Only) << QStringList{"A"} << "0:A 1:A";
    QTest::newRow("all but: keeps the null speaker")
        << QStringList{"two"} << int(SpeakerFilter::Except) << QStringList{"A"} << "1:None 1:B";
    QTest::newRow("an alias's source is not a name") << QStringList() << int(SpeakerFilter::Only) << QStringList{"Q"}
                                                     << "error: No speaker named Q in the loaded documents.";
    QTest::newRow("unknown document") << QStringList{"three"} << int(SpeakerFilter::All) << QStringList()
                                      << "error: No document named three is loaded.";
}

void TestTokenLayer::scopes() {
    QFETCH(QStringList, documents);
    QFETCH(int, filter);
    QFETCH(QStringList, speakers);
    QFETCH(QString, in_scope);
    const auto layer = layer_of({{QStringLiteral("one"), QStringLiteral("x [A] y [Q] z")},
                                 {QStringLiteral("two"), QStringLiteral("x [A] y [B] z")}},
                                "code,speaker\nQ,B\n");
    AnalysisScope scope;
    if (!documents.isEmpty())
        scope.documents = documents;
    scope.filter = static_cast<SpeakerFilter>(filter);
    scope.speakers = speakers;
    QString error;
    const auto resolved = resolve_scope(*layer, scope, &error);
    if (in_scope.startsWith(QLatin1String("error: "))) {
        QVERIFY(!resolved);
        QCOMPARE(error, in_scope.mid(7));
        return;
    }
    QVERIFY(resolved);
    QStringList pairs;
    for (int d = 0; d < layer->document_count(); ++d)
        for (SpeakerId s = 0; s < layer->speaker_names().size(); ++s)
            if (resolved->has_document(d) && resolved->has_speaker(s))
                pairs.append(QString::number(d) + QLatin1Char(':') + layer->speaker_name(s));
    QCOMPARE(pairs.join(QLatin1Char(' ')), in_scope);
}

void TestTokenLayer::hits_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("term");
    QTest::addColumn<int>("match");
    QTest::addColumn<QString>("hits"); // line:start-end/speaker@position
    QTest::newRow("never inside a tag; speaker at the match start")
        << "[QUESTION] a question\n[A] question [QUESTION]"
        << "question" << int(MatchMode::Equals) << "0:13-21/QUESTION@1 1:4-12/A@2";
    QTest::newRow("a match across a tag's edge is not speech") << "ab[X]cd [Y]"
                                                               << "ab\\[x" << int(MatchMode::Anywhere) << "";
    QTest::newRow("a match inside a word: position is the token it ends in")
        << "[A] walking, walked"
        << "alk" << int(MatchMode::Anywhere) << "0:4-11/A@0 0:13-19/A@1";
    QTest::newRow("a match after the last token has the token count as position")
        << "[A] so [B] yes"
        << "yes" << int(MatchMode::Equals) << "0:11-14/B@1";
}

void TestTokenLayer::hits() {
    QFETCH(QString, text);
    QFETCH(QString, term);
    QFETCH(int, match);
    QFETCH(QString, hits);
    const auto layer = layer_of({{QStringLiteral("d"), text}});
    QString error;
    const auto all = resolve_scope(*layer, {}, &error);
    const TermHits found = find_term_hits(*layer, pattern_for(term, static_cast<MatchMode>(match)), *all);
    QVERIFY(!found.error);
    QStringList out;
    for (const TermHit& h : found.hits)
        out.append(QStringLiteral("%1:%2-%3/%4@%5")
                       .arg(h.line)
                       .arg(h.start)
                       .arg(h.end)
                       .arg(layer->speaker_name(h.speaker))
                       .arg(h.position));
    QCOMPARE(out.join(QLatin1Char(' ')), hits);
}

void TestTokenLayer::cancelled_build() {
    CancelFlag cancel{true};
    QVERIFY(!TokenLayer::build(file_table({{QStringLiteral("d"), QStringLiteral("[A] x")}}), {}, &cancel));
}

void TestTokenLayer::hits_say_where_the_pattern_engine_gave_up() {
    const auto layer =
        layer_of({{QStringLiteral("d"), QStringLiteral("[A] aac\n[B] ") + QString(25, QLatin1Char('a')) + "c"}});
    QString error;
    const auto all = resolve_scope(*layer, {}, &error);
    const TermHits found = find_term_hits(*layer, QStringLiteral("((a|a)+b|a+c)"), *all);
    QCOMPARE(found.error.value_or(QString()),
             QStringLiteral("The search gave up on line 2 of d: the pattern is too complex for this line. Please try a "
                            "simpler pattern."));
    QVERIFY(found.hits.empty());
}

QTEST_GUILESS_MAIN(TestTokenLayer)
#include "test_token_layer.moc"
