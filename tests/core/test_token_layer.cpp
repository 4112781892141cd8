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
    void what_the_map_warns_about();
    void document_entries_data();
    void document_entries();
    void notes_data();
    void notes();
    void scopes_data();
    void scopes();
    void hits_data();
    void hits();
    void cancelled_build();
    void hits_say_where_the_pattern_engine_gave_up();
};

void TestTokenLayer::tokens_and_turns_data() {
    // Tokens are written as form/speaker and turns as speaker:tokens in order. The last column
    // counts the tokens a document has before its first speaker tag.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QString>("tokens");
    QTest::addColumn<QString>("turns");
    QTest::addColumn<int>("before_first_speaker_tag");

    // Forms are lower-cased and punctuation is dropped, so "int," and "IT?" give int and it. Two
    // tokens come before [INT].
    QTest::newRow("null speaker, then codes; a word spelled like a code still counts")
        << "so Hello\n[INT] int, is IT?\n[A] yes" << QByteArray() << "so/None hello/None int/INT is/INT it/INT yes/A"
        << "None:2 INT:3 A:1" << 2;
    // The blank line, the untagged "three" and the second and third [A] all stay within one turn
    // of five.
    QTest::newRow("turns run across blank and untagged lines; a repeated tag keeps the turn")
        << "[A] one two\n\nthree\n[A] four [A] five\n[B] six" << QByteArray()
        << "one/A two/A three/A four/A five/A six/B"
        << "A:5 B:1" << 0;
    // ab is spoken before the tag ends, so it is None's; cd follows the tag and is X's. One token
    // precedes the tag.
    QTest::newRow("a tag mid-word splits it and takes effect at its end") << "ab[X]cd" << QByteArray() << "ab/None cd/X"
                                                                          << "None:1 X:1" << 1;
    // With laughs mapped to no speaker, "[laughs] no" on a new line is still A's, and A's one turn
    // holds all three tokens.
    QTest::newRow("an annotation tag is removed but changes no speaker")
        << "[A] well [laughs] yes\n[laughs] no" << QByteArray("code,speaker\nlaughs,\n") << "well/A yes/A no/A"
        << "A:3" << 0;
    QTest::newRow("without a map every tag is a speaker")
        << "[A] well [laughs] yes" << QByteArray() << "well/A yes/laughs"
        << "A:1 laughs:1" << 0;
    // [note] is an annotation, so a stays None's and counts before the first speaker tag. The
    // alias and the spaced spelling both show as JUSTICE BREYER, in one turn of two.
    QTest::newRow("an alias merges spellings; the first speaker tag may follow annotations")
        << "[note] a\n[JUSTICE_BREYER] b\n[JUSTICE BREYER] c"
        << QByteArray("code,speaker\nnote,\nJUSTICE_BREYER,JUSTICE BREYER\n")
        << "a/None b/JUSTICE BREYER c/JUSTICE BREYER"
        << "None:1 JUSTICE BREYER:2" << 1;
    // A tag runs from a [ to the first ] after it, so "[a [b]" names the speaker "a [b", and the
    // stray ] after c is no token. [A] holds no speech before [B], so A has no turn.
    QTest::newRow("tag text is never a token; a tag with no speech makes no turn")
        << "[A][B] x [a [b] c]" << QByteArray() << "x/B c/a [b"
        << "B:1 a [b:1" << 0;
    // Lower-casing uses the full Unicode mappings, so İ becomes i with a combining dot above and ß
    // is kept. With no tag at all, all four tokens count as before the first speaker tag.
    QTest::newRow("forms are lower-cased in full; final sigma within the token")
        << "ΟΔΟΣ Straße İ ΣΑΣ_Σ" << QByteArray() << QString::fromUtf8("οδος/None straße/None i̇/None σας_σ/None")
        << "None:4" << 4;
    // A tag alone yields no token and no turn, and 0 tokens before a tag.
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
    // Each row loads one document, d, with the row's map.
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
    // The tokens are the 0, cat 1, sat 2 and on 3; the blank line holds none.
    QCOMPARE(dt.token_count(), 4);
    QCOMPARE(dt.end(1, doc), 11);
    QCOMPARE(dt.line_of(2), 2);
    // The first token ending after an offset: inside "the", before it, in the tag, after the line's last token.
    QCOMPARE(dt.position_at(0, 5, doc), 0);
    QCOMPARE(dt.position_at(0, 1, doc), 0);
    // cat ends at 11, not after it, so the search goes on to the next line's first token, sat.
    QCOMPARE(dt.position_at(0, 11, doc), 2);
    // on ends at 10, so no token ends after it and the result is the token count, 4.
    QCOMPARE(dt.position_at(2, 10, doc), 4);
    // The first token starting at or after an offset.
    QCOMPARE(dt.first_token_from(0, 5), 1);
    // The blank line holds no token, so the search carries on to sat, token 2.
    QCOMPARE(dt.first_token_from(1, 0), 2);
    // sat starts at 0, so on, at 8, is the first token from 4.
    QCOMPARE(dt.first_token_from(2, 4), 3);
    // A speaker tag counts from its end.
    QCOMPARE(layer->speaker_name(dt.speaker_at(2, 0)), QStringLiteral("A"));
    QCOMPARE(layer->speaker_name(dt.speaker_at(2, 5)), QStringLiteral("A"));
    QCOMPARE(layer->speaker_name(dt.speaker_at(2, 7)), QStringLiteral("B"));
    QCOMPARE(layer->speaker_name(dt.speaker_at(0, 0)), QStringLiteral("None"));
}

void TestTokenLayer::speaker_map_file_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("entries");    // code=speaker@document, an annotation as code=; or the error
    QTest::addColumn<QByteArray>("written"); // the file form of the map read

    // The byte order mark is skipped, the blank record ignored, the empty speaker read as an
    // annotation and the quoted comma kept. The written form uses CR LF and quotes "a,b" again.
    QTest::newRow("BOM, CR LF, blank records, annotation, quoted comma")
        << QByteArray("\xEF\xBB\xBF"
                      "code,speaker\r\n\r\nJSUTICE,JUSTICE\r\nlaughs,\r\n\"a,b\",\"Smith, J.\"\r\n")
        << "JSUTICE=JUSTICE@;laughs=@;a,b=Smith, J.@"
        << QByteArray("code,speaker\r\nJSUTICE,JUSTICE\r\nlaughs,\r\n\"a,b\",\"Smith, J.\"\r\n");
    // A's later empty entry takes A's place, ahead of C.
    QTest::newRow("a later entry replaces an earlier one where it stands")
        << QByteArray("code,speaker\nA,B\nC,D\nA,\n") << "A=@;C=D@" << QByteArray("code,speaker\r\nA,\r\nC,D\r\n");
    // The header matches in any case and is written lower-case; the code " A " keeps its blanks.
    QTest::newRow("codes compare exactly: blanks are kept")
        << QByteArray("Code,Speaker\n A ,A\n") << " A =A@" << QByteArray("code,speaker\r\n A ,A\r\n");
    // Per (code, document): a later entry replaces only its own; written with entries for every
    // document first, each group in the order entered.
    QTest::newRow("three columns: entries for one document")
        << QByteArray("Code,Speaker,Document\nCJ,REHNQUIST,one\nCJ,ROBERTS,\nlaughs,,two\nCJ,X,one\nA,B,\n")
        << "CJ=X@one;CJ=ROBERTS@;laughs=@two;A=B@"
        << QByteArray("code,speaker,document\r\nCJ,ROBERTS,\r\nA,B,\r\nCJ,X,one\r\nlaughs,,two\r\n");
    // No entry names a document, so the document column is left out when written.
    QTest::newRow("three columns without a document are written with two")
        << QByteArray("code,speaker,document\nA,B,\n") << "A=B@" << QByteArray("code,speaker\r\nA,B\r\n");
    QTest::newRow("three fields under two columns")
        << QByteArray("code,speaker\nA,B\nA,B,C\n") << "error: line 3: 3 fields where code,speaker has 2"
        << QByteArray();
    QTest::newRow("two fields under three columns")
        << QByteArray("code,speaker,document\nA,B,C\n\nA,B\n")
        << "error: line 4: 2 fields where code,speaker,document has 3" << QByteArray();
    QTest::newRow("no header") << QByteArray("A,B\n")
                               << "error: line 1: the first record must be code,speaker or code,speaker,document"
                               << QByteArray();
    QTest::newRow("a fourth column") << QByteArray("code,speaker,document,note\n")
                                     << "error: line 1: the first record must be code,speaker or "
                                        "code,speaker,document"
                                     << QByteArray();
    QTest::newRow("empty file") << QByteArray()
                                << "error: line 1: the first record must be code,speaker or code,speaker,document"
                                << QByteArray();
    QTest::newRow("unclosed quote") << QByteArray("code,speaker\n\n\"A,B\n")
                                    << "error: line 3: a quoted field is not closed" << QByteArray();
}

void TestTokenLayer::speaker_map_file() {
    QFETCH(QByteArray, csv);
    QFETCH(QString, entries);
    QFETCH(QByteArray, written);
    SpeakerMap map;
    // The old entry and the notes flag show what a read replaces: on success only the notes flag
    // survives, and on failure the map still equals before.
    map.set(QStringLiteral("old"), QStringLiteral("entry"));
    map.set_notes_not_speech(true);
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
        read.append(e.code + QLatin1Char('=') + e.speaker.value_or(QString()) + QLatin1Char('@') + e.document);
    QCOMPARE(read.join(QLatin1Char(';')), entries);
    QVERIFY(map.notes_not_speech()); // not part of the file form
    QCOMPARE(map.to_csv(), written);
    // The file form reads back to the same meanings.
    SpeakerMap again;
    QVERIFY(SpeakerMap::from_csv(written, &again, &error));
    QCOMPARE(again.to_csv(), written);
    for (const auto& e : map.entries())
        QCOMPARE(again.resolve(e.code, e.document), map.resolve(e.code, e.document));
}

void TestTokenLayer::what_the_map_warns_about() {
    SpeakerMap map;
    // A to B and B to C form a chain, and X maps to itself. D to X and X to Y hold only in three,
    // and X to Z only in four.
    map.set(QStringLiteral("A"), QStringLiteral("B"));
    map.set(QStringLiteral("B"), QStringLiteral("C"));
    map.set(QStringLiteral("X"), QStringLiteral("X"));
    map.set(QStringLiteral("D"), QStringLiteral("X"), QStringLiteral("three"));
    map.set(QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("three"));
    map.set(QStringLiteral("X"), QStringLiteral("Z"), QStringLiteral("four"));
    // resolve stops at B and does not follow B on to C.
    QCOMPARE(map.resolve(QStringLiteral("A")), std::optional<QString>(QStringLiteral("B")));
    // An alias resolves in one step: A shows as B everywhere, D as X in three, where X is itself mapped.
    QStringList chained;
    for (const SpeakerMap::Entry& e : map.chained_entries())
        chained.append(e.code + QLatin1Char('@') + e.document);
    // X to X is not listed, though its target X is a code. X in three and in four lead to Y and Z,
    // which have no entries.
    QCOMPARE(chained, QStringList({"A@", "D@three"}));
    // Each code outside the given list appears once, in the order first entered: X before D,
    // though X has three entries.
    QCOMPARE(map.codes_not_in({QStringLiteral("A"), QStringLiteral("B")}), QStringList({"X", "D"}));
    // Only named documents are reported; entries for every document add none.
    QCOMPARE(map.documents_not_in({QStringLiteral("one"), QStringLiteral("four")}), QStringList{"three"});
    // X has entries for particular documents, while A has only an entry for every document.
    QVERIFY(map.has_document_entry(QStringLiteral("X")));
    QVERIFY(!map.has_document_entry(QStringLiteral("A")));
    map.remove(QStringLiteral("D"), QStringLiteral("three"));
    map.remove(QStringLiteral("X"), QStringLiteral("three"));
    map.remove(QStringLiteral("X"), QStringLiteral("four"));
    // Once the three per-document entries are gone, X in four falls back to the X to X entry for
    // every document.
    QVERIFY(!map.has_document_entries());
    QCOMPARE(map.resolve(QStringLiteral("X"), QStringLiteral("four")), std::optional<QString>(QStringLiteral("X")));
}

void TestTokenLayer::document_entries_data() {
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QString>("tokens");    // per document, joined by " | "
    QTest::addColumn<QStringList>("names"); // the speaker names a scope may use

    // Documents one, two and three: "[CJ] a [laughs] b", "[CJ] c", "[A] d".
    QTest::newRow("a document's own entry before the entry for every document")
        << QByteArray("code,speaker,document\nCJ,REHNQUIST,one\nCJ,ROBERTS,\n")
        << "a/REHNQUIST b/laughs | c/ROBERTS | d/A" << QStringList({"REHNQUIST", "laughs", "ROBERTS", "A"});
    // CJ is mapped only in one, so in two it names the speaker CJ. laughs, with no entry, is a
    // speaker throughout.
    QTest::newRow("without an entry for every document the code stands for itself elsewhere")
        << QByteArray("code,speaker,document\nCJ,REHNQUIST,one\n") << "a/REHNQUIST b/laughs | c/CJ | d/A"
        << QStringList({"REHNQUIST", "laughs", "CJ", "A"});
    // laughs is an annotation in one, so b stays CJ's. CJ is an annotation in two, so c has no
    // speaker before it and is None's.
    QTest::newRow("an annotation in one document only") << QByteArray("code,speaker,document\nlaughs,,one\nCJ,,two\n")
                                                        << "a/CJ b/CJ | c/None | d/A" << QStringList({"CJ", "A"});
    // MARSHALL would apply to CJ outside one and two, but CJ occurs only there. B would apply to A
    // only in one, where A never occurs. Neither name enters the list.
    QTest::newRow("names come only from documents where the code occurs")
        << QByteArray("code,speaker,document\nCJ,REHNQUIST,one\nCJ,ROBERTS,two\nCJ,MARSHALL,\nA,B,one\n")
        << "a/REHNQUIST b/laughs | c/ROBERTS | d/A" << QStringList({"REHNQUIST", "laughs", "ROBERTS", "A"});
    // In one CJ shows as laughs, and laughs, though an annotation there, is not applied again, so
    // a and b both go to the speaker laughs.
    QTest::newRow("an alias resolves in one step within the document")
        << QByteArray("code,speaker,document\nCJ,laughs,one\nlaughs,,one\n") << "a/laughs b/laughs | c/CJ | d/A"
        << QStringList({"laughs", "CJ", "A"});
    // "One" differs from "one", so no entry applies anywhere.
    QTest::newRow("document names compare exactly")
        << QByteArray("code,speaker,document\nCJ,REHNQUIST,One\n") << "a/CJ b/laughs | c/CJ | d/A"
        << QStringList({"CJ", "laughs", "A"});
}

void TestTokenLayer::document_entries() {
    QFETCH(QByteArray, map);
    QFETCH(QString, tokens);
    QFETCH(QStringList, names);
    const auto layer = layer_of({{QStringLiteral("one"), QStringLiteral("[CJ] a [laughs] b")},
                                 {QStringLiteral("two"), QStringLiteral("[CJ] c")},
                                 {QStringLiteral("three"), QStringLiteral("[A] d")}},
                                map);
    QCOMPARE(tokens_of(*layer, 0) + " | " + tokens_of(*layer, 1) + " | " + tokens_of(*layer, 2), tokens);
    // mid(1) drops the first name, which scopes() shows as None; the rest follow the order in
    // which they first appear.
    QCOMPARE(layer->speaker_names().mid(1), names);
    // Only those names make a scope.
    AnalysisScope scope;
    scope.filter = SpeakerFilter::Only;
    scope.speakers = names;
    QString error;
    QVERIFY2(resolve_scope(*layer, scope, &error), qPrintable(error));
    // MARSHALL is a speaker only in the map, never in a loaded document, so the scope fails.
    scope.speakers = QStringList{QStringLiteral("MARSHALL")};
    QVERIFY(!resolve_scope(*layer, scope, &error));
}

void TestTokenLayer::notes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tokens"); // with notes not speech
    QTest::addColumn<QString>("turns");
    QTest::addColumn<int>("before_first_speaker_tag");

    // (Laughter.) is the only text on its line; once it is removed, A keeps one token.
    QTest::newRow("a note on a line of its own no longer counts for the previous speaker")
        << "[A] yes\n(Laughter.)\n[B] no"
        << "yes/A no/B"
        << "A:1 B:1" << 0;
    // (Recess.) is removed before [A], so no token precedes the first speaker tag.
    QTest::newRow("a note before the first speaker tag is no talk of None") << "(Recess.)\n[A] so (inaudible) then"
                                                                            << "so/A then/A"
                                                                            << "A:2" << 0;
    QTest::newRow("nested: the innermost pair is the note") << "[A] a (b (c) d) e"
                                                            << "a/A b/A d/A e/A"
                                                            << "A:4" << 0;
    // No line holds a closed pair, so all six words stay.
    QTest::newRow("unbalanced: an opening without a closing, a closing without an opening") << "[A] a (b c\n[A] d) e (f"
                                                                                            << "a/A b/A c/A d/A e/A f/A"
                                                                                            << "A:6" << 0;
    QTest::newRow("an empty note; two notes on a line") << "[A] () a (b) c (d)"
                                                        << "a/A c/A"
                                                        << "A:2" << 0;
    // The note (b [B] c) is removed with its words, yet its tag still hands the turn to B, so d is
    // B's.
    QTest::newRow("tags are blanked first: a note may hold a tag, which still names a speaker") << "[A] a (b [B] c) d"
                                                                                                << "a/A d/B"
                                                                                                << "A:1 B:1" << 0;
    // A [ or ] between the round brackets keeps them from forming a note, so every word stays.
    QTest::newRow("a lone square bracket breaks a note") << "[A] (see [x) y\n[A] (z] w)"
                                                         << "see/A x/A y/A z/A w/A"
                                                         << "A:5" << 0;
    // The tag's code is "A (x)", kept whole, and y is its only token.
    QTest::newRow("round brackets inside a tag are the tag's") << "[A (x)] y"
                                                               << "y/A (x)"
                                                               << "A (x):1" << 0;
    QTest::newRow("a note never runs across lines") << "[A] (a\nb)"
                                                    << "a/A b/A"
                                                    << "A:2" << 0;
    // Removing (c) splits the word into ab and de, two tokens before any tag.
    QTest::newRow("a note mid-word splits it") << "ab(c)de"
                                               << "ab/None de/None"
                                               << "None:2" << 2;
}

void TestTokenLayer::notes() {
    QFETCH(QString, text);
    QFETCH(QString, tokens);
    QFETCH(QString, turns);
    QFETCH(int, before_first_speaker_tag);
    // The third argument turns notes-not-speech on for this layer.
    const auto layer = layer_of({{QStringLiteral("d"), text}}, {}, true);
    QCOMPARE(tokens_of(*layer, 0), tokens);
    QCOMPARE(turns_of(*layer, 0), turns);
    QCOMPARE(layer->document(0).tokens_before_first_speaker_tag(), before_first_speaker_tag);
    // Off by default: notes are speech like any text.
    QVERIFY(layer_of({{QStringLiteral("d"), text}})->document(0).notes().empty());
}

void TestTokenLayer::scopes_data() {
    QTest::addColumn<QStringList>("documents"); // empty: all
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("speakers");
    QTest::addColumn<QString>("in_scope"); // document:speaker pairs in scope, or the error
    // Document one's [Q] maps to B, so both documents hold None, A and B.
    QTest::newRow("all") << QStringList() << int(SpeakerFilter::All) << QStringList()
                         << "0:None 0:A 0:B 1:None 1:A 1:B";
    QTest::newRow("only: never the null speaker")
        << QStringList() << int(SpeakerFilter::Only) << QStringList{"A"} << "0:A 1:A";
    // Only document two, and every speaker but A: None and B remain.
    QTest::newRow("all but: keeps the null speaker")
        << QStringList{"two"} << int(SpeakerFilter::Except) << QStringList{"A"} << "1:None 1:B";
    // Q appears as a tag but is shown as B, so Q names no speaker.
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
    // Pairs are listed by document index, then by speaker id, keeping those whose document and
    // speaker both pass.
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
    QTest::addColumn<bool>("notes_not_speech");
    QTest::addColumn<QString>("hits"); // line:start-end/speaker@position
    QTest::newRow("never inside a tag; speaker at the match start")
        << "[QUESTION] a question\n[A] question [QUESTION]"
        << "question" << int(MatchMode::Equals) << false << "0:13-21/QUESTION@1 1:4-12/A@2";
    // The only text the pattern could match starts in ab and runs into the tag [X], so nothing is
    // reported.
    QTest::newRow("a match across a tag's edge is not speech") << "ab[X]cd [Y]"
                                                               << "ab\\[x" << int(MatchMode::Anywhere) << false << "";
    // The reported span covers the whole word around the match: walking is 4 to 11 and walked 13
    // to 19, tokens 0 and 1.
    QTest::newRow("a match inside a word: position is the token it ends in")
        << "[A] walking, walked"
        << "alk" << int(MatchMode::Anywhere) << false << "0:4-11/A@0 0:13-19/A@1";
    // yes spans 11 to 14, after [B], and is B's.
    QTest::newRow("a match after the last token has the token count as position")
        << "[A] so [B] yes"
        << "yes" << int(MatchMode::Equals) << false << "0:11-14/B@1";
    // Matching ignores case here, so Laughter inside the note hits at 14 to 22, as token 1.
    QTest::newRow("notes are speech by default")
        << "[A] laughter (Laughter.)"
        << "laughter" << int(MatchMode::Equals) << false << "0:4-12/A@0 0:14-22/A@1";
    QTest::newRow("a hit inside a note is no hit")
        << "[A] laughter (Laughter.)\n(laughter) [B] laughter"
        << "laughter" << int(MatchMode::Equals) << true << "0:4-12/A@0 1:15-23/B@1";
    // x(y and )v each cross a note's bracket and are dropped. z ends at 10, where (w) begins, and
    // is kept as token 1, after x.
    QTest::newRow("nor is a hit across a note's edge; a hit that only touches one is")
        << "[A] x(y) z(w)v"
        << "x\\(y|\\)v|z" << int(MatchMode::Anywhere) << true << "0:9-10/A@1";
}

void TestTokenLayer::hits() {
    QFETCH(QString, text);
    QFETCH(QString, term);
    QFETCH(int, match);
    QFETCH(bool, notes_not_speech);
    QFETCH(QString, hits);
    const auto layer = layer_of({{QStringLiteral("d"), text}}, {}, notes_not_speech);
    QString error;
    // An empty scope request covers every document and speaker.
    const auto all = resolve_scope(*layer, {}, &error);
    const TermHits found = find_term_hits(*layer, pattern_for(term, static_cast<MatchMode>(match)), *all);
    // Ordinary patterns leave error empty.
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
    // A flag set before build makes it return no layer.
    QVERIFY(!TokenLayer::build(file_table({{QStringLiteral("d"), QStringLiteral("[A] x")}}), {}, &cancel));
}

void TestTokenLayer::hits_say_where_the_pattern_engine_gave_up() {
    const auto layer =
        layer_of({{QStringLiteral("d"), QStringLiteral("[A] aac\n[B] ") + QString(25, QLatin1Char('a')) + "c"}});
    QString error;
    const auto all = resolve_scope(*layer, {}, &error);
    const TermHits found = find_term_hits(*layer, QStringLiteral("((a|a)+b|a+c)"), *all);
    // The message counts lines from 1, while TermHit::line counts from 0.
    QCOMPARE(found.error.value_or(QString()),
             QStringLiteral("The search gave up on line 2 of d: the pattern is too complex for this line. Please try a "
                            "simpler pattern."));
    QVERIFY(found.hits.empty());
}

QTEST_GUILESS_MAIN(TestTokenLayer)
#include "test_token_layer.moc"
