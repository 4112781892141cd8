#include "common/job_runner.h"

JobRunner::JobRunner(QObject* parent) : QObject(parent) {
    // A superseded job may still be finishing its line while the next one starts.
    pool_.setMaxThreadCount(2);
}

JobRunner::~JobRunner() {
    // Silently: whatever listens to finished() may already be gone with the runner's owner.
    if (cancel_)
        cancel_->store(true);
    ++generation_;
    busy_ = false;
    pool_.waitForDone();
}

JobRunner::Ticket JobRunner::begin() {
    if (cancel_)
        cancel_->store(true);
    cancel_ = std::make_shared<pelmora::CancelFlag>(false);
    ++generation_;
    if (!busy_) {
        busy_ = true;
        emit started();
    }
    return {generation_, cancel_};
}

void JobRunner::cancel() {
    if (cancel_)
        cancel_->store(true);
    ++generation_;
    if (busy_) {
        busy_ = false;
        emit finished();
    }
}
