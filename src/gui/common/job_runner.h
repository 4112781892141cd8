#pragma once

#include "corpus/cancel.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <vector>

/** Thrown by a job to end it as failed, with a reason shown as it stands. */
struct JobFailure {
    QString reason;
};

/**
 * Runs one kind of work off the user-interface thread and hands each result back on the
 * runner's thread. Work must only read what it is given and look at its cancel flag.
 *
 * LatestWins (searches, lists, analyses): a new run or cancel() sets the running job's cancel
 * flag and drops its result, so only the latest run reports. EveryRunReports (exports, saves,
 * transfers): each run is carried out and reports; only cancel() or the runner's end drop them.
 */
class JobRunner : public QObject {
    Q_OBJECT

public:
    enum class Policy { LatestWins, EveryRunReports };

    explicit JobRunner(QObject* parent = nullptr, Policy policy = Policy::LatestWins);
    /** Stops the running jobs and waits for them, without a signal: no job outlives its runner. */
    ~JobRunner() override;

    template <typename Result>
    void run(std::function<Result(const pelmora::CancelFlag*)> work, std::function<void(Result&)> done) {
        const Ticket ticket = begin();
        pool_.start([this, work = std::move(work), done = std::move(done), ticket] {
            auto result = std::make_shared<Result>();
            QString failure;
            try {
                *result = work(ticket.cancel.get());
            } catch (const JobFailure& f) {
                failure = f.reason;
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
                    end(ticket);
                    if (failure.isEmpty())
                        done(*result);
                    else
                        emit failed(failure);
                    if (pending_ == 0)
                        emit finished();
                },
                Qt::QueuedConnection);
        });
    }

    /** Stops the running jobs, if any; their results will not come. */
    void cancel();
    /** Waits until every job that was started has returned (its result may still be queued). */
    void wait();
    /** Counts the runs started and the cancels; a change says that a later command came meanwhile. */
    int generation() const { return generation_; }
    /** True while a result that is still wanted has not been handed back. */
    bool busy() const { return pending_ > 0; }

signals:
    /** A run started while none was running. */
    void started();
    /** No wanted run is left: the last one's result was handed over, it failed or was cancelled. */
    void finished();
    void failed(const QString& reason);

private:
    struct Ticket {
        int generation;
        std::shared_ptr<pelmora::CancelFlag> cancel;
    };
    Ticket begin();
    void end(const Ticket& ticket);
    bool current(const Ticket& ticket) const { return ticket.generation == generation_ && !ticket.cancel->load(); }

    QThreadPool pool_;
    const Policy policy_;
    // Bumped by every run that supersedes the others, and by cancel(): older tickets are void.
    int generation_ = 0;
    // The cancel flags of the runs still wanted (one at most when the latest wins).
    std::vector<std::shared_ptr<pelmora::CancelFlag>> wanted_;
    int pending_ = 0;
};
