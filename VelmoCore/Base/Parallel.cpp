/*
 * Threads draw indexes from one shared atomic counter until it reaches `count`, so a thread with
 * quick items takes more of them.
 */
#include "Base/Parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace velmo {

void Parallel::forEachIndex(std::size_t count, const std::function<void(std::size_t)>& work,
                            unsigned maxThreads) {
    std::atomic<std::size_t> next{0};
    auto drain = [&] {
        for (std::size_t index = next++; index < count; index = next++)
            work(index);
    };
    // hardware_concurrency may return 0 when the core count is unknown.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::min({count, cores, static_cast<std::size_t>(std::max(1u, maxThreads))});
    std::vector<std::thread> helpers;
    helpers.reserve(threads > 0 ? threads - 1 : 0);
    for (std::size_t i = 1; i < threads; ++i)
        helpers.emplace_back(drain);
    drain();
    // The helpers use this call's locals by reference, so it must outlast them.
    for (auto& helper : helpers)
        helper.join();
}

} // namespace velmo
