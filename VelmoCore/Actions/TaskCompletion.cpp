/*
 * A one-way flag decides whether a callback is queued or run at once, so none registered around
 * the moment of finishing is lost.
 */
#include "Actions/TaskCompletion.h"

#include <utility>

namespace velmo {

void TaskCompletion::finish() {
    std::vector<std::function<void()>> waiting;
    {
        MutexLock guard(lock_);
        if (finished_) return;
        finished_ = true;
        // Emptying the member here lets a callback call whenFinished again without deadlock.
        waiting.swap(waiting_);
    }
    for (auto& then : waiting)
        then();
}

void TaskCompletion::whenFinished(std::function<void()> then) {
    {
        MutexLock guard(lock_);
        if (!finished_) {
            waiting_.push_back(std::move(then));
            return;
        }
    }
    then();
}

} // namespace velmo
