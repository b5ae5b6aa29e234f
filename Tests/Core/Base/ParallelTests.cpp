/*
 * Checks that Parallel::forEachIndex has run its body once for each index by the time it returns,
 * and that a limit of one thread keeps the work on the caller.
 */
#include "Base/Parallel.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace velmo;

TEST(Parallel, EveryIndexRunsExactlyOnceWhateverTheThreadCount) {
    struct Case {
        std::size_t count;
        unsigned maxThreads;
    };
    // Includes an empty range, more threads than items, and a limit of 0, which must still run all
    // three indices.
    for (const Case& c : {Case{0, 8}, Case{1, 8}, Case{7, 1}, Case{1000, 8}, Case{3, 0}}) {
        std::vector<std::atomic<int>> runs(c.count);
        Parallel::forEachIndex(
            c.count, [&](std::size_t index) { ++runs[index]; }, c.maxThreads);
        for (std::size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(runs[i].load(), 1) << "index " << i << " of " << c.count;
    }
}

TEST(Parallel, OneThreadMeansTheCallingThreadOnly) {
    const auto caller = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    Parallel::forEachIndex(
        50, [&](std::size_t) { elsewhere += std::this_thread::get_id() != caller; }, 1);
    EXPECT_EQ(elsewhere.load(), 0);
}
