#include "Velmo/Shell/QtTaskQueue.h"

#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace velmo {

QtTaskQueue::QtTaskQueue()
    : context_(std::make_unique<QObject>()),
      timer_(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {
    // Without its timer the queue would silently never run a delayed item.
    if (!timer_.valid()) std::abort();
    auto* notifier = new QSocketNotifier(timer_.get(), QSocketNotifier::Read, context_.get());
    QObject::connect(notifier, &QSocketNotifier::activated, context_.get(), [this] { runDue(); });
}

QtTaskQueue::~QtTaskQueue() {
    // Queued calls and the notifier die with their context object, so none reaches the gone queue;
    // the notifier goes before the descriptor it watches.
    context_.reset();
}

TaskHandle QtTaskQueue::async(Task task) {
    return asyncAfter(std::chrono::nanoseconds(0), std::move(task));
}

TaskHandle QtTaskQueue::asyncAfter(std::chrono::nanoseconds delay, Task task) {
    std::optional<Time::Nanoseconds> due;
    if (delay.count() > 0) due = Time::after(Time::systemClock().monotonicNow(), delay);
    std::uint64_t id = 0;
    {
        MutexLock guard(lock_);
        id = nextId_++;
        waiting_.emplace(id, Waiting{std::move(task), due});
        if (due) {
            dueTimes_.emplace(*due, id);
            if (dueTimes_.begin()->second == id) arm();
            return TaskHandle{id};
        }
    }
    QMetaObject::invokeMethod(
        context_.get(), [this, id] { run(id); }, Qt::QueuedConnection);
    return TaskHandle{id};
}

bool QtTaskQueue::cancel(TaskHandle handle) {
    MutexLock guard(lock_);
    const auto item = waiting_.find(handle.id);
    if (item == waiting_.end()) return false;
    if (const auto due = item->second.due) {
        const bool wasNext = dueTimes_.begin()->second == handle.id;
        dueTimes_.erase({*due, handle.id});
        // Left armed for this item, the timer would wake the loop for nothing.
        if (wasNext) arm();
    }
    waiting_.erase(item);
    return true;
}

void QtTaskQueue::arm() {
    itimerspec when{};
    if (!dueTimes_.empty()) {
        const Time::Nanoseconds due = dueTimes_.begin()->first;
        when.it_value.tv_sec = static_cast<time_t>(due / 1'000'000'000);
        when.it_value.tv_nsec = static_cast<long>(due % 1'000'000'000);
    }
    ::timerfd_settime(timer_.get(), TFD_TIMER_ABSTIME, &when, nullptr);
}

void QtTaskQueue::runDue() {
    std::uint64_t expirations = 0;
    while (::read(timer_.get(), &expirations, sizeof expirations) < 0 && errno == EINTR) {
    }
    const Time::Nanoseconds now = Time::systemClock().monotonicNow();
    for (;;) {
        Task task;
        {
            MutexLock guard(lock_);
            if (dueTimes_.empty() || dueTimes_.begin()->first > now) {
                // Items that fell due while these ran make the timer fire again at once.
                arm();
                return;
            }
            const auto item = waiting_.find(dueTimes_.begin()->second);
            task = std::move(item->second.task);
            waiting_.erase(item);
            dueTimes_.erase(dueTimes_.begin());
        }
        runItem(task);
    }
}

void QtTaskQueue::run(std::uint64_t id) {
    Task task;
    {
        MutexLock guard(lock_);
        const auto item = waiting_.find(id);
        if (item == waiting_.end()) return;
        task = std::move(item->second.task);
        waiting_.erase(item);
    }
    runItem(task);
}

} // namespace velmo
