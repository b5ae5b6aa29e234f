/*
 * Checks how ShellInvocation::make() turns a script, an optional interpreter and a shell mode into
 * a ProcessSpec, and then runs some of these specs through ProcessRunner. The fixture holds the
 * three things make() draws on: the script folder, the base environment and the ScriptInput. Tests
 * change these members first and call the make() helper afterwards, since it reads them at the
 * time of the call. An inline script travels on standard input, while a script file is passed by
 * path, which leaves standard input free for a chosen variable.
 */
#include "Base/Files.h"
#include "Locale/L10n.h"
#include "Run/ShellInvocation.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

// With sh -c the first argument after the command is $0 and the rest are $@. Followed by "/bin/sh"
// and "/x/run.sh", this runs /bin/sh with that path. The quotes keep a path with blanks in one
// piece, and exec puts the interpreter in the shell's place, so signals and the exit code are its
// own.
const std::string shellCommand = "exec \"$0\" \"$@\"";

// gtest creates a new fixture for each test, so changes to the members and files in the folder do
// not carry over to the next one.
class ShellInvocationTest : public testing::Test {
protected:
    // The text holds quotes and a command substitution, so it would come out changed if a shell
    // ever evaluated it.
    ShellInvocationTest() : input(ActionMatch("it's \"quoted\" $(rm -rf ~)", "full")) {
        input.options = {{"lang", "de"}};
    }

    // The execute bit matters because it helps decide whether a file is run directly. A failed
    // assertion here leaves just this helper, and the calling test goes on.
    void writeScript(const std::string& name, const std::string& text, bool executable) {
        ASSERT_TRUE(Files::writeAtomically(folder.path() / name, text, executable ? 0700 : 0600));
    }

    ProcessSpec make(const ScriptSource& source, ShellMode mode, std::optional<std::string> interpreter = {},
                     std::optional<std::string> stdinVariable = {}, std::string_view shell = "/bin/sh") {
        return ShellInvocation::make(source, interpreter, stdinVariable, mode, folder.path(), shell, base,
                                     input);
    }

    TemporaryFolder folder;
    ScriptInput input;
    // DURADOR_TEXT is there to be overwritten, and the PATH of /x holds no usual programs, so
    // tests that run commands set a real one first.
    std::map<std::string, std::string> base = {
        {"HOME", "/home/someone"}, {"DURADOR_TEXT", "stale"}, {"PATH", "/x"}};
};

TEST_F(ShellInvocationTest, InlineScriptInEachMode) {
    const ScriptSource source = ScriptSource::inlineScript("echo hi");
    ProcessSpec login = make(source, ShellMode::login, {}, {}, "/bin/zsh");
    EXPECT_EQ(login.executable, "/bin/zsh");
    // The interpreter has no file argument, so /bin/sh reads the script from standard input, where
    // make() has put it.
    EXPECT_EQ(login.arguments, (std::vector<std::string>{"-l", "-c", shellCommand, "/bin/sh"}));
    EXPECT_EQ(login.stdin, "echo hi");
    EXPECT_EQ(login.currentDirectory, folder.path().string());
    ASSERT_TRUE(login.environment);
    EXPECT_EQ(login.environment->at("HOME"), "/home/someone");
    EXPECT_EQ(login.environment->at("PATH"), "/x");
    // The script's own variable replaces a base entry of the same name.
    EXPECT_EQ(login.environment->at("DURADOR_TEXT"), input.match.text());
    EXPECT_EQ(login.environment->at("DURADOR_OPTION_LANG"), "de");

    ProcessSpec nonlogin = make(source, ShellMode::nonlogin, {}, {}, "/bin/zsh");
    EXPECT_EQ(nonlogin.arguments, (std::vector<std::string>{"-c", shellCommand, "/bin/sh"}));

    // Without a shell the interpreter is started directly, so its bare name has to be resolved
    // here to a full path.
    ProcessSpec none = make(source, ShellMode::none, "env");
    EXPECT_EQ(none.executable, "/usr/bin/env");
    EXPECT_TRUE(none.arguments.empty());
    EXPECT_EQ(none.stdin, "echo hi");
    ASSERT_TRUE(none.environment);
    EXPECT_EQ(none.environment->at("PATH"), ShellInvocation::minimalPath);
    EXPECT_FALSE(none.environment->contains("HOME"));
    EXPECT_EQ(none.environment->at("DURADOR_TEXT"), input.match.text());
    // In this mode nothing of the base environment may come through: HOME is gone and PATH is the
    // fixed minimal one.
    for (const auto& [name, value] : *none.environment)
        EXPECT_TRUE(name == "PATH" || name.starts_with("DURADOR_")) << name;
}

// The last part of the path decides, and it must match as a whole: "bash" is accepted in any
// folder, but "bash5" is not. Shells that are not recognised, and an empty setting, fall back to
// /bin/zsh.
TEST_F(ShellInvocationTest, UserShellChoice) {
    const struct {
        const char* userShell;
        const char* used;
    } cases[] = {
        {"/opt/homebrew/bin/bash", "/opt/homebrew/bin/bash"},
        {"/bin/dash", "/bin/dash"},
        {"ksh", "ksh"},
        {"/usr/bin/fish", "/bin/zsh"},
        {"/bin/bash5", "/bin/zsh"},
        {"", "/bin/zsh"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(make(ScriptSource::inlineScript("x"), ShellMode::nonlogin, {}, {}, c.userShell).executable,
                  c.used)
            << c.userShell;
    }
    // The value depends on the machine, so the test asks merely that there is one.
    EXPECT_FALSE(ShellInvocation::userShell().empty());
}

TEST_F(ShellInvocationTest, FileScriptCommandAndInput) {
    // The three files separate the two conditions for running a file directly: run.sh has a #!
    // line and the execute bit, plain.sh lacks the #! line and readonly.sh lacks the bit.
    writeScript("run.sh", "#!/bin/sh\necho run\n", true);
    writeScript("plain.sh", "echo plain\n", true);
    writeScript("readonly.sh", "#!/bin/sh\necho x\n", false);
    const std::string run = (folder.path() / "run.sh").string();
    const std::string plain = (folder.path() / "plain.sh").string();
    const std::string readonly = (folder.path() / "readonly.sh").string();

    EXPECT_EQ(make(ScriptSource::file("run.sh"), ShellMode::none).arguments, std::vector<std::string>{});
    EXPECT_EQ(make(ScriptSource::file("run.sh"), ShellMode::none).executable, run);
    // Without a #! line the system would not know how to start the file, so /bin/sh is given its
    // path as an argument.
    EXPECT_EQ(make(ScriptSource::file("plain.sh"), ShellMode::none).executable, "/bin/sh");
    EXPECT_EQ(make(ScriptSource::file("plain.sh"), ShellMode::none).arguments,
              std::vector<std::string>{plain});
    EXPECT_EQ(make(ScriptSource::file("readonly.sh"), ShellMode::nonlogin).arguments,
              (std::vector<std::string>{"-c", shellCommand, "/bin/sh", readonly}));
    // A named interpreter takes precedence, even for a file that could run by itself.
    EXPECT_EQ(make(ScriptSource::file("run.sh"), ShellMode::nonlogin, "/opt/python3").arguments,
              (std::vector<std::string>{"-c", shellCommand, "/opt/python3", run}));
    // A missing file still makes a spec; the shell reports it when it runs.
    EXPECT_EQ(make(ScriptSource::file("gone.sh"), ShellMode::none).arguments,
              std::vector<std::string>{(folder.path() / "gone.sh").string()});

    // No variable chosen means no input text at all, whereas an unknown name gives an empty text.
    // The name is folded, so "Text" finds "text".
    EXPECT_EQ(make(ScriptSource::file("run.sh"), ShellMode::none).stdin, std::nullopt);
    EXPECT_EQ(make(ScriptSource::file("run.sh"), ShellMode::none, {}, "Text").stdin, input.match.text());
    EXPECT_EQ(make(ScriptSource::file("run.sh"), ShellMode::none, {}, "no such thing").stdin, "");
    // Standard input already carries the inline script, so the chosen variable is ignored.
    EXPECT_EQ(make(ScriptSource::inlineScript("cat"), ShellMode::none, {}, "text").stdin, "cat");
}

// A name with a slash is returned untouched, whether or not the file exists. A bare name that is
// not found also comes back as it is, and the failure then shows up at launch.
TEST(ShellInvocationResolveTest, SearchesTheMinimalPathOnly) {
    EXPECT_EQ(ShellInvocation::resolveExecutable("env"), "/usr/bin/env");
    EXPECT_EQ(ShellInvocation::resolveExecutable("./env"), "./env");
    EXPECT_EQ(ShellInvocation::resolveExecutable("/opt/none/osascript"), "/opt/none/osascript");
    EXPECT_EQ(ShellInvocation::resolveExecutable("velmo-no-such-program"), "velmo-no-such-program");
}

// Real runs through /bin/sh: the selected text arrives through the environment and standard input
// and is never interpreted as shell text.
TEST_F(ShellInvocationTest, RunsThroughTheShell) {
    // With the fixture's PATH of /x the non-login shell would not find cat.
    base["PATH"] = std::string(ShellInvocation::minimalPath);
    writeScript("echo-text.sh", "printf '%s|%s|' \"$DURADOR_TEXT\" \"$DURADOR_OPTION_LANG\"; cat; pwd\n",
                false);
    // The three modes must give the same output, though they reach the script by different routes.
    for (ShellMode mode : {ShellMode::login, ShellMode::nonlogin, ShellMode::none}) {
        ProcessResult result = ProcessRunner::execute(
            make(ScriptSource::file("echo-text.sh"), mode, {}, "text"), ShellInvocation::timeout);
        EXPECT_EQ(result.exitCode, 0) << result.stderr;
        // printf writes the text and the option, cat copies the text from standard input without a
        // line break, and pwd follows directly with the script folder.
        EXPECT_EQ(result.stdout,
                  input.match.text() + "|de|" + input.match.text() + folder.path().string() + "\n")
            << rawValue(mode);
    }

    ProcessResult inlineRun =
        ProcessRunner::execute(make(ScriptSource::inlineScript("echo \"$PATH\"; exit 3"), ShellMode::none),
                               ShellInvocation::timeout);
    // The script's own exit code comes back unchanged, not merged into a general failure.
    EXPECT_EQ(inlineRun.exitCode, 3);
    EXPECT_EQ(inlineRun.stdout, std::string(ShellInvocation::minimalPath) + "\n");

    ProcessResult missing = ProcessRunner::execute(
        make(ScriptSource::inlineScript("x"), ShellMode::none, "velmo-no-such-interpreter"),
        ShellInvocation::timeout);
    EXPECT_EQ(missing.exitCode, -1);
}

// A selection reaches the script in its DURADOR_ variables, each one environment entry that Linux
// takes only up to 128 KiB: a long selection runs while each of them fits, and a longer one ends
// before anything starts. (Letters only, so that the URL-encoded copy is as long as the text.)
TEST_F(ShellInvocationTest, LongSelectionsRunOrEndBeforeStarting) {
    base["PATH"] = std::string(ShellInvocation::minimalPath);
    struct Case {
        std::size_t bytes;
        bool runs;
    } cases[] = {{120 * 1024, true}, {200 * 1024, false}};
    // 120 KiB are 122,880 bytes. Even behind the longest name, DURADOR_URLENCODED_TEXT=, with its
    // terminator, that makes 122,905, below the 131,072 Linux takes. 200 KiB are 204,800 and
    // exceed it alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string text(c.bytes, 'a');
        input = ScriptInput(ActionMatch(text, text));
        const auto marker = folder.path() / "started";
        // Both rows use one folder, so the marker of the run that succeeded must go before the run
        // that should not start.
        std::filesystem::remove(marker);
        // The relative path works because the script starts in the folder. The script prints the
        // length of the variable, which proves that the text arrived complete without sending it
        // back.
        ProcessSpec spec = make(ScriptSource::inlineScript(": > started; printf %s \"${#DURADOR_TEXT}\""),
                                ShellMode::nonlogin);
        // The text appears in three variables, about 600 KiB for the longer row. That is still
        // within the total budget, so the refusal comes from the limit on a single entry.
        ASSERT_LE(ProcessRunner::argumentSize(spec), ProcessRunner::argumentBudget);
        ProcessResult result = ProcessRunner::execute(spec, ShellInvocation::timeout);
        if (c.runs) {
            EXPECT_EQ(result.exitCode, 0) << result.stderr;
            EXPECT_EQ(result.stdout, std::to_string(c.bytes));
        } else {
            EXPECT_EQ(result, (ProcessResult{-1, "", L10n::t("error.process.inputTooLarge"), false, false}));
        }
        EXPECT_EQ(std::filesystem::exists(marker), c.runs);
    }
}

} // namespace

} // namespace velmo
