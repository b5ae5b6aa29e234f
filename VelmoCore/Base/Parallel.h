#pragma once

// Spreading independent pieces of work over the cores: `forEachIndex` calls `work` once for each
// index below `count`, on the calling thread and up to `maxThreads - 1` threads of its own, and
// returns when every call has returned. Calls for different indexes run at the same time, so
// `work` must be safe to run concurrently with itself and must not throw.

#include <cstddef>
#include <functional>

namespace velmo {

namespace Parallel {

void forEachIndex(std::size_t count, const std::function<void(std::size_t)>& work, unsigned maxThreads = 8);

} // namespace Parallel

} // namespace velmo
