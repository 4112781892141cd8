#pragma once

#include <atomic>

namespace pelmora {

/** Set from another thread to ask a long scan to stop; scans look at it between lines. */
using CancelFlag = std::atomic<bool>;

inline bool cancelled(const CancelFlag* flag) {
    return flag && flag->load(std::memory_order_relaxed);
}

} // namespace pelmora
