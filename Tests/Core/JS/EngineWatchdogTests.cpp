#include "Support/EngineTesting.h"

#include <gtest/gtest.h>
#include <thread>

namespace velmo {

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// --- The engine's time limit ------------------------------------------------------------------

TEST(EngineWatchdogTest, AnEndlessLoopEndsAtTheLimitAndTheNextCallGetsAFreshContext) {
    auto host = serialHost({.load = 0.2});
    ASSERT_TRUE(host->evaluate("var marker = 1").has_value());
    const auto started = Clock::now();
    auto looped = host->evaluate("for (;;) {}");
    const auto took = Clock::now() - started;
    ASSERT_FALSE(looped.has_value());
    EXPECT_EQ(looped.error(), JSHostError::timedOut());
    // The engine stopped it at its limit: the context was thrown away at once, which a waiting
    // side that gave up instead would have left to a later clean-up (and a poisoned host).
    EXPECT_GE(took, 200ms);
    EXPECT_EQ(host->discardCount(), 1);
    EXPECT_TRUE(host->isHealthy(1));
    EXPECT_EQ(host->evaluate("typeof marker")->value(), JSONValue("undefined"));
}

TEST(EngineWatchdogTest, TryCatchCannotKeepAStoppedScriptRunning) {
    auto host = serialHost({.load = 0.05});
    auto looped = host->evaluate("for (;;) { try { for (;;) {} } catch (e) {} }");
    ASSERT_FALSE(looped.has_value());
    EXPECT_EQ(looped.error(), JSHostError::timedOut());
    EXPECT_EQ(host->discardCount(), 1);
}

TEST(EngineWatchdogTest, AnEndlessPromiseReactionIsCaughtByTheLimitNotTheCallsDeadline) {
    auto host = serialHost({.action = 1.0});
    const auto started = Clock::now();
    auto result = callAndWait(*host, "Promise.resolve().then(() => { for (;;) {} }); 'returned'",
                              EnginePhase::action, 30s);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, JSCallResult::timedOut());
    // About a second on a quiet machine; the limit counts processor time, so a busy one stretches
    // it, but never towards the call's own 30 s. The context thrown away shows the engine did it.
    EXPECT_LT(Clock::now() - started, 15s);
    EXPECT_EQ(host->discardCount(), 1);
}

TEST(EngineWatchdogTest, APendingDeadlineShortensTheEngineLimit) {
    ManualHost manual;
    auto waiting = manual.call("new Promise(() => {})", EnginePhase::action, 200ms);
    ASSERT_FALSE(waiting->has_value());
    // The action limit is 30 s; the waiting call leaves 0.2 s.
    const auto started = Clock::now();
    auto looping = manual.call("for (;;) {}");
    EXPECT_LT(Clock::now() - started, 10s);
    EXPECT_EQ(*looping, JSCallResult::timedOut());
    EXPECT_EQ(*waiting, JSCallResult::timedOut()); // ended by the full reset
    EXPECT_EQ(manual.host->discardCount(), 1);
}

TEST(EngineWatchdogTest, AnOverdueDeadlineStillLeavesTenMilliseconds) {
    ManualHost manual;
    auto waiting = manual.call("new Promise(() => {})", EnginePhase::action, 100ms);
    manual.clock.advance(1s); // overdue, but the time-out queue has not run
    auto quick = manual.call("let n = 0; for (let i = 0; i < 1000; i++) n += i; String(n)");
    EXPECT_EQ(*quick, JSCallResult::value("499500"));
    EXPECT_FALSE(waiting->has_value());
}

// --- Hostile scripts --------------------------------------------------------------------------

struct HostileCase {
    std::string source;
    // Nothing where running out of stack or memory may surface as an exception or, on a slow
    // machine, as the time limit.
    std::optional<JSHostError::Kind> ends;
};

TEST(EngineWatchdogTest, HostileScriptsEndInAnErrorAndLeaveAUsableHost) {
    const std::vector<HostileCase> cases = {
        {"function down() { return down() + 1 } down()", std::nullopt},
        {"'x'.repeat(2 ** 31)", std::nullopt},
        {"const grow = []; for (;;) grow.push(new Array(1000).fill(1))", JSHostError::Kind::timedOut},
        {"let s = 'x'; for (;;) s = s + s", std::nullopt},
        {"({get x() { throw new Error('getter') }})", JSHostError::Kind::exception},
        {"({get x() { for (;;) {} }})", JSHostError::Kind::timedOut},
        {"throw {toString() { for (;;) {} }}", JSHostError::Kind::timedOut},
        {"new Proxy({}, {ownKeys() { for (;;) {} }})", JSHostError::Kind::timedOut},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.source);
        // Long enough for the engine to unwind a deep recursion under the sanitizers.
        auto host = serialHost({.load = 0.3});
        auto result = host->evaluate(testCase.source);
        ASSERT_FALSE(result.has_value());
        const auto kind = result.error().kind;
        if (testCase.ends)
            EXPECT_EQ(kind, *testCase.ends) << result.error().description();
        else
            EXPECT_TRUE(kind == JSHostError::Kind::exception || kind == JSHostError::Kind::timedOut);
        EXPECT_TRUE(host->isHealthy(host->discardCount()));
        EXPECT_EQ(host->evaluate("2 + 2")->value(), JSONValue(4));
    }
}

// --- Synchronous calls from other threads -----------------------------------------------------

// Holds the host queue until released.
struct Gate {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
};

TEST(EngineSyncCallTest, AStuckBodyPoisonsTheHostUntilItReturnsThenTheContextIsDropped) {
    auto host = serialHost();
    host->settings().setDebugWallClockMargin(20ms);
    ASSERT_TRUE(host->evaluate("1").has_value());
    Gate gate;
    auto stuck =
        host->syncCall<int>(0.01, [opened = gate.opened](JSContextRef) -> Expected<int, JSHostError> {
            opened.wait();
            return 1;
        });
    ASSERT_FALSE(stuck.has_value());
    EXPECT_EQ(stuck.error(), JSHostError::timedOut());
    EXPECT_FALSE(host->isHealthy(0));
    auto refused = host->evaluate("1");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), JSHostError::unusable());

    gate.open.set_value();
    // The clean-up runs once the body has returned: then calls work again, in a new context.
    std::optional<Expected<std::optional<JSONValue>, JSHostError>> after;
    for (int attempt = 0; attempt < 500 && !(after && after->has_value()); ++attempt) {
        after.emplace(host->evaluate("3"));
        if (!after->has_value()) std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(after && after->has_value());
    EXPECT_EQ(host->discardCount(), 1);
    EXPECT_TRUE(host->isHealthy(1));
}

TEST(EngineSyncCallTest, ABodyThatNeverStartedDoesNotPoisonAndNeverRuns) {
    auto host = serialHost();
    host->settings().setDebugWallClockMargin(20ms);
    Gate gate;
    std::promise<void> entered;
    auto blocker = std::async(std::launch::async, [&] {
        return host->syncCall<int>(
            10.0, [&entered, opened = gate.opened](JSContextRef) -> Expected<int, JSHostError> {
                entered.set_value();
                opened.wait();
                return 1;
            });
    });
    entered.get_future().wait();
    auto ran = std::make_shared<std::atomic<bool>>(false);
    auto late = host->syncCall<int>(0.01, [ran](JSContextRef) -> Expected<int, JSHostError> {
        *ran = true;
        return 2;
    });
    ASSERT_FALSE(late.has_value());
    EXPECT_EQ(late.error(), JSHostError::timedOut());
    EXPECT_TRUE(host->isHealthy(0));
    gate.open.set_value();
    EXPECT_EQ(blocker.get().value(), 1);
    EXPECT_EQ(host->evaluate("5")->value(), JSONValue(5));
    EXPECT_FALSE(*ran);
    EXPECT_EQ(host->discardCount(), 0);
}

TEST(EngineSyncCallTest, ACallFromTheHostQueueRunsInlineEvenWhilePoisoned) {
    auto host = serialHost();
    host->settings().setDebugWallClockMargin(20ms);
    Gate gate;
    auto inner = std::make_shared<std::promise<Expected<std::optional<JSONValue>, JSHostError>>>();
    auto stuck = host->syncCall<int>(
        0.01, [opened = gate.opened, host = host.get(), inner](JSContextRef) -> Expected<int, JSHostError> {
            opened.wait();
            inner->set_value(host->evaluate("'inline'")); // poisoned by now, and on the host queue
            return 1;
        });
    EXPECT_FALSE(stuck.has_value());
    EXPECT_FALSE(host->isHealthy(0));
    gate.open.set_value();
    auto value = inner->get_future().get();
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, JSONValue("inline"));
}

} // namespace

} // namespace velmo
