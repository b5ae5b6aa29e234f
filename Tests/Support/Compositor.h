/*
 * Runs xcompmgr as a child process tied to one display. `start` returns as soon as the process is
 * spawned, so a caller that needs compositing polls until the manager holds the screen's
 * selection. The destructor ends the child.
 */
#pragma once

// A compositing manager (xcompmgr) on a test's display, stopped with the value.

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace velmo {

class Compositor {
public:
    static std::unique_ptr<Compositor> start(const std::string& display, std::string& whyNot) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string variable = "DISPLAY=" + display;
        std::vector<char*> environment;
        // The inherited display is left out so that the one added below is the only entry of that
        // name. The "=" in the prefix keeps longer names such as DISPLAYX.
        for (char** each = environ; *each; ++each)
            if (std::string(*each).rfind("DISPLAY=", 0) != 0) environment.push_back(*each);
        environment.push_back(const_cast<char*>(variable.c_str()));
        environment.push_back(nullptr);
        const char* argv[] = {"xcompmgr", nullptr};
        pid_t pid = 0;
        // The error number is the return value itself, with 0 for success.
        const int failed =
            posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environment.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed) {
            whyNot = "xcompmgr is not installed (scripts/setup-deps installs it)";
            return nullptr;
        }
        return std::unique_ptr<Compositor>(new Compositor(pid));
    }
    ~Compositor() {
        ::kill(pid_, SIGTERM);
        // Waiting reaps the child, so no zombie stays behind.
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

private:
    explicit Compositor(pid_t pid) : pid_(pid) {}
    pid_t pid_;
};

} // namespace velmo
