#include "Platform/Linux/LinuxProcessLister.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmo {

namespace {

using Platform::RunningInstance;

// A child process whose command name the lister looks for.
pid_t startSleeper() {
    pid_t pid = fork();
    if (pid == 0) {
        execlp("sleep", "sleep", "300", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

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
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(lister.isTerminated(*instance));
    EXPECT_FALSE(lister.terminate(*instance));
    EXPECT_FALSE(findPid(lister.running("test.sleeper"), pid));
}

} // namespace

} // namespace velmo
