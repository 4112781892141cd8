#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace pelmora {

/** How many threads `work` units deserve when one thread should get at least `per_thread`. */
inline int threads_for_work(std::int64_t work, std::int64_t per_thread) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(cores, work / per_thread)));
}

/**
 * Runs f(part) for part in [0, parts), each on its own thread (part 0 on the caller's). An
 * exception on any thread (running out of memory) reaches the caller after every part has
 * ended, as if there were one thread.
 */
template <typename F> void run_parts(int parts, F f) {
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(std::max(parts, 1)));
    auto guarded = [&](int p) {
        try {
            f(p);
        } catch (...) {
            failures[static_cast<std::size_t>(p)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    int started = 1;
    try {
        for (; started < parts; ++started)
            threads.emplace_back(guarded, started);
    } catch (const std::system_error&) {
        // No more threads to be had: the caller's thread does the parts left.
    }
    guarded(0);
    for (int p = started; p < parts; ++p)
        guarded(p);
    for (auto& t : threads)
        t.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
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
