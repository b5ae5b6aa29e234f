#pragma once

// The end of one piece of background work that other work may wait for, such as the release of
// the script state that dynamic action lists left behind, which the next population waits for a
// bounded time.
//
// Thread contract: safe from any thread. The state is guarded by lock_; waiting work runs without
// it, on the thread that finishes the work (or at once on the asking thread when it has finished).

#include "Base/Mutex.h"

#include <functional>
#include <vector>

namespace velmo {

class TaskCompletion {
public:
    // The work is done: runs everything waiting for it, on this thread. Later calls do nothing.
    void finish() EXCLUDES(lock_);
    // Runs `then` once the work is done.
    void whenFinished(std::function<void()> then) EXCLUDES(lock_);

private:
    Mutex lock_;
    bool finished_ GUARDED_BY(lock_) = false;
    std::vector<std::function<void()>> waiting_ GUARDED_BY(lock_);
};

} // namespace velmo
