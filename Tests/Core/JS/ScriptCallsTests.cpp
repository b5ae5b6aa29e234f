/*
 * Runs the script calls against small real programs and compares the replies they give. The
 * fixture gives each test a package folder, a separate temporary folder and a Tools value; a test
 * points the login shell, the AppleScript runner or the Shortcuts program at a shell script it has
 * just written, then checks what that script printed or recorded. Two outcomes are kept apart: a
 * refused request comes back as an ExtensionLoadError, while a program that fails, times out or
 * cannot start still gives a Reply with an error entry. The last test goes through run, where a
 * refusal becomes an error entry too.
 */
#include "Base/Environment.h"
#include "Base/Files.h"
#include "Base/Text.h"
#include "Base/UUID.h"
#include "JS/Natives/ScriptCalls.h"
#include "Locale/L10n.h"
#include "Support/TemporaryFolder.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace velmo {

namespace {

using JSScriptOps::Reply;
using JSScriptOps::Request;

// Gives "<absent>" for a missing entry and for one that holds no string, so a comparison with ""
// passes only when the reply really has an empty string there.
std::string text(const Reply& reply, const std::string& name) {
    auto found = reply.find(name);
    const std::string* value = found == reply.end() ? nullptr : found->second.stringPayload();
    return value ? *value : "<absent>";
}

// Empty for a missing entry and for one that is no number, so a status of 0 cannot be mixed up
// with no status.
std::optional<double> number(const Reply& reply, const std::string& name) {
    auto found = reply.find(name);
    const double* value = found == reply.end() ? nullptr : found->second.numberPayload();
    return value ? std::optional<double>(*value) : std::nullopt;
}

// Builds the JSON list of strings that the arguments and parameters entries take.
JSONValue texts(std::initializer_list<const char*> items) {
    JSONValue::Array list;
    for (const char* item : items)
        list.emplace_back(item);
    return list;
}

// The expected error with its one argument; comparing against it checks the key and the text put
// into the message together.
ExtensionLoadError invalid(const char* key, std::string argument) {
    return ExtensionLoadError::invalid(key, {ErrorArg(std::move(argument))});
}

// GoogleTest makes a new fixture object for each TEST_F, so the folders and the changes to tools
// do not carry over from one test to the next.
class ScriptCallsTest : public ::testing::Test {
protected:
    // Until here package is only a path. The calls put their working files under temporary, which
    // lets a test look there for leftovers.
    void SetUp() override {
        std::filesystem::create_directory(package);
        tools.temporaryDirectory = temporary.path();
    }

    // The default mode gives no right to execute; a file that is to be started needs 0700. The
    // assertion leaves only this helper, so the calling test goes on after a failed write.
    void writeFile(const std::filesystem::path& file, const std::string& contents, mode_t mode = 0600) {
        ASSERT_TRUE(Files::writeAtomically(file, contents, mode));
    }

    // Hands over tools as they are at the time of the call, so a test must set its programs first.
    // The null pointer means that the run has no cancellation.
    Expected<Reply, ExtensionLoadError> shell(const Request& request,
                                              std::chrono::milliseconds timeout = 10s) {
        return JSScriptOps::runShell(request, package, timeout, nullptr, tools);
    }

    TemporaryFolder folder;
    // Kept apart from folder, which holds the test's own programs and records: only so can a test
    // demand that this one is empty after a run.
    TemporaryFolder temporary;
    // Built from folder, so it must stay declared after it: members are initialised in the order
    // of declaration.
    std::filesystem::path package = folder.path() / "package";
    JSScriptOps::Tools tools;
};

} // namespace

// The remaining time is in seconds and is held between 100 ms and 30 s; with no deadline the upper
// bound applies. Parts of a millisecond are dropped: 1.2345 s is 1234.5 ms and gives 1234 ms.
TEST(ScriptCallLimitsTest, ProcessTimeoutFollowsTheCallsDeadline) {
    const struct {
        std::optional<double> remaining;
        std::chrono::milliseconds expected;
    } cases[] = {{std::nullopt, 30000ms}, {0.05, 100ms}, {0.0, 100ms},    {45.0, 30000ms},
                 {2.5, 2500ms},           {0.1, 100ms},  {1.2345, 1234ms}};
    // A case without a remaining time shows as -1 in the failure message.
    for (const auto& item : cases)
        EXPECT_EQ(JSScriptOps::processTimeout(item.remaining), item.expected) << item.remaining.value_or(-1);
}

// The limit is 2000 characters and the ellipsis comes on top: 2000 stay as they are, while 2001
// become 2000 and the ellipsis.
TEST(ScriptCallLimitsTest, MessagesAreCutByCharacters) {
    EXPECT_EQ(JSScriptOps::cutMessage("short"), "short");
    EXPECT_EQ(JSScriptOps::cutMessage(std::string(2000, 'x')), std::string(2000, 'x'));
    EXPECT_EQ(JSScriptOps::cutMessage(std::string(2001, 'x')), std::string(2000, 'x') + "…");
    // A character is a grapheme cluster, never a byte: "é" written as e and a combining accent.
    std::string accented;
    // Each round adds three bytes and two code points but one cluster, so a cut by bytes or by
    // code points would give another count below.
    for (int i = 0; i < 2001; ++i)
        accented += "e\xCC\x81";
    std::string cut = JSScriptOps::cutMessage(accented);
    // 2000 clusters and the ellipsis make 2001, the same count as before the cut; the check of the
    // ending is what shows that a cut took place, and that it left the last accent on its letter.
    EXPECT_EQ(Text::graphemeCount(cut), 2001u);
    EXPECT_TRUE(cut.ends_with("e\xCC\x81…"));
}

TEST_F(ScriptCallsTest, ScriptFilesMustLieInsideThePackage) {
    writeFile(package / "tool.sh", "#!/bin/sh\n");
    writeFile(folder.path() / "outside.sh", "#!/bin/sh\n");
    // This link lies in the package but its target does not. The next one has a relative target,
    // which is resolved from the link's own folder and so stays inside.
    std::filesystem::create_symlink(folder.path() / "outside.sh", package / "link.sh");
    std::filesystem::create_symlink("tool.sh", package / "inner-link.sh");
    // A link to the package folder itself: it stays inside, yet it leads to a folder and not to a
    // file.
    std::filesystem::create_directory_symlink(".", package / "self");

    // Covers a way up, an absolute path, a missing file, a link that leads out, an empty path, a
    // tilde and a folder, named directly and through a link. The error repeats the path as it was
    // given.
    for (const char* path : {"../x.sh", "/etc/hosts", "missing.sh", "link.sh", "", "~/x.sh", ".", "self"}) {
        auto found = JSScriptOps::packageFile({{"path", path}}, package);
        ASSERT_FALSE(found) << path;
        EXPECT_EQ(found.error(), invalid("error.script.notInPackage", path)) << path;
    }
    // A link that stays inside is followed, and the path keeps its link.
    for (const char* path : {"tool.sh", "inner-link.sh"}) {
        auto found = JSScriptOps::packageFile({{"path", path}}, package);
        ASSERT_TRUE(found) << path;
        // The success value is itself an optional, so the comparison wraps the path: a result can
        // be a success and still hold no path.
        EXPECT_EQ(*found, std::optional<std::filesystem::path>(package / path));
    }
    // A path entry that is not a string counts as no path at all: the call succeeds with an empty
    // optional and does not refuse the request.
    auto none = JSScriptOps::packageFile({{"path", 3}}, package);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
}

// A shell that is not known is replaced, not refused: the path of fish gives /bin/zsh, while bash
// keeps the path it was given.
TEST_F(ScriptCallsTest, LoginShellIsAKnownShellOrZsh) {
    tools.loginShell = "/usr/bin/bash";
    EXPECT_EQ(JSScriptOps::loginShell(tools), "/usr/bin/bash");
    tools.loginShell = "/usr/bin/fish";
    EXPECT_EQ(JSScriptOps::loginShell(tools), "/bin/zsh");
}

// The login shell is a stand-in that counts its starts and finds names in a folder of its own.
TEST_F(ScriptCallsTest, InterpreterNamesAreProbedOnceThroughTheLoginShell) {
    const std::filesystem::path shells = folder.path() / "shells";
    const std::filesystem::path bin = folder.path() / "bin";
    const std::filesystem::path starts = folder.path() / "starts.txt";
    std::filesystem::create_directory(shells);
    std::filesystem::create_directory(bin);
    // Each start adds one line to starts.txt. Then bin goes to the front of PATH, shift drops the
    // first argument, and the rest goes to /bin/sh -c, which takes the first of them as the
    // command and the others as its parameters.
    writeFile(shells / "sh",
              "#!/bin/sh\necho start >> '" + starts.string() + "'\nPATH='" + bin.string() +
                  "':$PATH\nexport PATH\nshift\nexec /bin/sh -c \"$@\"\n",
              0700);
    tools.loginShell = (shells / "sh").string();
    // Names are remembered for the life of the program: this test's names are its own.
    const std::string name = "velmo-interpreter-" + LibraryUUID::make();
    writeFile(bin / name, "#!/bin/sh\nexec cat\n", 0700);
    const std::string notExecutable = "velmo-plain-" + LibraryUUID::make();
    writeFile(bin / notExecutable, "text\n", 0600);

    // Counts the lines written so far; before the first start there is no file, and that counts as
    // 0.
    auto startCount = [&] {
        auto written = Files::readAll(starts);
        return written ? std::count(written->begin(), written->end(), '\n') : 0;
    };
    // The first call starts the shell; the second is answered from memory, so the count stays at
    // 1.
    EXPECT_EQ(JSScriptOps::resolveInterpreter(name, 10s, nullptr, tools), (bin / name).string());
    EXPECT_EQ(startCount(), 1);
    EXPECT_EQ(JSScriptOps::resolveInterpreter(name, 10s, nullptr, tools), (bin / name).string());
    EXPECT_EQ(startCount(), 1);
    // Found by the shell but not executable: nothing, and nothing remembered.
    EXPECT_EQ(JSScriptOps::resolveInterpreter(notExecutable, 10s, nullptr, tools), std::nullopt);
    EXPECT_EQ(JSScriptOps::resolveInterpreter(notExecutable, 10s, nullptr, tools), std::nullopt);
    // Each of the two failed lookups started the shell again: 1 + 2 = 3.
    EXPECT_EQ(startCount(), 3);
    // Known nowhere: nothing.
    EXPECT_EQ(JSScriptOps::resolveInterpreter("velmo-missing-" + LibraryUUID::make(), 10s, nullptr, tools),
              std::nullopt);

    // Absolute names are taken as given, other forms never reach the shell.
    EXPECT_EQ(JSScriptOps::resolveInterpreter("/usr/bin/python3", 10s, nullptr, tools), "/usr/bin/python3");
    // The length 7 keeps the zero byte and what follows it; built from the literal alone, the
    // string would end after "py".
    for (const std::string& refused :
         std::vector<std::string>{"./python3", "-c", "", std::string("py\0thon", 7)})
        EXPECT_EQ(JSScriptOps::resolveInterpreter(refused, 10s, nullptr, tools), std::nullopt) << refused;
    // The fourth start belongs to the unknown name; neither the absolute name nor the refused ones
    // added one.
    EXPECT_EQ(startCount(), 4);

    // Seen through runShell, an interpreter that cannot be resolved refuses the whole request and
    // is named as it was given.
    auto missing = shell({{"interpreter", "./python3"}, {"source", "print(1)"}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), invalid("error.script.interpreterNotFound", "./python3"));
}

TEST_F(ScriptCallsTest, InlineScriptsReachTheInterpreterOnStandardInput) {
    // The prefix and the source are joined by a line feed; an empty prefix adds no empty line, and
    // with neither the input is empty. In the last case set -eu would stop the script if LANG were
    // not set.
    const struct {
        Request request;
        std::string stdout;
    } cases[] = {
        {{{"interpreter", "/bin/cat"}, {"prefix", "set -e"}, {"source", "echo hi"}}, "set -e\necho hi"},
        {{{"interpreter", "/bin/cat"}, {"prefix", ""}, {"source", "echo hi"}}, "echo hi"},
        {{{"interpreter", "/bin/cat"}}, ""},
        // Arguments and input belong to script files only.
        {{{"interpreter", "/bin/cat"},
          {"source", "x"},
          {"arguments", texts({"/etc/hosts"})},
          {"stdin", "in"}},
         "x"},
        {{{"interpreter", "/bin/sh"}, {"prefix", "set -eu"}, {"source", "echo \"$PWD\"; echo $LANG"}},
         "PACKAGE\nen_US.UTF-8\n"},
    };
    for (const auto& item : cases) {
        auto reply = shell(item.request);
        ASSERT_TRUE(reply);
        // The package path is known only at run time, so the table holds a word that is replaced
        // here. The match shows that the script runs with the package as its working folder.
        std::string expected = Text::replacingAll(item.stdout, "PACKAGE", package.string());
        EXPECT_EQ(text(*reply, "stdout"), expected);
        EXPECT_EQ(text(*reply, "stderr"), "");
        EXPECT_EQ(number(*reply, "status"), 0.0);
        // A script that ends with status 0 has no error entry, not even an empty one.
        EXPECT_FALSE(reply->contains("error"));
    }

    // Inline text cannot start itself, so a source without an interpreter is refused.
    auto needsInterpreter = shell({{"source", "echo hi"}});
    ASSERT_FALSE(needsInterpreter);
    EXPECT_EQ(needsInterpreter.error(), ExtensionLoadError::invalid("error.script.runShellNeedsInterpreter"));
}

TEST_F(ScriptCallsTest, ScriptFilesRunThemselvesOrThroughTheInterpreter) {
    // Prints each argument followed by a bar and then copies its input, so the output shows that
    // "a b" arrived as one argument and that the input came too.
    writeFile(package / "run.sh", "#!/bin/sh\nprintf '%s|' \"$@\"; cat\n", 0700);
    writeFile(package / "plain.sh", "printf '%s|' \"$@\"\n", 0700);
    writeFile(package / "private.sh", "#!/bin/sh\necho no\n", 0600);

    auto itself = shell({{"path", "run.sh"}, {"arguments", texts({"a b", "c"})}, {"stdin", "input"}});
    ASSERT_TRUE(itself);
    EXPECT_EQ(text(*itself, "stdout"), "a b|c|input");

    // plain.sh has no #! line, which does not matter when the interpreter is named.
    auto interpreted = shell({{"interpreter", "/bin/sh"}, {"path", "plain.sh"}, {"arguments", texts({"1"})}});
    ASSERT_TRUE(interpreted);
    EXPECT_EQ(text(*interpreted, "stdout"), "1|");

    // To run by itself a file needs both a #! line and the right to execute: plain.sh lacks the
    // first, private.sh the second.
    for (const char* path : {"plain.sh", "private.sh"}) {
        auto refused = shell({{"path", path}});
        ASSERT_FALSE(refused) << path;
        EXPECT_EQ(refused.error(), ExtensionLoadError::invalid("error.script.interpreterNeeded")) << path;
    }
    // Naming an interpreter does not lift the rule that the file must lie in the package.
    auto outside = shell({{"interpreter", "/bin/sh"}, {"path", "../run.sh"}});
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error(), invalid("error.script.notInPackage", "../run.sh"));
}

TEST_F(ScriptCallsTest, EnvironmentAndShellModes) {
    // In a list of NAME=value entries the name A=B with the value x would read as A with the value
    // B=x. The length 3 keeps the zero byte in the last name.
    for (const std::string& key : {std::string("A=B"), std::string(), std::string("A\0B", 3)}) {
        auto refused = shell({{"interpreter", "/bin/sh"}, {"env", JSONValue::Object{{key, "x"}}}});
        ASSERT_FALSE(refused) << key;
        EXPECT_EQ(refused.error(), ExtensionLoadError::invalid("error.script.badEnvName"));
    }

    tools.loginShell = "/bin/sh";
    // The value holds an equals sign on purpose: only the first one in an entry parts name and
    // value.
    const JSONValue::Object env = {{"VELMO_VALUE", "a=b"}, {"PATH", "/usr/bin:/bin"}};
    // Mode none (and every unknown word) gives only the minimal environment and the additions.
    for (const char* mode : {"none", "interactive"}) {
        auto reply = shell({{"interpreter", "/usr/bin/env"}, {"shellMode", mode}, {"env", env}});
        ASSERT_TRUE(reply) << mode;
        EXPECT_EQ(text(*reply, "stdout"), "LANG=en_US.UTF-8\nPATH=/usr/bin:/bin\nVELMO_VALUE=a=b\n") << mode;
    }
    // Login modes keep the program's own environment under the additions; its home here is the
    // test's folder, so the login shell reads no real profile.
    Environment::ScopedOverride own(
        {{"VELMO_OWN", "kept"}, {"HOME", folder.path().string()}, {"PATH", "/usr/bin:/bin"}});
    // The upper-case word shows that letter case does not matter in the mode. The override ends
    // with its object, so own must live until these runs are over.
    for (const char* mode : {"LOGIN", "nonlogin"}) {
        auto reply = shell({{"interpreter", "/bin/sh"},
                            {"shellMode", mode},
                            {"env", env},
                            {"source", "echo \"$VELMO_VALUE\" \"$VELMO_OWN\" \"$HOME\""}});
        ASSERT_TRUE(reply) << mode;
        EXPECT_EQ(text(*reply, "stdout"), "a=b kept " + folder.path().string() + "\n") << mode;
    }
}

TEST_F(ScriptCallsTest, FailedAndStoppedScripts) {
    // A status other than 0 is still a successful call. The script wrote nothing to stderr, so the
    // error falls back to a text with the exit code, and the output made before the exit is kept.
    auto silent = shell({{"interpreter", "/bin/sh"}, {"source", "echo out; exit 3"}});
    ASSERT_TRUE(silent);
    EXPECT_EQ(text(*silent, "error"), L10n::f("error.script.exitCode", {std::int64_t{3}}));
    EXPECT_EQ(number(*silent, "status"), 3.0);
    EXPECT_EQ(text(*silent, "terminationReason"), "exit");
    EXPECT_EQ(text(*silent, "stdout"), "out\n");
    EXPECT_EQ(text(*silent, "stderr"), "");

    // When there is text on stderr it becomes the error, trimmed at both ends; the stderr entry
    // keeps its spaces and line feed.
    auto loud = shell({{"interpreter", "/bin/sh"}, {"source", "echo '  broken  ' >&2; exit 1"}});
    ASSERT_TRUE(loud);
    EXPECT_EQ(text(*loud, "error"), "broken");
    EXPECT_EQ(text(*loud, "stderr"), "  broken  \n");

    // The format prints one x for each argument and nothing of the argument itself, so seq 5000
    // makes 5000 letters. Both entries are cut to 2000 and the ellipsis.
    auto long_ = shell({{"interpreter", "/bin/sh"}, {"source", "printf 'x%.0s' $(seq 5000) >&2; exit 1"}});
    ASSERT_TRUE(long_);
    EXPECT_EQ(text(*long_, "stderr"), std::string(2000, 'x') + "…");
    EXPECT_EQ(text(*long_, "error"), std::string(2000, 'x') + "…");

    // With exec, sleep takes over the shell's own process, so stopping that process leaves no
    // child running. Of the status only its presence is checked.
    auto slow = shell({{"interpreter", "/bin/sh"}, {"source", "exec sleep 5"}}, 50ms);
    ASSERT_TRUE(slow);
    EXPECT_EQ(text(*slow, "error"), L10n::t("error.script.timeout"));
    EXPECT_EQ(text(*slow, "terminationReason"), "uncaughtSignal");
    EXPECT_TRUE(number(*slow, "status"));

    // A program that cannot start: the runner's message is the error, with status -1.
    tools.loginShell = (folder.path() / "zsh").string();
    // /bin/sh exists, but no file zsh was written to the folder: the missing program is the login
    // shell that the login mode goes through.
    auto unstartable = shell({{"interpreter", "/bin/sh"}, {"shellMode", "login"}});
    ASSERT_TRUE(unstartable);
    EXPECT_EQ(number(*unstartable, "status"), -1.0);
    EXPECT_EQ(text(*unstartable, "terminationReason"), "exit");
    EXPECT_EQ(text(*unstartable, "error"),
              L10n::f("error.process.launchFailed", {FormatArg(std::string(std::strerror(ENOENT)))}));
}

// AppleScript runs through a stand-in runner; the system's path has none on this platform.
TEST_F(ScriptCallsTest, AppleScriptRuns) {
    const std::filesystem::path runner = folder.path() / "osascript";
    // Reads all its input and acts on it: three words fail or hang, other text is printed after
    // the arguments, each closed by a bar, with two line feeds at the end.
    writeFile(runner,
              "#!/bin/sh\n"
              "input=$(cat)\n"
              "case \"$input\" in\n"
              "  fail) echo '0:4: execution error: Not allowed. (-1743)' >&2; exit 1 ;;\n"
              "  plain) echo 'something went wrong' >&2; exit 1 ;;\n"
              "  slow) exec sleep 5 ;;\n"
              "esac\n"
              "printf '%s|' \"$@\"; printf '%s\\n\\n' \"$input\"\n",
              0700);
    tools.osascript = runner.string();
    // Takes tools by reference, so the change of the runner near the end of the test reaches it.
    auto run = [&](const Request& request, std::chrono::milliseconds timeout = 10s) {
        return JSScriptOps::runAppleScript(request, package, timeout, nullptr, tools);
    };

    // The text goes in on standard input; one of the two closing line feeds is taken off.
    auto inline_ = run({{"source", "a"}});
    ASSERT_TRUE(inline_);
    EXPECT_EQ(*inline_, (Reply{{"result", "-|a\n"}}));
    // The position and the words "execution error:" are dropped from the front, and the number in
    // brackets becomes an entry of its own.
    auto failed = run({{"source", "fail"}});
    ASSERT_TRUE(failed);
    EXPECT_EQ(*failed, (Reply{{"error", "Not allowed."}, {"errorNumber", -1743}}));
    // A message without that form is kept whole and gets the number -1.
    auto unnumbered = run({{"source", "plain"}});
    ASSERT_TRUE(unnumbered);
    EXPECT_EQ(*unnumbered, (Reply{{"error", "something went wrong"}, {"errorNumber", -1}}));
    // A timeout gives the error alone, without an errorNumber.
    auto slow = run({{"source", "slow"}}, 50ms);
    ASSERT_TRUE(slow);
    EXPECT_EQ(*slow, (Reply{{"error", L10n::t("error.script.timeout")}}));

    // Script files by their ending, in any letter case; a compiled script is the runner's argument.
    writeFile(package / "Tool.SCPT", "compiled");
    writeFile(package / "tool.scptd", "bundle");
    writeFile(package / "tool.txt", "text");
    // The space before the name is trimmed and .SCPT counts as .scpt. The output holds the full
    // path and no text after the bar: nothing came in on standard input.
    auto compiled = run({{"path", " Tool.SCPT"}});
    ASSERT_TRUE(compiled);
    EXPECT_EQ(text(*compiled, "result"), (package / "Tool.SCPT").string() + "|\n");
    // Both files exist, so it is their ending that is refused; .scptd shows that starting with
    // .scpt is not enough.
    for (const char* path : {"tool.scptd", "tool.txt"}) {
        auto refused = run({{"path", path}});
        ASSERT_FALSE(refused) << path;
        EXPECT_EQ(refused.error(), invalid("error.script.notAppleScriptFile", path));
    }
    auto outside = run({{"path", "../x.scpt"}});
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error(), invalid("error.script.notInPackage", "../x.scpt"));

    // A handler call writes the text to a file of its own, which is gone after the run.
    auto handler =
        run({{"source", "on greet(x)\nend greet"}, {"handler", "greet"}, {"parameters", texts({"p"})}});
    ASSERT_TRUE(handler);
    // is_empty throws for a path that does not exist, so this also demands that the .zub-osa
    // folder was made and kept.
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path() / ".zub-osa"));

    tools.osascript = std::string(OsaInvocation::program);
    auto missing = run({{"source", "a"}});
    ASSERT_TRUE(missing);
    EXPECT_EQ(number(*missing, "errorNumber"), -1.0);
    EXPECT_EQ(text(*missing, "error"),
              L10n::f("error.process.launchFailed", {FormatArg(std::string(std::strerror(ENOENT)))}));
}

// Shortcuts run through a stand-in program that records its arguments and acts on the name.
TEST_F(ScriptCallsTest, ShortcutRuns) {
    const std::filesystem::path program = folder.path() / "shortcuts";
    const std::filesystem::path record = folder.path() / "arguments.txt";
    // Writes its arguments one to a line and replaces the record of the run before. It relies on
    // their places: the second is the name, the fourth the output file, the eighth the input file.
    writeFile(program,
              "#!/bin/sh\n"
              "printf '%s\\n' \"$@\" > '" +
                  record.string() +
                  "'\n"
                  "case \"$2\" in\n"
                  "  upper) tr a-z A-Z < \"$8\" > \"$4\" ;;\n"
                  "  broken) echo '  no such shortcut  ' >&2; exit 1 ;;\n"
                  "  slow) exec sleep 5 ;;\n"
                  "esac\n",
              0700);
    tools.shortcuts = program.string();
    auto run = [&](const Request& request, std::chrono::milliseconds timeout = 10s) {
        return JSScriptOps::runShortcut(request, timeout, nullptr, tools);
    };

    auto upper = run({{"name", "upper"}, {"input", "make me loud"}});
    ASSERT_TRUE(upper);
    EXPECT_EQ(*upper, (Reply{{"result", "MAKE ME LOUD"}}));
    // Splitting at white space gives the arguments back only as long as the temporary path itself
    // has none.
    std::vector<std::string> arguments =
        Text::splitWords(*Files::readAll(record), Text::Whitespace::whiteSpaceAndNewlines);
    // Must stay an assertion that ends the test: the lines below read by index up to 7.
    ASSERT_EQ(arguments.size(), 8u);
    EXPECT_EQ(arguments[0], "run");
    EXPECT_EQ(arguments[1], "upper");
    EXPECT_EQ(arguments[2], "-o");
    // The part between the prefix and the file name is not fixed here; the input file is then
    // expected in the same folder.
    EXPECT_TRUE(arguments[3].starts_with((temporary.path() / ".zub-shortcut-").string()) &&
                arguments[3].ends_with("/output.txt"))
        << arguments[3];
    EXPECT_EQ(arguments[4], "--output-type");
    EXPECT_EQ(arguments[5], "public.plain-text");
    EXPECT_EQ(arguments[6], "-i");
    EXPECT_EQ(std::filesystem::path(arguments[7]),
              std::filesystem::path(arguments[3]).parent_path() / "input.txt");

    // Without input nothing is passed for it; without an output file the result is empty.
    auto quiet = run({{"name", "quiet"}});
    ASSERT_TRUE(quiet);
    EXPECT_EQ(*quiet, (Reply{{"result", ""}}));
    // Six are left: run, the name, -o with its file and --output-type with its type; only -i and
    // its file are gone.
    EXPECT_EQ(Text::splitWords(*Files::readAll(record), Text::Whitespace::whiteSpaceAndNewlines).size(), 6u);

    auto broken = run({{"name", "broken"}});
    ASSERT_TRUE(broken);
    EXPECT_EQ(*broken, (Reply{{"error", L10n::f("error.script.shortcutFailed",
                                                {FormatArg(std::string("broken")),
                                                 FormatArg(std::string("no such shortcut"))})}}));
    auto slow = run({{"name", "slow"}}, 50ms);
    ASSERT_TRUE(slow);
    EXPECT_EQ(*slow,
              (Reply{{"error", L10n::f("error.script.shortcutTimeout", {FormatArg(std::string("slow"))})}}));
    // No run leaves its folder behind.
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));

    // After run, a name with a leading dash would be read as an option. An empty and a missing
    // name get the same error.
    for (const Request& request : {Request{{"name", "-h"}}, Request{{"name", ""}}, Request{}}) {
        auto refused = run(request);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), ExtensionLoadError::invalid("error.script.badShortcutName"));
    }

    // The system's path has no Shortcuts program on this platform: the launch failure.
    tools.shortcuts = "/usr/bin/shortcuts";
    auto missing = run({{"name", "upper"}});
    ASSERT_TRUE(missing);
    EXPECT_TRUE(text(*missing, "error").find(std::strerror(ENOENT)) != std::string::npos)
        << text(*missing, "error");
    // The folder made for a run is gone after a failed launch too.
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

// run returns a Reply in every case here: an unknown call name and a refused request each become a
// lone error entry. On success echo prints just a line feed, and the reply has neither an error
// nor a terminationReason.
TEST_F(ScriptCallsTest, RepliesOfAdmittedCalls) {
    EXPECT_EQ(JSScriptOps::run("format-disk", {}, package, 10s, nullptr, tools),
              (Reply{{"error", L10n::t("error.request.unknown")}}));
    EXPECT_EQ(JSScriptOps::run("shell", {{"source", "x"}}, package, 10s, nullptr, tools),
              (Reply{{"error", L10n::t("error.script.runShellNeedsInterpreter")}}));
    EXPECT_EQ(JSScriptOps::run("shell", {{"interpreter", "/bin/echo"}}, package, 10s, nullptr, tools),
              (Reply{{"stdout", "\n"}, {"stderr", ""}, {"status", 0}}));
    // A stopped run starts nothing: the runner's refusal is the reply.
    auto cancelled = std::make_shared<ProcessCancellation>();
    // Cancelled before the call, so echo never prints. The reply has the shape of a failed launch:
    // status -1 and the reason exit.
    cancelled->cancel();
    EXPECT_EQ(JSScriptOps::run("shell", {{"interpreter", "/bin/echo"}}, package, 10s, cancelled, tools),
              (Reply{{"stdout", ""},
                     {"stderr", L10n::t("error.process.cancelled")},
                     {"status", -1},
                     {"error", L10n::t("error.process.cancelled")},
                     {"terminationReason", "exit"}}));
}

} // namespace velmo
