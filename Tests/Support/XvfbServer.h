#pragma once

// A private X server for one test: Xvfb on a display number it picks itself, no TCP, stopped
// when the value goes away. Tests skip, with the reason, where Xvfb cannot start.

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmo {

class XvfbServer {
public:
    // The server with one screen of `screen` ("<width>x<height>x<depth>"), or nothing with the
    // reason in `whyNot`.
    static std::unique_ptr<XvfbServer> start(std::string& whyNot, const char* screen = "640x480x24") {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            whyNot = "no pipe for Xvfb's display number";
            return nullptr;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 3);
        // -noreset: a test that closes its last connection and opens another must not find the
        // server in the middle of its reset.
        const char* argv[] = {"Xvfb",     "-displayfd", "3", "-nolisten", "tcp",
                              "-noreset", "-screen",    "0", screen,      nullptr};
        pid_t pid = 0;
        int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        if (failed) {
            ::close(pipeEnds[0]);
            whyNot = "Xvfb is not installed (scripts/setup-deps installs it)";
            return nullptr;
        }
        std::unique_ptr<XvfbServer> server(new XvfbServer(pid));
        std::string number;
        pollfd readable{pipeEnds[0], POLLIN, 0};
        char byte = 0;
        while (::poll(&readable, 1, 10000) > 0 && ::read(pipeEnds[0], &byte, 1) == 1 && byte != '\n')
            number.push_back(byte);
        ::close(pipeEnds[0]);
        if (number.empty()) {
            whyNot = "Xvfb did not start";
            return nullptr;
        }
        server->display_ = ":" + number;
        return server;
    }

    ~XvfbServer() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

    // Ends the server at once, as a crash would: its clients' connections break.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    const std::string& display() const { return display_; }

private:
    explicit XvfbServer(pid_t pid) : pid_(pid) {}

    pid_t pid_;
    std::string display_;
};

} // namespace velmo
