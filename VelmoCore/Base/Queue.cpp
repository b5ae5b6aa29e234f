#include "Base/Queue.h"

#include "Base/Diagnostics.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>

namespace velmo {

namespace {

// Handles are unique across all queues, so a handle given to the wrong queue cancels nothing.
std::uint64_t nextHandleId() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

std::int64_t steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The queue whose item the calling thread is running, if any. Items of different queues may nest
// (a manual queue driven from inside another queue's item), so each run restores what it found.
thread_local const TaskQueue* runningQueue = nullptr;

// A task that throws must not take the queue's thread (and the process) down with it; nobody is
// left to hand the failure to, so it goes to the log.
void runGuarded(const TaskQueue& queue, const Task& task) {
    const TaskQueue* outer = runningQueue;
    runningQueue = &queue;
    struct Restore {
        const TaskQueue* outer;
        ~Restore() { runningQueue = outer; }
    } restore{outer};
    try {
        task();
    } catch (const std::exception& error) {
        Diagnostics::report(std::string("작업 항목이 예외를 던짐: ") + error.what(), "Queue");
    } catch (...) {
        Diagnostics::report("작업 항목이 알 수 없는 예외를 던짐", "Queue");
    }
}

// Handing work to a sleeping thread costs a wake-up of tens of microseconds. Work that comes back
// at once — a caller waiting for the call it just queued, a queue fed one call after another — is
// met by looking for it for a moment before sleeping. Only where another core can deliver it.
constexpr std::int64_t spinNanoseconds = 50'000;

void relaxCPU() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

template <typename Ready> void spinUntil(const Ready& ready, std::int64_t until) {
    static const bool worthSpinning = std::thread::hardware_concurrency() > 1;
    if (!worthSpinning) return;
    for (unsigned round = 1; !ready(); ++round) {
        if (round % 64 == 0 && steadyNow() >= until) return;
        relaxCPU();
    }
}

} // namespace

bool TaskQueue::isCurrent() const {
    return runningQueue == this;
}

void TaskQueue::runItem(const Task& task) const {
    runGuarded(*this, task);
}

// --- PendingTasks -----------------------------------------------------------------------------

TaskHandle PendingTasks::add(std::int64_t due, Task task) {
    TaskHandle handle{nextHandleId()};
    byKey_.emplace(Key{due, handle.id}, std::move(task));
    dueById_.emplace(handle.id, due);
    return handle;
}

bool PendingTasks::remove(TaskHandle handle) {
    auto found = dueById_.find(handle.id);
    if (found == dueById_.end()) return false;
    byKey_.erase(Key{found->second, handle.id});
    dueById_.erase(found);
    return true;
}

std::optional<std::pair<TaskHandle, Task>> PendingTasks::takeDue(std::int64_t now) {
    if (byKey_.empty() || byKey_.begin()->first.first > now) return std::nullopt;
    auto first = byKey_.begin();
    std::pair<TaskHandle, Task> item{TaskHandle{first->first.second}, std::move(first->second)};
    dueById_.erase(first->first.second);
    byKey_.erase(first);
    return item;
}

std::optional<std::int64_t> PendingTasks::earliestDue() const {
    if (byKey_.empty()) return std::nullopt;
    return byKey_.begin()->first.first;
}

void PendingTasks::clear() {
    byKey_.clear();
    dueById_.clear();
}

// --- SerialQueue ------------------------------------------------------------------------------

SerialQueue::SerialQueue() : worker_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
    {
        MutexLock guard(lock_);
        stopping_ = true;
        changed_.notifyAll();
    }
    worker_.join();
}

TaskHandle SerialQueue::submit(std::int64_t due, Task task) {
    MutexLock guard(lock_);
    if (stopping_ || !task) return {};
    TaskHandle handle = pending_.add(due, std::move(task));
    submissions_.fetch_add(1, std::memory_order_release);
    changed_.notifyAll();
    return handle;
}

TaskHandle SerialQueue::async(Task task) {
    return submit(steadyNow(), std::move(task));
}

TaskHandle SerialQueue::asyncAfter(std::chrono::nanoseconds delay, Task task) {
    return submit(Time::after(steadyNow(), delay), std::move(task));
}

bool SerialQueue::cancel(TaskHandle handle) {
    MutexLock guard(lock_);
    if (pending_.remove(handle)) return true;
    if (handle.valid() && std::this_thread::get_id() != worker_.get_id()) {
        while (running_ == handle.id)
            changed_.wait(lock_);
    }
    return false;
}

void SerialQueue::run() {
    while (auto item = next()) {
        runGuarded(*this, item->second);
        item->second = nullptr; // the task's captures die before a cancel returns
        const std::uint64_t seen = submissions_.load(std::memory_order_acquire);
        if (finishRunning()) continue;
        spinUntil([&] { return submissions_.load(std::memory_order_acquire) != seen; },
                  steadyNow() + spinNanoseconds);
    }
}

std::optional<SerialQueue::Item> SerialQueue::next() {
    MutexLock guard(lock_);
    for (;;) {
        std::int64_t now = steadyNow();
        if (stopping_ && !stopTime_) stopTime_ = now;
        // While stopping, only what was due when the stop began still runs.
        if (auto item = pending_.takeDue(stopTime_ ? *stopTime_ : now)) {
            running_ = item->first.id;
            return item;
        }
        if (stopping_) {
            pending_.clear();
            return std::nullopt;
        }
        if (auto due = pending_.earliestDue()) {
            changed_.waitUntil(lock_, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(*due)));
        } else {
            changed_.wait(lock_);
        }
    }
}

bool SerialQueue::finishRunning() {
    MutexLock guard(lock_);
    running_ = 0;
    changed_.notifyAll();
    auto due = pending_.earliestDue();
    return due && *due <= steadyNow();
}

// --- ManualQueue ------------------------------------------------------------------------------

ManualQueue::ManualQueue() : ownClock_(std::make_unique<Time::FakeClock>()), clock_(ownClock_.get()) {}

ManualQueue::ManualQueue(Time::FakeClock& clock) : clock_(&clock) {}

TaskHandle ManualQueue::async(Task task) {
    MutexLock guard(lock_);
    if (!task) return {};
    return pending_.add(clock_->monotonicNow(), std::move(task));
}

TaskHandle ManualQueue::asyncAfter(std::chrono::nanoseconds delay, Task task) {
    MutexLock guard(lock_);
    if (!task) return {};
    return pending_.add(Time::after(clock_->monotonicNow(), delay), std::move(task));
}

bool ManualQueue::cancel(TaskHandle handle) {
    // Items run on the thread that drives the queue, so one that is running cannot be waited for.
    MutexLock guard(lock_);
    return pending_.remove(handle);
}

std::size_t ManualQueue::runAll() {
    std::size_t count = 0;
    for (;;) {
        std::optional<std::pair<TaskHandle, Task>> item;
        {
            MutexLock guard(lock_);
            item = pending_.takeDue(clock_->monotonicNow());
        }
        if (!item) return count;
        runGuarded(*this, item->second);
        ++count;
    }
}

std::size_t ManualQueue::advance(std::chrono::nanoseconds by) {
    const std::int64_t target = Time::after(clock_->monotonicNow(), by);
    std::size_t count = runAll();
    for (;;) {
        std::optional<std::int64_t> due;
        {
            MutexLock guard(lock_);
            due = pending_.earliestDue();
        }
        if (!due || *due > target) break;
        if (*due > clock_->monotonicNow())
            clock_->advance(std::chrono::nanoseconds(*due - clock_->monotonicNow()));
        count += runAll();
    }
    if (target > clock_->monotonicNow())
        clock_->advance(std::chrono::nanoseconds(target - clock_->monotonicNow()));
    return count;
}

std::size_t ManualQueue::pendingCount() const {
    MutexLock guard(lock_);
    return pending_.size();
}

// --- Semaphore --------------------------------------------------------------------------------

void Semaphore::signal() {
    MutexLock guard(lock_);
    ++count_;
    available_.store(count_, std::memory_order_release);
    changed_.notifyAll();
}

void Semaphore::wait() {
    spinUntil([this] { return available_.load(std::memory_order_acquire) > 0; },
              steadyNow() + spinNanoseconds);
    MutexLock guard(lock_);
    while (count_ <= 0)
        changed_.wait(lock_);
    --count_;
    available_.store(count_, std::memory_order_release);
}

bool Semaphore::waitUntil(std::chrono::steady_clock::time_point deadline) {
    const std::int64_t until = std::min(
        steadyNow() + spinNanoseconds,
        static_cast<std::int64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count()));
    spinUntil([this] { return available_.load(std::memory_order_acquire) > 0; }, until);
    MutexLock guard(lock_);
    while (count_ <= 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        changed_.waitUntil(lock_, deadline);
    }
    --count_;
    available_.store(count_, std::memory_order_release);
    return true;
}

void TaskCompletion::finish() {
    std::vector<std::function<void()>> waiting;
    {
        MutexLock guard(lock_);
        if (finished_) return;
        finished_ = true;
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
