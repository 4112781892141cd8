/*
 * A frameless, translucent label playing the loader GIF from resources. It stays hidden until
 * start and hides again on stop.
 */
#include "jobs/spinner_widget.h"

#include <QMovie>

SpinnerWidget::SpinnerWidget(QWidget* page) : QLabel(page, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    spinner_movie = new QMovie(QStringLiteral(":loader.gif"), QByteArray(), this);
    setMovie(spinner_movie);
    setAlignment(Qt::AlignCenter);
    hide();
}

void SpinnerWidget::start() {
    spinner_movie->start();
    show();
}

void SpinnerWidget::stop() {
    spinner_movie->stop();
    hide();
}
