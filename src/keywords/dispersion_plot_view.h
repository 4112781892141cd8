#pragma once

#include "analysis/plot/dispersion_plot.h"

#include <QWidget>

#include <cstddef>
#include <memory>

/**
 * Shows a dispersion plot at its own size (put it in a scroll area) and reports a click on a
 * tick. Paints through DispersionPlot::paint, so it shows exactly what the exported files hold.
 */
class DispersionPlotView : public QWidget {
    Q_OBJECT

public:
    explicit DispersionPlotView(QWidget* parent = nullptr);

    /** Shows a plot; nullptr shows nothing. */
    void set_plot(std::shared_ptr<const pelmora::DispersionPlot> plot);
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
};
