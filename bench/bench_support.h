#pragma once

// What the benchmarks share: the clock, memory readings, the report line and the freeze watch.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstdio>

inline double seconds(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e9;
}

/** A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), or -1. */
inline long rss_kb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

inline void report(const char* what, double s, const QString& extra = {}) {
    std::printf("%-44s %8.3f s  %s\n", what, s, extra.toUtf8().constData());
    std::fflush(stdout);
}

/** Runs the event loop for a while. */
inline void run_events_for(int ms) {
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// The longest wait of a 10 ms timer on the user-interface thread: how long the window froze.
// It measures from its construction or the last restart().
class GapWatch {
public:
    GapWatch() {
        tick_.setInterval(10);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            worst_ = std::max(worst_, now - last_);
            last_ = now;
        });
        restart();
    }
    void restart() {
        clock_.start();
        forget_waits();
        tick_.start();
    }
    /** Keeps the clock but drops the waits seen so far (e.g. a click's own synchronous work). */
    void forget_waits() {
        last_ = clock_.nsecsElapsed();
        worst_ = 0;
    }
    /**
     * Runs the event loop until `done` holds and returns the seconds since the restart; then
     * keeps measuring a little longer while the window paints what it got.
     */
    template <typename Done> double until(Done done, int settle_ms = 100) {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double taken = seconds(clock_);
        run_events_for(settle_ms);
        return taken;
    }
    double worst_ms() const { return worst_ / 1e6; }
    /** "longest wait of a 10 ms timer N ms", as the reports say it. */
    QString worst_text() const {
        return QStringLiteral("longest wait of a 10 ms timer %1 ms").arg(worst_ms(), 0, 'f', 1);
    }

private:
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 last_ = 0, worst_ = 0;
};
