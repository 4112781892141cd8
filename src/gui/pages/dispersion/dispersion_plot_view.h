#pragma once

#include "dispersion_plot.h"

#include <QImage>
#include <QWidget>

#include <cstddef>
#include <memory>

/**
 * Shows a dispersion plot at its own size (put it in a scroll area) and reports a click on a
 * tick. Shows the plot's picture drawn beforehand (off the user-interface thread) when it has one,
 * else paints through DispersionPlot::paint; either way exactly what the exported files hold.
 */
class DispersionPlotView : public QWidget {
    Q_OBJECT

public:
    explicit DispersionPlotView(QWidget* parent = nullptr);

    /** Shows a plot, from `picture` when it is not null (the plot painted at any device pixel ratio); nullptr shows
     * nothing. */
    void set_plot(std::shared_ptr<const pelmora::DispersionPlot> plot, QImage picture = QImage());
    const std::shared_ptr<const pelmora::DispersionPlot>& plot() const { return plot_; }

    QSize sizeHint() const override;

signals:
    /** A tick was clicked: the index of its hit in Dispersion::hits. */
    void hit_clicked(std::size_t hit);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::shared_ptr<const pelmora::DispersionPlot> plot_;
    QImage picture_;
};

/**
 * The plot painted on an image for `device_pixel_ratio`, to be drawn on any thread, or a null
 * image when it would take more memory than a view should hold (the view then paints as it goes).
 */
QImage dispersion_picture(const pelmora::DispersionPlot& plot, qreal device_pixel_ratio);
