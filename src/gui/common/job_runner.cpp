#include "common/job_runner.h"

#include <algorithm>

JobRunner::JobRunner(QObject* parent, Policy policy) : QObject(parent), policy_(policy) {
    // A superseded job may still be finishing its line while the next one starts.
    pool_.setMaxThreadCount(2);
}

JobRunner::~JobRunner() {
    // Silently: whatever listens to finished() may already be gone with the runner's owner.
    for (const auto& flag : wanted_)
        flag->store(true);
    ++generation_;
    pending_ = 0;
    pool_.waitForDone();
}

JobRunner::Ticket JobRunner::begin() {
    if (policy_ == Policy::LatestWins) {
        for (const auto& flag : wanted_)
            flag->store(true);
        wanted_.clear();
        pending_ = 0;
        ++generation_;
    }
    auto flag = std::make_shared<pelmora::CancelFlag>(false);
    wanted_.push_back(flag);
    if (pending_++ == 0)
        emit started();
    return {generation_, flag};
}

void JobRunner::end(const Ticket& ticket) {
    --pending_;
    wanted_.erase(std::remove(wanted_.begin(), wanted_.end(), ticket.cancel), wanted_.end());
}

void JobRunner::cancel() {
    for (const auto& flag : wanted_)
        flag->store(true);
    wanted_.clear();
    ++generation_;
    if (pending_ > 0) {
        pending_ = 0;
        emit finished();
    }
}

void JobRunner::wait() {
    pool_.waitForDone();
}
