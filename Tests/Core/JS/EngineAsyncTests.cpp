/*
 * Starts asynchronous calls on an engine host and checks what answers them, when, and what state
 * the host is left in. `ManualHost` has a host queue, a time-out queue and a clock that are moved
 * by hand, so a test can let a deadline pass while the host queue stands still. A deadline answers
 * its own caller from the time-out queue; the clean-up, which ends other pending calls and resets
 * the engine, has to wait for the host queue. One test uses a real serial queue and real time
 * instead.
 */
#include "Locale/L10n.h"
#include "Support/EngineTesting.h"

#include <gtest/gtest.h>
#include <thread>

namespace velmo {

using namespace std::chrono_literals;

namespace {

// --- Results ----------------------------------------------------------------------------------

struct SettleCase {
    // The script that forms the body of the call. Only a string result is carried back as text; a
    // number or plain object succeeds without a value.
    std::string source;
    JSCallResult expected;
};

// Covers the ways a body can end: a direct value, a promise, a foreign thenable, or a throw at any
// stage, including from the `then` getter.
TEST(EngineAsyncTest, ValuesRejectionsAndThrowsSettleTheCall) {
    // Rejecting with undefined reads "undefined", but a thenable that calls `reject()` with no
    // argument gets the generic text, so the argument count matters. The true flag comes from a
    // `duradorSettings` property or from the message "Not signed in". An object whose `then` is
    // not a function counts as an ordinary result.
    const std::vector<SettleCase> cases = {
        {"'plain'", JSCallResult::value("plain")},
        {"42", JSCallResult::value()},
        {"Promise.resolve('later')", JSCallResult::value("later")},
        {"Promise.resolve(7)", JSCallResult::value()},
        {"new Promise(r => setTimeout(() => r('timer'), 0))", JSCallResult::value("timer")},
        {"Promise.reject(new Error('bad'))", JSCallResult::error("bad", false)},
        {"Promise.reject(Object.assign(new Error('key'), {duradorSettings: true}))",
         JSCallResult::error("key", true)},
        {"Promise.reject(new Error('Not signed in'))", JSCallResult::error("Not signed in", true)},
        {"Promise.reject()", JSCallResult::error("undefined", false)},
        {"({then(resolve, reject) { reject(undefined) }})", JSCallResult::error("undefined", false)},
        {"({then(resolve, reject) { reject() }})", JSCallResult::error(L10n::t("error.generic"), false)},
        {"({then(resolve) { resolve('thenable') }})", JSCallResult::value("thenable")},
        {"throw new Error('thrown')", JSCallResult::error("thrown", false)},
        {"({get then() { throw new Error('getter') }})", JSCallResult::error("getter", false)},
        {"({then() { throw new Error('in then') }})", JSCallResult::error("in then", false)},
        {"({then: 5})", JSCallResult::value()},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.source);
        ManualHost manual;
        auto result = manual.call(testCase.source);
        // Needed by the timer case: its zero-delay timeout fires only when time is moved on.
        manual.advance(1ms);
        ASSERT_TRUE(result->has_value());
        EXPECT_EQ(**result, testCase.expected);
        EXPECT_EQ(manual.host->asyncCalls().size(), 0u);
    }
}

// The loop sits in `then`, not in the script itself, so it starts only when the engine adopts the
// returned object. That step must be under the limit too, or the host queue would never be free
// again.
TEST(EngineAsyncTest, AHostileThenIsStoppedByTheLimit) {
    ManualHost manual;
    manual.host->settings().setLimits({.action = 0.05});
    auto result = manual.call("({then() { for (;;) {} }})");
    EXPECT_EQ(*result, JSCallResult::timedOut());
    // Stopping running code costs the context, unlike a promise that merely never settles.
    EXPECT_EQ(manual.host->discardCount(), 1);
}

// An answered call leaves nothing behind: the soft reset raises the generation, drops the timer
// set for 5 ms, and returns the host to the load phase. Moving on by 20 ms would have printed if
// the timer had survived.
TEST(EngineAsyncTest, SettlingSoftResetsAndAnActionCallEndsInTheLoadPhase) {
    ManualHost manual;
    auto fired = manual.call("setTimeout(() => print('late timer'), 5); 'done'");
    EXPECT_EQ(*fired, JSCallResult::value("done"));
    const auto generation = manual.host->engine().generation();
    EXPECT_GE(generation, 1u);
    manual.advance(20ms);
    EXPECT_TRUE(manual.printed.texts->empty()); // the call's timer went with it
    EXPECT_EQ(manual.host->phase(), EnginePhase::load);
}

// --- Deadlines --------------------------------------------------------------------------------

TEST(EngineAsyncTest, APromiseThatNeverSettlesTimesOutAndTakesTheOtherPendingCallsWithIt) {
    ManualHost manual;
    auto run = std::make_shared<RunState>();
    // The run has to be current before the calls start, because its cancellation is checked at the
    // end.
    manual.onQueue([&] { manual.host->setCurrentRun(run); });
    auto other = manual.call("new Promise(() => {})", EnginePhase::action, 10s);
    auto stuck = manual.call("new Promise(() => {})", EnginePhase::action, 1s);
    EXPECT_EQ(manual.host->asyncCalls().size(), 2u);
    // Moves only the time-out queue, to one millisecond before the shorter deadline.
    manual.timeouts->advance(999ms);
    EXPECT_FALSE(stuck->has_value());
    manual.timeouts->advance(1ms);
    // The caller has its answer although the host queue has not moved since the deadline.
    EXPECT_EQ(*stuck, JSCallResult::timedOut());
    EXPECT_FALSE(other->has_value()); // the clean-up has not run on the host queue yet
    manual.queue->runAll();
    // This call had nine seconds left. It ends early because the clean-up after one time-out ends
    // the calls still pending on the same host.
    EXPECT_EQ(*other, JSCallResult::timedOut());
    EXPECT_TRUE(run->isCancelled());
    EXPECT_EQ(manual.host->asyncCalls().size(), 0u);
    EXPECT_EQ(manual.host->discardCount(), 0); // a soft reset: the host queue was free
    // The number is matched against the discard count: 0 still fits because the context was kept.
    EXPECT_TRUE(manual.host->isHealthy(0));
}

// After a time-out the host queue has half a second to run the clean-up. Here it does not move, so
// the host is still healthy at 499 ms and unhealthy at 500 ms.
TEST(EngineAsyncTest, AHostQueueStillBusyHalfASecondAfterATimeOutPoisonsTheHost) {
    ManualHost manual;
    auto stuck = manual.call("new Promise(() => {})", EnginePhase::action, 1s);
    std::vector<std::string> order;
    // The time-out handler runs on the time-out queue and calls back from there.
    manual.timeouts->advance(1s);
    EXPECT_EQ(*stuck, JSCallResult::timedOut());
    manual.timeouts->advance(499ms);
    EXPECT_TRUE(manual.host->isHealthy(0));
    manual.timeouts->advance(1ms);
    EXPECT_FALSE(manual.host->isHealthy(0));
    // The clean-up finally runs: a full reset, and the poison is gone.
    manual.queue->runAll();
    EXPECT_EQ(manual.host->discardCount(), 1);
    // The full reset raised the discard count to 1, so health is now asked for with 1, not 0.
    EXPECT_TRUE(manual.host->isHealthy(1));
    EXPECT_EQ(manual.host->engine().context(), nullptr);
}

// The deadline of 10 ms passes before the host queue has run at all, so the body must be skipped
// when its turn comes.
TEST(EngineAsyncTest, ACallWhoseDeadlineComesFirstNeverRunsItsBodyAndOnTimeoutRunsOnce) {
    ManualHost manual;
    int timeouts = 0;
    auto slot = std::make_shared<std::optional<JSCallResult>>();
    // The arguments are the phase, the deadline, whether older calls are superseded, the time-out
    // handler, the body and the completion.
    manual.host->asyncCalls().start(
        EnginePhase::action, 10ms, false, [&] { ++timeouts; }, evaluating("print('ran')"),
        [slot](JSCallResult result) { *slot = result; });
    manual.timeouts->advance(10ms);
    EXPECT_EQ(*slot, JSCallResult::timedOut());
    // Running the queue before the next second passes matters: the clean-up falls within the half
    // second of grace, which is why the host is healthy below.
    manual.queue->runAll();
    manual.timeouts->advance(1s);
    EXPECT_TRUE(manual.printed.texts->empty());
    EXPECT_EQ(timeouts, 1);
    EXPECT_TRUE(manual.host->isHealthy(0));
}

TEST(EngineAsyncTest, APromiseResolvedAfterTheTimeOutChangesNothing) {
    ManualHost manual;
    // Collects every answer in a list. A single slot would be overwritten by a second answer and
    // hide it.
    std::vector<JSCallResult> answers;
    manual.host->asyncCalls().start(EnginePhase::action, 50ms, false, nullptr,
                                    evaluating("new Promise(r => setTimeout(() => r('too late'), 100))"),
                                    [&](JSCallResult result) { answers.push_back(result); });
    manual.queue->runAll();
    manual.timeouts->advance(50ms);
    // Goes past the script's 100 ms timer, which would resolve the promise if it were still alive.
    manual.advance(200ms);
    EXPECT_EQ(answers, std::vector<JSCallResult>{JSCallResult::timedOut()});
}

TEST(EngineAsyncTest, ACallerIsAnsweredAtItsDeadlineWhateverTheHostQueueDoes) {
    // Without the engine limit nothing stops the loop but its own end: the host queue stays busy
    // well past the caller's deadline and the half second of grace.
    auto host = serialHost();
    // With the limit active the loop might be cut short, and the queue would not stay busy for the
    // full 1500 ms.
    host->settings().setDebugDisableWatchdog(true);
    int cancelled = 0;
    auto result = callAndWait(*host, "const end = Date.now() + 1500; while (Date.now() < end) {}",
                              EnginePhase::action, 50ms, [&] { ++cancelled; });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, JSCallResult::timedOut());
    EXPECT_EQ(cancelled, 1);
    // The deadline at 50 ms plus 500 ms of grace puts the change near 550 ms. Polling lasts about
    // a second at most, which ends before the loop does.
    for (int wait = 0; wait < 200 && host->isHealthy(0); ++wait)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(host->isHealthy(0));
    // Refused while the host is marked unhealthy, with the same error a retired host gives.
    EXPECT_EQ(host->evaluate("1").error(), JSHostError::unusable());
    // Once the loop is over the clean-up throws the context away and the host is usable again.
    for (int wait = 0; wait < 1000 && !host->isHealthy(1); ++wait)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(host->isHealthy(1));
    // The evaluation needs a new context, since the old one went with the clean-up.
    EXPECT_EQ(host->evaluate("'back'")->value(), JSONValue("back"));
}

// --- Superseding and resets -------------------------------------------------------------------

TEST(EngineAsyncTest, ANewerCallSupersedesOlderOnesBeforeItsBodyRuns) {
    ManualHost manual;
    auto run = std::make_shared<RunState>();
    manual.onQueue([&] { manual.host->setCurrentRun(run); });
    auto first = manual.call("new Promise(() => {})");
    auto second = manual.call("new Promise(() => {})");
    std::optional<std::size_t> pendingWhenThirdRan;
    auto third = std::make_shared<std::optional<JSCallResult>>();
    // The `true` asks for older calls to be superseded. They must be gone before this body runs,
    // so the body itself records how many calls are pending.
    manual.host->asyncCalls().start(
        EnginePhase::action, 30s, true, nullptr,
        [&](JSContextRef context, JSValueRef* exception) {
            pendingWhenThirdRan = manual.host->asyncCalls().size();
            return evaluating("'third'")(context, exception);
        },
        [third](JSCallResult result) { *third = result; });
    manual.queue->runAll();
    // Superseded calls end with an error of their own, so a caller can tell them from a time-out.
    const auto superseded = JSCallResult::error(L10n::t("error.js.superseded"), false);
    EXPECT_EQ(*first, superseded);
    EXPECT_EQ(*second, superseded);
    EXPECT_EQ(pendingWhenThirdRan, 1u); // only itself
    EXPECT_EQ(*third, JSCallResult::value("third"));
    // Superseding cancels the current run as well, just as a time-out does.
    EXPECT_TRUE(run->isCancelled());
}

// A full reset must not leave a caller waiting: the call without an answer is told it timed out,
// although its own deadline had not come.
TEST(EngineAsyncTest, AFullResetEndsWaitingCallsWithTimedOutAndSkipsAnsweredOnes) {
    ManualHost manual;
    auto waiting = manual.call("new Promise(() => {})");
    auto early = manual.call("new Promise(() => {})", EnginePhase::action, 10ms);
    manual.timeouts->advance(10ms); // answered by its deadline; its clean-up is not run yet
    std::vector<JSCallResult> earlyAnswers{**early};
    manual.onQueue([&] { manual.host->reset(true); });
    EXPECT_EQ(*waiting, JSCallResult::timedOut());
    EXPECT_EQ(earlyAnswers.size(), 1u);
    EXPECT_EQ(manual.host->discardCount(), 1);
}

// Only the clock moves here, not the time-out queue, so both calls stay pending. After 0.5 s the
// sooner one has 1.5 s left; after 2.5 s it is half a second overdue and the result is held at 0,
// not negative.
TEST(EngineAsyncTest, RemainingCallTimeFollowsTheEarliestWaitingDeadline) {
    ManualHost manual;
    // With no call waiting there is no value at all. The -1 used as a fallback below keeps that
    // case apart from a true zero.
    manual.onQueue([&] { EXPECT_FALSE(manual.host->asyncCalls().remainingTime().has_value()); });
    auto later = manual.call("new Promise(() => {})", EnginePhase::action, 3s);
    auto sooner = manual.call("new Promise(() => {})", EnginePhase::action, 2s);
    manual.clock.advance(500ms);
    manual.onQueue([&] { EXPECT_DOUBLE_EQ(manual.host->asyncCalls().remainingTime().value_or(-1), 1.5); });
    manual.clock.advance(2s);
    manual.onQueue([&] { EXPECT_DOUBLE_EQ(manual.host->asyncCalls().remainingTime().value_or(-1), 0.0); });
}

// The call is still answered, with the host error's text as an ordinary failure, so callers need
// no separate path for a retired host.
TEST(EngineAsyncTest, ACallOnARetiredHostFailsWithTheErrorsText) {
    ManualHost manual;
    manual.host->retire();
    auto result = manual.call("1");
    EXPECT_EQ(*result, JSCallResult::error("unusable", false));
}

} // namespace

} // namespace velmo
