#pragma once

#include <QLabel>

class QMovie;
class QPushButton;

/** The busy indicator: the turning arcs, laid over the widget that waits for a job's result. */
class SpinnerWidget : public QLabel {
    Q_OBJECT

public:
    explicit SpinnerWidget(QWidget* page);

    void start();
    void stop();
    /** Whether the indicator offers a Cancel button below the arcs (for jobs that can be stopped). */
    void set_cancellable(bool cancellable);

    QMovie* spinner_movie = nullptr;
    QPushButton* cancel_button = nullptr;

signals:
    void cancel_requested();

protected:
    void resizeEvent(QResizeEvent* event) override;
};
