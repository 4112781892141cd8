#pragma once

#include <QLabel>

class QMovie;

/** The busy indicator: the turning arcs, laid over the widget that waits for a job's result. */
class SpinnerWidget : public QLabel {
    Q_OBJECT

public:
    explicit SpinnerWidget(QWidget* page);

    void start();
    void stop();

    QMovie* spinner_movie = nullptr;
};
