// Search terms, pattern shapes, the concordance engine and the layout of its rows.

#include "analysis/parallel.h"
#include "concordance/engine.h"
#include "concordance/line_filter.h"
#include "concordance/result_rows.h"
#include "concordance/search_term.h"
#include "table_helpers.h"

#include <QtTest>

#include <chrono>
#include <thread>

using namespace pelmora;
using namespace test_helpers;

namespace {

// Checks the concordance engine from outside: how search terms are checked, the pattern built for
// each match mode, which tokens match, how the left and right contexts are cut, how the Code
// column is attributed, what happens with empty scopes, bad patterns, patterns that give up and
// cancellation, the line prefilter, and the helper-thread runner. Most cases are a `_data` slot
// that fills QTest columns and a sibling slot that fetches one row. That slot builds a table with
// the helpers below, runs run_concordance directly or through search, and compares cells or
// outcome fields. kYes is the word-bounded pattern most cases search for, so every row they expect
// has the token 'yes'.
const QString kYes = QStringLiteral("\\byes\\b");

/** Documents named d1, d2, ... loaded from files. */
LineTable::Ptr numbered_documents(const QStringList& texts) {
    // Names are 1-based, so the first text becomes d1, which is the Source value row_cells and
    // attribution expect.
    std::vector<std::pair<QString, QString>> documents;
    for (int i = 0; i < texts.size(); ++i)
        documents.emplace_back(QStringLiteral("d%1").arg(i + 1), texts[i]);
    return file_table(documents);
}

/** A table of one document holding exactly one line, which may be empty. */
LineTable::Ptr one_line(const QString& line) {
    // Built directly with build_document rather than from file text, so an empty string still
    // gives one line. Loading an empty file gives a document with no lines, and the 'empty line
    // searched too' case needs a line to exist.
    return LineTable::empty()->with_document(
        build_document(QStringLiteral("d"), {QStringView(line)}, CodePattern::File));
}

// Used only where success is expected: any error aborts the whole test run through qFatal instead
// of failing one case. Callers then dereference the result as returned, relying on it being set
// whenever there is no error.
std::shared_ptr<const Concordance> search(const LineTable::Ptr& table, const QString& pattern,
                                          const Scope& scope = Scope::all()) {
    const ConcordanceOutcome outcome = run_concordance(table, pattern, scope);
    if (outcome.error)
        qFatal("unexpected error: %s", qPrintable(*outcome.error));
    return outcome.result;
}

/** Chosen columns of every row, joined by '|'. */
QStringList cells(const Concordance& c, const QList<int>& columns) {
    // Walks rows in result order and, within each, the requested columns in the order given, so
    // expected strings must list fields in that order. An empty cell still leaves its separator;
    // the empty check column in row_cells gives a trailing '|'.
    QStringList rows;
    for (int r = 0; r < c.row_count(); ++r) {
        QStringList parts;
        for (int column : columns)
            parts.append(c.cell_text(r, column));
        rows.append(parts.join(QLatin1Char('|')));
    }
    return rows;
}

// A single column, so there are no separators and each entry is the bare matched text.
QStringList tokens(const Concordance& c) {
    return cells(c, {ColToken});
}

QString rep(const QString& s, int times) {
    return s.repeated(times);
}

// Returns a list rather than one string like rep, so pattern_gives_up can replace single entries
// before joining them.
QStringList copies(const QString& s, int times) {
    QStringList out;
    for (int i = 0; i < times; ++i)
        out.append(s);
    return out;
}

} // namespace

// Each private slot is a QTest test function; a slot named X_data supplies the rows for slot X,
// which QTest runs once per row.
class TestConcordance : public QObject {
    Q_OBJECT

private slots:
    void failure_on_a_helper_thread_reaches_the_caller();
    void multi_word_token_data();
    void multi_word_token();
    void check_term_data();
    void check_term();
    void pattern_shapes_data();
    void pattern_shapes();
    void no_match_keeps_captions();
    void row_cells();
    void matching_data();
    void matching();
    void contexts_data();
    void contexts();
    void cuts_data();
    void cuts();
    void attribution_data();
    void attribution();
    void attribution_from_stored_lists();
    void empty_scope_is_bare_data();
    void empty_scope_is_bare();
    void invalid_pattern_data();
    void invalid_pattern();
    void large_corpus_is_stable();
    void long_line_attribution();
    void pattern_gives_up_data();
    void pattern_gives_up();
    void cancelled_search();
    void line_filter_data();
    void line_filter();
};

// Each character is placed between 'a' and 'b', so the result depends on that one character alone.
// The plain space marks a term, while tab and the no-break space do not. An empty term is not
// multi-word, and a marking character on its own is.
void TestConcordance::multi_word_token_data() {
    QTest::addColumn<QString>("term");
    QTest::addColumn<bool>("multi");
    for (const char* mark : {"$", "%", "^", "&", "*", "+", "~", "=", " ", "(", ")", "[", "]"})
        QTest::addRow("marking '%s'", mark) << QStringLiteral("a%1b").arg(QLatin1String(mark)) << true;
    for (const char* other : {"#", "\\", "'", "-", ".", ",", "\t", "?", "|", "!", "\"", "/", "_", "{", "}", ":"})
        QTest::addRow("not marking '%s'", other) << QStringLiteral("a%1b").arg(QLatin1String(other)) << false;
    QTest::newRow("no-break space is not a blank") << QStringLiteral("a\u00A0b") << false;
    QTest::newRow("empty term") << QString() << false;
    QTest::newRow("marking character alone") << QStringLiteral("%") << true;
}

void TestConcordance::multi_word_token() {
    QFETCH(QString, term);
    QFETCH(bool, multi);
    QCOMPARE(is_multi_word_token(term), multi);
}

void TestConcordance::check_term_data() {
    // Help texts expected verbatim from check_term; an empty help column in the rows below means
    // no help message.
    const QString to_multi =
        QStringLiteral("For multi word token(s) or token(s) with punctuation(s), select 'Compound/Multi Word' button");
    const QString to_single = QStringLiteral("For single word token(s), select 'Single Word' button");
    // check_term turns an empty or blank field into this token, and check_term itself also pins
    // empty_token_sentinel() to this literal.
    const QString sentinel = QStringLiteral("_THISISANEMPTYSTRING__");

    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("multi_mode");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("help"); // empty: no help box
    QTest::addColumn<bool>("suggest_multi");

    QTest::newRow("trimmed") << "  walk  " << false << "walk" << QString() << false;
    QTest::newRow("Unicode white space trimmed") << "\twalk\u3000\u00A0" << false << "walk" << QString() << false;
    // Apostrophes, hyphens, full stops, '#' and backslashes do not mark a term, so these stay
    // single words in Single Word mode with no help.
    for (const char* term : {"don't", "e-mail", "U.S.", "#tag", "back\\slash"})
        QTest::addRow("single word: %s", term) << term << false << term << QString() << false;
    // A blank, '%' or parentheses in Single Word mode keep the token as typed, ask for Compound,
    // and set suggested to Multi.
    for (const char* term : {"of course", "50%", "(laughs)"})
        QTest::addRow("needs Compound: %s", term) << term << false << term << to_multi << true;
    QTest::newRow("fits Compound") << "of course" << true << "of course" << QString() << false;
    QTest::newRow("needs Single Word") << "walk" << true << "walk" << to_single << false;
    // Empty or blank input gives the sentinel token. Single Word mode shows no help for it, but
    // Compound mode asks for Single Word.
    QTest::newRow("empty in Single Word") << "" << false << sentinel << QString() << false;
    QTest::newRow("blank in Single Word") << "   " << false << sentinel << QString() << false;
    QTest::newRow("empty in Compound") << "" << true << sentinel << to_single << false;
}

void TestConcordance::check_term() {
    QFETCH(QString, field);
    QFETCH(bool, multi_mode);
    QFETCH(QString, token);
    QFETCH(QString, help);
    QFETCH(bool, suggest_multi);
    const TermCheck check = pelmora::check_term(field, multi_mode ? WordMode::Multi : WordMode::Single);
    QCOMPARE(check.token, token);
    QCOMPARE(check.help_message.value_or(QString()), help);
    // suggested is compared only when a help message exists; rows without help carry false in that
    // column, but it is never checked.
    if (check.help_message)
        QCOMPARE(check.suggested == WordMode::Multi, suggest_multi);
    // Independent of the row, but checked on every one, tying the literal used in the data to the
    // library's value.
    QCOMPARE(empty_token_sentinel(), QStringLiteral("_THISISANEMPTYSTRING__"));
}

void TestConcordance::pattern_shapes_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("pattern");
    // Each mode wraps the token in \b boundaries and adds \w* on its open side: StartsWith appends
    // it, EndsWith prepends it, and Anywhere does both.
    QTest::newRow("Equals") << "walk" << int(MatchMode::Equals) << "\\bwalk\\b";
    QTest::newRow("Starts with") << "walk" << int(MatchMode::StartsWith) << "\\bwalk\\w*\\b";
    QTest::newRow("Ends with") << "walk" << int(MatchMode::EndsWith) << "\\b\\w*walk\\b";
    QTest::newRow("Anywhere") << "walk" << int(MatchMode::Anywhere) << "\\b\\w*walk\\w*\\b";
    // The token is inserted unescaped, so regex syntax in a term acts as syntax; invalid_pattern
    // relies on this to get regexes that fail to compile.
    QTest::newRow("token not escaped") << "(a.b|c)" << int(MatchMode::Equals) << "\\b(a.b|c)\\b";
    QTest::newRow("sentinel") << "_THISISANEMPTYSTRING__" << int(MatchMode::Anywhere)
                              << "\\b\\w*_THISISANEMPTYSTRING__\\w*\\b";
}

void TestConcordance::pattern_shapes() {
    QFETCH(QString, token);
    QFETCH(int, mode);
    QFETCH(QString, pattern);
    QCOMPARE(pattern_for(token, static_cast<MatchMode>(mode)), pattern);
}

void TestConcordance::no_match_keeps_captions() {
    const auto c = search(numbered_documents({QStringLiteral("nothing here")}), kYes);
    // Even with zero rows the result keeps all seven columns, unlike the bare result of an empty
    // scope.
    QCOMPARE(c->row_count(), 0);
    QCOMPARE(c->column_count(), 7);
    // Captions in column order; the last is a single character built from a code point and heads
    // ColCheck, whose cells are empty in row_cells.
    QCOMPARE(result_captions(),
             (QStringList{"Code", "Line", "Left Context", "Token", "Right Context", "Source", QString(QChar(0x2611))}));
}

void TestConcordance::row_cells() {
    // Two matches on one line: same Line and Source, each context holds the other match.
    const auto c = search(numbered_documents({QStringLiteral("[A] first\nsay yes or yes now\nlast")}), kYes);
    QCOMPARE(
        cells(*c, {ColCode, ColLine, ColLeft, ColToken, ColRight, ColSource, ColCheck}),
        (QStringList{"A|2|[A] first say |yes| or yes now last|d1|", "A|2|[A] first say yes or |yes| now last|d1|"}));
}

void TestConcordance::matching_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("found");
    // Matching ignores case but the Token column shows the line's own text; 'walking' is left out
    // because \b must follow 'walk'.
    QTest::newRow("case ignored, line's own case shown")
        << QStringLiteral("\\bwalk\\b") << QStringLiteral("WALK Walk walk walking")
        << QStringList{"WALK", "Walk", "walk"};
    // Case folding covers non-ASCII letters, and the next row shows it also covers characters
    // outside the Basic Multilingual Plane.
    QTest::newRow("ÉTÉ finds été") << QStringLiteral("\\bÉTÉ\\b") << QStringLiteral("un été chaud")
                                   << QStringList{"été"};
    QTest::newRow("case outside the BMP")
        << QString::fromUcs4(U"\\b\U00010400\\b") << QString::fromUcs4(U"a \U00010428 b")
        << QStringList{QString::fromUcs4(U"\U00010428")};
    // \w and \b use Unicode properties, so é is a word character while the comma and '!' end
    // words.
    QTest::newRow("\\w takes é") << QStringLiteral("\\b\\w*é\\w*\\b") << QStringLiteral("un été, café!")
                                 << QStringList{"été", "café"};
    // caf is not found inside café because é continues the word, so no boundary follows 'caf'.
    QTest::newRow("no boundary before é")
        << QStringLiteral("\\bcaf\\b") << QStringLiteral("café caf") << QStringList{"caf"};
    QTest::newRow("digits and underscore are word characters")
        << QStringLiteral("\\bx\\b") << QStringLiteral("x_1 x2 x") << QStringList{"x"};
    // A combining mark is not a word character, so a boundary falls between e and the mark, and e
    // alone is found.
    QTest::newRow("combining mark is no word character")
        << QStringLiteral("\\be\\b") << QStringLiteral("e\u0301") << QStringList{"e"};
    // Shapes from pattern_for: 'sidewalk' fails Starts with because the match must begin at a word
    // boundary, 'singer' fails Ends with, and 'talc' lacks 'alk'.
    QTest::newRow("Starts with") << pattern_for(QStringLiteral("walk"), MatchMode::StartsWith)
                                 << QStringLiteral("Walked walking sidewalk walk")
                                 << QStringList{"Walked", "walking", "walk"};
    QTest::newRow("Ends with") << pattern_for(QStringLiteral("ing"), MatchMode::EndsWith)
                               << QStringLiteral("sing singer ringing") << QStringList{"sing", "ringing"};
    QTest::newRow("Anywhere") << pattern_for(QStringLiteral("alk"), MatchMode::Anywhere)
                              << QStringLiteral("walker sidewalks chalk talc")
                              << QStringList{"walker", "sidewalks", "chalk"};
    // The pattern is a regex, so '.' matches any character, the hyphen in 'w-lk' included.
    QTest::newRow("full stop is any character")
        << QStringLiteral("\\bw.lk\\b") << QStringLiteral("walk wolk w-lk") << QStringList{"walk", "wolk", "w-lk"};
    QTest::newRow("question mark") << QStringLiteral("\\bcolou?r\\b") << QStringLiteral("color colour colouur")
                                   << QStringList{"color", "colour"};
    // The alternation is not grouped, so \bcat|dog\b means '\bcat' or 'dog\b'. 'hotdog' yields
    // 'dog' and 'catalog' yields 'cat', so the rows come in line order: cat, dog, dog, cat.
    QTest::newRow("vertical bar splits the pattern")
        << QStringLiteral("\\bcat|dog\\b") << QStringLiteral("cat dog hotdog catalog")
        << QStringList{"cat", "dog", "dog", "cat"};
    // The parentheses act as a group, so only the word is found: once inside the literal
    // parentheses and once bare.
    QTest::newRow("(laughs) in Compound") << pattern_for(QStringLiteral("(laughs)"), MatchMode::Equals)
                                          << QStringLiteral("he (laughs) laughs") << QStringList{"laughs", "laughs"};
    QTest::newRow("sentinel finds nothing") << pattern_for(empty_token_sentinel(), MatchMode::Equals)
                                            << QStringLiteral("an ordinary line") << QStringList();
    // An empty line is searched too, and '^$' gives one row whose token is empty.
    QTest::newRow("empty line searched too") << QStringLiteral("^$|\\bx\\b") << QStringLiteral("") << QStringList{""};
}

void TestConcordance::matching() {
    QFETCH(QString, pattern);
    QFETCH(QString, line);
    QFETCH(QStringList, found);
    QCOMPARE(tokens(*search(one_line(line), pattern)), found);
}

void TestConcordance::contexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows"); // left|token|right
    // The left context is the previous line plus this line's text before the token; the right
    // context is the text after the token plus the next line, all joined with single spaces.
    QTest::newRow("neighbours joined by one space") << "a b\nyes c\nd e" << QStringList{"a b |yes| c d e"};
    // Only the lines directly next to the match count. Here both are blank, so they add nothing
    // (not even a space), and 'a' and 'z' further away never appear.
    QTest::newRow("blank neighbours left out") << "a\n\nyes c\n\nz" << QStringList{"|yes| c"};
    QTest::newRow("no neighbours") << "yes" << QStringList{"|yes|"};
    QTest::newRow("neighbours trimmed") << "  a  \n yes \n\tb " << QStringList{"a |yes| b"};
    // Each match gets its own row, and the other occurrence stays as plain text inside its
    // contexts.
    QTest::newRow("two matches hold each other")
        << "x yes and yes y" << QStringList{"x |yes| and yes y", "x yes and |yes| y"};
}

void TestConcordance::contexts() {
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QCOMPARE(cells(*search(numbered_documents({text}), kYes), {ColLeft, ColToken, ColRight}), rows);
}

void TestConcordance::cuts_data() {
    const QString smile = QString::fromUcs4(U"\U0001F600");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    // Each side is cut to the 80 characters nearest the token: 99 l's plus the space becomes 79
    // l's plus the space on the left, and mirrored on the right.
    QTest::newRow("100 each side") << rep("l", 99) + " yes " + rep("r", 99) << rep("l", 79) + " "
                                   << " " + rep("r", 79);
    // Exactly 80 characters per side fit, so nothing is cut.
    QTest::newRow("80 shown whole") << rep("l", 79) + " yes " + rep("r", 79) << rep("l", 79) + " "
                                    << " " + rep("r", 79);
    // The cut applies to the joined context: 50 P's, a space, 40 a's and a space make 92
    // characters. Cutting to 80 drops 12 P's and leaves 38; the right side is empty because
    // nothing follows.
    QTest::newRow("previous line inside the cut")
        << rep("P", 50) + "\n" + rep("a", 40) + " yes" << rep("P", 38) + " " + rep("a", 40) + " " << QString();
    QTest::newRow("next line inside the cut")
        << "yes " + rep("a", 40) + "\n" + rep("N", 50) << QString() << " " + rep("a", 40) + " " + rep("N", 38);
    // Characters outside the BMP count as one each, though each takes two UTF-16 units, so 79 of
    // them plus the space are kept and 'pre' and 'next' fall beyond the cut.
    QTest::newRow("outside the BMP counts one")
        << "pre\n" + rep(smile, 100) + " yes " + rep(smile, 100) + "\nnext" << rep(smile, 79) + " "
        << " " + rep(smile, 79);
    QTest::newRow("outside the BMP in neighbours")
        << rep(smile, 90) + "\nyes\n" + rep(smile, 90) << rep(smile, 79) + " "
        << " " + rep(smile, 79);
    // 40 p's, a space, 50 wide characters and a space make 92 characters, so the cut keeps 28 p's.
    // Counted in UTF-16 units, the wide characters alone would fill the cut.
    QTest::newRow("outside the BMP, previous line still reached")
        << rep("p", 40) + "\n" + rep(smile, 50) + " yes" << rep("p", 28) + " " + rep(smile, 50) + " " << QString();
    QTest::newRow("outside the BMP, next line still reached")
        << "yes " + rep(smile, 50) + "\n" + rep("n", 40) << QString() << " " + rep(smile, 50) + " " + rep("n", 28);
    // A 200-character own line fills the 80 characters, so PREV never shows.
    QTest::newRow("long line hides the previous one")
        << "PREV\n" + rep("x", 200) + " yes" << rep("x", 79) + " " << QString();
}

void TestConcordance::cuts() {
    QFETCH(QString, text);
    QFETCH(QString, left);
    QFETCH(QString, right);
    const auto c = search(numbered_documents({text}), kYes);
    QCOMPARE(c->row_count(), 1);
    QCOMPARE(c->cell_text(0, ColLeft), left);
    QCOMPARE(c->cell_text(0, ColRight), right);
    QCOMPARE(c->cell_text(0, ColToken), QStringLiteral("yes"));
}

// The Code column: codes in the left context, else the row above, else None. A match on a
// document's first line or after a blank line looks only at its own line before the row above.
void TestConcordance::attribution_data() {
    QTest::addColumn<QStringList>("documents");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QStringList>("rows"); // document:line:code

    // Two codes on the match's line: each match takes the last code before it.
    const QStringList two_codes{"intro\n[A] yes [B] yes"};
    QTest::newRow("A then B") << two_codes << "" << QStringList{"d1:2:A", "d1:2:B"};
    // A speaker scope filters matches by their attributed code, not by the codes on their line.
    QTest::newRow("speaker scope B keeps the second") << two_codes << "speakers=B" << QStringList{"d1:2:B"};
    QTest::newRow("speaker scope A keeps the first") << two_codes << "speakers=A" << QStringList{"d1:2:A"};
    QTest::newRow("code on the previous line") << QStringList{"[A] hi\nyes"} << "" << QStringList{"d1:2:A"};
    // [B] follows the match, so the match belongs to A, and a B scope keeps nothing.
    QTest::newRow("code after the match does not count")
        << QStringList{"[A] hi\nyes [B]"} << "speakers=B" << QStringList();
    QTest::newRow("code across the line join") << QStringList{"[A\nB] yes"} << "" << QStringList{"d1:2:A B"};
    QTest::newRow("carried from the row above") << QStringList{"[B] one\ntwo\nyes"} << "" << QStringList{"d1:3:B"};
    // The first match has no code in its own line or in 'hello', and the row above has a null
    // code, shown as None; the second match sees [A].
    QTest::newRow("null before any code is None")
        << QStringList{"hello\nyes [A] yes"} << "" << QStringList{"d1:2:None", "d1:2:A"};
    QTest::newRow("None skipped by a speaker scope")
        << QStringList{"hello\nyes [A] yes"} << "speakers=A" << QStringList{"d1:2:A"};
    // An empty bracket pair is an empty code, shown empty rather than as None.
    QTest::newRow("empty code") << QStringList{"x\n[] yes"} << "" << QStringList{"d1:2:"};

    const QStringList first_line{"yes [A] yes"};
    // On a document's first line only the line itself is read and there is no row above, so the
    // match before [A] is None.
    QTest::newRow("first line: own line, else None") << first_line << "" << QStringList{"d1:1:None", "d1:1:A"};
    QTest::newRow("first line: speaker check") << first_line << "speakers=A" << QStringList{"d1:1:A"};
    // The blank line gives an empty left neighbour, so the code comes from the row above.
    QTest::newRow("after a blank line: row above") << QStringList{"[A] hi\n\nyes"} << "" << QStringList{"d1:3:A"};
    QTest::newRow("after a blank line: own code first")
        << QStringList{"[A] hi\n\n[B] yes"} << "" << QStringList{"d1:3:B"};
    const QStringList after_blank{"[A] hi\n\nyes [B] yes"};
    QTest::newRow("after a blank line: both") << after_blank << "" << QStringList{"d1:3:A", "d1:3:B"};
    QTest::newRow("after a blank line: speaker check") << after_blank << "speakers=B" << QStringList{"d1:3:B"};
    // The row above is a blank first line with a null code, so the match is None.
    QTest::newRow("after a blank line: None above") << QStringList{"\nyes"} << "" << QStringList{"d1:2:None"};
    // Attribution stays within a document: d2's first line has no row above, so it is None despite
    // the A in d1.
    QTest::newRow("nothing carried into the next document")
        << QStringList{"[A] x\nyes", "yes"} << "" << QStringList{"d1:2:A", "d2:1:None"};
    // d2's blank first line has a null code; the A found for the match in d1 is not carried over.
    QTest::newRow("nothing carried from an earlier match")
        << QStringList{"[A] yes", "\nyes"} << "" << QStringList{"d1:1:A", "d2:2:None"};
}

void TestConcordance::attribution() {
    QFETCH(QStringList, documents);
    QFETCH(QString, scope);
    QFETCH(QStringList, rows);
    const auto c = search(numbered_documents(documents), kYes, scope_from(scope));
    QStringList found = cells(*c, {ColSource, ColLine, ColCode});
    // Cells come joined by '|', so '|' is swapped for ':' to compare with the rows written as
    // document:line:code.
    found.replaceInStrings(QStringLiteral("|"), QStringLiteral(":"));
    QCOMPARE(found, rows);
}

void TestConcordance::attribution_from_stored_lists() {
    // A table read back from a project keeps the speaker lists it was saved with, so the row
    // above may hold several codes that its text does not show; the last one is taken.
    Document::Builder builder(QStringLiteral("stored"));
    builder.add_line(u"no code here", {QStringLiteral("A"), QStringLiteral("B")});
    builder.add_line(u"yes", {QStringLiteral("B")});
    builder.add_line(u"", {QStringLiteral("C"), QStringLiteral("D")});
    builder.add_line(u"yes", {QStringLiteral("D")});
    const auto table = LineTable::empty()->with_document(builder.finish());
    // Neither match has a bracket in its context, so each takes the last stored code of the row
    // above: B from {A, B} and D from {C, D}.
    QCOMPARE(cells(*search(table, kYes), {ColLine, ColCode}), (QStringList{"2|B", "4|D"}));
    QCOMPARE(cells(*search(table, kYes, Scope::of_speakers({QStringLiteral("D")})), {ColLine, ColCode}),
             QStringList{"4|D"});
}

void TestConcordance::empty_scope_is_bare_data() {
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("pattern");
    // Each scope selects no line at all: an unknown document, a document with no lines, and a code
    // no line has.
    for (const char* scope : {"files=nope", "files=empty", "speakers=Z"}) {
        QTest::addRow("%s, valid pattern", scope) << scope << kYes;
        // Paired with a pattern that does not compile, to show an empty scope returns the bare
        // result without any error.
        QTest::addRow("%s, invalid pattern", scope) << scope << "\\b(yes\\b";
    }
}

void TestConcordance::empty_scope_is_bare() {
    QFETCH(QString, scope);
    QFETCH(QString, pattern);
    const auto table =
        file_table({{QStringLiteral("a"), QStringLiteral("[A] yes")}, {QStringLiteral("empty"), QString()}});
    const ConcordanceOutcome outcome = run_concordance(table, pattern, scope_from(scope));
    QVERIFY(!outcome.error);
    QVERIFY(outcome.result);
    // A bare result has no columns, unlike a search that merely finds nothing, which keeps seven.
    QVERIFY(outcome.result->bare);
    QCOMPARE(outcome.result->column_count(), 0);
    QCOMPARE(outcome.result->row_count(), 0);

    // An empty table with the full scope is bare in the same way.
    const ConcordanceOutcome nothing_loaded = run_concordance(LineTable::empty(), pattern, Scope::all());
    QVERIFY(!nothing_loaded.error);
    QCOMPARE(nothing_loaded.result->column_count(), 0);
}

void TestConcordance::invalid_pattern_data() {
    QTest::addColumn<QString>("term");
    QTest::newRow("unbalanced parenthesis") << "(laughs";
    QTest::newRow("nothing to repeat") << "*laughs";
    QTest::newRow("open class") << "[laughs";
}

void TestConcordance::invalid_pattern() {
    QFETCH(QString, term);
    const ConcordanceOutcome outcome =
        run_concordance(numbered_documents({QStringLiteral("he laughs")}), pattern_for(term, MatchMode::Equals), {});
    // A pattern that does not compile gives an error and no result.
    QVERIFY(!outcome.result);
    QVERIFY(outcome.error);
    QVERIFY2(outcome.error->startsWith(QLatin1String("The search term is not a valid pattern: ")),
             qPrintable(*outcome.error));
    // The fixed prefix is 38 characters, so a size above 40 requires at least three characters of
    // reason after it.
    QVERIFY(outcome.error->size() > 40); // the reason follows
}

void TestConcordance::large_corpus_is_stable() {
    // Large enough to be scanned in several parts: the rows must still come in table order with
    // the same attribution as a line-by-line reading, and repeat exactly.
    QStringList lines;
    // Every fifth line (i % 5 == 4) is empty, and each other line carries code S(i % 7). So 45000
    // lines give 36000 matches, one per non-empty line.
    for (int i = 0; i < 45000; ++i)
        lines.append(i % 5 == 4 ? QString() : QStringLiteral("[S%1] yes").arg(i % 7));
    const auto table = numbered_documents({lines.join(QLatin1Char('\n'))});

    const auto first = search(table, kYes);
    QCOMPARE(first->row_count(), 36000);
    int r = 0;
    // Row r must be the r-th non-empty line, with that line's own code, proving the parts were put
    // back in table order.
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        QCOMPARE(first->cell_text(r, ColLine), QString::number(i + 1));
        QCOMPARE(first->cell_text(r, ColCode), QStringLiteral("S%1").arg(i % 7));
        ++r;
    }
    // A second run on the same table must give identical cells in every row.
    const auto again = search(table, kYes);
    const QList<int> all{ColCode, ColLine, ColLeft, ColToken, ColRight, ColSource};
    QCOMPARE(cells(*again, all), cells(*first, all));

    // The S3-scoped search must equal the unscoped rows filtered to S3, contexts included;
    // ColCheck is left out of both.
    QStringList only_s3;
    for (const QString& row : cells(*first, all))
        if (row.startsWith(QLatin1String("S3|")))
            only_s3.append(row);
    QCOMPARE(cells(*search(table, kYes, Scope::of_speakers({QStringLiteral("S3")})), all), only_s3);
}

void TestConcordance::long_line_attribution() {
    // Codes followed along a long line give each match the last code before it, as a reading of
    // its whole left context does; a bracket opened on the line above closes on this one.
    QString line = QStringLiteral("B] yes");
    QStringList expected{"A B"};
    for (int i = 0; i < 300; ++i) {
        // Each round adds two matches after [S k]: one after 'no', and one inside the
        // still-unclosed '[open', so both take S k.
        line += QStringLiteral(" [S%1] no yes [open yes").arg(i % 7);
        expected << QStringLiteral("S%1").arg(i % 7) << QStringLiteral("S%1").arg(i % 7);
        // The closed '[open yes close]' becomes the code of the next match, and the empty '[]'
        // right before the last match gives it an empty code.
        line += QStringLiteral(" close] yes []yes");
        expected << QStringLiteral("open yes close") << QString();
    }
    // 300 rounds of two appends give 1200 matches on one line, after the one-word first line that
    // opens the bracket.
    const auto c = search(numbered_documents({QStringLiteral("[A\n") + line}), kYes);
    QCOMPARE(cells(*c, {ColCode}), expected);
}

// When the pattern engine gives up on a line (its match limit here), the search says where
// instead of returning the rows it found without the ones it lost.
void TestConcordance::pattern_gives_up_data() {
    QTest::addColumn<int>("documents");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QList<int>>("hard"); // 1-based lines of the last document where the engine gives up
    QTest::addColumn<QString>("where");
    QTest::newRow("a short document") << 1 << 3 << QList<int>{2} << "line 2 of d1";
    QTest::newRow("a later document") << 2 << 2 << QList<int>{1} << "line 1 of d2";
    // Scanned in several parts: the first such line in table order is named.
    QTest::newRow("first of two, in a later part") << 1 << 45000 << QList<int>{30001, 40001} << "line 30001 of d1";
    QTest::newRow("first of two, parts apart") << 1 << 45000 << QList<int>{10001, 40001} << "line 10001 of d1";
}

void TestConcordance::pattern_gives_up() {
    QFETCH(int, documents);
    QFETCH(int, lines);
    QFETCH(QList<int>, hard);
    QFETCH(QString, where);
    // Easy lines are 'aac yes'. Each hard line is 25 a's and a c, on which the nested (a|a)+
    // backtracks until the engine stops.
    QStringList text = copies(QStringLiteral("aac yes"), lines);
    for (int line : hard)
        text[line - 1] = QString(25, QLatin1Char('a')) + QLatin1Char('c');
    // Earlier documents are one 'aac' line each, so only the last document has hard lines, and the
    // line numbers count within it.
    QStringList texts = copies(QStringLiteral("aac"), documents - 1);
    texts.append(text.join(QLatin1Char('\n')));
    const QString pattern = QStringLiteral("((a|a)+b|a+c)");
    const ConcordanceOutcome outcome = run_concordance(numbered_documents(texts), pattern, Scope::all());
    // A single hard line fails the whole search: no partial result comes back.
    QVERIFY(!outcome.result);
    QCOMPARE(outcome.error.value_or(QString()),
             QStringLiteral("The search gave up on %1: the pattern is too complex for this line. Please try a "
                            "simpler pattern.")
                 .arg(where));
    // The same lines but for the hard ones are searched as usual.
    const auto easy =
        search(numbered_documents({QStringLiteral("aac\n") + QString(20, QLatin1Char('a')) + "c"}), pattern);
    // With 20 a's the same pattern finishes and matches, so only the hard lines cause the failure.
    QCOMPARE(tokens(*easy), (QStringList{"aac", QString(20, QLatin1Char('a')) + "c"}));
}

void TestConcordance::cancelled_search() {
    // Ten million matches, none kept (each is attributed to Y, outside the scope): a search that
    // takes seconds, stopped by the flag soon after it starts.
    const QString line = QStringLiteral("[Y] ") + QString(100000, QLatin1Char('a')) + QStringLiteral(" [Z]");
    const auto table = numbered_documents({copies(line, 100).join(QLatin1Char('\n'))});
    // The flag is set from a second thread after 20 ms; run_concordance reads it through the
    // pointer it is given.
    CancelFlag cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cancel = true;
    });
    const ConcordanceOutcome outcome =
        run_concordance(table, QStringLiteral("a"), Scope::of_speakers({QStringLiteral("Z")}), &cancel);
    // Joined before the checks, so the thread never outlives the flag it writes, even when a check
    // returns early.
    canceller.join();
    // A cancelled search reports neither a result nor an error.
    QVERIFY(outcome.cancelled);
    QVERIFY(!outcome.result);
    QVERIFY(!outcome.error);
}

// The filter may only skip lines on which the pattern engine finds nothing.
void TestConcordance::line_filter_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("may_match");
    // A plain word pattern is compared without regard to case, so 'Walk' lets the line through.
    QTest::newRow("word present in other case") << "\\bwalk\\b"
                                                << "I WALKED and Walk" << true;
    QTest::newRow("word absent") << "\\bwalk\\b"
                                 << "I talked" << false;
    QTest::newRow("part of a word, Anywhere") << "\\b\\w*alk\\w*\\b"
                                              << "talking" << true;
    // 'wal k' has a blank inside, so the word start 'walk' is absent and the line can be skipped.
    QTest::newRow("absent, Starts with") << "\\bwalk\\w*\\b"
                                         << "wal k" << false;
    // Case-insensitive matching folds some non-ASCII letters onto ASCII ones, so the filter must
    // keep lines holding them.
    QTest::newRow("Kelvin sign matches k") << "\\bkm\\b" << QString::fromUtf8("5 \u212Am") << true;
    QTest::newRow("long s matches s") << "\\bsit\\b" << QString::fromUtf8("\u017Fit") << true;
    // An ASCII-only line cannot contain é in any case, so it may be skipped; a line with other
    // non-ASCII text may not.
    QTest::newRow("non-ASCII word on an ASCII line") << QString::fromUtf8("\\bécole\\b") << "ecole" << false;
    QTest::newRow("non-ASCII word on another line")
        << QString::fromUtf8("\\bécole\\b") << QString::fromUtf8("ÉCOLE") << true;
    QTest::newRow("dotless i matches I") << QString::fromUtf8("\\bkıt\\b") << "KIT" << true;
    // Groups and alternation make may_match return true whatever the line.
    QTest::newRow("a real pattern is never filtered") << "\\bwal(k|ked)\\b"
                                                      << "nothing" << true;
    QTest::newRow("multi-word term") << "\\bof course\\b"
                                     << "Of course" << true;
    // The term's single space does not match two spaces, so the line holds no literal 'of course'.
    QTest::newRow("multi-word term absent") << "\\bof course\\b"
                                            << "of  course" << false;
}

void TestConcordance::line_filter() {
    QFETCH(QString, pattern);
    QFETCH(QString, line);
    QFETCH(bool, may_match);
    QCOMPARE(LineFilter(pattern).may_match(line), may_match);
    // Compiled case-insensitively with Unicode properties; wherever the filter says false, this
    // regex must also find nothing, so the filter never drops a line that has a match.
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::UseUnicodePropertiesOption);
    if (!may_match)
        QVERIFY(!re.match(line).hasMatch());
}

void TestConcordance::failure_on_a_helper_thread_reaches_the_caller() {
    // Running out of memory on one part must become a failed job, not the end of the process,
    // and only once every part has stopped.
    std::atomic<int> ended{0};
    bool caught = false;
    try {
        // Part 1 throws after 20 ms while parts 0 and 2 run on. The exception must reach this
        // caller, and only after all three parts have ended.
        pelmora::run_parts(3, [&](int part) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20 * part));
            ++ended;
            if (part == 1)
                throw std::bad_alloc();
        });
    } catch (const std::bad_alloc&) {
        caught = true;
    }
    QVERIFY(caught);
    // Every part reached its increment, so the throw did not cut the others short.
    QCOMPARE(ended.load(), 3);
}

QTEST_GUILESS_MAIN(TestConcordance)
#include "test_concordance.moc"
