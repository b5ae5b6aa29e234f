#pragma once

// The application's main queue: items run on the thread of the Qt event loop that made the queue,
// delays on precise timers (to the millisecond, rounded up, so an item never runs early). A
// cancelled item's timer is stopped with it, so the loop wakes only for items still waiting.
//
// Thread contract: `async`, `asyncAfter` and `cancel` from any thread; items run on the loop's
// thread. `cancel` from another thread while the item is running does not wait for it. Items
// still waiting when the queue goes are dropped.

#include "Base/Mutex.h"
#include "Base/Queue.h"

#include <cstdint>
#include <map>
#include <memory>

class QObject;
class QTimer;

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
    void run(std::uint64_t id) EXCLUDES(lock_);
    // Stops and drops the timer of a delayed item, if it has one. On the loop's thread.
    void disarm(std::uint64_t id);

    // Lives on the loop's thread: the timers and queued calls hang from it.
    std::unique_ptr<QObject> context_;
    Mutex lock_;
    std::uint64_t nextId_ GUARDED_BY(lock_) = 1;
    std::map<std::uint64_t, Task> waiting_ GUARDED_BY(lock_);
    // The armed timer of each delayed item, touched only on the loop's thread.
    std::map<std::uint64_t, QTimer*> timers_;
};

} // namespace velmo
