/*
 * Exercises the task queues and the synchronisation helpers used with them. ManualQueue runs items
 * on the test's own thread when told to, with delays measured on a clock the test advances.
 * SerialQueue runs them on a worker thread, so those tests pass results through promises or
 * atomics, or wait for the queue before they read plain data. The remaining tests cover which
 * queue is current, Semaphore, Continuation, and items that throw.
 */
#include "Base/Diagnostics.h"
#include "Base/Queue.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace velmo {

using namespace std::chrono_literals;

namespace {

// --- ManualQueue ------------------------------------------------------------------------------

TEST(ManualQueueTest, RunsNothingUntilToldThenEverythingDueInOrder) {
    ManualQueue queue;
    std::vector<std::string> ran;
    queue.async([&] { ran.push_back("a"); });
    queue.async([&] {
        ran.push_back("b");
        // Submitted while running: still due now, so the same run picks it up, after c.
        queue.async([&] { ran.push_back("d"); });
    });
    queue.async([&] { ran.push_back("c"); });
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(queue.pendingCount(), 3u);

    // The count includes d, which was submitted during this run, so four items ran although three
    // were pending.
    EXPECT_EQ(queue.runAll(), 4u);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(queue.runAll(), 0u);
}

TEST(ManualQueueTest, DelayedItemsRunAtTheirTimeOnTheClock) {
    Time::FakeClock clock;
    ManualQueue queue(clock);
    std::vector<std::pair<std::string, Time::Nanoseconds>> ran;
    auto record = [&](std::string name) {
        // The name is copied because the parameter is gone by the time the item runs; the clock is
        // read at that later moment.
        return [&, name] { ran.emplace_back(name, clock.monotonicNow()); };
    };
    queue.asyncAfter(300ms, record("late"));
    queue.asyncAfter(100ms, record("early"));
    queue.asyncAfter(100ms, record("early-second"));
    queue.asyncAfter(150ms, [&] {
        ran.emplace_back("chain", clock.monotonicNow());
        // Falls due inside the same advance: runs at 150 + 20 ms.
        queue.asyncAfter(20ms, record("chained"));
    });

    // runAll does not move the clock, so items with a delay stay where they are.
    EXPECT_EQ(queue.runAll(), 0u);
    // The clock stops at each due time on the way to 200 ms, so each item sees its own time rather
    // than the end of the advance. Items due at the same time keep their submission order.
    EXPECT_EQ(queue.advance(200ms), 4u);
    EXPECT_EQ(clock.monotonicNow(), Time::Nanoseconds{200'000'000});
    const std::vector<std::pair<std::string, Time::Nanoseconds>> expected = {{"early", 100'000'000},
                                                                             {"early-second", 100'000'000},
                                                                             {"chain", 150'000'000},
                                                                             {"chained", 170'000'000}};
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(queue.pendingCount(), 1u);

    // 200 + 99 = 299 ms is just short of the 300 ms item; one more millisecond reaches it, as an
    // item is due at its exact time.
    EXPECT_EQ(queue.advance(99ms), 0u);
    EXPECT_EQ(queue.advance(1ms), 1u);
    EXPECT_EQ(ran.back(), (std::pair<std::string, Time::Nanoseconds>{"late", 300'000'000}));
}

TEST(ManualQueueTest, CancelDropsOnlyWaitingItemsOfThisQueue) {
    ManualQueue queue, other;
    int ran = 0;
    auto waiting = queue.asyncAfter(1s, [&] { ++ran; });
    auto done = queue.async([&] { ++ran; });
    queue.runAll();
    EXPECT_EQ(ran, 1);

    // A handle is refused by a queue that did not issue it, after its item has run, and when it is
    // empty. Cancelling succeeds once, and a second try returns false.
    EXPECT_FALSE(other.cancel(waiting));
    EXPECT_FALSE(queue.cancel(done));
    EXPECT_FALSE(queue.cancel(TaskHandle{}));
    EXPECT_TRUE(queue.cancel(waiting));
    EXPECT_FALSE(queue.cancel(waiting));
    queue.advance(2s);
    EXPECT_EQ(ran, 1);
}

TEST(ManualQueueTest, AnItemCanCancelOneQueuedBehindIt) {
    ManualQueue queue;
    std::vector<int> ran;
    // Filled in after the first item is submitted, which works because nothing runs before runAll.
    TaskHandle second;
    queue.async([&] {
        ran.push_back(1);
        EXPECT_TRUE(queue.cancel(second));
    });
    second = queue.async([&] { ran.push_back(2); });
    queue.async([&] { ran.push_back(3); });
    queue.runAll();
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

// --- SerialQueue ------------------------------------------------------------------------------

// Waits until every item submitted so far has run.
void drain(SerialQueue& queue) {
    // The queue keeps submission order, so this marker runs after everything submitted before it.
    // Calling drain from an item of the same queue would block for good, as the marker could never
    // start.
    std::promise<void> done;
    queue.async([&] { done.set_value(); });
    done.get_future().wait();
}

TEST(SerialQueueTest, RunsItemsOneAtATimeInSubmissionOrderOffTheCallingThread) {
    SerialQueue queue;
    // A plain vector is enough: the items write to it one at a time, and the test reads it only
    // after drain has returned.
    std::vector<int> ran;
    std::atomic<int> concurrent{0};
    std::atomic<bool> overlapped{false}, onCaller{false};
    const auto caller = std::this_thread::get_id();
    for (int i = 0; i < 200; ++i) {
        queue.async([&, i] {
            // Raised on entry and lowered on exit, so a value above 1 means two items were running
            // at once.
            if (++concurrent > 1) overlapped = true;
            if (std::this_thread::get_id() == caller) onCaller = true;
            ran.push_back(i);
            --concurrent;
        });
    }
    drain(queue);
    ASSERT_EQ(ran.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(onCaller);
}

TEST(SerialQueueTest, CancelledDelayedItemNeverRuns) {
    SerialQueue queue;
    std::atomic<bool> ran{false};
    auto handle = queue.asyncAfter(1h, [&] { ran = true; });
    EXPECT_TRUE(queue.cancel(handle));
    EXPECT_FALSE(queue.cancel(handle));
    drain(queue);
    EXPECT_FALSE(ran);
}

TEST(SerialQueueTest, CancelOfTheRunningItemWaitsForItToFinish) {
    SerialQueue queue;
    std::promise<void> started, release;
    auto releaseFuture = release.get_future();
    std::atomic<bool> finished{false};
    auto handle = queue.async([&] {
        started.set_value();
        releaseFuture.wait();
        finished = true;
    });
    // Makes sure the item is running; cancelled any earlier, it would simply be removed and never
    // start.
    started.get_future().wait();

    auto cancelling = std::async(std::launch::async, [&] {
        bool removed = queue.cancel(handle);
        // Read after cancel has returned, so true means that cancel waited for the end of the
        // item.
        return std::make_pair(removed, finished.load());
    });
    // Gives the cancel a chance to block first; the check below holds whichever side wins.
    EXPECT_EQ(cancelling.wait_for(20ms), std::future_status::timeout);
    release.set_value();
    auto [removed, finishedWhenReturned] = cancelling.get();
    // The item had already started, so there was nothing to remove, even though cancel waited for
    // it.
    EXPECT_FALSE(removed);
    EXPECT_TRUE(finishedWhenReturned);
}

TEST(SerialQueueTest, AnItemCancellingItselfDoesNotWaitForItself) {
    SerialQueue queue;
    std::promise<TaskHandle> own;
    auto ownFuture = own.get_future();
    std::promise<bool> result;
    // The item needs its own handle, which async returns only after submitting it, perhaps when
    // the item is already running. The promise bridges that gap: the item waits in ownFuture.get()
    // until the handle arrives. If cancel waited for the running item here, the result would never
    // be set.
    own.set_value(queue.async([&] { result.set_value(queue.cancel(ownFuture.get())); }));
    EXPECT_FALSE(result.get_future().get());
}

TEST(SerialQueueTest, DestructionRunsSubmittedItemsAndDropsFutureOnes) {
    std::atomic<int> ran{0};
    std::atomic<bool> delayedRan{false};
    {
        SerialQueue queue;
        std::promise<void> release;
        // Shared so that the blocking item can hold its own copy; the local promise and future are
        // destroyed before the queue is.
        auto releaseFuture = release.get_future().share();
        queue.async([releaseFuture] { releaseFuture.wait(); });
        for (int i = 0; i < 10; ++i)
            queue.async([&] { ++ran; });
        queue.asyncAfter(1h, [&] { delayedRan = true; });
        // Released only at the end of the scope, so the ten items may still be waiting when the
        // destructor starts. It has to run them all, yet not wait an hour for the delayed one.
        release.set_value();
    }
    EXPECT_EQ(ran, 10);
    EXPECT_FALSE(delayedRan);
}

// --- Knowing the running queue ----------------------------------------------------------------

TEST(QueueIdentityTest, OnlyTheQueueWhoseItemRunsIsCurrentAlsoWhenQueuesNest) {
    ManualQueue outer;
    ManualQueue inner;
    std::vector<bool> seen;
    outer.async([&] {
        seen.push_back(outer.isCurrent());
        // While the nested item runs, only the inner queue counts as current, although the outer
        // item is still on the same call stack.
        inner.async([&] { seen.push_back(inner.isCurrent() && !outer.isCurrent()); });
        inner.runAll();
        seen.push_back(outer.isCurrent()); // the nested run gave the outer queue back
    });
    EXPECT_FALSE(outer.isCurrent());
    outer.runAll();
    EXPECT_EQ(seen, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(outer.isCurrent());

    SerialQueue serial;
    std::promise<bool> onWorker;
    serial.async([&] { onWorker.set_value(serial.isCurrent()); });
    EXPECT_TRUE(onWorker.get_future().get());
    EXPECT_FALSE(serial.isCurrent());
}

// --- Semaphore --------------------------------------------------------------------------------

TEST(SemaphoreTest, CountsSignalsAndGivesUpAtTheDeadline) {
    Semaphore semaphore;
    semaphore.signal();
    semaphore.signal();
    const auto past = std::chrono::steady_clock::now() - 1s;
    EXPECT_TRUE(semaphore.waitUntil(past)); // a count already there is taken even past the deadline
    EXPECT_TRUE(semaphore.waitUntil(past));
    // Both signals have been used up, so this call waits out its 10 ms and reports failure.
    EXPECT_FALSE(semaphore.waitUntil(std::chrono::steady_clock::now() + 10ms));

    // The signal may come before or after the wait begins; because signals are counted, neither
    // order loses it.
    std::thread signaller([&] { semaphore.signal(); });
    semaphore.wait();
    signaller.join();
}

// --- Continuation -----------------------------------------------------------------------------

TEST(ContinuationTest, TheFirstAnswerWinsAmongRacingThreads) {
    std::atomic<int> answers{0};
    // Starts outside the racers' range of 0 to 7, so a value of at least 0 proves that an answer
    // was delivered.
    std::atomic<int> value{-1};
    Continuation<int> continuation([&](int answer) {
        ++answers;
        value = answer;
    });
    EXPECT_TRUE(continuation.isPending());
    std::vector<std::thread> racers;
    std::atomic<int> winners{0};
    for (int index = 0; index < 8; ++index)
        racers.emplace_back([&, index] { winners += continuation.resume(index) ? 1 : 0; });
    for (auto& racer : racers)
        racer.join();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(winners, 1);
    EXPECT_GE(value, 0);
    EXPECT_FALSE(continuation.isPending());
    EXPECT_FALSE(continuation.take());
}

TEST(ContinuationTest, TakingClaimsTheAnswerSoThatResumeIsRefused) {
    std::vector<std::string> heard;
    Continuation<std::string> continuation([&](std::string answer) { heard.push_back(answer); });
    // take hands over the callback itself, so from here on resume is refused and the holder has to
    // give the answer.
    auto claimed = continuation.take();
    ASSERT_TRUE(claimed);
    EXPECT_FALSE(continuation.resume("late"));
    claimed("first");
    EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
}

// --- Items that throw -------------------------------------------------------------------------

TEST(QueueFailureTest, AThrowingItemLeavesALogLineAndTheQueueGoesOn) {
    struct Case {
        const char* label;
        Task failing;
        std::string line;
    };
    const Case cases[] = {
        {"standard exception", [] { throw std::runtime_error("item failed"); },
         "작업 항목이 예외를 던짐: item failed"},
        {"anything else", [] { throw 42; }, "작업 항목이 알 수 없는 예외를 던짐"},
    };
    using Line = std::pair<std::string, std::string>;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<Line> lines;
        // In place for one case only; the previous sink comes back at the end of each pass. The
        // views are copied into strings because their text may not last beyond the call.
        ProcessWideOverride sink(Diagnostics::sink(), [&](std::string_view message, std::string_view source) {
            lines.emplace_back(message, source);
        });
        {
            ManualQueue queue;
            bool ranAfter = false;
            queue.async(c.failing);
            queue.async([&] { ranAfter = true; });
            // The item that threw counts as run, so the total is 2.
            EXPECT_EQ(queue.runAll(), 2u);
            EXPECT_TRUE(ranAfter);
        }
        {
            SerialQueue queue;
            std::atomic<bool> ranAfter{false};
            queue.async(c.failing);
            queue.async([&] { ranAfter = true; });
            drain(queue);
            EXPECT_TRUE(ranAfter);
        }
        // One line from each queue. The worker logged its line before it ran the next item, and
        // drain waited for that one, so nothing is still writing here.
        EXPECT_EQ(lines, (std::vector<Line>{{c.line, "Queue"}, {c.line, "Queue"}}));
    }
}

} // namespace

} // namespace velmo
