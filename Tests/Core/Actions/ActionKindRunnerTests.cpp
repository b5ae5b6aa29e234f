#include "Actions/ActionKindRunner.h"
#include "Locale/L10n.h"
#include "Support/LogFile.h"
#include "Support/SimDesktop.h"

#include <gtest/gtest.h>
#include <thread>

namespace velmo {

namespace {

struct ActionKindRunnerTest : ::testing::Test, SimDesktop {
    ActionOutcome run(ExtensionAction action, std::shared_ptr<ExtensionPackage> package = nullptr) {
        if (!package) package = std::make_shared<ExtensionPackage>("run.test", "Run", folder.path());
        std::optional<ActionOutcome> outcome;
        const SelectionContext context("hello", std::nullopt, std::string("com.x"), std::string("X"), true,
                                       false, {});
        runner.runAction(action, package, ScriptInput(ActionMatch("hello", "hello")), context, {}, nullptr,
                         [&](ActionOutcome answer) { outcome = std::move(answer); });
        for (int round = 0; round < 4000 && !outcome; ++round) {
            queue.runAll();
            if (!outcome) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(outcome.has_value());
        return outcome.value_or(ActionOutcome::failure("no answer"));
    }
    static ExtensionAction shell(const std::string& script) {
        return ExtensionAction("Go", ExtensionActionKind::ShellScript{ScriptSource::inlineScript(script),
                                                                      std::string("/bin/sh"), std::nullopt,
                                                                      ShellMode::none});
    }
    std::vector<std::string> logged() { return logLines(folder.path() / "test.log"); }

    ExtensionRunner extensionRunner{{opener, applications, sender, {}, {}, folder.path() / "tmp"}};
    ActionKindRunner runner{{extensionRunner,
                             sender,
                             queue,
                             log,
                             revealer,
                             {{"PATH", "/usr/bin:/bin"}},
                             "/bin/sh",
                             folder.path() / "tmp",
                             std::chrono::seconds(30),
                             ""}};
};

TEST_F(ActionKindRunnerTest, ShellScriptsEndByTheirExitStatus) {
    struct Case {
        const char* script;
        ActionOutcome outcome;
        const char* endLine;
    };
    const Case cases[] = {
        {"echo word", ActionOutcome::success("word\n"), "[run.test] 실행 결과: Go success"},
        {"exit 2", ActionOutcome::needsSettings(), "[run.test] 실행 결과: Go needsSettings"},
        {"echo ' boom ' >&2; exit 1",
         ActionOutcome::failure(L10n::f("run.exitCode", {std::int64_t{1}, std::string("boom")})), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(shell(c.script)), c.outcome);
        const auto lines = logged();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "[run.test] 실행 시작: Go kind=shellScript");
        if (c.endLine) {
            EXPECT_EQ(lines.back(), c.endLine);
        }
    }
}

TEST_F(ActionKindRunnerTest, OutputCutAtTheCapIsAFailureNotAResult) {
    ProcessResult cut;
    cut.exitCode = 0;
    cut.stdout = "partial";
    cut.truncated = true;
    EXPECT_EQ(ActionKindRunner::shellOutcome(cut), ActionOutcome::failure(L10n::t("run.outputTruncated")));
    ProcessResult late;
    late.timedOut = true;
    EXPECT_EQ(ActionKindRunner::shellOutcome(late), ActionOutcome::failure(L10n::t("run.timeout")));
}

TEST_F(ActionKindRunnerTest, KindsWithoutAnythingToRunFailAtOnce) {
    EXPECT_EQ(run(ExtensionAction("Js", ExtensionActionKind::JavaScript{ScriptSource::inlineScript("1")})),
              ActionOutcome::failure(L10n::t("run.noJSEnvironment")));
    EXPECT_EQ(run(ExtensionAction("Label", ExtensionActionKind::NoOp{})),
              ActionOutcome::failure(L10n::t("run.noAction")));
    EXPECT_EQ(logged().back(), "[run.test] Label: " + L10n::t("run.noAction"));
}

TEST_F(ActionKindRunnerTest, LongFailureMessagesAreCutInTheLogOnly) {
    const std::string message(250, 'm');
    EXPECT_EQ(ActionKindRunner::endLine("Go", ActionOutcome::failure(message)),
              "Go: " + std::string(200, 'm') + "\u2026");
    EXPECT_EQ(ActionKindRunner::endLine("Go", ActionOutcome::failure("short")), "Go: short");
}

TEST_F(ActionKindRunnerTest, KeyActionsFailWhenTheirApplicationIsGone) {
    poster.setFrontProcessIdentifier(0);
    auto action = ExtensionAction(
        "Keys", ExtensionActionKind::KeyStrokes{{KeyStep::press(11, 0x100000)}, KeyComboTarget::app});
    EXPECT_EQ(run(action), ActionOutcome::failure(L10n::t("run.keyTargetMissing")));
}

} // namespace

} // namespace velmo
