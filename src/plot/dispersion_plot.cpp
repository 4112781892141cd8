/*
 * Lays out and paints a dispersion plot. It shows a summary line and a caption row, then one row
 * per part with its name, a bar whose ticks mark hits, and three figure columns. The constructor
 * measures the texts once, with fixed fonts, to set column widths and the total size. paint,
 * hit_at and the exporters share the same geometry helpers. As a result, clicks map to the drawn
 * ticks, and PNG and SVG files match the window.
 */
#include "dispersion_plot.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

namespace pelmora {

namespace {

constexpr int kMargin = 12;
constexpr int kGap = 12;
constexpr int kLineHeight = 22;
constexpr int kRowHeight = 22;
constexpr int kBarHeight = 14;
constexpr int kMaxNameWidth = 280;
constexpr int kPickDistance = 3;
constexpr int kFigureColumns = 3; // Tokens, Hits, Per 1,000: the table's columns 1 to 3

const QColor kBackground(0xff, 0xff, 0xff);
const QColor kText(0x20, 0x20, 0x20);
const QColor kMuted(0x60, 0x66, 0x70);
const QColor kBarFill(0xee, 0xf1, 0xf5);
const QColor kBarEdge(0xa0, 0xa8, 0xb2);
const QColor kTick(0x1c, 0x4f, 0x8f);

int text_width(const QFontMetricsF& m, const QString& text) {
    return static_cast<int>(std::ceil(m.horizontalAdvance(text)));
}

} // namespace

DispersionPlot::DispersionPlot(TokenLayer::Ptr layer, std::shared_ptr<const Dispersion> dispersion, const QString& term,
                               int bar_width)
    : layer_(std::move(layer)), dispersion_(std::move(dispersion)), bar_width_(std::max(1, bar_width)) {
    // Only the first table is kept; paint reads its row r for part r.
    table_ = dispersion_tables(layer_, dispersion_).front();
    const DispersionSummary& s = dispersion_->summary;
    // Undefined figures (NaN) print as a dash.
    auto figure = [](double v) { return std::isnan(v) ? QStringLiteral("–") : fixed(v, 4); };
    summary_ = QStringLiteral("Dispersion of “%1” by %2 — Range %3 of %4 · DP %5 · DPnorm %6")
                   .arg(term, dispersion_->by == DispersionBy::Document ? QStringLiteral("document")
                                                                        : QStringLiteral("speaker"))
                   .arg(s.range)
                   .arg(dispersion_->parts.size())
                   .arg(figure(s.dp), figure(s.dp_norm));

    // A fixed font, so that the window and the exported files lay out alike.
    font_ = QFont(QStringLiteral("Liberation Sans"));
    font_.setStyleHint(QFont::SansSerif);
    font_.setPixelSize(12);
    bold_ = font_;
    bold_.setBold(true);

    const QFontMetricsF m(font_);
    const QFontMetricsF mb(bold_);
    name_width_ = text_width(mb, table_.captions[0]);
    for (int r = 0; r < table_.rows; ++r)
        name_width_ = std::max(name_width_, text_width(m, table_.text(r, 0)));
    // Longer names are elided to this width when painted.
    name_width_ = std::min(name_width_, kMaxNameWidth);
    figure_widths_.assign(kFigureColumns, 0);
    for (int c = 0; c < kFigureColumns; ++c) {
        int& w = figure_widths_[static_cast<std::size_t>(c)];
        w = text_width(mb, table_.captions[c + 1]);
        for (int r = 0; r < table_.rows; ++r)
            w = std::max(w, text_width(m, table_.text(r, c + 1)));
    }
    int width = kMargin + name_width_ + kGap + bar_width_;
    for (const int w : figure_widths_)
        width += kGap + w;
    // The summary line may be wider than the table, so the width grows to fit it.
    width = std::max(width + kMargin, kMargin * 2 + text_width(mb, summary_));
    // The height is the top of the row after the last one, plus a bottom margin. With 3 parts that
    // is 12 + 2×22 + 3×22 + 12 = 134 pixels.
    size_ = QSize(width, row_top(dispersion_->parts.size()) + kMargin);
}

int DispersionPlot::row_top(std::size_t part) const {
    // Rows start below the summary and caption lines: part 0 at 56, part 1 at 78.
    return kMargin + 2 * kLineHeight + static_cast<int>(part) * kRowHeight;
}

QRect DispersionPlot::bar_rect(std::size_t part) const {
    // The bar is centred in its row, (22 - 14) / 2 = 4 pixels below the row top.
    return QRect(kMargin + name_width_ + kGap, row_top(part) + (kRowHeight - kBarHeight) / 2, bar_width_, kBarHeight);
}

int DispersionPlot::tick_x(std::size_t hit) const {
    const double fraction = dispersion_->hit_fraction(*layer_, hit);
    // Flooring and then clamping keeps every tick inside the bar. With a 400-pixel bar, fraction
    // 0.5 gives column 200, and fraction 1.0 gives 400, which is clamped to 399.
    const int offset = static_cast<int>(std::floor(fraction * bar_width_));
    return kMargin + name_width_ + kGap + std::clamp(offset, 0, bar_width_ - 1);
}

std::optional<std::size_t> DispersionPlot::hit_at(QPointF point) const {
    const double y = point.y() - row_top(0);
    if (y < 0)
        return std::nullopt;
    // The row comes from integer division. Points in a row's margins above or below its bar return
    // nothing.
    const auto part = static_cast<std::size_t>(y / kRowHeight);
    if (part >= dispersion_->parts.size())
        return std::nullopt;
    const QRect bar = bar_rect(part);
    if (point.y() < bar.top() || point.y() >= bar.top() + bar.height())
        return std::nullopt;
    const DispersionPart& p = dispersion_->parts[part];
    std::optional<std::size_t> best;
    // A tick is picked within 3.5 pixels of its centre, so 3.4 picks and 3.5 does not. Because the
    // comparison is strict, the earlier of two equally near hits wins.
    double best_distance = kPickDistance + 0.5;
    // A part's hits are the consecutive indices first_hit to first_hit + hits - 1.
    for (std::int64_t h = p.first_hit; h < p.first_hit + p.hits; ++h) {
        // The tick covers the pixel column [x, x + 1).
        const double distance = std::fabs(point.x() - (tick_x(static_cast<std::size_t>(h)) + 0.5));
        if (distance < best_distance) {
            best_distance = distance;
            best = static_cast<std::size_t>(h);
        }
    }
    return best;
}

void DispersionPlot::paint(QPainter* painter) const {
    // save and restore leave the caller's painter as it was.
    painter->save();
    painter->fillRect(QRect(QPoint(0, 0), size_), kBackground);
    const QFontMetricsF m(font_);

    painter->setPen(kText);
    painter->setFont(bold_);
    painter->drawText(QRect(kMargin, kMargin, size_.width() - 2 * kMargin, kLineHeight),
                      Qt::AlignLeft | Qt::AlignVCenter, summary_);

    // Captions over the columns.
    const int header = kMargin + kLineHeight;
    const int bar_left = kMargin + name_width_ + kGap;
    painter->drawText(QRect(kMargin, header, name_width_, kLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      table_.captions[0]);
    int x = bar_left + bar_width_;
    std::vector<int> figure_left;
    for (int c = 0; c < kFigureColumns; ++c) {
        x += kGap;
        figure_left.push_back(x);
        painter->drawText(QRect(x, header, figure_widths_[static_cast<std::size_t>(c)], kLineHeight),
                          Qt::AlignRight | Qt::AlignVCenter, table_.captions[c + 1]);
        x += figure_widths_[static_cast<std::size_t>(c)];
    }
    painter->setFont(font_);
    painter->setPen(kMuted);
    painter->drawText(QRect(bar_left, header, bar_width_, kLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("start"));
    painter->drawText(QRect(bar_left, header, bar_width_, kLineHeight), Qt::AlignRight | Qt::AlignVCenter,
                      QStringLiteral("end"));

    // Many hits fall on one pixel column: each column is drawn once.
    std::vector<char> column(static_cast<std::size_t>(bar_width_));
    for (std::size_t part = 0; part < dispersion_->parts.size(); ++part) {
        const int top = row_top(part);
        const int row = static_cast<int>(part);
        painter->setPen(kText);
        painter->drawText(QRect(kMargin, top, name_width_, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          m.elidedText(table_.text(row, 0), Qt::ElideRight, name_width_));
        for (int c = 0; c < kFigureColumns; ++c)
            painter->drawText(QRect(figure_left[static_cast<std::size_t>(c)], top,
                                    figure_widths_[static_cast<std::size_t>(c)], kRowHeight),
                              Qt::AlignRight | Qt::AlignVCenter, table_.text(row, c + 1));

        const QRect bar = bar_rect(part);
        painter->fillRect(bar, kBarFill);
        painter->setPen(kBarEdge);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(bar.adjusted(-1, -1, 0, 0)); // just outside the bar
        // The column marks are reset for each part, since each bar has its own ticks.
        std::fill(column.begin(), column.end(), 0);
        const DispersionPart& p = dispersion_->parts[part];
        for (std::int64_t h = p.first_hit; h < p.first_hit + p.hits; ++h) {
            const int tx = tick_x(static_cast<std::size_t>(h)) - bar.left();
            // tick_x clamps into the bar, so tx lies between 0 and bar_width_ - 1, within column.
            if (column[static_cast<std::size_t>(tx)])
                continue;
            column[static_cast<std::size_t>(tx)] = 1;
            painter->fillRect(QRect(bar.left() + tx, bar.top(), 1, bar.height()), kTick);
        }
    }
    painter->restore();
}

std::optional<PlotFormat> plot_format_for(const QString& path) {
    // The suffix is compared in lower case, so "PLOT.PNG" is read as PNG; any other suffix gives
    // nullopt.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return PlotFormat::Png;
    if (suffix == QLatin1String("svg"))
        return PlotFormat::Svg;
    return std::nullopt;
}

QImage plot_image(const DispersionPlot& plot) {
    // RGB32 has no alpha channel, so the exported PNG is opaque.
    QImage image(plot.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    plot.paint(&painter);
    return image;
}

bool write_plot(const DispersionPlot& plot, PlotFormat format, QIODevice* out) {
    if (format == PlotFormat::Png)
        return plot_image(plot).save(out, "PNG");
    // The generator reports no write errors, so it draws to memory and the bytes are written here.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(plot.size());
    // At 96 dots per inch, one unit is one CSS pixel, so viewers show the PNG's size.
    svg.setResolution(96);
    // The view box equals the size, so plot coordinates map one to one onto SVG units.
    svg.setViewBox(QRect(QPoint(0, 0), plot.size()));
    svg.setTitle(QStringLiteral("Dispersion plot"));
    {
        QPainter painter(&svg);
        plot.paint(&painter);
    }
    // Returns true only when every byte of the SVG reached out.
    return out->write(buffer.data()) == buffer.data().size();
}

} // namespace pelmora
