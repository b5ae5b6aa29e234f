/*
 * Runs small scripts with setTimeout, setInterval and sleep on a host whose clock the test moves
 * by hand, then compares the printed lines or the result of the call. The timers a call makes end
 * with that call, so many tests keep one pending with a promise that never settles before they
 * advance the time. Later tests follow an error thrown in a callback: it ends the waiting call, or
 * is printed when nothing waits.
 */
#include "JS/Engine/EngineTimers.h"
#include "Locale/L10n.h"
#include "Support/EngineTesting.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace velmo {

using namespace std::chrono_literals;

namespace {

// Starts an action call that stays pending while its timers run.
std::shared_ptr<std::optional<JSCallResult>> startWaiting(ManualHost& manual, const std::string& setup) {
    // Nothing resolves this promise, so the call ends through an error, a time-out or a reset, and
    // its timers can fire until then.
    return manual.call(setup + "; new Promise(() => {})");
}

TEST(EngineTimerTest, DelaysAreClampedToWhatTheQueueCanSchedule) {
    const std::vector<std::pair<double, std::chrono::nanoseconds>> cases = {
        {std::numeric_limits<double>::quiet_NaN(), 0ns},
        {std::numeric_limits<double>::infinity(), 0ns},
        {-std::numeric_limits<double>::infinity(), 0ns},
        {-5, 0ns},
        {0.5, 500us},
        {250, 250ms},
        {3e9, 2147483647ms},
    };
    for (const auto& [milliseconds, expected] : cases) {
        SCOPED_TRACE(milliseconds);
        EXPECT_EQ(EngineTimers::clampedDelay(milliseconds), expected);
    }
}

TEST(EngineTimerTest, RepeatingTimersKeepAFourMillisecondFloor) {
    ManualHost manual;
    startWaiting(manual, "let ticks = 0; setInterval(() => print('tick ' + ++ticks), 0)");
    manual.advance(20ms);
    // A delay of 0 is raised to 4 ms, so the ticks fall at 4, 8, 12, 16 and 20 ms; the fifth is
    // due exactly where the advance ends.
    EXPECT_EQ(manual.printed.texts->size(), 5u);
}

TEST(EngineTimerTest, OneShotDelaysFireWhenDueAndNotBefore) {
    ManualHost manual;
    startWaiting(manual,
                 "setTimeout(() => print('negative'), -5); setTimeout(() => print('infinite'), Infinity);"
                 "setTimeout(() => print('text'), 'soon'); setTimeout(() => print('quarter'), '250');"
                 "setTimeout((a, b) => print('far', a, b), 3e9, 'x', 2)");
    // No time has passed yet: these three delays all became 0 ('soon' converts to NaN) and fired
    // in the order they were set.
    EXPECT_EQ(*manual.printed.texts, (std::vector<std::string>{"negative", "infinite", "text"}));
    manual.advance(249ms);
    EXPECT_EQ(manual.printed.texts->size(), 3u);
    manual.advance(1ms);
    EXPECT_EQ(manual.printed.texts->back(), "quarter");
    // The largest delay: 2,147,483,647 ms ahead (jumped to directly, not stepped through).
    manual.clock.advance(2147483647ms - 250ms - 1ms);
    // The clock now stands at 2147483646 ms, one short of the capped delay of 3e9, so this run
    // must find nothing due.
    manual.queue->runAll();
    EXPECT_EQ(manual.printed.texts->back(), "quarter");
    manual.clock.advance(1ms);
    manual.queue->runAll();
    EXPECT_EQ(manual.printed.texts->back(), "far x 2");
}

TEST(EngineTimerTest, ClearedTimersNeitherFireNorReArm) {
    ManualHost manual;
    startWaiting(manual,
                 "const every = setInterval(() => { print('every'); clearInterval(every) }, 5);"
                 "const once = setTimeout(() => print('once'), 5); clearTimeout(once); clearTimeout(999)");
    // The interval clears itself inside its first callback at 5 ms, so it must not be armed again
    // once that callback returns; otherwise 50 ms would print ten lines. Clearing 999, which no
    // timer has, must not disturb the others.
    manual.advance(50ms);
    EXPECT_EQ(*manual.printed.texts, std::vector<std::string>{"every"});
}

TEST(EngineTimerTest, SleepResolvesAfterItsDelay) {
    ManualHost manual;
    auto woke = manual.call("sleep(100).then(() => 'woke')");
    manual.advance(99ms);
    EXPECT_FALSE(woke->has_value());
    manual.advance(1ms);
    EXPECT_EQ(*woke, JSCallResult::value("woke"));
}

TEST(EngineTimerTest, TimersReArmingAtZeroEndWithTheCallThatMadeThem) {
    ManualHost manual;
    auto result =
        manual.call("let spins = 0; (function again() { spins++; setTimeout(again, 0) })(); 'spinning'");
    EXPECT_EQ(*result, JSCallResult::value("spinning"));
    manual.advance(10ms); // would never end if the fires outlived the call
    // The single spin is the direct call of `again`; the timer it set never fired.
    manual.onQueue([&] { EXPECT_EQ(manual.host->evaluate("spins")->value(), JSONValue(1)); });
}

// The count belongs to the context: two timers in one context give "1" and "2", joined to "12",
// and after the reset the count begins again.
TEST(EngineTimerTest, TimerNumbersStartAtOneInEveryNewContext) {
    ManualHost manual;
    EXPECT_EQ(*manual.call("String(setTimeout(() => {}, 1)) + String(setTimeout(() => {}, 1))"),
              JSCallResult::value("12"));
    manual.onQueue([&] { manual.host->reset(true); });
    EXPECT_EQ(*manual.call("String(setTimeout(() => {}, 1))"), JSCallResult::value("1"));
}

TEST(EngineTimerTest, AFireBehindATimedOutCallsCleanUpDoesNotRun) {
    ManualHost manual;
    auto waiting =
        manual.call("setTimeout(() => print('fired'), 1); new Promise(() => {})", EnginePhase::action, 3ms);
    // Just the time-out queue moves, so the call ends while its timer and the clean-up still wait
    // on the host queue. The fire comes first there and must notice by itself that its call is
    // over.
    manual.timeouts->advance(3ms); // the host queue is not run meanwhile
    EXPECT_EQ(*waiting, JSCallResult::timedOut());
    manual.queue->runAll(); // the fire (due first), then the clean-up
    EXPECT_TRUE(manual.printed.texts->empty());
}

// --- Errors out of callbacks ------------------------------------------------------------------

TEST(EngineTimerTest, AThrowInATimerFailsTheWaitingCall) {
    ManualHost manual;
    auto waiting = startWaiting(manual, "setTimeout(() => { throw new Error('timer broke') }, 5)");
    manual.advance(5ms);
    // The error becomes the result of the waiting call, so it is not printed as well, and the call
    // leaves the list of pending ones.
    EXPECT_EQ(*waiting, JSCallResult::error("timer broke", false));
    EXPECT_TRUE(manual.printed.texts->empty());
    EXPECT_EQ(manual.host->asyncCalls().size(), 0u);
}

TEST(EngineTimerTest, AThrowWithNothingWaitingIsPrintedWithItsStack) {
    ManualHost manual;
    ASSERT_TRUE(manual.evaluate("setTimeout(function failing() { throw new Error('nobody listens') }, 5)")
                    .has_value());
    manual.advance(5ms);
    ASSERT_EQ(manual.printed.texts->size(), 1u);
    const std::string& printed = manual.printed.texts->front();
    const std::string heading = L10n::t("error.js.timerCallback") + ": nobody listens\n";
    // The heading is compared exactly, the stack just by its function name, since the rest of a
    // stack depends on the engine.
    EXPECT_EQ(printed.substr(0, heading.size()), heading);
    EXPECT_NE(printed.find("failing@"), std::string::npos);
}

TEST(EngineTimerTest, AnEndlessTimerCallbackEndsTheWaitingCallAndTheNextCallGetsANewContext) {
    ManualHost manual;
    // The callback really loops until the engine stops it, and moving the manual clock cannot
    // shorten that, so a small limit keeps the wait short.
    manual.host->settings().setLimits({.action = 0.05});
    auto waiting = startWaiting(manual, "globalThis.mark = 1; setTimeout(() => { for (;;) {} }, 1)");
    manual.advance(1ms);
    EXPECT_EQ(*waiting, JSCallResult::timedOut());
    EXPECT_EQ(manual.host->discardCount(), 1);
    EXPECT_EQ(*manual.call("typeof mark"), JSCallResult::value("undefined"));
}

TEST(EngineTimerTest, OtherCallbackErrorsArePrintedWithTheirDescription) {
    ManualHost manual;
    manual.onQueue([&] {
        manual.host->reportCallbackError(JSHostError::unusable(), "Heading");
        manual.host->reportCallbackError(JSHostError::timedOut(), "Silent");
    });
    // The heading goes in front of the error's description; a time-out prints nothing, so "Silent"
    // is absent.
    EXPECT_EQ(*manual.printed.texts, std::vector<std::string>{"Heading: unusable"});
}

} // namespace

} // namespace velmo
