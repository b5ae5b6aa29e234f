#include "Velmo/Shell/QtTaskQueue.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace velmo {

QtTaskQueue::QtTaskQueue() : context_(std::make_unique<QObject>()) {}

QtTaskQueue::~QtTaskQueue() {
    // Timers and queued calls die with their context object, so none reaches the gone queue.
    context_.reset();
}

TaskHandle QtTaskQueue::async(Task task) {
    return asyncAfter(std::chrono::nanoseconds(0), std::move(task));
}

TaskHandle QtTaskQueue::asyncAfter(std::chrono::nanoseconds delay, Task task) {
    std::uint64_t id = 0;
    {
        MutexLock guard(lock_);
        id = nextId_++;
        waiting_.emplace(id, std::move(task));
    }
    const auto nanoseconds = std::max<std::int64_t>(delay.count(), 0);
    // Rounded up: a timer of whole milliseconds must not fire before the delay has passed.
    const auto milliseconds = static_cast<int>(
        std::min<std::int64_t>((nanoseconds + 999'999) / 1'000'000, std::numeric_limits<int>::max()));
    QObject* context = context_.get();
    // The timer is made on the loop's thread, whichever thread asks.
    QMetaObject::invokeMethod(
        context,
        [this, context, id, milliseconds] {
            if (milliseconds == 0) {
                run(id);
                return;
            }
            {
                // Cancelled before its timer was made: nothing to arm.
                MutexLock guard(lock_);
                if (waiting_.count(id) == 0) return;
            }
            auto* timer = new QTimer(context);
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer, &QTimer::timeout, context, [this, id, timer] {
                timers_.erase(id);
                timer->deleteLater();
                run(id);
            });
            timers_.emplace(id, timer);
            timer->start(milliseconds);
        },
        Qt::QueuedConnection);
    return TaskHandle{id};
}

bool QtTaskQueue::cancel(TaskHandle handle) {
    {
        MutexLock guard(lock_);
        if (waiting_.erase(handle.id) == 0) return false;
    }
    // The item's timer goes with it: left armed, it would wake the loop for nothing once the delay
    // had passed. A timer is stopped only on its own thread.
    if (QThread::currentThread() == context_->thread()) {
        disarm(handle.id);
    } else {
        QMetaObject::invokeMethod(
            context_.get(), [this, id = handle.id] { disarm(id); }, Qt::QueuedConnection);
    }
    return true;
}

void QtTaskQueue::disarm(std::uint64_t id) {
    const auto timer = timers_.find(id);
    if (timer == timers_.end()) return;
    delete timer->second;
    timers_.erase(timer);
}

void QtTaskQueue::run(std::uint64_t id) {
    Task task;
    {
        MutexLock guard(lock_);
        const auto item = waiting_.find(id);
        if (item == waiting_.end()) return;
        task = std::move(item->second);
        waiting_.erase(item);
    }
    runItem(task);
}

} // namespace velmo
