#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace pelmora {

/** How many threads `work` units deserve when one thread should get at least `per_thread`. */
inline int threads_for_work(std::int64_t work, std::int64_t per_thread) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(cores, work / per_thread)));
}

/** Runs f(part) for part in [0, parts), each on its own thread (part 0 on the caller's). */
template <typename F> void run_parts(int parts, F f) {
    std::vector<std::thread> threads;
    for (int p = 1; p < parts; ++p)
        threads.emplace_back(f, p);
    f(0);
    for (auto& t : threads)
        t.join();
}

/** Runs f(part, item) for every item in [0, items) on `parts` threads that take the next item when free. */
template <typename F> void run_items(int parts, int items, F f) {
    std::atomic<int> next{0};
    run_parts(parts, [&](int part) {
        for (int i = next++; i < items; i = next++)
            f(part, i);
    });
}

} // namespace pelmora
