#pragma once

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace pelmora {

/** How many threads a piece of work deserves: one per `per_thread` units, at most one per core. */
inline int threads_for(std::int64_t work, std::int64_t per_thread) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(cores, work / per_thread)));
}

/** Runs f(part) for part in [0, parts) on as many threads, part 0 on the calling one. */
template <typename F> void run_parts(int parts, F f) {
    std::vector<std::thread> threads;
    for (int p = 1; p < parts; ++p)
        threads.emplace_back(f, p);
    f(0);
    for (auto& t : threads)
        t.join();
}

} // namespace pelmora
