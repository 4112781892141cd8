#pragma once

#include "analysis/dispersion.h"

#include <QFont>
#include <QIODevice>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace pelmora {

/**
 * The picture of a dispersion: a summary line, then one row per part with its name, a bar as wide
 * as the transcript with a tick at each hit, and its Tokens, Hits and Per 1,000. The window, PNG
 * and SVG all paint through paint(), in logical pixels from (0, 0), so they show the same picture.
 * Needs a QGuiApplication (for fonts).
 */
class DispersionPlot {
public:
    static constexpr int kDefaultBarWidth = 600;

    DispersionPlot(TokenLayer::Ptr layer, std::shared_ptr<const Dispersion> dispersion, const QString& term,
                   int bar_width = kDefaultBarWidth);

    QSize size() const { return size_; }
    void paint(QPainter* painter) const;

    /** The bar of a part, in plot coordinates. */
    QRect bar_rect(std::size_t part) const;
    /** The pixel column of a hit's tick: its position over its document's tokens, across the bar. */
    int tick_x(std::size_t hit) const;
    /** The hit whose tick is nearest to a point on a bar, within a few pixels; an index into Dispersion::hits. */
    std::optional<std::size_t> hit_at(QPointF point) const;

    const Dispersion& dispersion() const { return *dispersion_; }

private:
    int row_top(std::size_t part) const;

    TokenLayer::Ptr layer_;
    std::shared_ptr<const Dispersion> dispersion_;
    ResultTable table_; // the per-part figures, as the CSV prints them
    QString summary_;
    QFont font_;
    QFont bold_;
    int bar_width_;
    int name_width_ = 0;
    std::vector<int> figure_widths_; // Tokens, Hits, Per 1,000
    QSize size_;
};

enum class PlotFormat { Png, Svg };

/** The format a file name asks for by its suffix (.png or .svg, any case), or nullopt. */
std::optional<PlotFormat> plot_format_for(const QString& path);

/** The plot on a white image of its size. */
QImage plot_image(const DispersionPlot& plot);

/** Writes the plot as PNG or SVG. False when the write failed. */
bool write_plot(const DispersionPlot& plot, PlotFormat format, QIODevice* out);

} // namespace pelmora
