#include "Locale/AppLanguage.h"
#include "Locale/Localizer.h"
#include "Run/OsaInvocation.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace velmo {

namespace {

class OsaInvocationTest : public testing::Test {
protected:
    OsaInvocationTest() : input(ActionMatch("say \"hi\" \\ now\nend", "full")) {
        std::filesystem::create_directory(package);
        std::filesystem::create_directory(temporary);
    }

    Expected<OsaInvocation::Prepared, FileError> make(const ScriptSource& source,
                                                      const std::optional<std::string>& handler = {},
                                                      const std::vector<std::string>& parameters = {},
                                                      const ScriptInput* with = nullptr) {
        return OsaInvocation::make(source, handler, parameters, package, with, temporary);
    }

    std::vector<std::string> wrapperArguments() {
        std::vector<std::string> arguments;
        for (const std::string& line : OsaInvocation::handlerWrapper()) {
            arguments.push_back("-e");
            arguments.push_back(line);
        }
        return arguments;
    }

    TemporaryFolder folder;
    std::filesystem::path package = folder.path() / "package";
    std::filesystem::path temporary = folder.path() / "private";
    ScriptInput input;
};

TEST_F(OsaInvocationTest, WholeScriptRuns) {
    auto inlineRun =
        make(ScriptSource::inlineScript("return {durador text}"), std::nullopt, {"ignored"}, &input);
    ASSERT_TRUE(inlineRun);
    EXPECT_EQ(inlineRun->spec.executable, "/usr/bin/osascript");
    EXPECT_EQ(inlineRun->spec.arguments, std::vector<std::string>{"-"});
    // Inside a string literal the text cannot end it: quote, backslash and line feed are escaped.
    EXPECT_EQ(inlineRun->spec.stdin, "return say \\\"hi\\\" \\\\ now\\nend");
    EXPECT_EQ(inlineRun->spec.currentDirectory, package.string());
    EXPECT_EQ(inlineRun->spec.environment, std::nullopt);
    EXPECT_EQ(inlineRun->temporaryFile, std::nullopt);

    auto compiled = make(ScriptSource::file("Tools.SCPT"));
    ASSERT_TRUE(compiled);
    EXPECT_EQ(compiled->spec.arguments, std::vector<std::string>{(package / "Tools.SCPT").string()});
    EXPECT_EQ(compiled->spec.stdin, std::nullopt);

    ASSERT_TRUE(Files::writeAtomically(package / "run.applescript", "display dialog \"{durador app name}\""));
    auto text = make(ScriptSource::file("run.applescript"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->spec.arguments, std::vector<std::string>{"-"});
    EXPECT_EQ(text->spec.stdin, "display dialog \"{durador app name}\"");

    // Not UTF-8: read as Mac OS Roman (0x8A is "ä", 0xA5 is "•").
    ASSERT_TRUE(Files::writeAtomically(package / "old.applescript", "say \"\x8A\xA5\""));
    auto old = make(ScriptSource::file("old.applescript"));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->spec.stdin, "say \"ä•\"");

    auto missing = make(ScriptSource::file("gone.applescript"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
}

TEST_F(OsaInvocationTest, HandlerCalls) {
    auto compiled = make(ScriptSource::file("lib.scptd"), "convert", {"a", "b"});
    ASSERT_TRUE(compiled);
    std::vector<std::string> expected = wrapperArguments();
    ASSERT_EQ(expected.size(), 52u);
    expected.insert(expected.end(), {(package / "lib.scptd").string(), "convert", "a", "b"});
    EXPECT_EQ(compiled->spec.arguments, expected);
    EXPECT_EQ(compiled->temporaryFile, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(temporary / ".zub-osa"));

    auto text = make(ScriptSource::inlineScript("on convert(x)\nreturn \"{durador text}\"\nend convert"),
                     "convert", {"text", "no such variable", "TEXT"}, &input);
    ASSERT_TRUE(text);
    ASSERT_TRUE(text->temporaryFile);
    const std::filesystem::path file = *text->temporaryFile;
    EXPECT_EQ(file.parent_path(), temporary / ".zub-osa");
    EXPECT_EQ(file.extension(), ".applescript");
    EXPECT_EQ(file.stem().string().size(), 36u);
    EXPECT_EQ(*Files::readAll(file), "on convert(x)\nreturn \"say \\\"hi\\\" \\\\ now\\nend\"\nend convert");
    EXPECT_EQ(std::filesystem::status(file.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    ASSERT_EQ(text->spec.arguments.size(), 52u + 2 + 3);
    EXPECT_EQ(
        std::vector<std::string>(text->spec.arguments.begin() + 52, text->spec.arguments.end()),
        (std::vector<std::string>{file.string(), "convert", input.match.text(), "", input.match.text()}));
    EXPECT_EQ(text->spec.stdin, std::nullopt);

    // A second run gets a file of its own.
    auto again = make(ScriptSource::inlineScript("x"), "h");
    ASSERT_TRUE(again);
    EXPECT_NE(again->temporaryFile, text->temporaryFile);
}

TEST_F(OsaInvocationTest, RefusesATemporaryFolderThatIsNotOurs) {
    std::filesystem::create_directory(folder.path() / "elsewhere");
    std::filesystem::create_directory_symlink(folder.path() / "elsewhere", temporary / ".zub-osa");
    auto linked = make(ScriptSource::inlineScript("secret"), "h");
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().code, ELOOP);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "elsewhere"));

    std::filesystem::remove(temporary / ".zub-osa");
    ASSERT_TRUE(Files::writeAtomically(temporary / ".zub-osa", "x"));
    auto file = make(ScriptSource::inlineScript("secret"), "h");
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().code, ENOTDIR);
}

TEST_F(OsaInvocationTest, WrapperLinesFollowTheInterfaceLanguage) {
    Localizer& localizer = Localizer::shared();
    const AppLanguage before = localizer.choice();
    localizer.setChoice(AppLanguage::en);
    std::vector<std::string> english = OsaInvocation::handlerWrapper();
    localizer.setChoice(AppLanguage::ko);
    std::vector<std::string> korean = OsaInvocation::handlerWrapper();
    localizer.setChoice(before);

    ASSERT_EQ(english.size(), 26u);
    EXPECT_EQ(english[0], "use framework \"Foundation\"");
    EXPECT_EQ(english[5], "if s is missing value then error \"" +
                              *localizer.string("run.scriptLoadFailed", AppLanguage::en) + "\" number -1");
    EXPECT_EQ(english[13],
              "set em to \"" + *localizer.string("run.scriptExecutionError", AppLanguage::en) + "\"");
    EXPECT_EQ(english[25], "end run");
    EXPECT_NE(english[5], korean[5]);
    EXPECT_NE(english[13], korean[13]);
    for (std::size_t index : {0, 10, 15, 24})
        EXPECT_EQ(english[index], korean[index]);
}

TEST(OsaOutputTest, ResultAndErrorReading) {
    EXPECT_EQ(OsaInvocation::output("done\n"), "done");
    EXPECT_EQ(OsaInvocation::output("done\n\n"), "done\n");
    EXPECT_EQ(OsaInvocation::output("done"), "done");

    const struct {
        const char* text;
        const char* message;
        std::optional<std::int64_t> number;
    } cases[] = {
        {"/tmp/x.applescript:12:30: execution error: Can’t get item 1. (-1728)\n", "Can’t get item 1.",
         -1728},
        {"  plain failure \n", "plain failure", std::nullopt},
        {"execution error: odd (abc)", "odd (abc)", std::nullopt},
        {"a execution error: b execution error: last one (+5)", "last one", 5},
        {"empty ()", "empty ()", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OsaInvocation::errorMessage(c.text), c.message) << c.text;
        EXPECT_EQ(OsaInvocation::errorNumber(c.text), c.number) << c.text;
    }
}

// A stand-in runner at an injected path receives the process description exactly as it was built.
TEST_F(OsaInvocationTest, RunsThroughAStandInRunner) {
    const std::filesystem::path runner = folder.path() / "osascript";
    ASSERT_TRUE(Files::writeAtomically(runner, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\"; cat\n", 0700));
    auto prepared = OsaInvocation::make(ScriptSource::inlineScript("return 1"), std::nullopt, {}, package,
                                        nullptr, temporary, runner.string());
    ASSERT_TRUE(prepared);
    ProcessResult result = ProcessRunner::execute(prepared->spec, OsaInvocation::timeout);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.stdout, "1\n-\nreturn 1");

    // No system script runner on this platform: the real path fails to launch.
    if (::access(std::string(OsaInvocation::program).c_str(), X_OK) != 0) {
        auto real = make(ScriptSource::inlineScript("return 1"));
        ASSERT_TRUE(real);
        EXPECT_EQ(ProcessRunner::execute(real->spec, OsaInvocation::timeout).exitCode, -1);
    }
}

} // namespace

} // namespace velmo
