// The dispersion plot: ticks on the right pixel columns in PNG and SVG, and clicks that find their hit.

#include "../core/analysis_helpers.h"
#include "concordance/search_term.h"
#include "dispersion_plot.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

using namespace pelmora;
using namespace test_helpers;

namespace {

struct Plotted {
    TokenLayer::Ptr layer;
    std::shared_ptr<const Dispersion> dispersion;
};

Plotted dispersion_of(const std::vector<std::pair<QString, QString>>& documents, const QString& term) {
    Plotted p;
    p.layer = layer_of(documents);
    QString error;
    p.dispersion = std::make_shared<const Dispersion>(find_dispersion(
        *p.layer, pattern_for(term, MatchMode::Equals), *resolve_scope(*p.layer, {}, &error), DispersionBy::Document));
    return p;
}

QImage decoded(const DispersionPlot& plot, PlotFormat format) {
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    if (!write_plot(plot, format, &bytes))
        return {};
    if (format == PlotFormat::Png)
        return QImage::fromData(bytes.data(), "PNG");
    QSvgRenderer svg(bytes.data());
    QImage image(plot.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    svg.render(&painter);
    return image;
}

// The dark pixel columns across the middle of a bar, counted from the bar's left edge.
QList<int> tick_columns(const QImage& image, const QRect& bar) {
    QList<int> columns;
    const int y = bar.center().y();
    for (int x = bar.left(); x <= bar.right(); ++x)
        if (qGray(image.pixel(x, y)) < 128)
            columns.append(x - bar.left());
    return columns;
}

} // namespace

Q_DECLARE_METATYPE(PlotFormat)

class TestDispersionPlot : public QObject {
    Q_OBJECT

private slots:
    void ticks_data();
    void ticks();
    void clicks();
};

void TestDispersionPlot::ticks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bar_width");
    QTest::addColumn<PlotFormat>("format");
    QTest::addColumn<QList<int>>("columns");

    for (const PlotFormat format : {PlotFormat::Png, PlotFormat::Svg}) {
        const char* f = format == PlotFormat::Png ? "png" : "svg";
        // Hits at tokens 0, 3 and 9 of 10: x = p / 10 × 100.
        QTest::addRow("%s: start, inside and near the end", f)
            << "[A] the a b the c d e f g the" << 100 << format << QList<int>{0, 30, 90};
        // 2 / 3 × 7 = 4.67 falls in column 4.
        QTest::addRow("%s: a fraction of a column", f) << "the x the" << 7 << format << QList<int>{0, 4};
        // Tokens x the y z the: positions 1 and 4 of 5, across lines and speakers.
        QTest::addRow("%s: across lines", f) << "[A] x\nthe y\n[B] z the" << 50 << format << QList<int>{10, 40};
        QTest::addRow("%s: hits sharing a column", f) << "the the x x x x x x x x" << 4 << format << QList<int>{0};
        QTest::addRow("%s: no hits", f) << "x y z" << 30 << format << QList<int>{};
    }
}

void TestDispersionPlot::ticks() {
    QFETCH(QString, text);
    QFETCH(int, bar_width);
    QFETCH(PlotFormat, format);
    QFETCH(QList<int>, columns);
    const Plotted p = dispersion_of({{QStringLiteral("d"), text}}, QStringLiteral("the"));
    const DispersionPlot plot(p.layer, p.dispersion, QStringLiteral("the"), bar_width);
    QCOMPARE(plot.bar_rect(0).width(), bar_width);
    const QImage image = decoded(plot, format);
    QCOMPARE(image.size(), plot.size());
    QCOMPARE(tick_columns(image, plot.bar_rect(0)), columns);
}

void TestDispersionPlot::clicks() {
    // d1 has hits at tokens 0 and 5 of 10, d2 at token 1 of 2: hits 0, 1 and 2 in plot order.
    const Plotted p = dispersion_of({{QStringLiteral("d1"), QStringLiteral("the a b c d the e f g h")},
                                     {QStringLiteral("d2"), QStringLiteral("x the")}},
                                    QStringLiteral("the"));
    const DispersionPlot plot(p.layer, p.dispersion, QStringLiteral("the"), 200);
    const QRect first = plot.bar_rect(0);
    const QRect second = plot.bar_rect(1);
    const double y1 = first.center().y();
    const double y2 = second.center().y();
    struct Case {
        QPointF at;
        std::optional<std::size_t> hit;
    };
    const Case cases[] = {
        {{first.left() + 100.5, y1}, 1},                 // on the tick of the second hit of d1
        {{first.left() + 103.0, y1}, 1},                 // a few pixels beside it
        {{first.left() + 0.2, y1}, 0},                   // the first hit, at the bar's very start
        {{first.left() + 50.0, y1}, {}},                 // between ticks
        {{first.left() + 100.5, first.top() - 3.0}, {}}, // above the bar
        {{second.left() + 100.5, y2}, 2},                // the same column on the next row is another hit
        {{second.left() + 100.5, y2 + 30}, {}},          // below the last row
    };
    for (const Case& c : cases) {
        const auto hit = plot.hit_at(c.at);
        QVERIFY2(hit == c.hit, qPrintable(QStringLiteral("at %1,%2").arg(c.at.x()).arg(c.at.y())));
    }
    const TermHit& second_hit = p.dispersion->hits[2];
    QCOMPARE(p.layer->table()->document(second_hit.document).name(), QStringLiteral("d2"));
    QCOMPARE(plot.tick_x(2), second.left() + 100);
}

QTEST_MAIN(TestDispersionPlot)
#include "test_dispersion_plot.moc"
