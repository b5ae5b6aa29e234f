/*
 * Checks how running programs are found by command name, told apart and ended, first on a real
 * child process and then on a folder that imitates /proc. An instance is a process number together
 * with its start time, so a number that has been reused does not match. The first test forks a
 * sleeper, waits until the lister sees it, ends it and reaps it before asking again. The second
 * writes stat files by hand to reach states and broken lines that real processes rarely show.
 */
#include "Platform/Linux/LinuxProcessLister.h"
#include "Support/TemporaryFolder.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmo {

namespace {

using Platform::RunningInstance;

// A child process whose command name the lister looks for.
pid_t startSleeper() {
    // The caller has to reap the child. If a test fails before that, the sleep ends by itself
    // after 300 seconds.
    pid_t pid = fork();
    if (pid == 0) {
        execlp("sleep", "sleep", "300", static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit leaves without running the exit handlers and buffers
        // copied from the test program.
        _exit(127);
    }
    return pid;
}

// The machine may run other sleep processes, so a test looks for its own child by number and not
// by how many were found.
std::optional<RunningInstance> findPid(const std::vector<RunningInstance>& instances, pid_t pid) {
    auto found = std::find_if(instances.begin(), instances.end(),
                              [&](const RunningInstance& instance) { return instance.pid == pid; });
    if (found == instances.end()) return std::nullopt;
    return *found;
}

TEST(LinuxProcessListerTest, FindsAnInstanceByItsCommandAndEndsItPolitely) {
    Platform::LinuxProcessLister lister(std::map<std::string, std::string>{{"test.sleeper", "sleep"}});
    pid_t pid = startSleeper();
    ASSERT_GT(pid, 0);
    // exec may not have happened yet: the child still has this program's name until it does.
    std::optional<RunningInstance> instance;
    // At most 500 tries with 10 ms between them, about 5 seconds.
    for (int attempt = 0; attempt < 500 && !instance; ++attempt) {
        instance = findPid(lister.running("test.sleeper"), pid);
        if (!instance) usleep(10000);
    }
    ASSERT_TRUE(instance);
    EXPECT_NE(instance->startTicks, 0u);
    EXPECT_FALSE(lister.isTerminated(*instance));
    EXPECT_TRUE(lister.running("unknown.app").empty());
    // A process number that another process now holds is not the instance.
    EXPECT_TRUE(lister.isTerminated({pid, instance->startTicks + 1}));

    EXPECT_TRUE(lister.terminate(*instance));
    int status = 0;
    // Until it is reaped, the dead child remains as a zombie under the same number. Its status
    // also shows that SIGTERM ended it, not a harder signal.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(lister.isTerminated(*instance));
    EXPECT_FALSE(lister.terminate(*instance));
    EXPECT_FALSE(findPid(lister.running("test.sleeper"), pid));
}

// The stat lines of a made-up /proc: the command may hold blanks and parentheses, and only a
// living process whose whole line reads counts.
TEST(LinuxProcessListerTest, ReadsTheCommandStateAndStartOfEachStatLine) {
    TemporaryFolder proc;
    auto line = [](const std::string& command, const std::string& state, const std::string& start) {
        std::string text = "(" + command + ") " + state;
        // The state is field 3, so 18 zeros fill fields 4 to 21 and the start time lands in field
        // 22.
        for (int field = 4; field < 22; ++field)
            text += " 0";
        return text + " " + start + " 0 0\n";
    };
    // Only 101 and 107 should count. 102 is a zombie, 103 has a longer name that ends at its last
    // parenthesis, 104 breaks off early, 105 is another command, 106 has a start that is not a
    // number, and self is not a process number.
    const std::vector<std::pair<std::string, std::string>> stats{
        {"101", "101 " + line("zub", "S", "500")},       {"102", "102 " + line("zub", "Z", "400")},
        {"103", "103 " + line("zub) (zub", "S", "300")}, {"104", "104 (zub) S 1 2\n"},
        {"105", "105 " + line("other", "R", "200")},     {"106", "106 " + line("zub", "S", "12x")},
        {"107", "107 " + line("zub", "R", "100")},       {"self", "108 " + line("zub", "S", "50")},
    };
    for (const auto& [folder, text] : stats) {
        std::filesystem::create_directories(proc.path() / folder);
        std::ofstream(proc.path() / folder / "stat") << text;
    }
    Platform::LinuxProcessLister lister(std::map<std::string, std::string>{{"test.zub", "zub"}}, proc.path());

    auto found = lister.running("test.zub");
    ASSERT_EQ(found.size(), 2u);
    // The earlier start comes first: 107 began at 100 and 101 at 500, the reverse of their
    // numbers.
    EXPECT_EQ(found[0].pid, 107);
    EXPECT_EQ(found[0].startTicks, 100u);
    EXPECT_EQ(found[1].pid, 101);
    EXPECT_EQ(found[1].startTicks, 500u);
    // The start time matches here, so it is the zombie state alone that makes 102 count as ended.
    EXPECT_TRUE(lister.isTerminated({102, 400}));
    EXPECT_FALSE(lister.isTerminated({101, 500}));
}

} // namespace

} // namespace velmo
