// The word-frequency list and the figures of the File View page.

#include "table_helpers.h"
#include "wordlist/file_view.h"
#include "wordlist/word_count.h"

#include <QtTest>

using namespace pelmora;
using namespace test_helpers;

namespace {

// Names the documents d1, d2 and so on, starting at 1, so that a scope string such as "files=d1"
// picks the first text.
LineTable::Ptr numbered_documents(const QStringList& texts) {
    std::vector<std::pair<QString, QString>> documents;
    for (int i = 0; i < texts.size(); ++i)
        documents.emplace_back(QStringLiteral("d%1").arg(i + 1), texts[i]);
    return file_table(documents);
}

/** Entries as "word=frequency", in list order. */
QStringList entries(const WordList& list) {
    QStringList out;
    // Walks the pairs in list order, so the output shows the sort order of `count_words`
    // unchanged.
    for (const auto& [word, count] : list.entries)
        out.append(word + QLatin1Char('=') + QString::number(count));
    return out;
}

} // namespace

class TestWordCount : public QObject {
    Q_OBJECT

private slots:
    void count_words_data();
    void count_words();
    void frequency_order();
    void code_point_order_data();
    void code_point_order();
    void word_characters_data();
    void word_characters();
    void lower_case_data();
    void lower_case();
    void cancel_flag_stops_counting();
    void large_corpus_counts();
    void file_view_data();
    void file_view();
};

// The expected words are in code point order, because `count_words` below is called with `false`,
// which gives alphabetical order rather than frequency order.
void TestWordCount::count_words_data() {
    QTest::addColumn<QStringList>("documents");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QStringList>("words"); // alphabetical, word=frequency

    const QStringList cat{"[A] The cat saw the dog\nthe END"};
    QTest::newRow("cat and dog") << cat << "" << QStringList{"cat=1", "dog=1", "end=1", "saw=1", "the=3"};
    // The apostrophe is no word character, so "Don't" counts as "don" and "t".
    QTest::newRow("apostrophe splits") << QStringList{"Don't stop"} << "" << QStringList{"don=1", "stop=1", "t=1"};
    QTest::newRow("code with a hyphen removes nothing")
        << QStringList{"[SPK-1] hello"} << "" << QStringList{"1=1", "hello=1", "spk=1"};
    QTest::newRow("code with a blank removes nothing")
        << QStringList{"[Speaker 1] speaker one"} << "" << QStringList{"1=1", "one=1", "speaker=2"};
    // Code A removes the word "a" in any case and on every line of the document, not only after
    // its tag.
    QTest::newRow("code removes the word everywhere")
        << QStringList{"[A] a cat\nA dog, a"} << "" << QStringList{"cat=1", "dog=1"};
    QTest::newRow("empty code removes nothing") << QStringList{"[] x"} << "" << QStringList{"x=1"};
    // Code point order puts digits before '_', '_' before ASCII letters, and those before 'é'.
    // "Zebra" is lower-cased before it is sorted.
    QTest::newRow("code order") << QStringList{"2020 _x apple école Zebra"} << ""
                                << QStringList{"2020=1", "_x=1", "apple=1", "zebra=1", "école=1"};
    QTest::newRow("Unicode lower case") << QStringList{"Été ÉTÉ été ΣΟΦΙΑ"} << "" << QStringList{"été=3", "σοφια=1"};
    // Lower-casing runs on the text before it is split into words. In "ΟΔΟΣ's" the apostrophe is
    // case-ignorable and a cased 's' follows, so the sigma stays "σ", and only then does the
    // apostrophe split the word.
    QTest::newRow("final sigma at the end of a word")
        << QStringList{"ΟΔΟΣ ΣΑΣ Σ ΟΔΟΣ's"} << "" << QStringList{"s=1", "οδος=1", "οδοσ=1", "σ=1", "σας=1"};
    // 'İ' lowers to 'i' plus the combining dot U+0307, which is no word character, so "İSTANBUL"
    // splits into "i" and "stanbul". The sigma that ends ΟΔΟΣ is still final.
    QTest::newRow("final sigma after a letter that lowers to two")
        << QStringList{"İSTANBUL ΟΔΟΣ"} << "" << QStringList{"i=1", "stanbul=1", "οδος=1"};
    // U+10400 lowers to U+10428. Its first UTF-16 unit, 0xD801, is below 0xFF5A, yet the fullwidth
    // 'z' comes first because the order is by code point.
    QTest::newRow("outside the BMP after U+FFxx")
        << QStringList{QString::fromUcs4(U"\U00010400 \uFF5A")} << ""
        << QStringList{QString::fromUcs4(U"\uFF5A=1"), QString::fromUcs4(U"\U00010428=1")};
    QTest::newRow("combining mark splits, other numbers join")
        << QStringList{"e\u0301t x\u00B2 e-mail"} << "" << QStringList{"e=2", "mail=1", "t=1", "x\u00B2=1"};

    // d1 starts with a line that has no code, and d2's line under code B holds the word "a", which
    // only code A would remove.
    const QStringList mixed{"plain words\n[A] coded words\n[B] b words", "[B] a other"};
    QTest::newRow("null lines counted for all")
        << mixed << "" << QStringList{"coded=1", "other=1", "plain=1", "words=3"};
    QTest::newRow("null lines counted for their document")
        << mixed << "files=d1" << QStringList{"coded=1", "plain=1", "words=3"};
    // A speaker scope leaves out the line without a code, so only A's line "coded words" is
    // counted.
    QTest::newRow("null lines in no speaker scope") << mixed << "speakers=A" << QStringList{"coded=1", "words=1"};
    // Only the codes of the rows in scope are removed: here b goes, a stays.
    QTest::newRow("codes of the scope removed") << mixed << "speakers=B" << QStringList{"a=1", "other=1", "words=1"};
    // A scope that matches no rows gives an empty list with a total of 0.
    QTest::newRow("scope without rows") << mixed << "files=nope" << QStringList();
}

void TestWordCount::count_words() {
    QFETCH(QStringList, documents);
    QFETCH(QString, scope);
    QFETCH(QStringList, words);
    const WordList list = pelmora::count_words(*numbered_documents(documents), scope_from(scope), false);
    QCOMPARE(entries(list), words);
    // Recomputes the total from the expected strings by reading the number after the last '='.
    // This requires `list.total` to equal the sum of the frequencies.
    QCOMPARE(list.distinct(), words.size());
    std::int64_t total = 0;
    for (const QString& w : words)
        total += w.section(QLatin1Char('='), -1).toInt();
    QCOMPARE(list.total, total);
}

// The text has nine words once the code A is taken out, and six of them are distinct: "the" three
// times, "b" twice, and four others once each.
void TestWordCount::frequency_order() {
    const auto table = numbered_documents({QStringLiteral("[A] The cat saw the dog\nthe END b b")});
    const WordList list = pelmora::count_words(*table, Scope::all(), true);
    QCOMPARE(list.total, std::int64_t(9));
    QCOMPARE(list.distinct(), 6);
    QCOMPARE(list.entries[0], std::make_pair(QStringLiteral("the"), 3));
    QCOMPARE(list.entries[1], std::make_pair(QStringLiteral("b"), 2));
    QStringList rest; // the order among equal frequencies is not promised
    for (std::size_t i = 2; i < list.entries.size(); ++i) {
        QCOMPARE(list.entries[i].second, 1);
        rest.append(list.entries[i].first);
    }
    // Sorts the remaining words so that the check does not depend on the order among equal
    // frequencies.
    rest.sort();
    QCOMPARE(rest, (QStringList{"cat", "dog", "end", "saw"}));
}

void TestWordCount::code_point_order_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::newRow("digits before underscore") << QStringLiteral("2020") << QStringLiteral("_x");
    QTest::newRow("underscore before letters") << QStringLiteral("_x") << QStringLiteral("apple");
    QTest::newRow("ASCII before diacritics") << QStringLiteral("apple") << QStringLiteral("école");
    QTest::newRow("prefix first") << QStringLiteral("ab") << QStringLiteral("abc");
    // U+E000 is one UTF-16 unit above the surrogate range, while U+10000 starts with 0xD800. A
    // comparison by UTF-16 units would put U+10000 first, and code point order must not.
    QTest::newRow("BMP private use before the astral planes")
        << QString(QChar(0xE000)) << QString::fromUcs4(U"\U00010000");
    QTest::newRow("U+FFFD before the astral planes") << QString(QChar(0xFFFD)) << QString::fromUcs4(U"\U0001F600");
    QTest::newRow("astral by code point") << QString::fromUcs4(U"\U00010428") << QString::fromUcs4(U"\U0001F600");
}

// Checks that the comparison is strict: `a < b`, not `b < a`, and never `a < a`.
void TestWordCount::code_point_order() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QVERIFY(code_point_less(a, b));
    QVERIFY(!code_point_less(b, a));
    QVERIFY(!code_point_less(a, a));
}

// Each row gives a code point and whether it counts as part of a word. The rows show that letters,
// digits, other numbers such as '²' and 'Ⅰ', and '_' count, while combining marks, spaces, the
// apostrophe, the hyphen and emoji do not.
void TestWordCount::word_characters_data() {
    QTest::addColumn<uint>("code_point");
    QTest::addColumn<bool>("word");
    QTest::newRow("letter") << uint('a') << true;
    QTest::newRow("digit") << uint('7') << true;
    QTest::newRow("underscore") << uint('_') << true;
    QTest::newRow("apostrophe") << uint('\'') << false;
    QTest::newRow("hyphen") << uint('-') << false;
    QTest::newRow("letter with diacritic") << 0xE9u << true;
    QTest::newRow("superscript two") << 0xB2u << true;
    QTest::newRow("roman numeral") << 0x2160u << true;
    QTest::newRow("combining acute") << 0x301u << false;
    QTest::newRow("no-break space") << 0xA0u << false;
    QTest::newRow("letter outside the BMP") << 0x10428u << true;
    QTest::newRow("emoji") << 0x1F600u << false;
}

void TestWordCount::word_characters() {
    QFETCH(uint, code_point);
    QFETCH(bool, word);
    QCOMPARE(is_word_char(code_point), word);
}

// Capital sigma is final after a cased letter and any case-ignorable characters, unless such a
// run leads on to a cased letter; both properties as Unicode defines them.
void TestWordCount::lower_case_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lower");
    QTest::newRow("ASCII") << "Hello, WORLD_1"
                           << "hello, world_1";
    QTest::newRow("end of a word") << "ΟΔΟΣ"
                                   << "οδος";
    QTest::newRow("alone") << "Σ"
                           << "σ";
    QTest::newRow("inside a word") << "ΣΑΣ ΟΔΟΣ."
                                   << "σας οδος.";
    // Each of these characters is case-ignorable, so a capital sigma before it, with cased letters
    // after it, is not final and lowers to 'σ'.
    for (const char16_t joiner : {u'\'', u'.', u':', u'\u00B7', u'\u0387', u'\u055F', u'\u05F4', u'\u2019', u'\u2027',
                                  u'\uFE13', u'\uFE52', u'\uFE55', u'\uFF07', u'\uFF0E', u'\uFF1A'})
        QTest::addRow("U+%04X joins the letters around it", unsigned(joiner))
            << QStringLiteral("ΟΔΟΣ%1ΑΒ").arg(QChar(joiner)) << QStringLiteral("οδοσ%1αβ").arg(QChar(joiner));
    QTest::newRow("combining mark after the sigma") << "ΟΔΟΣ\u0301 Α"
                                                    << "οδος\u0301 α";
    // 'ª' counts as cased, so the sigma after it ends a word and lowers to 'ς'.
    QTest::newRow("ordinal indicator is cased") << "ªΣ"
                                                << "ªς";
    QTest::newRow("Roman numeral is cased") << "ⅫΣ"
                                            << "ⅻς";
    QTest::newRow("circled letter after is cased") << "ΑΣ\u24B6"
                                                   << "ασ\u24D0";
    QTest::newRow("modifier letter before counts as cased") << "\u02B0Σ"
                                                            << "\u02B0ς";
    QTest::newRow("modifier letter after counts as cased") << "ΑΣ\u02B0"
                                                           << "ασ\u02B0";
    // Alef is an uncased letter, so no cased letter precedes the sigma and it lowers to 'σ'.
    QTest::newRow("uncased letter before") << "\u05D0Σ"
                                           << "\u05D0σ";
    QTest::newRow("cased letter outside the BMP")
        << QString::fromUcs4(U"\U00010400Σ") << QString::fromUcs4(U"\U00010428ς");
    // 'İ' lowers to two code points, 'i' and U+0307. The combining dot is case-ignorable, so the
    // sigma still follows a cased letter and lowers to 'ς'.
    QTest::newRow("letters that lower to two") << "İΣ"
                                               << "i\u0307ς";
}

// Each row is tested twice: once on the string itself, and once on a view into a copy framed by
// "Σ" and "Α". If the function looked outside the view, those letters would change the sigma
// results.
void TestWordCount::lower_case() {
    QFETCH(QString, text);
    QFETCH(QString, lower);
    QCOMPARE(pelmora::lower_case(text), lower);
    // A view sees only itself: what stands around it is no context.
    const QString framed = QStringLiteral("Σ") + text + QStringLiteral("Α");
    // `mid(1, text.size())` is exactly `text` without the frame.
    QCOMPARE(pelmora::lower_case(QStringView(framed).mid(1, text.size())), lower);
}

// The cancel flag is already set, so both `count_words` and `file_view_figures` must report
// cancellation and return empty figures.
void TestWordCount::cancel_flag_stops_counting() {
    const auto table = numbered_documents({QStringLiteral("[A] one two\nthree")});
    CancelFlag cancel{true};
    const WordList list = pelmora::count_words(*table, Scope::all(), false, &cancel);
    QVERIFY(list.cancelled);
    QCOMPARE(list.distinct(), 0);
    const FileViewFigures f = file_view_figures(*table, QStringLiteral("d1"), &cancel);
    QVERIFY(f.cancelled);
    QCOMPARE(f.lines, 0);
    QVERIFY(f.text.isEmpty());
}

// Even values of `i` give "[A] alpha beta a", where the code removes "a", and odd values give
// "alpha Été". So alpha appears 50000 times, beta and été 25000 times each, and the total is
// 100000 words.
void TestWordCount::large_corpus_counts() {
    // Large enough to be counted in several parts; the parts must add up exactly.
    QStringList lines;
    for (int i = 0; i < 50000; ++i)
        lines.append(i % 2 ? QStringLiteral("alpha Été") : QStringLiteral("[A] alpha beta a"));
    const WordList list =
        pelmora::count_words(*numbered_documents({lines.join(QLatin1Char('\n'))}), Scope::all(), false);
    QCOMPARE(entries(list), (QStringList{"alpha=50000", "beta=25000", "été=25000"}));
    QCOMPARE(list.total, std::int64_t(100000));
}

// Words here are split by white space, so codes and punctuation stay part of words. "[A] Hello,
// world!" is three words.
void TestWordCount::file_view_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("words");
    QTest::addColumn<QStringList>("speakers"); // sorted
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty file") << "" << 0 << 0 << QStringList() << "";
    QTest::newRow("codes and punctuation are words")
        << "[A] Hello, world!" << 1 << 3 << QStringList{"A"} << "[A] Hello, world!";
    // "intro" and "w" have no code and add no speaker. The words are intro, [B], x, [A], y, z and
    // w, which makes 7.
    QTest::newRow("null entry left out") << "intro\n[B] x\n[A] y z\nw" << 4 << 7 << QStringList{"A", "B"}
                                         << "intro\n[B] x\n[A] y z\nw";
    // Lines are trimmed at both ends, but inner runs of blanks are kept. A single final LF starts
    // no new line, so there are 2 lines and 3 words.
    QTest::newRow("trimmed lines, no final LF") << "  a  b \n\tc\n" << 2 << 3 << QStringList() << "a  b\nc";
    // After "a", the first LF ends that line and the second leaves an empty line, so there are 2
    // lines and the shown text is "a\n".
    QTest::newRow("empty last line kept") << "a\n\n" << 2 << 1 << QStringList() << "a\n";
    QTest::newRow("Unicode white space splits")
        << "a\u00A0b\u3000c d\u200Be" << 1 << 4 << QStringList() << "a\u00A0b\u3000c d\u200Be";
    // The empty code "[]" is listed as the speaker "" and counts as a word. The words are [], x,
    // [A] and y, which makes 4.
    QTest::newRow("empty code kept") << "[] x\n[A] y" << 2 << 4 << QStringList{"", "A"} << "[] x\n[A] y";
}

// The target document sits between two others, so the figures must count only the lines of "doc".
void TestWordCount::file_view() {
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(int, words);
    QFETCH(QStringList, speakers);
    QFETCH(QString, shown);
    const auto table = file_table({{QStringLiteral("before"), QStringLiteral("[Z] other\ndocument")},
                                   {QStringLiteral("doc"), text},
                                   {QStringLiteral("after"), QStringLiteral("[Y] more")}});
    FileViewFigures f = file_view_figures(*table, QStringLiteral("doc"));
    QCOMPARE(f.lines, lines);
    QCOMPARE(f.words, words);
    // The speakers are sorted before the comparison, so the test does not depend on the order in
    // which `file_view_figures` collects them.
    f.speakers.sort();
    QCOMPARE(f.speakers, speakers);
    QCOMPARE(f.text, shown);
}

// Supplies `main` without a GUI application. The moc include that follows is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestWordCount)
#include "test_word_count.moc"
