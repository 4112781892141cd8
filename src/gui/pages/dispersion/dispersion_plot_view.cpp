#include "pages/dispersion/dispersion_plot_view.h"

#include <QMouseEvent>
#include <QPainter>

DispersionPlotView::DispersionPlotView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(QStringLiteral("One bar per part, from the start of its transcript (left) to the end (right); "
                              "a tick marks each hit. Click a tick to see its line in File View."));
}

namespace {
// 32 MB of pixels: a plot of some 400 rows at its usual width.
constexpr qint64 kMostPicturePixels = 8 * 1024 * 1024;
} // namespace

QImage dispersion_picture(const pelmora::DispersionPlot& plot, qreal device_pixel_ratio) {
    const QSize size = plot.size() * device_pixel_ratio;
    if (static_cast<qint64>(size.width()) * size.height() > kMostPicturePixels)
        return QImage();
    QImage picture(size, QImage::Format_RGB32);
    picture.setDevicePixelRatio(device_pixel_ratio);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    plot.paint(&painter);
    return picture;
}

void DispersionPlotView::set_plot(std::shared_ptr<const pelmora::DispersionPlot> plot, QImage picture) {
    plot_ = std::move(plot);
    picture_ = plot_ ? std::move(picture) : QImage();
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
    if (!plot_)
        return;
    // A plot of 100 documents may hold half a million ticks: its picture is drawn beforehand.
    if (!picture_.isNull())
        painter.drawImage(QPoint(0, 0), picture_);
    else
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
