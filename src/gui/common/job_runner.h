#pragma once

#include "corpus/cancel.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <new>

/**
 * Runs one kind of work off the user-interface thread, latest wins: a new run (or cancel())
 * sets the running job's cancel flag and drops its result, so only the result of the latest run
 * is handed back, on the runner's thread. Work must only read what it is given.
 */
class JobRunner : public QObject {
    Q_OBJECT

public:
    explicit JobRunner(QObject* parent = nullptr);
    /** Stops the running job and waits for it, without a signal: no job outlives its runner. */
    ~JobRunner() override;

    template <typename Result>
    void run(std::function<Result(const pelmora::CancelFlag*)> work, std::function<void(Result&)> done) {
        const Ticket ticket = begin();
        pool_.start([this, work = std::move(work), done = std::move(done), ticket] {
            auto result = std::make_shared<Result>();
            QString failure;
            try {
                *result = work(ticket.cancel.get());
            } catch (const std::bad_alloc&) {
                failure = QStringLiteral("There is not enough memory to finish this task.");
            } catch (const std::exception& e) {
                failure = QStringLiteral("The task failed: %1").arg(QString::fromLocal8Bit(e.what()));
            } catch (...) {
                failure = QStringLiteral("The task failed.");
            }
            QMetaObject::invokeMethod(
                this,
                [this, done, ticket, result, failure] {
                    if (!current(ticket))
                        return;
                    busy_ = false;
                    if (failure.isEmpty())
                        done(*result);
                    else
                        emit failed(failure);
                    emit finished();
                },
                Qt::QueuedConnection);
        });
    }

    /** Stops the running job, if any; its result will not come. */
    void cancel();
    bool busy() const { return busy_; }

signals:
    /** A run started while none was running. */
    void started();
    /** The latest run ended: its result was handed over, it failed or it was cancelled. */
    void finished();
    void failed(const QString& reason);

private:
    struct Ticket {
        int generation;
        std::shared_ptr<pelmora::CancelFlag> cancel;
    };
    Ticket begin();
    bool current(const Ticket& ticket) const { return ticket.generation == generation_ && !ticket.cancel->load(); }

    QThreadPool pool_;
    int generation_ = 0;
    std::shared_ptr<pelmora::CancelFlag> cancel_;
    bool busy_ = false;
};
