/*
 * Checks an engine host from construction to retirement, then what it makes of script results and
 * exceptions, and finally the globals of its base prelude. The context is built on first use and
 * dropped by a full reset; a soft reset keeps it. Two counters follow this: the generation rises
 * with both kinds of reset, the discard count with full ones only. Work that touches the context
 * directly is run on the host queue through `onQueue`. Several tables share one host, so globals
 * set by one case are still there for the next.
 */
#include "JS/Engine/DynamicMarks.h"
#include "JS/Engine/EngineValues.h"
#include "Locale/L10n.h"
#include "Support/EngineTesting.h"

#include <gtest/gtest.h>

namespace velmo {

using namespace std::chrono_literals;

namespace {

// --- Construction, health and retirement ------------------------------------------------------

TEST(EngineHostLifecycleTest, ANewHostIsHealthyWithDefaultsAndNoEngineYet) {
    // The directory is normalised, so "a/.." disappears. Entitlements are lower-cased and then
    // kept as a set, which turns the three given here into two.
    auto host = EngineHost::make("/tmp/a/../extension", "com.example.new", {"Network", "network", "SCRIPT"},
                                 AllNatives::install);
    EXPECT_EQ(host->directory(), std::filesystem::path("/tmp/extension"));
    EXPECT_EQ(host->entitlements(), (std::set<std::string>{"network", "script"}));
    EXPECT_EQ(host->settings().limits(), (EngineLimits{5.0, 30.0, 1.0}));
    EXPECT_EQ(host->discardCount(), 0);
    EXPECT_EQ(host->populationMark(), 0);
    EXPECT_FALSE(host->health().isRetired());
    EXPECT_TRUE(host->isHealthy(0));
    // Health is asked for a certain discard count: on a new host 0 fits and 1 does not.
    EXPECT_FALSE(host->isHealthy(1));
    // Creating a host is cheap in this respect: the context comes with the first evaluation.
    EXPECT_EQ(host->engine().context(), nullptr);
}

TEST(EngineHostLifecycleTest, RetiringIsVisibleAtOnceAndRefusesEveryLaterCall) {
    ManualHost manual;
    // Makes sure a context exists, so that there is something for the retirement to drop.
    ASSERT_TRUE(manual.evaluate("1").has_value());
    manual.host->retire();
    // Before the queued full reset has run.
    EXPECT_TRUE(manual.host->health().isRetired());
    EXPECT_FALSE(manual.host->isHealthy(0));
    // The flag is set at once, but the reset that drops the context is still waiting in the queue.
    EXPECT_NE(manual.host->engine().context(), nullptr);
    manual.queue->runAll();
    EXPECT_EQ(manual.host->engine().context(), nullptr);
    EXPECT_EQ(manual.host->discardCount(), 1);
    // The context is never built again; a second retirement only resets once more.
    auto refused = manual.evaluate("1");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, JSHostError::Kind::unusable);
    manual.host->retire();
    manual.queue->runAll();
    // A full reset is counted even when there was no context to drop.
    EXPECT_EQ(manual.host->discardCount(), 2);

    auto serial = serialHost();
    serial->retire();
    // The refusal also holds for a caller outside the host's queue.
    auto fromOutside = serial->evaluate("1");
    ASSERT_FALSE(fromOutside.has_value());
    EXPECT_EQ(fromOutside.error(), JSHostError::unusable());
}

TEST(EngineHostLifecycleTest, TheContextIsNamedAfterTheExtension) {
    ManualHost manual;
    manual.onQueue([&] {
        auto context = manual.host->ensureContext();
        // Inside a lambda a failed ASSERT leaves only the lambda. Nothing follows it in this test,
        // so that is enough.
        ASSERT_TRUE(context.has_value());
        JSStringRef name = JSGlobalContextCopyName(JSContextGetGlobalContext(*context));
        ASSERT_NE(name, nullptr);
        // JavaScriptCore gives UTF-16 units without a terminator, so the length is passed along.
        // The copy must be made before the release below, which gives up the reference that the
        // Copy function returned.
        std::u16string units(reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(name)),
                             JSStringGetLength(name));
        JSStringRelease(name);
        EXPECT_EQ(units, u"Velmo — com.example.manual");
    });
}

// Recording a level replaces its own generation and forgets the deeper ones. With 3, 5 and 6 on
// levels 0 to 2, recording 7 on level 1 leaves level 0 at 3, makes 5 stale, and makes 6 on level 2
// stale too.
TEST(DynamicMarksTest, PopulationBookkeepingDropsDeeperLevels) {
    DynamicMarks marks;
    marks.record(0, 3);
    marks.record(1, 5);
    marks.record(2, 6);
    EXPECT_TRUE(marks.isCurrent(2, 6));
    marks.record(1, 7);
    // The mark is the generation recorded last, whatever its level.
    EXPECT_EQ(marks.mark(), 7);
    EXPECT_TRUE(marks.isCurrent(0, 3));
    EXPECT_TRUE(marks.isCurrent(1, 7));
    EXPECT_FALSE(marks.isCurrent(1, 5));
    EXPECT_FALSE(marks.isCurrent(2, 6));
}

TEST(EngineHostLifecycleTest, ResetsRaiseTheGenerationAndOnlyAFullResetDropsTheContext) {
    ManualHost manual;
    manual.onQueue([&] {
        auto& host = *manual.host;
        host.reset(false); // no context yet: nothing is built
        EXPECT_EQ(host.engine().generation(), 1u);
        EXPECT_EQ(host.engine().context(), nullptr);
        ASSERT_TRUE(host.evaluate("var kept = 1").has_value());
        // This second soft reset brings the generation to 2 and keeps the global, as the next line
        // shows.
        host.reset(false);
        EXPECT_EQ(host.evaluate("kept")->value(), JSONValue(1));
        EXPECT_EQ(host.discardCount(), 0);
        // The full reset makes it 3 and is the first to raise the discard count. The evaluation
        // after it builds a new context in which `kept` was never declared.
        host.reset(true);
        EXPECT_EQ(host.engine().generation(), 3u);
        EXPECT_EQ(host.discardCount(), 1);
        EXPECT_EQ(host.engine().context(), nullptr);
        EXPECT_EQ(host.evaluate("typeof kept")->value(), JSONValue("undefined"));
    });
}

TEST(EngineHostLifecycleTest, TheLastReferenceMayGoOnTheHostsOwnQueue) {
    auto host = serialHost();
    std::promise<void> released;
    // Needed to start the call, because the completion holds its own copy of `host` and the local
    // one is given up afterwards.
    auto* raw = host.get();
    // Shared with the completion so that the promise still exists if the wait below gives up
    // first.
    auto waiting = std::make_shared<std::promise<void>>();
    // The call's completion holds the only reference once the test lets go of it.
    raw->asyncCalls().start(EnginePhase::load, 5s, false, nullptr, evaluating("1"),
                            [host, waiting](JSCallResult) mutable {
                                // The reference goes before the promise is set, so when the wait
                                // ends the host has already been let go on its own queue. The
                                // lambda is `mutable` because it resets its captured copy.
                                host.reset();
                                waiting->set_value();
                            });
    host.reset();
    // The limit turns a host that blocks while being destroyed on its own queue into a failed
    // expectation instead of an endless wait here.
    EXPECT_EQ(waiting->get_future().wait_for(10s), std::future_status::ready);
}

// --- Evaluation and conversions ---------------------------------------------------------------

struct ConversionCase {
    std::string source;
    // Empty when the script leaves no value to hand over, as with undefined, null or a function at
    // the top level.
    std::optional<JSONValue> expected;
};

// What has no plain form is treated by its place. In an array null, undefined and functions become
// null, so positions stay the same; in an object a function or undefined member is left out; at
// the top level there is no value. Strings keep embedded zero characters, which is why the
// expected one is built with its length of 3.
TEST(EngineEvaluateTest, CompletionValuesConvertToPlainData) {
    const std::vector<ConversionCase> cases = {
        {"1 + 1", JSONValue(2)},
        {"'ü한🙂'", JSONValue("ü한🙂")},
        {"'a\\u0000b'", JSONValue(std::string("a\0b", 3))},
        {"'x\\ud800y'", JSONValue("x\xEF\xBF\xBDy")}, // a lone surrogate is repaired
        {"'\xFF'", JSONValue("\xEF\xBF\xBD")},        // so is ill-formed UTF-8 in the source
        {"true", JSONValue(true)},
        {"[1, 'x', null, undefined, function () {}]", JSONValue(JSONValue::Array{1, "x", {}, {}, {}})},
        {"({a: 1, b: {c: [true]}, f() {}, u: undefined})",
         JSONValue(JSONValue::Object{{"a", 1}, {"b", JSONValue::Object{{"c", JSONValue::Array{true}}}}})},
        {"new Date(0)", JSONValue("1970-01-01T00:00:00Z")},
        {"function declared() {}", std::nullopt},
        {"undefined", std::nullopt},
        {"null", std::nullopt},
        {"(function () {})", std::nullopt},
    };
    ManualHost manual;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.source);
        auto result = manual.evaluate(testCase.source);
        ASSERT_TRUE(result.has_value()) << result.error().description();
        EXPECT_EQ(*result, testCase.expected);
    }
}

// Both values would be far too large or endless if they were followed completely. The conversion
// stops at a number of items and at a depth, and returns what it has up to there.
TEST(EngineEvaluateTest, HugeAndCyclicValuesAreCutInsteadOfHoldingTheQueue) {
    ManualHost manual;
    auto sparse = manual.evaluate("new Array(2 ** 32 - 1)");
    ASSERT_TRUE(sparse.has_value());
    ASSERT_TRUE(sparse->has_value());
    // The array has a length of 4294967295 and no elements, so the cut must go by the count
    // visited, not by what is stored.
    EXPECT_EQ((*sparse)->arrayPayload()->size(), EngineValues::maxItems - 1); // the array counts too

    auto cyclic = manual.evaluate("var o = {}; o.self = o; o");
    ASSERT_TRUE(cyclic.has_value());
    const JSONValue* level = &**cyclic;
    int depth = 0;
    // Follows the self-reference until a level no longer has one. The number of steps is the depth
    // at which the conversion stopped.
    while (level->member("self")) {
        level = level->member("self");
        ++depth;
    }
    EXPECT_EQ(depth, EngineValues::maxDepth);
}

TEST(EngineEvaluateTest, EvaluationRunsInTheLoadPhaseAndRestoresThePhaseItFound) {
    ManualHost manual;
    manual.onQueue([&] {
        // Starts from a phase that refuses timers, so that a successful setTimeout proves that the
        // phase was changed for the evaluation.
        manual.host->setPhase(EnginePhase::populate);
        // Timers are refused while populating; during evaluate the host is loading.
        auto result = manual.host->evaluate("setTimeout(function () {}, 10); 'scheduled'");
        ASSERT_TRUE(result.has_value()) << result.error().description();
        EXPECT_EQ(*result, JSONValue("scheduled"));
        EXPECT_EQ(manual.host->phase(), EnginePhase::populate);

        manual.host->setPhase(EnginePhase::action);
        // The phase must also be restored when the script throws; otherwise one failing script
        // would leave the host in the load phase.
        EXPECT_FALSE(manual.host->evaluate("throw new Error('x')").has_value());
        EXPECT_EQ(manual.host->phase(), EnginePhase::action);
    });
}

// --- Reading exceptions -----------------------------------------------------------------------

struct ExceptionCase {
    std::string source;
    std::string message;
    // Tells whether the error should be treated as one about the extension's settings, which
    // callers receive next to the message.
    bool settings;
};

// The message is read first. If it is undefined or its getter throws, the thrown value itself is
// turned into text; if turning into text throws, the generic message is used, so reading an
// exception never fails itself. The flag is set by a true-like `duradorSettings`, by "Not signed
// in", or by a settings error in mixed letter case.
TEST(EngineExceptionTest, MessagesAndTheSettingsFlag) {
    const std::string generic = L10n::t("error.generic");
    const std::vector<ExceptionCase> cases = {
        {"throw new Error('boom')", "boom", false},
        {"throw 'plain text'", "plain text", false},
        {"throw 42", "42", false},
        {"throw new Error('SeTTings error: no key')", "SeTTings error: no key", true},
        {"throw new Error('Not signed in')", "Not signed in", true},
        {"throw Object.assign(new Error('quota'), {duradorSettings: 1})", "quota", true},
        {"throw {message: undefined, toString() { return 'from toString' }}", "from toString", false},
        {"throw {toString() { throw new Error('again') }}", generic, false},
        {"throw {message: {toString() { throw 1 }}}", generic, false},
        {"throw {get message() { throw 2 }}", "[object Object]", false},
    };
    ManualHost manual;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.source);
        auto result = manual.evaluate(testCase.source);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), JSHostError::exception(testCase.message, testCase.settings));
    }
    // An ordinary exception does not cost the context, unlike a script stopped by its limit.
    EXPECT_EQ(manual.host->discardCount(), 0);
}

TEST(EngineExceptionTest, APackageFileLocationIsShownAndTheStackKept) {
    ManualHost manual;
    manual.onQueue([&] {
        auto context = manual.host->ensureContext();
        ASSERT_TRUE(context.has_value());
        auto thrown = manual.host->evaluateWithWatchdog(
            *context, 1.0,
            evaluating("\n\n\n\n\n\nfunction f() { throw new Error('bad') }\nf()",
                       "zub-extension:///lib/my util.js"));
        ASSERT_FALSE(thrown.has_value());
        EXPECT_EQ(thrown.error(), JSHostError::exception("bad (lib/my util.js:7)", false));
        ASSERT_TRUE(manual.host->lastExceptionStack().has_value());
        // JavaScriptCore writes a stack frame as the function name followed by @, so this finds
        // the frame of `f`.
        EXPECT_NE(manual.host->lastExceptionStack()->find("f@"), std::string::npos);

        // Code outside the package files has no location; a thrown string leaves no stack.
        auto plain = manual.host->evaluateWithWatchdog(*context, 1.0,
                                                       evaluating("throw 'text'", "zub://prelude-9.js"));
        ASSERT_FALSE(plain.has_value());
        EXPECT_EQ(plain.error(), JSHostError::exception("text", false));
        // The stack belongs to the last exception only, so the one kept from the first script must
        // be gone.
        EXPECT_FALSE(manual.host->lastExceptionStack().has_value());
    });
}

// --- The base prelude -------------------------------------------------------------------------

TEST(EnginePreludeTest, PrintConvertsEachArgumentAndJoinsWithBlanks) {
    // Objects are printed as JSON, but a cyclic one falls back to its ordinary text, and errors
    // and big integers use theirs as well. A call without arguments still prints one empty text.
    // The last case has a length of 10 because the string holds a zero character.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"print(1, 'a', {b: 2}, [1, 2], null, undefined)", "1 a {\"b\":2} [1,2] null undefined"},
        {"print()", ""},
        {"var me = {}; me.me = me; print('cycle', me)", "cycle [object Object]"},
        {"print(new TypeError('typed'), 10n)", "TypeError: typed 10"},
        {"console.error('via', 'console')", "via console"},
        {"print(console.log === print && console.error === print ? 'same' : 'different')", "same"},
        {"print('nul\\u0000inside')", std::string("nul\0inside", 10)},
    };
    ManualHost manual;
    for (const auto& [source, printed] : cases) {
        SCOPED_TRACE(source);
        manual.printed.texts->clear();
        ASSERT_TRUE(manual.evaluate(source).has_value());
        // The list is compared as a whole, so one call must give exactly one text.
        EXPECT_EQ(*manual.printed.texts, std::vector<std::string>{printed});
    }
}

TEST(EnginePreludeTest, GlobalsAreHiddenAndTheNativesStayPrivate) {
    // The globals exist but are not enumerable, so a script that lists the global object does not
    // meet them. `__zubDefault` takes out the default export only when the object is marked with
    // `__esModule`; others, null included, come back as they are.
    const std::vector<std::pair<std::string, JSONValue>> cases = {
        {"Object.keys(globalThis).filter(k => ['print', 'console', 'setTimeout', 'sleep', "
         "'window'].includes(k)).length",
         0},
        {"window === globalThis", true},
        {"typeof native", "undefined"},
        {"typeof require", "function"},
        {"__zubDefault({__esModule: true, default: 5})", 5},
        {"__zubDefault({default: 5}).default", 5},
        {"__zubDefault(null) === null", true},
        {"print.call === Function.prototype.call", true},
        {"typeof setTimeout === 'function' && typeof clearInterval === 'function'", true},
    };
    ManualHost manual;
    for (const auto& [source, expected] : cases) {
        SCOPED_TRACE(source);
        auto result = manual.evaluate(source);
        ASSERT_TRUE(result.has_value()) << result.error().description();
        EXPECT_EQ(*result, expected);
    }
}

TEST(EnginePreludeTest, ThePhaseNativeReportsActionOnlyWhileARunIsCurrent) {
    // The natives are private to the preludes; timers show the phase through the populate refusal.
    ManualHost manual;
    const std::string refused = "액션 목록을 만드는 중에는 타이머를 쓸 수 없습니다";
    // The argument is wrong on purpose. The refusal for the phase must win over the complaint
    // about the callback, which the next call, made in the action phase, does get.
    auto populating = manual.call("setTimeout('not a function')", EnginePhase::populate);
    ASSERT_TRUE(populating->has_value());
    EXPECT_EQ(**populating, JSCallResult::error(refused, false));
    auto notFunction = manual.call("setTimeout('code')", EnginePhase::action);
    EXPECT_EQ(**notFunction, JSCallResult::error("타이머 콜백은 함수여야 합니다", false));
    // `sleep` is held to the same rule as the timers and fails with the same message.
    auto sleeping = manual.call("sleep(5)", EnginePhase::populate);
    EXPECT_EQ(**sleeping, JSCallResult::error(refused, false));
}

} // namespace

} // namespace velmo
