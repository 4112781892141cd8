/*
 * Paints a shared DispersionPlot at its natural size, turns left clicks on a tick into
 * hit_clicked, and shows a pointing cursor over ticks.
 */
#include "keywords/dispersion_plot_view.h"

#include <QMouseEvent>
#include <QPainter>

DispersionPlotView::DispersionPlotView(QWidget* parent) : QWidget(parent) {
    // Mouse tracking delivers moves without a button pressed, so the cursor can change while
    // hovering.
    setMouseTracking(true);
    // paintEvent fills every exposed rectangle itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(QStringLiteral("One bar per part, from the start of its transcript (left) to the end (right); "
                              "a tick marks each hit. Click a tick to see its line in File View."));
}

void DispersionPlotView::set_plot(std::shared_ptr<const pelmora::DispersionPlot> plot) {
    plot_ = std::move(plot);
    // Resizing to the plot's size lets an enclosing scroll area scroll; a null plot shrinks the
    // widget to 0 by 0.
    resize(sizeHint());
    update();
}

QSize DispersionPlotView::sizeHint() const {
    return plot_ ? plot_->size() : QSize(0, 0);
}

void DispersionPlotView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Only the part in view is rasterised: the rest of the plot is clipped away cheaply.
    painter.setClipRegion(event->region());
    painter.fillRect(event->rect(), QColor(44, 49, 60));
    if (plot_)
        plot_->paint(&painter);
}

void DispersionPlotView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && plot_)
        if (const auto hit = plot_->hit_at(event->localPos())) {
            emit hit_clicked(*hit);
            return;
        }
    QWidget::mousePressEvent(event);
}

void DispersionPlotView::mouseMoveEvent(QMouseEvent* event) {
    const bool on_tick = plot_ && plot_->hit_at(event->localPos());
    setCursor(on_tick ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}
