/*
 * Runs extension snippets as trials and compares the reported lines with the expected ones, on a
 * fake clock and in a temporary folder. The fixture passes the runtime, the folder and a separate
 * ending queue to ExtensionTrial::run, then advances the clock until the callback has filled the
 * result. Several tests then check that the folder is empty again, and others look at the clock or
 * at the entitlements the runtime received.
 */
#include "Extension/SnippetParser.h"
#include "Locale/L10n.h"
#include "Maker/ExtensionTrial.h"
#include "Support/ManualJSRuntime.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace velmo {

inline std::string describe(const std::optional<std::vector<TrialLine>>& lines) {
    if (!lines) return "<none>";
    std::string text;
    for (const auto& line : *lines)
        text += std::string(rawValue(line.kind)) + "(\"" + line.text + "\") ";
    return text;
}

namespace {

using Kind = TrialLine::Kind;
using Lines = std::vector<TrialLine>;

class TrialTest : public ::testing::Test {
protected:
    // Runs a trial to its end on the manual runtime's fake clock.
    std::optional<Lines> trial(const std::string& snippet, const std::string& sample = "hello world") {
        std::optional<Lines> result;
        ExtensionTrial::run(snippet, sample, std::chrono::seconds(5),
                            {runtime, temporary.path(), {"en"}, ends},
                            [&](Lines lines) { result = std::move(lines); });
        // The condition drains the ending queue before it looks at the result; advancing the
        // runtime alone would leave the callback waiting in ends.
        runtime->advanceUntil([&] {
            ends->runAll();
            return result.has_value();
        });
        return result;
    }

    std::vector<std::string> leftovers() const {
        // A folder that cannot be listed yields a dummy name, so a check for an empty list fails
        // instead of passing by accident.
        return Files::names(temporary.path()).value_or(std::vector<std::string>{"<unlistable>"});
    }

    // Must stay above ends, whose initialiser reads runtime->clock: members are initialised in
    // order of declaration.
    std::shared_ptr<ManualJSRuntime> runtime = std::make_shared<ManualJSRuntime>();
    // Where trials end, apart from the hosts' queue.
    std::shared_ptr<ManualQueue> ends = std::make_shared<ManualQueue>(runtime->clock);
    TemporaryFolder temporary;
};

std::string javaScript(const std::string& header, const std::string& code) {
    return "// #durador\n// name: Trial\n// language: javascript\n" + header + code;
}

TEST_F(TrialTest, LinesOfEachActionKind) {
    struct Case {
        std::string name;
        std::string snippet;
        Lines lines;
    };
    const std::vector<Case> cases = {
        {"url",
         "#durador\nname: T\nurl: https://example.com/search?q=***\n",
         {{Kind::opens, "https://example.com/search?q=hello%20world"}}},
        {"key combo", "#durador\nname: T\nkey combo: cmd shift 4\n", {{Kind::keys, "Ctrl+Shift+4"}}},
        {"key sequence",
         "#durador\nname: T\nkey combo: command c then wait 100 then return\n",
         {{Kind::keys, "Ctrl+C"}, {Kind::keys, "Return"}}},
        {"paste",
         javaScript("", "durador.pasteText(durador.input.text.toUpperCase());\n"),
         {{Kind::pastes, "HELLO WORLD"}}},
        {"result and effects in order",
         javaScript("", "durador.copyText('c', {notify: false}); durador.openUrl('https://x.org/a'); "
                        "durador.pressKey('command b');\n"
                        "return 'done';\n"),
         {{Kind::copies, "c"},
          {Kind::opens, "https://x.org/a"},
          {Kind::keys, "Ctrl+B"},
          {Kind::result, "done"}}},
        {"thrown error",
         javaScript("", "throw new Error('broken');\n"),
         {{Kind::error, "broken (Config.js:4)"}}},
        {"shell script",
         "#!/bin/sh\n# #durador\n# name: S\necho hi\n",
         {{Kind::error, L10n::t("action.kind.shellScript")}}},
        {"applescript", "-- #durador\n-- name: A\ndisplay dialog \"hi\"\n", {{Kind::error, "AppleScript"}}},
        {"no action", "#durador\nname: T\n", {}},
    };
    for (const auto& c : cases) {
        const auto lines = trial(c.snippet);
        // An empty list and no result differ here: "no action" passes only if the callback ran
        // with zero lines.
        EXPECT_EQ(lines, c.lines) << c.name << ": " << describe(lines);
        EXPECT_TRUE(leftovers().empty()) << c.name;
    }
}

TEST_F(TrialTest, AnEndlessScriptIsCutAtTheTimeLimit) {
    // The promise never settles, so it takes the time limit to end this trial. What was shown
    // before the cut stays in front of the error.
    const auto lines =
        trial(javaScript("", "durador.showText('started'); await new Promise(function () {});\n"));
    EXPECT_EQ(lines, (Lines{{Kind::shows, "started"},
                            {Kind::error, L10n::f("error.js.timeoutSeconds", {std::int64_t{5}})}}));
    EXPECT_GE(runtime->clock.monotonicNow(), 5'000'000'000);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(TrialTest, HostsGetNoEntitlements) {
    EXPECT_EQ(trial(javaScript("// entitlements: [network]\n", "return 'x';\n")),
              (Lines{{Kind::result, "x"}}));
    // Stops the test before front(), which is undefined on an empty vector.
    ASSERT_EQ(runtime->madeWithEntitlements.size(), 1u);
    EXPECT_TRUE(runtime->madeWithEntitlements.front().empty());
}

TEST_F(TrialTest, UnreadableSnippetsAndPackages) {
    const std::string noHeader = "name: T\nurl: https://x.org/***\n";
    // The expected text is the parser's own error for the same input, so rewording that message
    // does not break the test.
    EXPECT_EQ(trial(noHeader),
              (Lines{{Kind::error, SnippetParser::parse(noHeader, true).error().description()}}));
    const auto unloadable = trial("#durador\nname: T\nactions: 5\n");
    ASSERT_TRUE(unloadable);
    ASSERT_EQ(unloadable->size(), 1u);
    EXPECT_EQ(unloadable->front().kind, Kind::error);
    EXPECT_TRUE(leftovers().empty());
    // Without a runtime a JavaScript package cannot be read.
    std::optional<Lines> result;
    // This call bypasses trial() and nothing is pumped afterwards, so the callback has to have run
    // by the time run returns.
    ExtensionTrial::run(javaScript("", "return 1;\n"), "x", std::chrono::seconds(5),
                        {nullptr, temporary.path(), {}, nullptr},
                        [&](Lines lines) { result = std::move(lines); });
    ASSERT_TRUE(result && result->size() == 1u) << describe(result);
    EXPECT_EQ(result->front().kind, Kind::error);
    EXPECT_TRUE(leftovers().empty());
}

} // namespace

} // namespace velmo
