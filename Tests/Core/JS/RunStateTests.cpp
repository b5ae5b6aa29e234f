/*
 * Tests the limits and end states of RunState, first alone and then as the current run of a
 * ManualHost. A run hands out a cancellation token for each registered process and counts effects,
 * and it answers with a message once it refuses. On the host, changes to the run and phase go
 * through the queue, so the tests run the queue before they look at the result.
 */
#include "JS/Engine/RunState.h"
#include "Locale/L10n.h"
#include "Support/EngineTesting.h"

#include <gtest/gtest.h>
#include <thread>

namespace velmo {

using namespace std::chrono_literals;

namespace {

// True only if the answer holds a message and it is exactly this one; a token means the process
// was accepted.
bool refused(const std::variant<std::shared_ptr<ProcessCancellation>, std::string>& answer,
             const std::string& text) {
    const auto* message = std::get_if<std::string>(&answer);
    return message && *message == text;
}

TEST(RunStateTest, TheTwentyFirstProcessAndTheTwoHundredFirstEffectAreRefused) {
    RunState run;
    for (int index = 1; index <= RunState::maxProcesses; ++index)
        ASSERT_TRUE(std::holds_alternative<std::shared_ptr<ProcessCancellation>>(run.registerProcess()))
            << index;
    // The limit is written out as 20, so a change of the constant makes this fail as well.
    EXPECT_TRUE(refused(run.registerProcess(), L10n::f("error.js.tooManyProcesses", {std::int64_t{20}})));
    // The refused attempt was counted too: 20 accepted and 1 refused.
    EXPECT_EQ(run.processCount(), 21);

    for (int index = 1; index <= RunState::maxEffects; ++index)
        ASSERT_FALSE(run.countEffect().has_value()) << index;
    EXPECT_EQ(run.countEffect(), L10n::f("error.js.tooManyEffects", {std::int64_t{200}}));
}

TEST(RunStateTest, AnEndedRunRefusesProcessesButCountsEffectsAndACancelledOneRefusesBoth) {
    const std::string over = L10n::t("error.js.runCancelled");
    RunState ended;
    ended.markEnded();
    EXPECT_TRUE(refused(ended.registerProcess(), over));
    // Unlike an attempt over the limit, one refused because the run is over is not counted.
    EXPECT_EQ(ended.processCount(), 0);
    EXPECT_FALSE(ended.countEffect().has_value());

    RunState cancelled;
    cancelled.cancel();
    EXPECT_TRUE(refused(cancelled.registerProcess(), over));
    EXPECT_EQ(cancelled.countEffect(), over);
    EXPECT_EQ(cancelled.effects(), 0);
}

TEST(RunStateTest, StoppingCancelsTheTokensItStillHolds) {
    RunState run;
    auto token = std::get<std::shared_ptr<ProcessCancellation>>(run.registerProcess());
    auto finished = std::get<std::shared_ptr<ProcessCancellation>>(run.registerProcess());
    // A process that has finished is taken off the run, so the later cancel does not reach its
    // token.
    run.removeProcess(finished);
    run.cancel();
    EXPECT_TRUE(token->isCancelled());
    EXPECT_FALSE(finished->isCancelled());
}

TEST(RunStateTest, CancellingTheRunStopsAChildThatIgnoresTerm) {
    RunState run;
    auto token = std::get<std::shared_ptr<ProcessCancellation>>(run.registerProcess());
    ProcessSpec spec;
    spec.executable = "/bin/sh";
    // The shell ignores TERM, and the sleeps it starts inherit that, so TERM alone cannot end the
    // endless loop.
    spec.arguments = {"-c", "trap '' TERM; while :; do sleep 1; done"};
    const auto started = std::chrono::steady_clock::now();
    // Cancels from a second thread, because execute() blocks this one until the process ends.
    std::thread canceller([&] {
        std::this_thread::sleep_for(50ms);
        run.cancel();
    });
    const ProcessResult result = ProcessRunner::execute(spec, 60s, token);
    canceller.join();
    // Whether the cancel came before or after the start, the run ends long before its time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_FALSE(result.timedOut);
    EXPECT_NE(result.exitCode, 0);
}

// --- Finishing a run on the host --------------------------------------------------------------

TEST(RunStateTest, FinishingTheCurrentRunReturnsTheHostToIdle) {
    ManualHost manual;
    auto run = std::make_shared<RunState>();
    manual.onQueue([&] {
        manual.host->setCurrentRun(run);
        manual.host->setPhase(EnginePhase::action);
    });
    // Leaves two things behind for the end of the run: a timer due in 5 ms and a promise that
    // never settles.
    auto timer = manual.call("setTimeout(() => print('left over'), 5); new Promise(() => {})");
    const auto generation = manual.host->engine().generation();
    manual.host->finishRun(run);
    EXPECT_TRUE(run->isEnded()); // at once, on the caller's thread
    // Only the ended mark is set by finishRun() itself; the host's return to idle is work on the
    // queue.
    manual.queue->runAll();
    EXPECT_EQ(manual.host->currentRun(), nullptr);
    EXPECT_EQ(manual.host->phase(), EnginePhase::load);
    EXPECT_EQ(manual.host->engine().generation(), generation + 1);
    // Goes past the 5 ms of the timer, which would print now if it had survived the end of the
    // run.
    manual.advance(10ms);
    EXPECT_TRUE(manual.printed.texts->empty());
}

TEST(RunStateTest, FinishingAnOlderRunLeavesTheCurrentOneAlone) {
    ManualHost manual;
    auto older = std::make_shared<RunState>();
    auto current = std::make_shared<RunState>();
    manual.onQueue([&] {
        manual.host->setCurrentRun(current);
        manual.host->setPhase(EnginePhase::action);
    });
    const auto generation = manual.host->engine().generation();
    // The older run is marked as ended, but as it is not the host's current one, the run, phase
    // and engine generation stay as they are.
    manual.host->finishRun(older);
    manual.queue->runAll();
    EXPECT_TRUE(older->isEnded());
    EXPECT_EQ(manual.host->currentRun(), current);
    EXPECT_EQ(manual.host->phase(), EnginePhase::action);
    EXPECT_EQ(manual.host->engine().generation(), generation);
}

TEST(RunStateTest, AFullResetCancelsTheCurrentRun) {
    ManualHost manual;
    auto run = std::make_shared<RunState>();
    manual.onQueue([&] {
        manual.host->setCurrentRun(run);
        // A reset with false leaves the run uncancelled; the one with true below cancels it.
        manual.host->reset(false);
    });
    EXPECT_FALSE(run->isCancelled());
    manual.onQueue([&] { manual.host->reset(true); });
    EXPECT_TRUE(run->isCancelled());
}

} // namespace

} // namespace velmo
