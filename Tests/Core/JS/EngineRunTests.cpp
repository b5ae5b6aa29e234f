#include "Locale/L10n.h"
#include "Support/ActionTesting.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;

ActionOutcome failure(const std::string& message) {
    return ActionOutcome::failure(message);
}

TEST(EngineRunTest, ScriptResultsBecomeOutcomes) {
    struct Case {
        std::string script;
        ActionOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"return 'done'", ActionOutcome::success("done")},
        {"return 42", ActionOutcome::success()},
        {"return {a: 1}", ActionOutcome::success()},
        {"", ActionOutcome::success()},
        {"await null; return 'later'", ActionOutcome::success("later")},
        {"throw durador.settingsRequiredError()", ActionOutcome::needsSettings()},
        {"throw durador.signInRequiredError('please')", ActionOutcome::needsSettings()},
        {"throw new Error('Not signed in yet')", ActionOutcome::needsSettings()},
        {"return Promise.reject(new Error('no'))", failure("no (javascript:1)")},
        // The script's lines keep their numbers inside the wrapper.
        {"var a = 1;\nvar b = 2;\nthrow new Error('bad')", failure("bad (javascript:3)")},
        // The wrapper's closing line is the script's line after its last.
        {"return 1 +", failure("Unexpected token '}' (javascript:2)")},
    };
    for (const auto& c : cases) {
        ActionHost action;
        EXPECT_EQ(action.runInline(c.script), c.outcome) << c.script;
    }
}

TEST(EngineRunTest, AnUnawaitedPasteIsDeliveredBeforeTheRunAnswers) {
    ActionHost action;
    action.bridge->setHolding(true);
    auto outcome = action.startInline("durador.pasteText('hello', {restore: true}); return 'done'",
                                      ActionHost::pasteable());
    action.advance(10ms);
    ASSERT_EQ(action.bridge->calls().size(), 1u);
    EXPECT_EQ(action.bridge->delivered(), (std::vector{AfterEffect::pasteText("hello", true)}));
    EXPECT_FALSE(*outcome) << "the run answers only once its effects were delivered";
    action.bridge->releaseHeld();
    action.queue->runAll();
    EXPECT_EQ(*outcome, ActionOutcome::success("done"));
}

TEST(EngineRunTest, EffectsArriveInOrderAndAwaitedOnesSettleTheirPromises) {
    ActionHost action;
    action.bridge->setServiceAnswer(false);
    auto outcome = action.runInline(R"(
        await durador.copyText('one', {notify: false});
        durador.showText('two');
        var failed = '';
        try { await durador.performService('Make Note', 'three'); } catch (e) { failed = e.message; }
        await durador.copyContent({'public.html': '<b>four</b>'});
        return failed;)");
    EXPECT_EQ(outcome, ActionOutcome::success(L10n::f("run.serviceFailed", {std::string("Make Note")})));
    const auto calls = action.bridge->calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].effects, (std::vector{AfterEffect::copyText("one")}));
    EXPECT_EQ(calls[1].effects, (std::vector{AfterEffect::showText("two")}));
    EXPECT_EQ(calls[2].kind, RecordingJSBridge::Call::Kind::service);
    EXPECT_EQ(calls[2].name, "Make Note");
    EXPECT_EQ(calls[2].text, "three");
    EXPECT_EQ(calls[3].effects, (std::vector{AfterEffect::copyText("<b>four</b>"),
                                             AfterEffect::showText(L10n::t("action.copied"))}));
}

TEST(EngineRunTest, RefusedRequestsRejectTheScriptsPromise) {
    struct Case {
        std::string call;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"durador.openUrl('file:///tmp/notes.txt')", L10n::t("error.js.fileURLNeedsScript")},
        {"durador.openUrl('no scheme here')",
         L10n::f("error.js.urlOpenFailed", {std::string("no scheme here")})},
        {"durador.pressKey(200)", L10n::t("error.js.keyUnparseable")},
        {"durador.pressKey('cmd nosuchkey')", L10n::t("error.js.keyUnparseable")},
        {"durador.pressKey({code: 1})", L10n::t("error.request.invalid")},
        {"durador.performCommand('select')", L10n::f("error.js.unknownCommand", {std::string("select")})},
    };
    for (const auto& c : cases) {
        ActionHost action;
        auto outcome = action.runInline("try { await " + c.call +
                                        "; return 'carried out'; } catch (e) { return e.message; }");
        EXPECT_EQ(outcome, ActionOutcome::success(c.message)) << c.call;
        EXPECT_TRUE(action.bridge->calls().empty()) << c.call;
    }
    ActionHost scripting({"Script"});
    EXPECT_EQ(scripting.runInline("await durador.openUrl('file:///tmp/notes.txt'); return 'opened'"),
              ActionOutcome::success("opened"));
    EXPECT_EQ(scripting.bridge->delivered(),
              (std::vector{AfterEffect::openURL("file:///tmp/notes.txt", std::nullopt, true)}));
}

TEST(EngineRunTest, KeyLimitsCountAcrossTheRequestsOfARun) {
    ActionHost action;
    auto outcome = action.runInline(R"(
        var results = [];
        async function ask(keys) {
          try { await durador.pressKeys(keys); results.push('ok'); } catch (e) { results.push(e.message); }
        }
        await ask(Array(60).fill(0));
        await ask(Array(50).fill(0));
        await ask([1]);
        return results.join('|');)");
    const std::string tooMany = L10n::f("error.js.tooManyKeySteps", {std::int64_t{100}});
    EXPECT_EQ(outcome, ActionOutcome::success("ok|" + tooMany + "|" + tooMany));
    EXPECT_EQ(action.bridge->calls().size(), 1u);

    ActionHost waiting;
    outcome = waiting.runInline(R"(
        var results = [];
        for (var key of ['wait 8000', 'wait 8000', 'wait 1']) {
          try { await durador.pressKey(key); results.push('ok'); } catch (e) { results.push(e.message); }
        }
        return results.join('|');)");
    EXPECT_EQ(outcome,
              ActionOutcome::success("ok|ok|" + L10n::f("error.js.keyWaitTooLong", {std::int64_t{10}})));
    ASSERT_EQ(waiting.bridge->calls().size(), 2u);
    EXPECT_EQ(waiting.bridge->delivered().front(),
              AfterEffect::pressKeys({KeyStep::wait(5000)}, KeyComboTarget::session));
}

TEST(EngineRunTest, KeyPressesThatWereNotDeliveredRejectButOtherEffectsDoNot) {
    ActionHost action;
    action.bridge->setDeliverAnswer(false);
    auto outcome = action.runInline(R"(
        var results = [];
        try { await durador.copyText('x'); results.push('copied'); } catch (e) { results.push(e.message); }
        try { await durador.pressKey('return'); results.push('pressed'); } catch (e) { results.push(e.message); }
        return results.join('|');)");
    EXPECT_EQ(outcome, ActionOutcome::success("copied|" + L10n::t("error.js.keyPressFailed")));
}

TEST(EngineRunTest, TheTwoHundredAndFirstRequestIsRefusedAtOnce) {
    ActionHost action;
    auto outcome = action.runInline(R"(
        var refused = [];
        for (var i = 0; i < 201; i++)
          durador.copyText('copy ' + i, {notify: false}).catch(function (e) { refused.push(e.message); });
        await null;
        return refused.join('|');)");
    EXPECT_EQ(outcome, ActionOutcome::success(L10n::f("error.js.tooManyEffects", {std::int64_t{200}})));
    const auto delivered = action.bridge->delivered();
    ASSERT_EQ(delivered.size(), 200u);
    EXPECT_EQ(delivered.front(), AfterEffect::copyText("copy 0"));
    EXPECT_EQ(delivered.back(), AfterEffect::copyText("copy 199"));
}

TEST(EngineRunTest, ARunThatTimesOutDeliversNothingMore) {
    ActionHost action;
    action.bridge->setHolding(true);
    auto outcome = action.startInline(
        "durador.copyText('first'); durador.copyText('second'); await new Promise(function () {});", {},
        std::chrono::seconds(2));
    ASSERT_EQ(action.bridge->calls().size(), 1u);
    const auto stopTest = action.bridge->calls().front().shouldStop;
    EXPECT_FALSE(stopTest());
    action.advance(2100ms);
    EXPECT_EQ(*outcome, failure(L10n::f("error.js.timeoutSeconds", {std::int64_t{2}})));
    EXPECT_TRUE(stopTest()) << "a delivery under way learns that its run is over";
    // The first was handed over before the deadline; the second's turn comes after it.
    EXPECT_EQ(action.bridge->releaseHeld(), 1u);
    action.queue->runAll();
    EXPECT_EQ(action.bridge->delivered(),
              (std::vector{AfterEffect::copyText("first"), AfterEffect::showText(L10n::t("action.copied"))}));
}

TEST(EngineRunTest, ANewerRunSupersedesTheOneStillRunning) {
    ActionHost action;
    auto first = action.startInline("await new Promise(function () {}); ");
    auto second = action.startInline("return 'second'");
    action.queue->runAll();
    EXPECT_EQ(*first, failure(L10n::t("error.js.superseded")));
    EXPECT_EQ(*second, ActionOutcome::success("second"));
}

TEST(EngineRunTest, ASupersededRunsLaterRequestsAreNotDelivered) {
    ActionHost action;
    action.bridge->setHolding(true);
    auto first =
        action.startInline("await durador.copyText('a', {notify: false}); await durador.copyText('b');");
    auto second = action.startInline("return 'second'");
    action.queue->runAll();
    EXPECT_EQ(*first, failure(L10n::t("error.js.superseded")));
    // The first request was already handed over; the answer no longer reaches the old script.
    action.bridge->releaseHeld();
    action.queue->runAll();
    EXPECT_EQ(action.bridge->delivered(), (std::vector{AfterEffect::copyText("a")}));
    EXPECT_EQ(*second, ActionOutcome::success("second"));
}

TEST(EngineRunTest, AnUnusableHostAnswersAtOnceWithoutWaitingForEarlierEffects) {
    ActionHost action;
    action.bridge->setHolding(true);
    auto first = action.startInline("durador.pasteText('a')", ActionHost::pasteable());
    EXPECT_FALSE(*first);
    action.host->retire();
    auto slot = std::make_shared<std::optional<ActionOutcome>>();
    action.host->run(ExtensionActionKind::JavaScript{ScriptSource::inlineScript("durador.pasteText('b')")},
                     std::nullopt, ActionHost::pasteable(), action.bridge, 30s,
                     [slot](ActionOutcome outcome) { *slot = outcome; });
    EXPECT_EQ(*slot, failure(L10n::t("error.js.unusable")));
    action.queue->runAll();
    EXPECT_EQ(action.bridge->calls().size(), 1u);
}

TEST(EngineRunTest, RunsThatCannotStartAnswerWithoutRunningJavaScript) {
    ActionHost action;
    auto stale =
        action.start(ExtensionActionKind::JavaScript{ScriptSource::inlineScript("durador.copyText('x')")}, {},
                     DynamicToken{0, 5});
    EXPECT_EQ(*stale, failure(L10n::t("error.js.stale")));
    auto notJavaScript = action.start(ExtensionActionKind::Service{"Make Note"});
    EXPECT_EQ(*notJavaScript, failure(L10n::t("error.js.notJSAction")));
    EXPECT_EQ(action.host->engine().context(), nullptr);
    EXPECT_TRUE(action.bridge->calls().empty());
}

TEST(EngineRunTest, DrainingWaitsForQueuedEffectsAtMostTheGivenTime) {
    ActionHost action;
    action.bridge->setHolding(true);
    auto outcome = action.startInline("durador.copyText('x'); await new Promise(function () {});");
    bool drainedAtOnce = false;
    action.host->effects().drain(0, [&] { drainedAtOnce = true; });
    EXPECT_TRUE(drainedAtOnce);

    int drained = 0;
    action.host->effects().drain(1.0, [&] { ++drained; });
    action.host->effects().drain(5.0, [&] { ++drained; });
    action.advance(1001ms);
    EXPECT_EQ(drained, 1) << "the shorter wait ran out";
    action.bridge->releaseHeld();
    EXPECT_EQ(drained, 2) << "the longer one ends with the effects";
    action.advance(5s);
    EXPECT_EQ(drained, 2);
    EXPECT_FALSE(*outcome);
}

} // namespace

} // namespace velmo
