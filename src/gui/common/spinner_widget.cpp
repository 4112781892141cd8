/*
 * A frameless, translucent label that plays the loader animation over its parent page, with a
 * Cancel button that stays hidden until asked for and passes its click on as cancel_requested().
 * start() and stop() run the animation and show or hide the whole overlay; resizeEvent keeps the
 * button centred below the animation.
 */
#include "common/spinner_widget.h"

#include <QMovie>
#include <QPushButton>

SpinnerWidget::SpinnerWidget(QWidget* page) : QLabel(page, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    spinner_movie = new QMovie(QStringLiteral(":loader.gif"), QByteArray(), this);
    setMovie(spinner_movie);
    setAlignment(Qt::AlignCenter);
    cancel_button = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_button->setObjectName(QStringLiteral("btn_cancel_job"));
    cancel_button->setToolTip(QStringLiteral("Stop this job (Esc)"));
    cancel_button->setCursor(Qt::PointingHandCursor);
    cancel_button->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background-color: rgb(52, 59, 72); border: 1px solid rgb(94, 106, 130); "
        "border-radius: 4px; padding: 3px 12px; }\nQPushButton:hover { background-color: rgb(64, 71, 88); }"));
    cancel_button->hide();
    connect(cancel_button, &QPushButton::clicked, this, &SpinnerWidget::cancel_requested);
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

void SpinnerWidget::set_cancellable(bool cancellable) {
    cancel_button->setVisible(cancellable);
}

void SpinnerWidget::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // Below the arcs, which sit in the middle of the covered widget.
    cancel_button->adjustSize();
    const QSize frame = spinner_movie->currentImage().size();
    // The button's top sits 8 px below a frame centred in the label, but never so low that it
    // leaves the label, nor above 0: with a label 300 high, a 64 px frame and a 24 px button,
    // min(150 + 32 + 8, 276) gives 190.
    const int below = height() / 2 + frame.height() / 2 + 8;
    cancel_button->move((width() - cancel_button->width()) / 2,
                        std::min(below, std::max(0, height() - cancel_button->height())));
}
