#include "Base/Files.h"
#include "JS/Natives/ScriptCalls.h"
#include "Locale/L10n.h"
#include "Support/EngineTesting.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace velmo {

namespace {

// A host whose queues run when the test says so, over a fake clock, with a package folder and a
// private temporary folder of its own. Children are real processes: a call waits for their
// replies to reach the host queue, for a bounded time.
class ScriptHost {
public:
    explicit ScriptHost(std::vector<std::string> entitlements = {"script"}) {
        std::filesystem::create_directory(package);
        host = EngineHost::make(package, "com.example.scripts", entitlements, AllNatives::install,
                                {queue, timeouts, &clock, queue});
        host->settings().setOnPrint(printed.handler());
        tools.temporaryDirectory = temporary.path();
        host->settings().setScriptTools(tools);
    }

    void setTools(const JSScriptOps::Tools& changed) { host->settings().setScriptTools(changed); }

    // The run becomes current, as an action run makes it.
    void begin(const std::shared_ptr<RunState>& current) {
        queue->async([this, current] { host->setCurrentRun(current); });
        queue->runAll();
    }

    // Starts an action call of `source`; its result lands in the slot.
    std::shared_ptr<std::optional<JSCallResult>> start(const std::string& source,
                                                       std::chrono::nanoseconds timeout = 30s) {
        auto slot = std::make_shared<std::optional<JSCallResult>>();
        host->asyncCalls().start(EnginePhase::action, timeout, false, nullptr, evaluating(source),
                                 [slot](JSCallResult result) { *slot = std::move(result); });
        queue->runAll();
        return slot;
    }

    // Runs the host queue until `done`, or gives up after a bound far above any child's run here.
    template <typename Done> bool runUntil(Done done) {
        const auto giveUp = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            if (queue->runAll() == 0) std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    std::optional<JSCallResult> call(const std::string& source, std::chrono::nanoseconds timeout = 30s) {
        auto slot = start(source, timeout);
        if (!runUntil([&] { return slot->has_value(); })) return std::nullopt;
        return *slot;
    }

    void writeFile(const std::string& name, const std::string& contents, mode_t mode) {
        ASSERT_TRUE(Files::writeAtomically(package / name, contents, mode));
    }

    TemporaryFolder folder;
    TemporaryFolder temporary;
    std::filesystem::path package = folder.path() / "package";
    Time::FakeClock clock;
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>(clock);
    std::shared_ptr<ManualQueue> timeouts = std::make_shared<ManualQueue>(clock);
    std::shared_ptr<EngineHost> host;
    JSScriptOps::Tools tools;
    PrintedTexts printed;
};

JSCallResult value(const std::string& text) {
    return JSCallResult::value(text);
}

} // namespace

TEST(ScriptTagTest, EveryInsertedValueStaysOneShellWord) {
    ScriptHost scripts;
    scripts.begin(std::make_shared<RunState>());
    // The script as the interpreter reads it.
    EXPECT_EQ(scripts.call(R"JS($({interpreter: '/bin/cat'})`echo ${"it's"} ${["a b", "c"]} ${[]} ${7}`
                                   .then(result => result.stdout))JS"),
              value("set -euo pipefail\necho 'it'\\''s' 'a b' 'c'  '7'"));
    // And as the shell runs it: quotes, blanks, substitutions and empty lists stay what they were.
    EXPECT_EQ(scripts.call(R"JS(
        $({interpreter: '/bin/sh', prefix: 'set -eu'})`printf '%s|' ${"it's"} ${["a b", "c"]} ${[]} ${'$(echo no)'} ${'"q" \\ *'}`
            .then(String))JS"),
              value("it's|a b|c|$(echo no)|\"q\" \\ *|"));
    // A shell result goes in as its output without the closing line feeds; a "quote" function
    // replaces the quoting and the prefix; "prefix" null leaves the prefix out.
    EXPECT_EQ(scripts.call(R"JS((async () => {
        const lines = await $({interpreter: '/bin/sh', prefix: null})`printf 'a b\n\n'`;
        const quoted = await $({interpreter: '/bin/cat', prefix: null})`${lines}`;
        const own = await $({interpreter: '/bin/cat', quote: text => '<' + text + '>'})`x ${'y'} ${['1', 2]}`;
        return JSON.stringify([quoted.stdout, own.stdout]);
    })())JS"),
              value(R"(["'a b'","x <y> <1> <2>"])"));
    // Without an interpreter the tag runs zsh (with a home of the test's, so no real start-up file
    // is read).
    EXPECT_EQ(scripts.call("$({env: {HOME: '" + scripts.folder.path().string() +
                           "'}})`echo $ZSH_NAME`.then(String)"),
              value("zsh"));
}

TEST(ScriptTagTest, ValuesAndSettingsThatCannotGoInThrowAtOnce) {
    ScriptHost scripts;
    auto run = std::make_shared<RunState>();
    scripts.begin(run);
    EXPECT_EQ(scripts.call(R"JS((() => {
        const messages = [];
        const attempt = make => { try { make(); messages.push('accepted'); } catch (e) { messages.push(e.message); } };
        for (const inserted of [NaN, Infinity, true, null, undefined, {}, [1, {}]]) attempt(() => $`echo ${inserted}`);
        attempt(() => $`echo ${'a\0b'}`);
        attempt(() => $({cwd: '/'}));
        attempt(() => $({interpreter: '/bin/sh'})({shellMode: 'login'}));
        return JSON.stringify(messages);
    })())JS"),
              value(R"(["$ 태그에 넣을 수 없는 값입니다","$ 태그에 넣을 수 없는 값입니다",)"
                    R"("$ 태그에 넣을 수 없는 값입니다","$ 태그에 넣을 수 없는 값입니다",)"
                    R"("$ 태그에 넣을 수 없는 값입니다","$ 태그에 넣을 수 없는 값입니다",)"
                    R"("$ 태그에 넣을 수 없는 값입니다","$ 태그에 넣을 값에 NUL 문자가 있습니다",)"
                    R"("알 수 없는 옵션: cwd","accepted"])"));
    EXPECT_EQ(run->processCount(), 0);
}

TEST(ScriptOptionsTest, OptionsAreCheckedBeforeThePhase) {
    ScriptHost scripts;
    scripts.writeFile("args.sh", "#!/bin/sh\nprintf '%s|' \"$@\"\n", 0700);
    // No current run: the phase is not "action", yet a bad option throws first.
    EXPECT_EQ(scripts.call(R"JS((async () => {
        const messages = [];
        try { durador.runShellScript('x', {cwd: '/'}); } catch (e) { messages.push(e.message); }
        try { durador.runShellScriptFile('x', {arguments: [{}]}); } catch (e) { messages.push(e.constructor.name + ': ' + e.message); }
        const calls = [
            durador.runShellScript('x'), durador.runShellScriptFile('x'), durador.runAppleScript('x', {cwd: '/'}),
            durador.runAppleScriptFile('x'), durador.runShortcut('x')];
        for (const call of calls) await call.catch(e => messages.push(e.message));
        return messages.join('\n');
    })())JS"),
              value("알 수 없는 옵션: cwd\n"
                    "TypeError: arguments에는 문자열·숫자·불리언만 넣을 수 있습니다\n"
                    "액션 실행 중에만 durador.runShellScript()을 쓸 수 있습니다\n"
                    "액션 실행 중에만 durador.runShellScriptFile()을 쓸 수 있습니다\n"
                    "액션 실행 중에만 durador.runAppleScript()을 쓸 수 있습니다\n"
                    "액션 실행 중에만 durador.runAppleScriptFile()을 쓸 수 있습니다\n"
                    "액션 실행 중에만 durador.runShortcut()을 쓸 수 있습니다"));

    scripts.begin(std::make_shared<RunState>());
    EXPECT_EQ(
        scripts.call(R"JS(durador.runShellScriptFile('args.sh', {arguments: [1, true, 'x y'], env: {A: 1}})
                                   .then(String))JS"),
        value("1|true|x y|"));
}

TEST(ScriptRepliesTest, RefusalsFailuresAndTimeOuts) {
    ScriptHost scripts;
    scripts.writeFile("outside-link.sh", "", 0600);
    std::filesystem::remove(scripts.package / "outside-link.sh");
    std::filesystem::create_symlink("/bin/true", scripts.package / "outside-link.sh");
    scripts.begin(std::make_shared<RunState>());
    const std::string reasons = R"JS(
        globalThis.fields = e => JSON.stringify([e.message, e.status, e.stdout, e.stderr, e.terminationReason, e.errorNumber]);
    )JS";

    EXPECT_EQ(scripts.call(reasons + R"JS(durador.runShellScript('echo out; exit 3', {interpreter: '/bin/sh'})
                                                   .catch(fields))JS"),
              value(R"([")" + L10n::f("error.script.exitCode", {std::int64_t{3}}) +
                    R"(",3,"out\n","","exit",null])"));
    // Not in the package: refused before anything runs.
    for (const char* path : {"../x.sh", "/etc/hosts", "missing.sh", "outside-link.sh"})
        EXPECT_EQ(scripts.call(reasons + "durador.runShellScriptFile('" + path + "').catch(e => e.message)"),
                  value(L10n::f("error.script.notInPackage", {FormatArg(std::string(path))})))
            << path;
    // The child gets the time its call has left: at least 100 ms.
    EXPECT_EQ(scripts.call(reasons +
                               R"JS(durador.runShellScript('exec sleep 5', {interpreter: '/bin/sh'})
                                                   .catch(fields))JS",
                           60ms),
              value(R"([")" + L10n::t("error.script.timeout") + R"(",15,"","","uncaughtSignal",null])"));
}

TEST(ScriptRepliesTest, ShortcutsAndAppleScriptThroughStandIns) {
    ScriptHost scripts;
    JSScriptOps::Tools tools = scripts.tools;
    tools.shortcuts = (scripts.folder.path() / "shortcuts").string();
    tools.osascript = (scripts.folder.path() / "osascript").string();
    ASSERT_TRUE(Files::writeAtomically(tools.shortcuts,
                                       "#!/bin/sh\n"
                                       "[ \"$2\" = upper ] && tr a-z A-Z < \"$8\" > \"$4\"\n"
                                       "[ \"$2\" = broken ] && { echo gone >&2; exit 1; }\n"
                                       "exit 0\n",
                                       0700));
    ASSERT_TRUE(Files::writeAtomically(tools.osascript, "#!/bin/sh\ncat; echo\n", 0700));
    scripts.setTools(tools);
    scripts.begin(std::make_shared<RunState>());

    EXPECT_EQ(scripts.call(R"JS((async () => JSON.stringify([
        await durador.runShortcut('upper', {input: 'make me loud'}),
        await durador.runShortcut('broken').catch(e => e.message),
        await durador.runShortcut('-h').catch(e => e.message),
        await durador.runAppleScript('return 1'),
    ]))())JS"),
              value(R"(["MAKE ME LOUD",")" +
                    L10n::f("error.script.shortcutFailed",
                            {FormatArg(std::string("broken")), FormatArg(std::string("gone"))}) +
                    R"(",")" + L10n::t("error.script.badShortcutName") + R"(","return 1"])"));
    EXPECT_TRUE(std::filesystem::is_empty(scripts.temporary.path()));
}

TEST(ScriptRepliesTest, ExtensionsWithoutTheScriptEntitlement) {
    ScriptHost scripts({"network"});
    auto run = std::make_shared<RunState>();
    scripts.begin(run);
    EXPECT_EQ(scripts.call(R"JS((async () => JSON.stringify([
        await durador.runShortcut('x').catch(e => e.message),
        await durador.runShellScript('x', {interpreter: '/bin/sh'}).catch(e => e.message),
        await $`true`.catch(e => e.message),
        await durador.runAppleScriptFile('x.scpt').catch(e => e.message),
    ]))())JS"),
              value(R"([")" + L10n::t("error.script.shortcutNeedsScript") + R"(",")" +
                    L10n::t("error.script.needsEntitlement") + R"(",")" +
                    L10n::t("error.script.needsEntitlement") + R"(",")" +
                    L10n::t("error.script.needsEntitlement") + R"("])"));
    EXPECT_EQ(run->processCount(), 0);
}

// Refused requests still count: the 21st call of a run is refused although the others are over.
TEST(ScriptRunTest, TwentyProcessesPerRun) {
    ScriptHost scripts;
    auto run = std::make_shared<RunState>();
    scripts.begin(run);
    EXPECT_EQ(scripts.call(R"JS((async () => {
        const answers = [];
        for (let i = 0; i < 20; i++) answers.push(await durador.runShortcut('-h').catch(e => e.message));
        answers.push(await durador.runShellScript('x', {interpreter: '/bin/sh'}).catch(e => e.message));
        return JSON.stringify([answers.filter(a => a === answers[0]).length, answers[20]]);
    })())JS"),
              value(R"([20,")" + L10n::f("error.js.tooManyProcesses", {std::int64_t{20}}) + R"("])"));
    EXPECT_EQ(run->processCount(), 21);
}

// Once its run is over, a child is stopped and its reply goes nowhere: the script's promise stays
// pending.
TEST(ScriptRunTest, RepliesAfterTheRunEndedAreDropped) {
    ScriptHost scripts;
    for (bool cancelled : {false, true}) {
        auto run = std::make_shared<RunState>();
        scripts.begin(run);
        auto slot = scripts.start(R"JS(
            globalThis.outcome = 'pending';
            durador.runShellScript('exec sleep 5', {interpreter: '/bin/sh'})
                .then(() => { outcome = 'resolved'; }, () => { outcome = 'rejected'; }))JS");
        const auto started = std::chrono::steady_clock::now();
        if (cancelled)
            run->cancel();
        else
            scripts.host->finishRun(run);
        scripts.queue->runAll();
        // The stopped child's reply reaches the host queue and is dropped there.
        while (scripts.queue->pendingCount() == 0 && std::chrono::steady_clock::now() - started < 20s)
            std::this_thread::sleep_for(2ms);
        ASSERT_EQ(scripts.queue->pendingCount(), 1u) << cancelled;
        scripts.queue->runAll();
        EXPECT_LT(std::chrono::steady_clock::now() - started, 4s) << cancelled;
        EXPECT_FALSE(slot->has_value()) << cancelled;
        auto outcome = scripts.call("outcome");
        EXPECT_EQ(outcome, value("pending")) << cancelled;
    }
}

} // namespace velmo
