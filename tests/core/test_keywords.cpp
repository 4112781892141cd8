// Keyness of a target against a reference, with figures worked out by hand.

#include "analysis/keywords.h"
#include "analysis_helpers.h"

#include <QtTest>

using namespace pelmora;
using namespace test_helpers;

namespace {

// Speaker A says x and q five times each; B never does.
const std::vector<std::pair<QString, QString>> kCorpus = {
    {QStringLiteral("d1"), QStringLiteral("[A] x q x q x q x q y\n[B] y y y z z z z w")},
    {QStringLiteral("d2"), QStringLiteral("[B] z w w\n[A] x q")},
};

// Resolves a scope for find_keywords; a scope that cannot be resolved stops the whole run through
// qFatal, so no case is compared against a scope that was never built.
ResolvedScope resolved(const TokenLayer& layer, const AnalysisScope& scope) {
    QString error;
    const auto r = resolve_scope(layer, scope, &error);
    if (!r)
        qFatal("bad scope in a test: %s", qPrintable(error));
    return *r;
}

// Builds a scope that keeps (Only) or drops (Except) the named speakers; every other field keeps
// the defaults of AnalysisScope.
AnalysisScope speakers(const QStringList& names, SpeakerFilter filter = SpeakerFilter::Only) {
    AnalysisScope s;
    s.filter = filter;
    s.speakers = names;
    return s;
}

// Builds a scope limited to the named documents; the speaker fields keep their defaults.
AnalysisScope documents(const QStringList& names) {
    AnalysisScope s;
    s.documents = names;
    return s;
}

// Turns each row of the keywords table into its cell texts, in caption order, joined by commas, so
// a case can compare rounded text such as "x,5,0,454.545,0.000,6.931,3.322,+". keywords_table
// takes shared ownership, so the result is copied into a new shared pointer.
QStringList rows_of(const TokenLayer::Ptr& layer, const Keywords& keywords) {
    const ResultTable table = keywords_table(layer, std::make_shared<const Keywords>(keywords));
    QStringList rows;
    for (int r = 0; r < table.rows; ++r) {
        QStringList cells;
        for (int c = 0; c < table.captions.size(); ++c)
            cells.append(table.text(r, c));
        rows.append(cells.join(QLatin1Char(',')));
    }
    return rows;
}

} // namespace

// Registers the scope types with Qt's metatype system so that QTest data columns and QFETCH can
// carry them.
Q_DECLARE_METATYPE(AnalysisScope)
Q_DECLARE_METATYPE(std::optional<AnalysisScope>)

class TestKeywords : public QObject {
    Q_OBJECT

private slots:
    void figures_data();
    void figures();
    void threshold_and_minimum_data();
    void threshold_and_minimum();
    void scopes_data();
    void scopes();
    void table_values();
    void cancelled();
};

// a and b are the word's counts in the target and the reference, and c and d are the sizes of the
// two sides in tokens. ll and log_ratio are the expected figures, and positive says whether the
// word is relatively more frequent in the target.
void TestKeywords::figures_data() {
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<qint64>("c");
    QTest::addColumn<qint64>("d");
    QTest::addColumn<double>("ll");
    QTest::addColumn<double>("log_ratio");
    QTest::addColumn<bool>("positive");

    // LL = 2 * 10 * ln(10 / 5); Log Ratio = log2((10 / 100) / (0.5 / 100)) = log2(20).
    QTest::newRow("absent from the reference: 0.5 stands in")
        << 10LL << 0LL << 100LL << 100LL << 13.862944 << 4.321928 << true;
    // E2 = 150 * 8 / 200 = 6; LL = 16 * ln(8 / 6); Log Ratio = log2((0.5 / 50) / (8 / 150)).
    QTest::newRow("absent from the target") << 0LL << 8LL << 50LL << 150LL << 4.602913 << -2.415037 << false;
    // 3 / 25 and 9 / 75 are both 0.12, so observed equals expected on both sides. LL and Log Ratio
    // are then 0 and the word is not positive.
    QTest::newRow("same rate on both sides is not positive") << 3LL << 9LL << 25LL << 75LL << 0.0 << 0.0 << false;
    // a·d = x², b·c = x² − 1 with x = 3037000500: beyond 64 bits and beyond a double's precision.
    QTest::newRow("sign decided on exact products")
        << 3037000500LL << 3037000499LL << 3037000501LL << 3037000500LL
        << log_likelihood(3037000500LL, 3037000499LL, 3037000501LL, 3037000500LL)
        << log_ratio(3037000500LL, 3037000499LL, 3037000501LL, 3037000500LL) << true;
    // Here a = x − 1 and d = x + 1, so a·d = x² − 1 falls below b·c = x² and the sign must be
    // negative. The expected LL and Log Ratio in these two rows are the functions' own results, so
    // the rows test only the sign.
    QTest::newRow("and the other way round")
        << 3037000499LL << 3037000500LL << 3037000500LL << 3037000501LL
        << log_likelihood(3037000499LL, 3037000500LL, 3037000500LL, 3037000501LL)
        << log_ratio(3037000499LL, 3037000500LL, 3037000500LL, 3037000501LL) << false;
}

void TestKeywords::figures() {
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(qint64, c);
    QFETCH(qint64, d);
    QFETCH(double, ll);
    QFETCH(double, log_ratio);
    QFETCH(bool, positive);
    // The tolerance is 1e-6. On an LL mismatch the message prints the value that was computed.
    QVERIFY2(std::fabs(log_likelihood(a, b, c, d) - ll) < 1e-6,
             qPrintable(QString::number(log_likelihood(a, b, c, d))));
    // The fetched local named log_ratio hides the function of that name, so the call needs the
    // pelmora:: qualification.
    QVERIFY(std::fabs(pelmora::log_ratio(a, b, c, d) - log_ratio) < 1e-6);
    QCOMPARE(keyness_positive(a, b, c, d), positive);
}

// Each row string lists Word, Freq T, Freq R, Per 1,000 T, Per 1,000 R, LL, Log Ratio and Sign,
// the same captions that table_values checks. min is the minimum frequency passed to
// find_keywords.
void TestKeywords::threshold_and_minimum_data() {
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("d");
    QTest::addColumn<int>("min");
    QTest::addColumn<QString>("row"); // the row of k, empty when it is no keyword

    // 1 in 8 tokens is 125.000 per 1,000 and 22 in 37 is 594.595. Taken with the next row, this
    // puts the LL threshold between 3.83993 and 3.84034, and it is tested on the unrounded value.
    QTest::newRow("LL 3.84034 is kept") << 1 << 22 << 8 << 37 << 3 << "k,1,22,125.000,594.595,3.840,-2.250,-";
    QTest::newRow("LL 3.83993 is left out though it prints as 3.840") << 7 << 2 << 11 << 13 << 3 << "";
    // E1 = 6 * 5 / 17 ≈ 1.765, so LL = 10 * ln(5 / 1.765) ≈ 10.415. The zero reference count adds
    // no term to LL.
    QTest::newRow("zero in the reference") << 5 << 0 << 6 << 11 << 3 << "k,5,0,833.333,0.000,10.415,4.196,+";
    QTest::newRow("zero in the target") << 0 << 5 << 6 << 11 << 3 << "k,0,5,0.000,454.545,4.353,-2.447,-";
    QTest::newRow("minimum met by the target for +") << 5 << 0 << 6 << 11 << 5 << "k,5,0,833.333,0.000,10.415,4.196,+";
    // For a positive keyword the minimum applies to the target's count: 5 meets a minimum of 5 in
    // the row above but misses 6 here.
    QTest::newRow("minimum missed by the target for +") << 5 << 0 << 6 << 11 << 6 << "";
    // The rates are 4 / 100 → 40 and 3 / 10 → 300 per 1,000, so k is negative, and the reference's
    // count of 3 meets the minimum of 3.
    QTest::newRow("minimum met by the reference for -")
        << 4 << 3 << 100 << 10 << 3 << "k,4,3,40.000,300.000,5.589,-2.907,-";
    // With a minimum of 4 the reference's 3 falls short, so k is dropped even though its target
    // count of 4 would qualify. For a negative keyword the reference count is the one tested.
    QTest::newRow("for - the target's count does not meet the minimum") << 4 << 3 << 100 << 10 << 4 << "";
    // E1 = 60 * 4 / 80 = 3, so LL = 2 * 4 * ln(4 / 3) ≈ 2.301. That is under the threshold,
    // however lopsided the two rates are.
    QTest::newRow("frequent in the target but under the threshold") << 4 << 0 << 60 << 20 << 3 << "";
}

void TestKeywords::threshold_and_minimum() {
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, d);
    QFETCH(int, min);
    QFETCH(QString, row);
    // k a times among c tokens of T, b times among d tokens of R; fillers f and g make up the sizes.
    const QString target =
        QStringLiteral("[T]") + QStringLiteral(" k").repeated(a) + QStringLiteral(" f").repeated(c - a);
    const QString reference =
        QStringLiteral("[R]") + QStringLiteral(" k").repeated(b) + QStringLiteral(" g").repeated(d - b);
    const auto layer = layer_of({{QStringLiteral("t"), target}, {QStringLiteral("r"), reference}});
    // The reference is std::nullopt, which means everything outside speaker T; here that is R's
    // document alone.
    const Keywords k = find_keywords(*layer, resolved(*layer, speakers({QStringLiteral("T")})), std::nullopt, min);
    QVERIFY(!k.error);
    // The speaker tags are not counted as tokens, so the two sizes come out as exactly c and d.
    QCOMPARE(k.target_tokens, qint64(c));
    QCOMPARE(k.reference_tokens, qint64(d));
    // Only the row of k is checked, because the fillers f and g can be keywords themselves. When k
    // has no row the join is empty and matches an empty expectation.
    const QStringList rows = rows_of(layer, k).filter(QRegularExpression(QStringLiteral("^k,")));
    QCOMPARE(rows.join(QLatin1Char('|')), row);
}

void TestKeywords::scopes_data() {
    QTest::addColumn<AnalysisScope>("target");
    QTest::addColumn<std::optional<AnalysisScope>>("reference");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<qint64>("c");
    QTest::addColumn<qint64>("d");
    QTest::addColumn<qint64>("shared");
    QTest::addColumn<QString>("error");

    // A has 9 tokens in d1 and 2 in d2, and B has 8 and 3, so each speaker has 11. x and q occur 5
    // times in A: 5 / 11 gives 454.545 per 1,000, E1 = 11 * 5 / 22 = 2.5, LL = 10 ln 2 = 6.931 and
    // Log Ratio = log2(5 / 0.5) = 3.322. y (1 against 3) gives LL ≈ 1.046 and is left out.
    const QStringList a_rows{"q,5,0,454.545,0.000,6.931,3.322,+", "x,5,0,454.545,0.000,6.931,3.322,+",
                             "z,0,5,0.000,454.545,6.931,-3.322,-", "w,0,3,0.000,272.727,4.159,-2.585,-"};
    // q, x and z tie at 6.931 and come in word order, ahead of w at 4.159.
    QTest::newRow("a speaker against the rest; equal LL ordered by word")
        << speakers({"A"}) << std::optional<AnalysisScope>() << a_rows << 11LL << 11LL << 0LL << "";
    // Naming B as the reference gives the same side as the rest of the corpus, so the rows and the
    // sizes are identical.
    QTest::newRow("the same against the other speaker named")
        << speakers({"A"}) << std::optional<AnalysisScope>(speakers({"B"})) << a_rows << 11LL << 11LL << 0LL << "";
    // d1 holds 17 tokens and d2 holds 5; no word qualifies between them.
    QTest::newRow("a document against another") << documents({"d1"}) << std::optional<AnalysisScope>(documents({"d2"}))
                                                << QStringList() << 17LL << 5LL << 0LL << "";
    // A's 9 tokens in d1 fall in both scopes, so they count in c = 11 and in d = 17, and shared is
    // 9. z scores 4 / 17, or 235.294 per 1,000, in the reference.
    QTest::newRow("overlapping scopes count shared tokens on both sides")
        << speakers({"A"}) << std::optional<AnalysisScope>(documents({"d1"}))
        << QStringList{"z,0,4,0.000,235.294,3.992,-2.372,-"} << 11LL << 17LL << 9LL << "";
    // Leaving out both speakers empties the target; the reference still reports its 22 tokens
    // alongside the error.
    QTest::newRow("an empty target") << speakers({"A", "B"}, SpeakerFilter::Except) << std::optional<AnalysisScope>()
                                     << QStringList() << 0LL << 22LL << 0LL << "The target has no tokens.";
    // An empty AnalysisScope covers all 22 tokens, which leaves the implied rest empty.
    QTest::newRow("the whole corpus leaves no rest")
        << AnalysisScope() << std::optional<AnalysisScope>() << QStringList() << 22LL << 0LL << 0LL
        << "The reference has no tokens.";
    QTest::newRow("an empty reference named")
        << speakers({"A"}) << std::optional<AnalysisScope>(speakers({"A", "B"}, SpeakerFilter::Except)) << QStringList()
        << 11LL << 0LL << 0LL << "The reference has no tokens.";
}

void TestKeywords::scopes() {
    QFETCH(AnalysisScope, target);
    QFETCH(std::optional<AnalysisScope>, reference);
    QFETCH(QStringList, rows);
    QFETCH(qint64, c);
    QFETCH(qint64, d);
    QFETCH(qint64, shared);
    QFETCH(QString, error);
    const auto layer = layer_of(kCorpus);
    // A reference is resolved only when a case names one. Otherwise std::nullopt asks for the rest
    // of the corpus.
    std::optional<ResolvedScope> ref;
    if (reference)
        ref = resolved(*layer, *reference);
    // Every case uses a minimum frequency of 3.
    const Keywords k = find_keywords(*layer, resolved(*layer, target), ref, 3);
    QCOMPARE(k.error.value_or(QString()), error);
    QCOMPARE(k.target_tokens, c);
    QCOMPARE(k.reference_tokens, d);
    QCOMPARE(k.shared_tokens, shared);
    // The overlap note must appear exactly when the two scopes share tokens.
    QCOMPARE(keywords_overlap_note(k).has_value(), shared > 0);
    // Error cases check only the message and the sizes; rows are compared only when there is no
    // error.
    if (error.isEmpty())
        QCOMPARE(rows_of(layer, k), rows);
}

void TestKeywords::table_values() {
    // A view sorts by the unrounded values; the text is what the CSV holds.
    const auto layer = layer_of(kCorpus);
    const auto k = std::make_shared<const Keywords>(
        find_keywords(*layer, resolved(*layer, speakers({QStringLiteral("A")})), std::nullopt, 3));
    const ResultTable table = keywords_table(layer, k);
    QCOMPARE(table.captions.join(QLatin1Char('|')),
             QStringLiteral("Word|Freq T|Freq R|Per 1,000 T|Per 1,000 R|LL|Log Ratio|Sign"));
    // Word and Sign are text columns, and the six columns between them are numeric.
    QCOMPARE(table.numeric, (std::vector<char>{0, 1, 1, 1, 1, 1, 1, 0}));
    // Row 0 is q. value returns its unrounded LL of 10 ln 2, and Per 1,000 T as 5000 / 11, while
    // the text rounds both to three places.
    QCOMPARE(table.value(0, 5), 10 * std::log(2.0));
    QCOMPARE(table.value(0, 3), 5000.0 / 11);
    // A text column has no numeric value, so value returns NaN.
    QVERIFY(std::isnan(table.value(0, 0)));
}

void TestKeywords::cancelled() {
    const auto layer = layer_of(kCorpus);
    // The flag is already set when find_keywords starts, so the result must be marked cancelled
    // and carry no rows.
    const CancelFlag cancel{true};
    const Keywords k =
        find_keywords(*layer, resolved(*layer, speakers({QStringLiteral("A")})), std::nullopt, 3, &cancel);
    QVERIFY(k.cancelled);
    QVERIFY(k.rows.empty());
}

QTEST_GUILESS_MAIN(TestKeywords)
#include "test_keywords.moc"
