#pragma once

// The application's main queue: items run on the thread of the Qt event loop that made the queue.
// Delayed items wait on one timer descriptor of the monotonic clock, armed at the earliest item's
// due time to the nanosecond: an item never runs early, and it runs as soon as the loop wakes for
// it, not at the next whole millisecond as the loop's own timers would. A cancelled item leaves
// the timer armed for the next item only, so the loop wakes only for items still waiting.
//
// Thread contract: `async`, `asyncAfter` and `cancel` from any thread; items run on the loop's
// thread. `cancel` from another thread while the item is running does not wait for it. Items
// still waiting when the queue goes are dropped.

#include "Base/Descriptor.h"
#include "Base/Mutex.h"
#include "Base/Queue.h"
#include "Base/Time.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

class QObject;

namespace velmo {

class QtTaskQueue : public TaskQueue {
public:
    QtTaskQueue();
    ~QtTaskQueue() override;
    QtTaskQueue(const QtTaskQueue&) = delete;
    QtTaskQueue& operator=(const QtTaskQueue&) = delete;

    TaskHandle async(Task task) override;
    TaskHandle asyncAfter(std::chrono::nanoseconds delay, Task task) override;
    bool cancel(TaskHandle handle) override;

private:
    struct Waiting {
        Task task;
        // Monotonic due time of a delayed item; nothing for one queued on the loop.
        std::optional<Time::Nanoseconds> due;
    };

    // Runs an item queued on the loop, unless it was cancelled.
    void run(std::uint64_t id) EXCLUDES(lock_);
    // The timer fired: runs every delayed item due by now, then arms the timer for the next.
    void runDue() EXCLUDES(lock_);
    // Sets the timer to the earliest delayed item's due time, or stops it when none waits.
    void arm() REQUIRES(lock_);

    // Lives on the loop's thread: the queued calls and the timer's notifier hang from it.
    std::unique_ptr<QObject> context_;
    Descriptor timer_;
    Mutex lock_;
    std::uint64_t nextId_ GUARDED_BY(lock_) = 1;
    std::map<std::uint64_t, Waiting> waiting_ GUARDED_BY(lock_);
    // The delayed items by due time, then by submission.
    std::set<std::pair<Time::Nanoseconds, std::uint64_t>> dueTimes_ GUARDED_BY(lock_);
};

} // namespace velmo
