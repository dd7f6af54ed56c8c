#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora::soundlib {

// Runs body(i) for i in [0, count) on up to `workers` threads (0 = one per core). Items are
// independent, so the result does not depend on the order they finish in. The first exception
// thrown by any item is rethrown after all threads stop.
template <typename Body>
void parallelFor(std::size_t count, unsigned workers, Body body) {
    if (workers == 0) workers = std::max(1U, std::thread::hardware_concurrency());
    workers =
        static_cast<unsigned>(std::min<std::size_t>(workers, std::max<std::size_t>(count, 1)));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr firstError;
    std::mutex errorMutex;
    auto run = [&] {
        for (std::size_t i = next++; i < count && !failed; i = next++) {
            try {
                body(i);
            } catch (...) {
                const std::lock_guard lock(errorMutex);
                if (!firstError) firstError = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < workers; ++t) threads.emplace_back(run);
    run();
    for (auto& thread : threads) thread.join();
    if (firstError) std::rethrow_exception(firstError);
}

}  // namespace velmora::soundlib
