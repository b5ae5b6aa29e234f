#include "Support/OffscreenApplication.h"
#include "Velmo/Shell/QtTaskQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace velmo {
namespace {

using namespace std::chrono_literals;

QApplication& application() {
    return offscreenApplication();
}

// Runs the event loop until `done` holds, at most a generous while.
void spinUntil(const std::function<bool()>& done) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < 20'000) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

TEST(QtTaskQueue, RunsItemsOnTheLoopInOrderAndNeverEarly) {
    application();
    QtTaskQueue queue;
    std::vector<std::string> ran;
    bool wasCurrent = false;
    QElapsedTimer clock;
    clock.start();
    qint64 delayedAt = -1;
    queue.asyncAfter(30ms, [&] {
        delayedAt = clock.elapsed();
        ran.push_back("delayed");
    });
    queue.async([&] {
        wasCurrent = queue.isCurrent();
        ran.push_back("first");
    });
    const TaskHandle dropped = queue.asyncAfter(10ms, [&] { ran.push_back("cancelled"); });
    std::thread([&] { queue.async([&] { ran.push_back("from another thread"); }); }).join();
    EXPECT_TRUE(queue.cancel(dropped));
    EXPECT_FALSE(queue.isCurrent());
    spinUntil([&] { return ran.size() == 3; });
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "from another thread", "delayed"}));
    EXPECT_TRUE(wasCurrent);
    EXPECT_GE(delayedAt, 30);
    EXPECT_FALSE(queue.cancel(dropped)) << "an item is cancelled once";
}

// Counts the timeouts of every QTimer but `ignored` while it lives, whatever object they serve.
class TimerTimeouts : public QObject {
public:
    explicit TimerTimeouts(const QTimer& ignored) : ignored_(&ignored) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TimerTimeouts() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Timer && receiver != ignored_ && qobject_cast<QTimer*>(receiver))
            ++count;
        return false;
    }

private:
    const QTimer* ignored_;
};

// A cancelled item takes its timer with it, whether the timer was made yet or not and whichever
// thread cancels: left armed, it would wake the loop for nothing once its delay had passed.
TEST(QtTaskQueue, ACancelledItemLeavesNoTimerToWakeTheLoop) {
    application();
    enum class Cancel { beforeItsTimerIsMade, afterItsTimerIsMade, fromAnotherThread };
    for (const auto cancel :
         {Cancel::beforeItsTimerIsMade, Cancel::afterItsTimerIsMade, Cancel::fromAnotherThread}) {
        SCOPED_TRACE(static_cast<int>(cancel));
        QtTaskQueue queue;
        bool ran = false;
        const TaskHandle dropped = queue.asyncAfter(200ms, [&] { ran = true; });
        if (cancel != Cancel::beforeItsTimerIsMade) {
            // Timers are made by queued calls, in order: once this item has run, the one above is armed.
            bool armed = false;
            queue.async([&] { armed = true; });
            spinUntil([&] { return armed; });
            ASSERT_TRUE(armed);
        }
        if (cancel == Cancel::fromAnotherThread)
            std::thread([&] { EXPECT_TRUE(queue.cancel(dropped)); }).join();
        else
            EXPECT_TRUE(queue.cancel(dropped));

        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(20'000);
        TimerTimeouts timeouts(guard);
        // Due after the dropped item: timers fire in the order they are due, so by the time this one
        // has run a timer left armed for the dropped item has fired too.
        queue.asyncAfter(250ms, [&] { loop.quit(); });
        loop.exec();
        EXPECT_TRUE(guard.isActive()) << "the later item did not run";
        EXPECT_FALSE(ran);
        EXPECT_EQ(timeouts.count, 1) << "a timer other than the later item's fired";
    }
}

TEST(QtTaskQueue, DropsWhatIsStillWaitingWhenItGoes) {
    application();
    bool ran = false;
    {
        QtTaskQueue queue;
        queue.asyncAfter(1ms, [&] { ran = true; });
    }
    QEventLoop loop;
    QTimer::singleShot(30, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace velmo
