#include "Base/Time.h"
#include "Support/OffscreenApplication.h"
#include "Velmo/Shell/QtTaskQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QSocketNotifier>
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

Time::Nanoseconds monotonicNow() {
    return Time::systemClock().monotonicNow();
}

TEST(QtTaskQueue, RunsItemsOnTheLoopInOrderAndNeverEarly) {
    application();
    QtTaskQueue queue;
    std::vector<std::string> ran;
    bool wasCurrent = false;
    const Time::Nanoseconds submitted = monotonicNow();
    Time::Nanoseconds delayedAt = 0;
    Time::Nanoseconds soonAt = 0;
    queue.asyncAfter(30ms, [&] {
        delayedAt = monotonicNow();
        ran.push_back("delayed");
    });
    queue.async([&] {
        wasCurrent = queue.isCurrent();
        ran.push_back("first");
    });
    // Due first, then dropped: the timer must move on to the items after it.
    const TaskHandle dropped = queue.asyncAfter(10ms, [&] { ran.push_back("cancelled"); });
    std::thread([&] {
        queue.async([&] { ran.push_back("from another thread"); });
        // Not a whole number of milliseconds, and armed from this thread.
        queue.asyncAfter(1500us, [&] {
            soonAt = monotonicNow();
            ran.push_back("delayed from another thread");
        });
    }).join();
    EXPECT_TRUE(queue.cancel(dropped));
    EXPECT_FALSE(queue.isCurrent());
    spinUntil([&] { return ran.size() == 4; });
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "from another thread", "delayed from another thread",
                                             "delayed"}));
    EXPECT_TRUE(wasCurrent);
    EXPECT_GE(soonAt - submitted, std::chrono::nanoseconds(1500us).count());
    EXPECT_GE(delayedAt - submitted, std::chrono::nanoseconds(30ms).count());
    EXPECT_FALSE(queue.cancel(dropped)) << "an item is cancelled once";
}

// Counts the wake-ups of every socket notifier while it lives, whatever descriptor they watch.
class NotifierWakeUps : public QObject {
public:
    NotifierWakeUps() { QCoreApplication::instance()->installEventFilter(this); }
    ~NotifierWakeUps() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::SockAct && qobject_cast<QSocketNotifier*>(receiver)) ++count;
        return false;
    }
};

// A cancelled item takes its due time off the queue's timer, whichever thread cancels: left armed,
// the timer would wake the loop for nothing once the delay had passed.
TEST(QtTaskQueue, ACancelledItemLeavesNoTimerToWakeTheLoop) {
    application();
    for (const bool fromAnotherThread : {false, true}) {
        SCOPED_TRACE(fromAnotherThread ? "from another thread" : "on the loop's thread");
        QtTaskQueue queue;
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(20'000);
        NotifierWakeUps wakeUps;
        bool ran = false;
        queue.asyncAfter(250ms, [&] { loop.quit(); });
        // Due before the item above, so the timer is armed for it.
        const TaskHandle dropped = queue.asyncAfter(200ms, [&] { ran = true; });
        if (fromAnotherThread)
            std::thread([&] { EXPECT_TRUE(queue.cancel(dropped)); }).join();
        else
            EXPECT_TRUE(queue.cancel(dropped));
        loop.exec();
        EXPECT_TRUE(guard.isActive()) << "the later item did not run";
        EXPECT_FALSE(ran);
        EXPECT_EQ(wakeUps.count, 1) << "the queue woke the loop for something other than the later item";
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
