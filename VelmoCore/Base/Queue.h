#pragma once

// Serial work queues. `SerialQueue` runs its items one at a time, in order, on its own thread;
// `ManualQueue` runs nothing until a test tells it to, with delays measured on a fake clock. Both
// share the `TaskQueue` interface so the code under test never knows which one it has.

#include "Base/Mutex.h"
#include "Base/Time.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace velmo {

using Task = std::function<void()>;

// Names one submitted item; the default handle names none.
struct TaskHandle {
    std::uint64_t id = 0;
    bool valid() const { return id != 0; }
    friend bool operator==(const TaskHandle&, const TaskHandle&) = default;
};

class TaskQueue {
public:
    virtual ~TaskQueue() = default;
    // Runs the task after every item submitted before it.
    virtual TaskHandle async(Task task) = 0;
    // Runs the task once the delay has passed (items due at the same time run in submission order).
    virtual TaskHandle asyncAfter(std::chrono::nanoseconds delay, Task task) = 0;
    // Drops the item when it has not started: true. When it is running right now on another thread,
    // waits until it has finished, so afterwards it is certainly not running; called from the
    // queue's own thread it does not wait. False when the item was not waiting any more.
    virtual bool cancel(TaskHandle handle) = 0;
    // True when called from inside one of this queue's items (on whichever thread runs them), so
    // that work already on the queue can run inline instead of waiting for itself.
    bool isCurrent() const;

protected:
    // Runs one item as this queue's: `isCurrent` holds while it runs, and what it throws goes to the
    // log instead of taking the running thread down.
    void runItem(const Task& task) const;
};

// Items waiting in one queue, ordered by due time and then by submission. Not safe from several
// threads on its own: each queue keeps its items under its own lock.
class PendingTasks {
public:
    using Key = std::pair<std::int64_t, std::uint64_t>; // due (ns), handle id

    TaskHandle add(std::int64_t due, Task task);
    bool remove(TaskHandle handle);
    // The earliest item when it is due at `now` or earlier.
    std::optional<std::pair<TaskHandle, Task>> takeDue(std::int64_t now);
    std::optional<std::int64_t> earliestDue() const;
    std::size_t size() const { return byKey_.size(); }
    void clear();

private:
    std::map<Key, Task> byKey_;
    std::map<std::uint64_t, std::int64_t> dueById_;
};

// Safe from any thread. pending_, running_ and the stop state are guarded by lock_; items run on
// worker_ without it, so an item may submit to or cancel in its own queue.
class SerialQueue : public TaskQueue {
public:
    SerialQueue();
    // Refuses new items, runs those already due, drops delayed ones that are not, and joins the
    // thread. Must not run on the queue's own thread.
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    TaskHandle async(Task task) override;
    TaskHandle asyncAfter(std::chrono::nanoseconds delay, Task task) override;
    bool cancel(TaskHandle handle) override;

private:
    using Item = std::pair<TaskHandle, Task>;

    void run() EXCLUDES(lock_);
    // Waits until an item is due and marks it running; nothing once the queue has stopped.
    std::optional<Item> next() EXCLUDES(lock_);
    // The running item has finished: wakes a cancel that waits for it. True when another item is
    // already due.
    bool finishRunning() EXCLUDES(lock_);
    TaskHandle submit(std::int64_t due, Task task) EXCLUDES(lock_);

    Mutex lock_;
    // Raised by every submission, read without the lock by the worker that looks for more work
    // for a moment before it goes to sleep.
    std::atomic<std::uint64_t> submissions_{0};
    ConditionVariable changed_;
    PendingTasks pending_ GUARDED_BY(lock_);
    std::uint64_t running_ GUARDED_BY(lock_) = 0;
    bool stopping_ GUARDED_BY(lock_) = false;
    // Steady time at which the worker saw the stop; what was due by then still runs.
    std::optional<std::int64_t> stopTime_ GUARDED_BY(lock_);
    std::thread worker_;
};

// Runs items only when told to, on the calling thread. Delays count on a fake clock's monotonic
// time: `advance` moves the clock and runs every item that falls due on the way, each at its time.
// Any thread may submit and cancel; pending_ is guarded by lock_, and items run without it.
class ManualQueue : public TaskQueue {
public:
    ManualQueue();
    explicit ManualQueue(Time::FakeClock& clock);
    ManualQueue(const ManualQueue&) = delete;
    ManualQueue& operator=(const ManualQueue&) = delete;

    TaskHandle async(Task task) override;
    TaskHandle asyncAfter(std::chrono::nanoseconds delay, Task task) override;
    bool cancel(TaskHandle handle) override;

    // Runs every item due now, including those the items submit; gives how many ran.
    std::size_t runAll();
    // Moves the clock forward, running due items at their times; gives how many ran.
    std::size_t advance(std::chrono::nanoseconds by);
    // Items waiting, due or not.
    std::size_t pendingCount() const;
    Time::FakeClock& clock() { return *clock_; }

private:
    std::unique_ptr<Time::FakeClock> ownClock_;
    Time::FakeClock* clock_;
    mutable Mutex lock_;
    PendingTasks pending_ GUARDED_BY(lock_);
};

// A counting semaphore whose waits can give up at a deadline. Safe from any thread; count_ is
// guarded by lock_.
class Semaphore {
public:
    explicit Semaphore(std::int64_t initial = 0) : count_(initial), available_(initial) {}
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void signal() EXCLUDES(lock_);
    // Takes one count, waiting as long as it takes.
    void wait() EXCLUDES(lock_);
    // Takes one count when one arrives by `deadline` (steady clock): true; false when it did not.
    bool waitUntil(std::chrono::steady_clock::time_point deadline) EXCLUDES(lock_);

private:
    Mutex lock_;
    ConditionVariable changed_;
    std::int64_t count_ GUARDED_BY(lock_);
    // A copy of count_, written under the lock and read without it by a waiter that looks for a
    // count for a moment before it goes to sleep.
    std::atomic<std::int64_t> available_;
};

// The end of one piece of background work that other work may wait for (the release of script
// state that the next population waits for a bounded time, say). Safe from any thread: the state
// is guarded by lock_; waiting work runs without it, on the thread that finishes the work, or at
// once on the asking thread when the work has already finished.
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

// The one-time answer to a waiting caller, for races where several paths (a result, a deadline, a
// reset) may each try to answer: the first `resume` calls the handler, every later one is refused.
// Safe from any thread: handler_ is guarded by lock_, and the handler runs after the lock is given
// up, so it may itself touch the continuation.
template <typename T> class Continuation {
public:
    explicit Continuation(std::function<void(T)> handler) : handler_(std::move(handler)) {}
    Continuation(const Continuation&) = delete;
    Continuation& operator=(const Continuation&) = delete;

    // Answers the caller with `value` when nobody has yet: true. False when it was already answered.
    bool resume(T value) EXCLUDES(lock_) {
        std::function<void(T)> handler = take();
        if (!handler) return false;
        handler(std::move(value));
        return true;
    }

    // Claims the right to answer without answering yet (empty when someone else has it), for a
    // path that has work to do between winning and answering.
    std::function<void(T)> take() EXCLUDES(lock_) {
        MutexLock guard(lock_);
        std::function<void(T)> handler = std::move(handler_);
        handler_ = nullptr;
        return handler;
    }

    // The caller still waits.
    bool isPending() const EXCLUDES(lock_) {
        MutexLock guard(lock_);
        return static_cast<bool>(handler_);
    }

private:
    mutable Mutex lock_;
    std::function<void(T)> handler_ GUARDED_BY(lock_);
};

} // namespace velmo
