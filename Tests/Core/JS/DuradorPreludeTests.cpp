/*
 * Runs small scripts against the `durador` object of a test host and compares what comes back:
 * JSON text from `evaluate`, an `ActionOutcome` from `runInline`, or the effects the recording
 * bridge collected. `evaluate` works with no action in progress, so it shows the empty input and
 * the refusals. `runInline` takes an invocation, which supplies the input, modifiers and options
 * that the script can read until the run ends. Hosts are built per test, or per loop pass, so
 * recorded calls and replaced globals never carry over.
 */
#include "Extension/KeyCombo.h"
#include "Locale/L10n.h"
#include "Support/ActionTesting.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;

// `evaluate` answers with JSON text, or with "error: " and the message when the script throws.
// That is why an empty string shows up as two quotes in the expected texts.
TEST(DuradorPreludeTest, OutsideAnActionTheInputIsEmptyAndEffectsThrow) {
    ActionHost action;
    // Two reads of `durador.input` must give the same object, and the plain-text key is listed
    // even though the text is empty.
    EXPECT_EQ(
        action.evaluate("[durador.input.text, durador.modifiers.command, durador.input === durador.input,"
                        " Object.keys(durador.input.content)]"),
        R"(["",false,true,["public.utf8-plain-text"]])");
    // The refusal names the effect `durador.show`, not the member that was called, and uses the
    // wording for list building although no list is being built here.
    EXPECT_EQ(action.evaluate("durador.showText('x')"),
              "error: 액션 목록을 만드는 중에는 durador.show을(를) 쓸 수 없습니다");
    EXPECT_EQ(action.evaluate("durador.share()"), "error: Velmo은 durador.share()을 아직 지원하지 않습니다");
    EXPECT_EQ(action.evaluate("new RichString('x')"), "error: Velmo은 RichString을 아직 지원하지 않습니다");
    // A missing file is reported as such even outside an action, where an effect like showText is
    // refused for its phase instead.
    EXPECT_EQ(action.evaluate("durador.revealFile('/no/such/velmo/file')"),
              "error: 파일이 없습니다: /no/such/velmo/file");
    // `authsecret` does not appear among the option keys, yet reading it throws. The script
    // catches the error itself so that both facts fit in one result.
    EXPECT_EQ(
        action.evaluate("[Object.keys(durador.options), (function () {"
                        " try { return durador.options.authsecret; } catch (e) { return e.message; } })()]"),
        R"([[],"Not signed in"])");
    // The registry's dynamic checks come before any function is looked up.
    EXPECT_EQ(action.evaluate("__zub.call(0, null, 0)"), "error: 동적 액션은 세대 없이 실행할 수 없습니다");
    // A null generation and an outdated one get different messages: the first call carries none at
    // all, this one carries 3 on a host that never built a list.
    EXPECT_EQ(action.evaluate("__zub.call(0, 3, 0)"),
              "error: 액션 목록이 바뀌어 더 이상 쓸 수 없는 항목입니다");
}

TEST(DuradorPreludeTest, TheInputIsBuiltFromTheInvocation) {
    ActionHost action;
    JSInvocation invocation;
    invocation.text = "see link and link";
    invocation.matchedText = "link";
    invocation.html = "<p>see</p>";
    // "link" occurs twice in the text, at 4 and 13, and the expected range is the first one. The
    // e-mail address does not occur at all, so its range starts at 0 and has the length of the
    // address itself, 18.
    invocation.urls = {"link"};
    invocation.emails = {"absent@example.com"};
    invocation.canPaste = true;
    invocation.appName = "Notes";
    // These two bits must come out as command and shift set, control and option clear.
    invocation.modifierFlags = 0x100000 | 0x20000;
    invocation.options = {{"name", OptionValue::string("value")}, {"flag", OptionValue::boolean(true)}};
    auto outcome = action.runInline(R"(
        var i = durador.input;
        return JSON.stringify([i.matchedText, i.data.urls, i.data.urls.ranges, i.data.emails.ranges,
          Object.keys(i.content), i.regexResult === undefined, durador.context.canPaste, durador.context.appName,
          durador.modifiers, durador.options, durador.input === i]);)",
                                    invocation);
    // `regexResult` is undefined because the invocation carries no match, and `public.html` is
    // listed because html was given. The final true shows that the input object stays the same one
    // throughout the run.
    EXPECT_EQ(outcome, ActionOutcome::success(
                           R"(["link",["link"],[{"location":4,"length":4}],[{"location":0,"length":18}],)"
                           R"(["public.utf8-plain-text","public.html"],true,true,"Notes",)"
                           R"({"shift":true,"control":false,"option":false,"command":true},)"
                           R"({"flag":true,"name":"value"},true])"));
    // Once the run has finished, reads give the empty input again.
    EXPECT_EQ(action.evaluate("durador.input.text"), R"("")");
}

TEST(DuradorPreludeTest, RequestsCarryWhatTheMembersWereGiven) {
    // One script call with the effects it must deliver, in order. `modifierFlags` stands for the
    // keys held when the action was invoked and is zero unless a case sets it.
    struct Case {
        std::string call;
        std::vector<AfterEffect> effects;
        std::uint64_t modifierFlags = 0;
    };
    // Some scripts below pass 1048576, which is 0x100000, and are compared with this constant, so
    // the number and the parser's name must mean the same bit.
    const std::uint64_t command = KeyComboParser::command;
    // With `clean` and `plus`, ' a  b ' is trimmed, its inner blanks are merged and the rest is
    // joined, giving a+b; holding option also puts it in quotes, %22a+b%22. Without `plus` a blank
    // becomes %20, and `copy` adds the raw text after the open, unescaped. Placeholder names match
    // whatever their letter case. In key sequences "then" becomes a wait of 100 between the
    // presses, while a plain 'ab' has no wait.
    const std::vector<Case> cases = {
        {"durador.openTemplateUrl('x:q=***', ' a  b ', {clean: true, plus: true})",
         {AfterEffect::openURL("x:q=a+b", std::nullopt, true)}},
        {"durador.openTemplateUrl('x:q=***', ' a  b ', {clean: true, plus: true})",
         {AfterEffect::openURL("x:q=%22a+b%22", std::nullopt, true)},
         KeyComboParser::option},
        {"durador.openTemplateUrl('x:{DURADOR TEXT}/{durador option lang}', 'a&b', {options: {lang: 'k o'},"
         " app: 'com.example.browser', activate: false, copy: true})",
         {AfterEffect::openURL("x:a%26b/k%20o", "com.example.browser", false), AfterEffect::copyText("a&b")}},
        // A link object (the URL global, here a stand-in) opens its address with "+" kept as a blank.
        {"(globalThis.URL = class URL { constructor(href) { this.href = href; } },"
         " durador.openUrl(new URL('https://example.com/a+b')))",
         {AfterEffect::openURL("https://example.com/a%20b", std::nullopt, true)}},
        {"durador.pressKey('cmd v')",
         {AfterEffect::pressKeys({KeyStep::press(9, command)}, KeyComboTarget::session)}},
        {"durador.pressKey(9, 1048576, {target: 'HID'})",
         {AfterEffect::pressKeys({KeyStep::press(9, command)}, KeyComboTarget::hid)}},
        {"durador.pressKey('a then b', 1048576)",
         {AfterEffect::pressKeys(
             {KeyStep::press(0, command), KeyStep::wait(100), KeyStep::press(11, command)},
             KeyComboTarget::session)}},
        {"durador.pressKeys('ab', {target: 'app'})",
         {AfterEffect::pressKeys({KeyStep::press(0, 0), KeyStep::press(11, 0)}, KeyComboTarget::app)}},
        {"durador.performCommand('paste', {transform: 'plain'})", {AfterEffect::pastePlain()}},
        {"durador.performCommand('paste')", {AfterEffect::pressPaste()}},
        {"durador.pasteContent({'public.utf8-plain-text': 'plain', 'public.html': '<b>'})",
         {AfterEffect::copyText("plain"), AfterEffect::showText(L10n::t("action.copied"))}},
        {"durador.showSettings()", {AfterEffect::showSettings("com.example.action")}},
    };
    for (const auto& c : cases) {
        ActionHost action;
        JSInvocation invocation;
        invocation.modifierFlags = c.modifierFlags;
        // `await` keeps the run open until the member's promise settles. It binds tighter than a
        // comma, so the case that first defines URL needs its outer parentheses; without them only
        // the assignment would be awaited.
        auto outcome = action.runInline("await " + c.call, invocation);
        EXPECT_EQ(outcome, ActionOutcome::success()) << c.call;
        // The comparison covers order as well as content: an open followed by a copy is not equal
        // to a copy followed by an open.
        EXPECT_EQ(action.bridge->delivered(), c.effects) << c.call;
    }
}

// Both commands reach the bridge at once; they differ in when the script goes on. Paste has
// resolved by 100 ms, whereas copy is still waiting then and has resolved by 160 ms.
TEST(DuradorPreludeTest, CutAndCopyCommandsLeaveTheApplicationTimeForItsPasteboard) {
    for (const std::string command : {"copy", "paste"}) {
        ActionHost action;
        auto outcome =
            action.startInline("await durador.performCommand('" + command + "'); return 'resolved'");
        action.advance(100ms);
        EXPECT_EQ(action.bridge->calls().size(), 1u);
        // At this point only paste may have an outcome, so the expected value depends on the
        // command.
        EXPECT_EQ(outcome->has_value(), command == "paste") << command;
        action.advance(60ms);
        EXPECT_EQ(*outcome, ActionOutcome::success("resolved")) << command;
    }
}

// The script breaks built-ins before it uses the API. Requests must still be encoded and their
// promises must still settle, so the prelude cannot depend on looking these globals up at call
// time. `notify: false` leaves the copy as the only effect, with no text shown after it.
TEST(DuradorPreludeTest, ReplacedGlobalsDoNotChangeRequests) {
    ActionHost action;
    auto outcome =
        action.runInline("JSON = {}; Promise = function () {}; Object.assign = null; Array.from = null;"
                         " await durador.copyText('kept', {notify: false});"
                         " await durador.pressKeys('ab'); return 'copied'");
    EXPECT_EQ(outcome, ActionOutcome::success("copied"));
    EXPECT_EQ(action.bridge->delivered(),
              (std::vector{AfterEffect::copyText("kept"),
                           AfterEffect::pressKeys({KeyStep::press(0, 0), KeyStep::press(11, 0)},
                                                  KeyComboTarget::session)}));
}

// Relies on /tmp existing, since a missing path would throw before the bridge is asked. The
// returned "1" pins the number of parameters the function declares.
TEST(DuradorPreludeTest, RevealingAnExistingFileAsksTheBridge) {
    ActionHost action;
    auto outcome = action.runInline("durador.revealFile('/tmp'); return String(durador.revealFile.length)");
    EXPECT_EQ(outcome, ActionOutcome::success("1"));
    const auto calls = action.bridge->calls();
    // Stops the test here if nothing was recorded, because the next lines index the first call.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, RecordingJSBridge::Call::Kind::reveal);
    EXPECT_EQ(calls[0].path, "/tmp");
}

} // namespace

} // namespace velmo
