// How a term spreads over documents or speakers: parts, positions, Range, DP and DPnorm by hand.

#include "analysis/dispersion.h"
#include "analysis_helpers.h"
#include "concordance/search_term.h"

#include <QtTest>

using namespace pelmora;
using namespace test_helpers;

namespace {

// Tokens: d1 6 (A 4, B 2), d2 8 (B), d3 4 (A); "the" at d1 2 and 4, d3 0 and 1.
const std::vector<std::pair<QString, QString>> kCorpus = {
    {QStringLiteral("d1"), QStringLiteral("[A] a b the c\n[B] the d")},
    {QStringLiteral("d2"), QStringLiteral("[B] e f g h\ni j k l")},
    {QStringLiteral("d3"), QStringLiteral("[A] the\nthe m n")},
};

// Flattens tables into comma-joined lines, the captions line first and then one line per row, so a
// whole result compares as one QStringList; an empty cell leaves nothing between commas, as in
// "d2,8,0,0.000," with no positions.
QStringList rendered(const std::vector<ResultTable>& tables) {
    QStringList out;
    for (const ResultTable& t : tables) {
        out.append(t.captions.join(QLatin1Char(',')));
        for (int r = 0; r < t.rows; ++r) {
            QStringList cells;
            // Cells are counted by captions, so each row line has one field per column, empty ones
            // included.
            for (int c = 0; c < t.captions.size(); ++c)
                cells.append(t.text(r, c));
            out.append(cells.join(QLatin1Char(',')));
        }
    }
    return out;
}

} // namespace

// Registered so std::vector<qint64> can serve as a QTest column type in summary_data and be read
// back with QFETCH.
Q_DECLARE_METATYPE(std::vector<qint64>)

class TestDispersion : public QObject {
    Q_OBJECT

private slots:
    void tables_data();
    void tables();
    void summary_data();
    void summary();
    void hits_keep_their_place();
    void cancelled();
    void plot_limit();
};

// Each row runs one term over kCorpus. Per 1,000 is hits over tokens times 1,000 (d1: 2/6 →
// 333.333); a position is the hit's token index over the document's tokens (d1: 2/6 and 4/6, d3:
// 0/4 and 1/4). In "one speaker by document", A has 4 tokens in d1 and 4 in d3 with 1 and 2 hits,
// so DP = ½(|1/3 − 1/2| + |2/3 − 1/2|) = 1/6 and DPnorm = (1/6) / (1 − 4/8) = 1/3.
void TestDispersion::tables_data() {
    QTest::addColumn<QString>("term");
    QTest::addColumn<bool>("by_speaker");
    QTest::addColumn<QString>("speakers"); // only these, when not empty
    QTest::addColumn<QString>("docs");     // only these, when not empty
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("error");

    // DP = ½(|2/4 − 6/18| + |0 − 8/18| + |2/4 − 4/18|) = 4/9; DPnorm = (4/9) / (1 − 4/18) = 4/7.
    QTest::newRow("by document") << "the" << false << ""
                                 << ""
                                 << QStringList{"Document,Tokens,Hits,Per 1,000,Positions",
                                                "d1,6,2,333.333,0.3333 0.6667",
                                                "d2,8,0,0.000,",
                                                "d3,4,2,500.000,0.0000 0.2500",
                                                "Range,DP,DPnorm",
                                                "2,0.4444,0.5714"}
                                 << "";
    // B 10 tokens with 1 hit, A 8 with 3: DP = ½(|1/4 − 10/18| + |3/4 − 8/18|) = 11/36; DPnorm = (11/36) / (10/18).
    QTest::newRow("by speaker, most tokens first") << "the" << true << ""
                                                   << ""
                                                   << QStringList{"Speaker,Tokens,Hits,Per 1,000", "B,10,1,100.000",
                                                                  "A,8,3,375.000", "Range,DP,DPnorm", "2,0.3056,0.5500"}
                                                   << "";
    // B's hit in d1 is out of scope, d2 holds no token of A; positions still count all tokens of d1.
    QTest::newRow("one speaker by document")
        << "the" << false << "A"
        << ""
        << QStringList{"Document,Tokens,Hits,Per 1,000,Positions", "d1,4,1,250.000,0.3333",
                       "d3,4,2,500.000,0.0000 0.2500", "Range,DP,DPnorm", "2,0.1667,0.3333"}
        << "";
    // With no hit the parts still list their tokens, Range is 0 and both DP cells stay empty.
    QTest::newRow("no hits: zero rows and no DP")
        << "zebra" << false << ""
        << "d1,d3"
        << QStringList{"Document,Tokens,Hits,Per 1,000,Positions", "d1,6,0,0.000,", "d3,4,0,0.000,", "Range,DP,DPnorm",
                       "0,,"}
        << "";
    // "e" is the first token of d2, so its position is 0; with one part the DPnorm denominator 1 −
    // 8/8 is zero and that cell stays empty.
    QTest::newRow("a single part leaves DPnorm empty")
        << "e" << false << ""
        << "d2"
        << QStringList{"Document,Tokens,Hits,Per 1,000,Positions", "d2,8,1,125.000,0.0000", "Range,DP,DPnorm",
                       "1,0.0000,"}
        << "";
    // B speaks nowhere in d3, so the scope resolves but the dispersion reports this error and no
    // tables are compared.
    QTest::newRow("a scope without tokens") << "the" << false << "B"
                                            << "d3" << QStringList() << "The scope has no tokens.";
}

// Builds the scope from the row: documents and speakers are comma lists, and a speaker list
// switches the filter to Only. The scope must resolve in every row, the error row too, since that
// error comes from find_dispersion; tables are rendered only when no error is expected.
void TestDispersion::tables() {
    QFETCH(QString, term);
    QFETCH(bool, by_speaker);
    QFETCH(QString, speakers);
    QFETCH(QString, docs);
    QFETCH(QStringList, expected);
    QFETCH(QString, error);
    const auto layer = layer_of(kCorpus);
    AnalysisScope scope;
    if (!docs.isEmpty())
        scope.documents = docs.split(QLatin1Char(','));
    if (!speakers.isEmpty()) {
        scope.filter = SpeakerFilter::Only;
        scope.speakers = speakers.split(QLatin1Char(','));
    }
    QString scope_error;
    const auto resolved = resolve_scope(*layer, scope, &scope_error);
    QVERIFY(resolved);
    // dispersion_tables takes the layer and a shared pointer to a const Dispersion, hence
    // make_shared here.
    auto d = std::make_shared<const Dispersion>(
        find_dispersion(*layer, pattern_for(term, MatchMode::Equals), *resolved,
                        by_speaker ? DispersionBy::Speaker : DispersionBy::Document));
    // value_or turns an absent error into the empty string the rows use for success.
    QCOMPARE(d->error.value_or(QString()), error);
    if (error.isEmpty())
        QCOMPARE(rendered(dispersion_tables(layer, d)), expected);
}

// Checks the summary on bare part sizes and hit counts, without a corpus. In "all in the smallest
// part" DP = ½(|5/5 − 10/40| + |0 − 30/40|) = 0.75, and only one part has hits, so Range is 1.
void TestDispersion::summary_data() {
    QTest::addColumn<std::vector<qint64>>("tokens");
    QTest::addColumn<std::vector<qint64>>("hits");
    QTest::addColumn<int>("range");
    QTest::addColumn<double>("dp");
    QTest::addColumn<double>("dp_norm"); // NaN: empty

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Hits exactly in proportion to size: no dispersion penalty at all.
    QTest::newRow("even") << std::vector<qint64>{10, 30} << std::vector<qint64>{1, 3} << 2 << 0.0 << 0.0;
    // All hits in the smallest part: DP = 1 − 10/40, its largest possible value, so DPnorm = 1.
    QTest::newRow("all in the smallest part")
        << std::vector<qint64>{10, 30} << std::vector<qint64>{5, 0} << 1 << 0.75 << 1.0;
    // Without hits both measures are NaN, just as tables_data shows empty DP and DPnorm for a term
    // that never occurs.
    QTest::newRow("no hits") << std::vector<qint64>{10, 30} << std::vector<qint64>{0, 0} << 0 << nan << nan;
}

// NaN never equals itself, so NaN-ness is compared first and values are checked only when defined,
// within 1e-12 to allow for rounding in the divisions.
void TestDispersion::summary() {
    QFETCH(std::vector<qint64>, tokens);
    QFETCH(std::vector<qint64>, hits);
    QFETCH(int, range);
    QFETCH(double, dp);
    QFETCH(double, dp_norm);
    const DispersionSummary s = dispersion_summary({tokens.begin(), tokens.end()}, {hits.begin(), hits.end()});
    QCOMPARE(s.range, range);
    QCOMPARE(std::isnan(s.dp), std::isnan(dp));
    QCOMPARE(std::isnan(s.dp_norm), std::isnan(dp_norm));
    if (!std::isnan(dp))
        QVERIFY(std::fabs(s.dp - dp) < 1e-12);
    if (!std::isnan(dp_norm))
        QVERIFY(std::fabs(s.dp_norm - dp_norm) < 1e-12);
}

void TestDispersion::hits_keep_their_place() {
    // The window opens File View at a hit's line; by speaker, hits are grouped by part.
    const auto layer = layer_of(kCorpus);
    QString error;
    const Dispersion d = find_dispersion(*layer, pattern_for(QStringLiteral("the"), MatchMode::Equals),
                                         *resolve_scope(*layer, {}, &error), DispersionBy::Speaker);
    QStringList places;
    for (std::size_t h = 0; h < d.hits.size(); ++h)
        places.append(QStringLiteral("%1:%2@%3")
                          .arg(layer->table()->document(d.hits[h].document).name())
                          .arg(d.hits[h].line)
                          .arg(d.hit_fraction(*layer, h)));
    QCOMPARE(places.join(QLatin1Char(' ')), QStringLiteral("d1:1@0.666667 d1:0@0.333333 d3:0@0 d3:1@0.25"));
}

// A flag already set when the search is called yields a result marked cancelled with no parts.
void TestDispersion::cancelled() {
    const auto layer = layer_of(kCorpus);
    QString error;
    const CancelFlag cancel{true};
    const Dispersion d = find_dispersion(*layer, pattern_for(QStringLiteral("the"), MatchMode::Equals),
                                         *resolve_scope(*layer, {}, &error), DispersionBy::Document, &cancel);
    QVERIFY(d.cancelled);
    QVERIFY(d.parts.empty());
}

// kMaxPlotParts is the largest count allowed: exactly that many parts draws no refusal, one more
// does.
void TestDispersion::plot_limit() {
    QVERIFY(!plot_parts_refusal(kMaxPlotParts));
    QVERIFY(plot_parts_refusal(kMaxPlotParts + 1));
}

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is defined in this .cpp.
QTEST_GUILESS_MAIN(TestDispersion)
#include "test_dispersion.moc"
