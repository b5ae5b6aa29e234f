#pragma once

// The application's main queue: items run on the thread of the Qt event loop that made the queue,
// delays on precise timers (to the millisecond, rounded up, so an item never runs early).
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

    // Lives on the loop's thread: the timers and queued calls hang from it.
    std::unique_ptr<QObject> context_;
    Mutex lock_;
    std::uint64_t nextId_ GUARDED_BY(lock_) = 1;
    std::map<std::uint64_t, Task> waiting_ GUARDED_BY(lock_);
};

} // namespace velmo
