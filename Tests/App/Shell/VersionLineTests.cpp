/*
 * Runs the built velmo program as a child process and compares what it prints for --version with a
 * line put together from the same version data and language tables. runVelmo() spawns the child
 * with a controlled environment and collects its standard output through a pipe, and
 * expectedLine() builds the text for one language. A separate test compares the built-in
 * architecture name with what the kernel reports.
 */
#include "Locale/Localizer.h"
#include "Settings/VelmoInfo.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace velmo;

namespace fs = std::filesystem;

namespace {

// The status keeps its -1 when the child never ran. WIFEXITED is false for that value, so the
// caller's assertion fails instead of reading it as an exit code.
struct ChildRun {
    int status = -1;
    std::string output;
};

// Runs the built program beside this test program with extra environment entries.
ChildRun runVelmo(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& extraEnvironment) {
    // Resolved from the running test binary, so the result does not depend on the working
    // directory.
    fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "velmo";
    ChildRun run;
    if (!fs::exists(program)) {
        ADD_FAILURE() << program << " is missing: build the velmo target";
        return run;
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string text(*entry);
        // Leaves out an inherited language setting, so that the child sees just the one its case
        // adds. The search is pinned to position 0 and therefore tests for a prefix.
        if (text.rfind("VELMO_LANGUAGE=", 0) != 0) environment.push_back(text);
    }
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    // These pointers lead into the strings of the vector above, which must not change until the
    // spawn. Both this list and argv have to end with a null pointer.
    std::vector<char*> envp;
    for (auto& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<std::string> argvText = {program.string()};
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : argvText)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, and it gives up the read end,
    // which only the parent uses.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t child = 0;
    int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // posix_spawn returns the error number itself, and 0 on success. Without a child there is
    // nothing to read or wait for.
    if (spawned == 0) {
        char buffer[4096];
        ssize_t count = 0;
        // A read gives 0 only after every write end is closed, so the parent must have closed its
        // own before this loop. Reading comes before waitpid, because a child blocked on a full
        // pipe would never exit.
        while ((count = ::read(pipeFds[0], buffer, sizeof buffer)) != 0) {
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) break;
            run.output.append(buffer, static_cast<std::size_t>(count));
        }
        ::waitpid(child, &run.status, 0);
    }
    ::close(pipeFds[0]);
    return run;
}

std::string expectedLine(AppLanguage language) {
    Localizer localizer(language, Localizer::resourceBundle(), [] { return std::vector<std::string>{"en"}; });
    return "Velmo " + std::string(VelmoInfo::version) + " " + std::string(VelmoInfo::architecture) + " " +
           std::string(rawValue(language)) + " " + localizer.string("common.cancel") + "\n";
}

} // namespace

TEST(VersionLine, NamesTheProcessorThisMachineRuns) {
    // Tests run where they were built, so the built-for processor is this machine's.
    struct utsname machine {};
    ASSERT_EQ(::uname(&machine), 0);
    EXPECT_EQ(VelmoInfo::architecture, machine.machine);
}

TEST(VersionLine, PrintsVersionLanguageAndASampleText) {
    struct Case {
        std::vector<std::string> environment;
        std::vector<std::string> arguments;
        AppLanguage language;
    };
    // The third case puts another argument first, so --version has to be recognised in a later
    // position as well.
    const std::vector<Case> cases = {
        {{"VELMO_LANGUAGE=en"}, {"--version"}, AppLanguage::en},
        {{"VELMO_LANGUAGE=ko"}, {"--version"}, AppLanguage::ko},
        {{"VELMO_LANGUAGE=de"}, {"--other", "--version"}, AppLanguage::de},
        // Under a test runner an unknown language name falls back to Korean.
        {{"VELMO_LANGUAGE=klingon"}, {"--version"}, AppLanguage::ko},
    };
    ASSERT_NE(expectedLine(AppLanguage::en), expectedLine(AppLanguage::ko)) << "the tables were not found";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment.front());
        ChildRun run = runVelmo(c.arguments, c.environment);
        // The exit code has a meaning only after a normal exit, so this is checked first.
        ASSERT_TRUE(WIFEXITED(run.status));
        EXPECT_EQ(WEXITSTATUS(run.status), 0);
        EXPECT_EQ(run.output, expectedLine(c.language));
    }
}
