#include "Actions/ExtensionRunner.h"
#include "Base/Text.h"
#include "Locale/L10n.h"
#include "Run/TemporaryItems.h"
#include "Support/SimDesktop.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::chrono_literals;
using Request = Platform::SimURLOpener::Request;

struct ExtensionRunnerTest : ::testing::Test, SimDesktop {
    std::vector<std::optional<std::string>> pagesAskedFor;
    std::vector<std::pair<std::string, Platform::PasteboardItemData>> services;
    bool serviceAnswer = true;
    std::filesystem::path temporary = folder.path() / "private";
    std::filesystem::path packageFolder = folder.path() / "package";
    ExtensionPackage package{"kr.example.tools", "Tools", packageFolder};

    ExtensionRunner::Environment environment() {
        return {opener,
                applications,
                sender,
                [this](const std::optional<std::string>& app) -> std::optional<ExtensionRunner::BrowserPage> {
                    pagesAskedFor.push_back(app);
                    if (app != "com.google.Chrome") return std::nullopt;
                    return ExtensionRunner::BrowserPage{"https://page.example/", "Page"};
                },
                [this](const std::string& name, const Platform::PasteboardItemData& item) {
                    services.emplace_back(name, item);
                    return serviceAnswer;
                },
                temporary};
    }
    ExtensionRunner runner{environment()};

    ExtensionRunnerTest() {
        std::filesystem::create_directory(temporary);
        std::filesystem::create_directory(packageFolder);
    }

    static ScriptInput input(std::string text, std::uint64_t flags = 0, std::optional<std::string> app = {}) {
        ScriptInput made(ActionMatch(text, text));
        made.modifierFlags = flags;
        made.appBundleID = std::move(app);
        return made;
    }
};

TEST_F(ExtensionRunnerTest, BrowserContextTest) {
    ASSERT_TRUE(Files::writeAtomically(packageFolder / "page.sh", "echo \"$DURADOR_BROWSER_URL\""));
    ASSERT_TRUE(Files::writeAtomically(packageFolder / "module.js",
                                       "export function f(i) { return i.browserTitle }"));
    const struct {
        const char* name;
        ExtensionActionKind kind;
        bool needs;
    } cases[] = {
        {"url with browser url", ExtensionActionKind::Url{"https://x.example/?u={durador browser url}"},
         true},
        {"url without", ExtensionActionKind::Url{"https://x.example/?q=***"}, false},
        {"service", ExtensionActionKind::Service{"{durador browser url}"}, false},
        {"shortcut", ExtensionActionKind::Shortcut{"{durador browser url}"}, false},
        {"shell stdin variable",
         ExtensionActionKind::ShellScript{ScriptSource::inlineScript("cat"), {}, "browser title"}, true},
        {"shell file", ExtensionActionKind::ShellScript{ScriptSource::file("page.sh"), {}, {}}, true},
        {"shell missing file", ExtensionActionKind::ShellScript{ScriptSource::file("gone.sh"), {}, {}},
         false},
        {"shell interpreter is not examined",
         ExtensionActionKind::ShellScript{ScriptSource::inlineScript("x"), "/opt/browser url", {}}, false},
        {"applescript parameter",
         ExtensionActionKind::AppleScript{ScriptSource::inlineScript("x"), "h", {"browser url"}}, true},
        {"applescript handler is not examined",
         ExtensionActionKind::AppleScript{ScriptSource::inlineScript("x"), "browser url", {}}, false},
        {"javascript", ExtensionActionKind::JavaScript{ScriptSource::inlineScript("input.browserUrl")}, true},
        {"javascript lower case",
         ExtensionActionKind::JavaScript{ScriptSource::inlineScript("input.browserurl")}, false},
        {"module without a module file", ExtensionActionKind::ModuleAction{0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runner.needsBrowserContext(c.kind, package), c.needs) << c.name;
    package.module = "module.js";
    EXPECT_TRUE(runner.needsBrowserContext(ExtensionActionKind::ModuleAction{0}, package));
}

TEST_F(ExtensionRunnerTest, AddingBrowserContext) {
    ScriptInput chrome = runner.addingBrowserContext(input("x", 0, "com.google.Chrome"), true);
    EXPECT_EQ(chrome.browserURL, "https://page.example/");
    EXPECT_EQ(chrome.browserTitle, "Page");

    ScriptInput other = input("x", 0, "org.example.Unknown");
    other.browserURL = "kept";
    EXPECT_EQ(runner.addingBrowserContext(other, true).browserURL, "kept");
    EXPECT_EQ(runner.addingBrowserContext(input("x", 0, "com.google.Chrome"), false).browserURL,
              std::nullopt);
    EXPECT_EQ(pagesAskedFor,
              (std::vector<std::optional<std::string>>{"com.google.Chrome", "org.example.Unknown"}));
}

TEST_F(ExtensionRunnerTest, ScriptTextFromThePackage) {
    ASSERT_TRUE(Files::writeAtomically(packageFolder / "run.sh", "echo hi"));
    ASSERT_TRUE(Files::writeAtomically(packageFolder / ".later.sh.icloud", "placeholder"));
    EXPECT_EQ(runner.readScriptText(ScriptSource::inlineScript("inline"), package), "inline");
    EXPECT_EQ(runner.readScriptText(ScriptSource::file("run.sh"), package), "echo hi");
    EXPECT_EQ(runner.readScriptText(ScriptSource::file("gone.sh"), package), std::nullopt);
    ASSERT_TRUE(Files::writeAtomically(packageFolder / "latin1.sh", "echo \xE9"));
    EXPECT_EQ(runner.readScriptText(ScriptSource::file("latin1.sh"), package), std::nullopt);
    EXPECT_EQ(runner.readScriptText(ScriptSource::file(".later.sh.icloud"), package), std::nullopt);
}

TEST_F(ExtensionRunnerTest, URLActions) {
    applications.install("com.apple.Safari", "Safari");
    EXPECT_EQ(runner.openURLAction("https://s.example/?q=***", input("a b", ExtensionRunner::optionFlag),
                                   false, true),
              ActionOutcome::success());
    EXPECT_EQ(runner.openURLAction("https://s.example/?q=***",
                                   input("x", ExtensionRunner::shiftFlag, "com.apple.Safari"), false, false),
              ActionOutcome::success());
    EXPECT_EQ(runner.openURLAction("mailto:{durador text}", input("x@y.example", 0, "com.apple.Safari"),
                                   false, false),
              ActionOutcome::success());
    // A known browser that is not installed: the default handler.
    EXPECT_EQ(runner.openURLAction("https://s.example/", input("x", 0, "com.google.Chrome"), false, false),
              ActionOutcome::success());
    EXPECT_EQ(opener.requests, (std::vector<Request>{
                                   {"https://s.example/?q=%22a+b%22", std::nullopt, true},
                                   {"https://s.example/?q=x", "com.apple.Safari", false},
                                   {"mailto:x@y.example", std::nullopt, true},
                                   {"https://s.example/", std::nullopt, true},
                               }));

    opener.requests.clear();
    EXPECT_EQ(runner.openURLAction("{durador text}", input("https://evil.example"), false, false),
              ActionOutcome::failure(L10n::f("run.urlFailed", {FormatArg(std::string("{durador text}"))})));
    EXPECT_TRUE(opener.requests.empty());
}

TEST_F(ExtensionRunnerTest, URLActionsTheDesktopRefusesFailWithItsReason) {
    applications.install("com.apple.Safari", "Safari");
    opener.refusal = "Operation not supported";
    for (const auto& front : {std::optional<std::string>(), std::optional<std::string>("com.apple.Safari")}) {
        EXPECT_EQ(runner.openURLAction("https://s.example/?q=***", input("word", 0, front), false, false),
                  ActionOutcome::failure("Operation not supported"));
    }
    EXPECT_EQ(opener.requests.size(), 2u);
}

TEST_F(ExtensionRunnerTest, Services) {
    EXPECT_TRUE(runner.performService("Make Note", "text", "<b>text</b>"));
    serviceAnswer = false;
    EXPECT_FALSE(runner.performService("Missing", "text", std::nullopt));
    ASSERT_EQ(services.size(), 2u);
    EXPECT_EQ(services[0].first, "Make Note");
    EXPECT_EQ(services[0].second, (Platform::PasteboardItemData{{Platform::PasteboardType::plainText, "text"},
                                                                {"public.html", "<b>text</b>"}}));
    EXPECT_EQ(services[1].second,
              (Platform::PasteboardItemData{{Platform::PasteboardType::plainText, "text"}}));

    ExtensionRunner::Environment withoutServices = environment();
    withoutServices.performService = nullptr;
    EXPECT_FALSE(ExtensionRunner(withoutServices).performService("Make Note", "text", std::nullopt));
}

// A stand-in for the Shortcuts program at an injected path: it records its arguments, and what it
// does with its output file depends on the shortcut's name.
TEST_F(ExtensionRunnerTest, Shortcuts) {
    const std::filesystem::path program = folder.path() / "shortcuts";
    const std::filesystem::path record = folder.path() / "arguments.txt";
    ASSERT_TRUE(Files::writeAtomically(program,
                                       "#!/bin/sh\n"
                                       "printf '%s\\n' \"$@\" > '" +
                                           record.string() +
                                           "'\n"
                                           "case \"$2\" in\n"
                                           "  upper) tr a-z A-Z < \"$4\" > \"$6\" ;;\n"
                                           "  empty) : > \"$6\" ;;\n"
                                           "  broken) echo '  no such shortcut  ' >&2; exit 1 ;;\n"
                                           "  slow) exec sleep 5 ;;\n"
                                           "esac\n",
                                       0700));
    ExtensionRunner::Environment shortcutEnvironment = environment();
    shortcutEnvironment.shortcutsProgram = program.string();
    ExtensionRunner shortcuts(shortcutEnvironment);

    EXPECT_EQ(shortcuts.runShortcut("upper", input("make me loud\n")),
              ActionOutcome::success("MAKE ME LOUD\n"));
    std::string arguments = *Files::readAll(record);
    std::vector<std::string> lines = Text::splitWords(arguments, Text::Whitespace::whiteSpaceAndNewlines);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "run");
    EXPECT_EQ(lines[1], "upper");
    EXPECT_EQ(lines[2], "-i");
    EXPECT_TRUE(lines[3].starts_with((temporary / ".zub-shortcut-").string()) &&
                lines[3].ends_with("/input.txt"))
        << lines[3];
    EXPECT_EQ(lines[4], "-o");
    EXPECT_EQ(std::filesystem::path(lines[5]).parent_path(), std::filesystem::path(lines[3]).parent_path());
    EXPECT_EQ(lines[6], "--output-type");
    EXPECT_EQ(lines[7], "public.plain-text");

    EXPECT_EQ(shortcuts.runShortcut("empty", input("x")), ActionOutcome::success(""));
    EXPECT_EQ(shortcuts.runShortcut("none", input("x")), ActionOutcome::success());
    EXPECT_EQ(
        shortcuts.runShortcut("broken", input("x")),
        ActionOutcome::failure(L10n::f("run.shortcutFailed", {FormatArg(std::string("broken")),
                                                              FormatArg(std::string("no such shortcut"))})));
    ExtensionRunner::Environment quick = shortcutEnvironment;
    quick.shortcutTimeout = 100ms;
    EXPECT_EQ(ExtensionRunner(quick).runShortcut("slow", input("x")),
              ActionOutcome::failure(L10n::f("run.shortcutTimeout", {FormatArg(std::string("slow"))})));
    // No run leaves its folder behind.
    EXPECT_TRUE(std::filesystem::is_empty(temporary));

    // Without the program: the launch failure is the run's error output.
    shortcutEnvironment.shortcutsProgram = (folder.path() / "missing").string();
    ActionOutcome missing = ExtensionRunner(shortcutEnvironment).runShortcut("upper", input("x"));
    EXPECT_TRUE(std::holds_alternative<ActionOutcome::Failed>(missing.value));
    EXPECT_TRUE(std::filesystem::is_empty(temporary));

    // A temporary folder that cannot hold the run's folder.
    shortcutEnvironment.temporaryDirectory = folder.path() / "no such folder";
    ActionOutcome unwritable = ExtensionRunner(shortcutEnvironment).runShortcut("upper", input("x"));
    EXPECT_TRUE(std::holds_alternative<ActionOutcome::Failed>(unwritable.value));
}

TEST_F(ExtensionRunnerTest, KeyPressesStopWhenTheUserSwitchedApplications) {
    const ExtensionActionKind::KeyStrokes keys{
        {KeyStep::press(1, 0), KeyStep::wait(50), KeyStep::press(2, 0)}, KeyComboTarget::app};
    for (bool switched : {false, true}) {
        poster.setFrontProcessIdentifier(77);
        std::size_t before = poster.posted().size();
        std::optional<ActionOutcome> outcome;
        runner.pressKeys(keys, KeySender::Guard{77, [] { return std::uint64_t{5}; }, 5, {}},
                         [&](ActionOutcome done) { outcome = std::move(done); });
        if (switched) poster.setFrontProcessIdentifier(78);
        queue.advance(50ms);
        ASSERT_TRUE(outcome) << switched;
        EXPECT_EQ(*outcome, switched ? ActionOutcome::failure(L10n::t("run.keyTargetMissing"))
                                     : ActionOutcome::success());
        EXPECT_EQ(poster.posted().size() - before, switched ? 2u : 4u);
    }
}

TEST_F(ExtensionRunnerTest, LeftoversAreRemovedAtLaunch) {
    std::filesystem::create_directories(temporary / ".zub-osa" / "inner");
    std::filesystem::create_directory(temporary / ".zub-shortcut-1234");
    ASSERT_TRUE(Files::writeAtomically(temporary / ".zub-shortcut-file", "x"));
    ASSERT_TRUE(Files::writeAtomically(temporary / "keep.txt", "x"));
    std::filesystem::create_directory(temporary / "zub-shortcut-no-dot");
    TemporaryItems::removeLeftovers(temporary);
    std::vector<std::string> left;
    auto items = Files::contents(temporary);
    ASSERT_TRUE(items);
    for (const auto& item : *items)
        left.push_back(item.filename().string());
    EXPECT_EQ(left, (std::vector<std::string>{"keep.txt", "zub-shortcut-no-dot"}));
    TemporaryItems::removeLeftovers(folder.path() / "gone");

    OsaInvocation::Prepared prepared;
    prepared.temporaryFile = temporary / "keep.txt";
    TemporaryItems::removeScriptFile(prepared);
    EXPECT_FALSE(std::filesystem::exists(temporary / "keep.txt"));
    TemporaryItems::removeScriptFile(OsaInvocation::Prepared{});
}

} // namespace

} // namespace velmo
