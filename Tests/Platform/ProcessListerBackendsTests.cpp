// The simulated process lister held to the one over /proc: the running instances of an application
// are found oldest first, asked politely to quit, and once ended are neither listed nor asked again.

#include "Platform/Linux/LinuxProcessLister.h"
#include "Platform/Sim/SimProcessLister.h"
#include "Support/BackendTest.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velmo {

namespace {

using Platform::RunningInstance;

constexpr const char* identifier = "test.sleeper";

struct SimProcessesBackend {
    static constexpr const char* name = "Sim";
    static std::unique_ptr<SimProcessesBackend> start(std::string&) {
        auto backend = std::make_unique<SimProcessesBackend>();
        backend->sim.quitOnRequest = true; // as a program quits on the polite request
        return backend;
    }
    Platform::ProcessLister& lister() { return sim; }
    std::int32_t launch() {
        sim.launch(++lastPid, identifier);
        return lastPid;
    }
    void awaitEnd(std::int32_t) {}

    Platform::SimProcessLister sim;
    std::int32_t lastPid = 100;
};

// This process's children, found by their command name; they quit on SIGTERM.
struct LinuxProcessesBackend {
    static constexpr const char* name = "Linux";
    static std::unique_ptr<LinuxProcessesBackend> start(std::string&) {
        return std::make_unique<LinuxProcessesBackend>();
    }
    ~LinuxProcessesBackend() {
        for (pid_t child : children) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    Platform::ProcessLister& lister() { return real; }
    std::int32_t launch() {
        pid_t pid = fork();
        if (pid == 0) {
            execlp("sleep", "sleep", "300", static_cast<char*>(nullptr));
            _exit(127);
        }
        children.push_back(pid);
        // Until it has run `sleep`, the child still has this program's name.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!listed(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return pid;
    }
    // Reaps the child, which the system keeps until its parent has heard of its end.
    void awaitEnd(std::int32_t pid) {
        ::waitpid(pid, nullptr, 0);
        children.erase(std::remove(children.begin(), children.end(), pid), children.end());
    }
    bool listed(pid_t pid) {
        auto running = real.running(identifier);
        return std::any_of(running.begin(), running.end(),
                           [&](const RunningInstance& instance) { return instance.pid == pid; });
    }

    Platform::LinuxProcessLister real{std::map<std::string, std::string>{{identifier, "sleep"}}};
    std::vector<pid_t> children;
};

template <typename Backend> struct ProcessListerBackends : BackendTest<Backend> {};
using Backends = ::testing::Types<SimProcessesBackend, LinuxProcessesBackend>;
TYPED_TEST_SUITE(ProcessListerBackends, Backends, BackendName);

// The listed instances among `ours`, in the lister's order: other programs may run `sleep` too.
std::vector<RunningInstance> among(const std::vector<RunningInstance>& running,
                                   std::vector<std::int32_t> ours) {
    std::vector<RunningInstance> found;
    for (const auto& instance : running)
        if (std::find(ours.begin(), ours.end(), instance.pid) != ours.end()) found.push_back(instance);
    return found;
}

TYPED_TEST(ProcessListerBackends, InstancesAreFoundOldestFirstAndEndWhenAskedPolitely) {
    auto& lister = this->backend->lister();
    const std::int32_t older = this->backend->launch();
    const std::int32_t newer = this->backend->launch();
    auto found = among(lister.running(identifier), {older, newer});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].pid, older);
    EXPECT_EQ(found[1].pid, newer);
    EXPECT_TRUE(lister.running("test.unknown").empty());

    const RunningInstance instance = found[0];
    EXPECT_FALSE(lister.isTerminated(instance));
    EXPECT_TRUE(lister.terminate(instance));
    this->backend->awaitEnd(older);
    EXPECT_TRUE(lister.isTerminated(instance));
    EXPECT_FALSE(lister.terminate(instance)) << "an ended instance cannot be asked";
    found = among(lister.running(identifier), {older, newer});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].pid, newer);
    EXPECT_FALSE(lister.isTerminated(found[0]));
}

} // namespace

} // namespace velmo
