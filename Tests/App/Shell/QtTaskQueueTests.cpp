#include "Support/OffscreenApplication.h"
#include "Velmo/Shell/QtTaskQueue.h"

#include <QElapsedTimer>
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
