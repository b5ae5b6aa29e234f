#pragma once

// A private desktop for tests that read other programs through accessibility: an X server (Xvfb)
// with a window manager (openbox, for the active window), a D-Bus session bus of its own and the
// accessibility bus launcher on it. Programs started with `spawn` run on that display and bus; the
// error output of each is kept in a file of the session's folder, for `errorReport` to show when a
// test fails. Everything stops when the value goes away. Tests skip, with the reason, where a part
// is missing.

#include "Support/XvfbServer.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace velmo {

class PrivateDesktopSession {
public:
    // The session on one screen of `screen` (as Xvfb names sizes), or nothing with the reason in
    // `whyNot`. `folder` holds the bus's files.
    static std::unique_ptr<PrivateDesktopSession>
    start(const std::filesystem::path& folder, std::string& whyNot, const char* screen = "640x480x24") {
        std::unique_ptr<PrivateDesktopSession> session(new PrivateDesktopSession(folder));
        session->x_ = XvfbServer::start(whyNot, screen);
        if (!session->x_) return nullptr;
        whyNot = session->launch();
        if (!whyNot.empty()) return nullptr;
        return session;
    }

    ~PrivateDesktopSession() {
        for (auto pid = children_.rbegin(); pid != children_.rend(); ++pid) {
            ::kill(*pid, SIGTERM);
            int status = 0;
            ::waitpid(*pid, &status, 0);
        }
    }

    const std::string& display() const { return x_->display(); }
    const std::string& busAddress() const { return address_; }
    // Ends the X server at once, as a crash or a dropped session would; the bus stays.
    void killXServer() { x_->kill(); }

    // The session's environment with these variables added; they replace the test's own of the
    // same names (a program reads the first of two).
    std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const {
        auto named = [&](const std::string& text) {
            for (const auto& variable : extra) {
                const auto name = variable.substr(0, variable.find('=') + 1);
                if (text.rfind(name, 0) == 0) return true;
            }
            return false;
        };
        std::vector<std::string> variables;
        for (char** variable = environ; *variable; ++variable) {
            std::string text = *variable;
            if (text.rfind("DISPLAY=", 0) == 0 || text.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0 ||
                text.rfind("QT_", 0) == 0 || named(text))
                continue;
            variables.push_back(text);
        }
        variables.push_back("DISPLAY=" + display());
        variables.push_back("DBUS_SESSION_BUS_ADDRESS=" + address_);
        for (const auto& variable : extra)
            variables.push_back(variable);
        return variables;
    }

    // Starts a program in the session, stopped with it; its output goes to `output` when given,
    // its error output to a file of its own (see `errorReport`).
    std::optional<pid_t> spawn(const std::vector<std::string>& arguments,
                               const std::vector<std::string>& extra = {}, int output = -1) {
        const std::filesystem::path errors = folder_ / "errors" /
                                             (std::to_string(errorFiles_.size() + 1) + "-" +
                                              std::filesystem::path(arguments.at(0)).filename().string());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (output >= 0)
            posix_spawn_file_actions_adddup2(&actions, output, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        auto variables = environment(extra);
        std::vector<char*> envp;
        for (const auto& variable : variables)
            envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
        pid_t pid = 0;
        int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed) return std::nullopt;
        children_.push_back(pid);
        errorFiles_.push_back(errors);
        return pid;
    }

    // What the session's programs wrote to their error output so far, the last `most` bytes of
    // each, under its command's name; nothing when none wrote any.
    std::string errorReport(std::size_t most = 8192) const {
        std::string report;
        for (const auto& path : errorFiles_) {
            std::ifstream file(path, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (text.empty()) continue;
            if (text.size() > most) text = "…" + text.substr(text.size() - most);
            report += "--- error output of " + path.filename().string() + ":\n" + text;
            if (text.back() != '\n') report += '\n';
        }
        return report;
    }

    // Runs a program in the session to its end: whether it exited with 0.
    bool run(const std::vector<std::string>& arguments) {
        auto pid = spawn(arguments);
        if (!pid) return false;
        int status = 0;
        bool done = ::waitpid(*pid, &status, 0) == *pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::erase(children_, *pid);
        return done;
    }

    // The exit status of a program of the session once it ends within `limit` (128 plus the
    // signal that ended it); nothing when it runs on.
    static std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            pid_t ended = ::waitpid(pid, &status, WNOHANG);
            if (ended == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            if (ended < 0) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

    // The first line the descriptor gives within `limit`, without its line end.
    static std::string readLine(int descriptor, std::chrono::milliseconds limit) {
        std::string line;
        for (;;) {
            pollfd ready{descriptor, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(limit.count())) <= 0) return {};
            char c = 0;
            if (::read(descriptor, &c, 1) != 1) return {};
            if (c == '\n') return line;
            line += c;
        }
    }

private:
    explicit PrivateDesktopSession(std::filesystem::path folder) : folder_(std::move(folder)) {}

    std::string launch() {
        std::error_code error;
        std::filesystem::create_directories(folder_ / "errors", error);
        std::ofstream(folder_ / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n  <type>session</type>\n  <listen>unix:path="
            << (folder_ / "bus").string()
            << "</listen>\n"
               "  <policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>\n</busconfig>\n";
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) return "no pipe for the bus address";
        auto bus = spawn({"dbus-daemon", "--config-file=" + (folder_ / "bus.conf").string(), "--nofork",
                          "--print-address=1"},
                         {}, pipeEnds[1]);
        ::close(pipeEnds[1]);
        if (!bus) {
            ::close(pipeEnds[0]);
            return "dbus-daemon cannot be started (Debian package dbus)";
        }
        address_ = readLine(pipeEnds[0], std::chrono::seconds(10));
        ::close(pipeEnds[0]);
        if (address_.empty()) return "dbus-daemon gave no address";
        if (!spawn({"openbox"})) return "openbox cannot be started (Debian package openbox)";
        if (!spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}))
            return "the accessibility bus cannot be started (Debian package at-spi2-core)";
        // The launcher owns its name once its bus runs.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (run({"dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                     "org.a11y.Bus.GetAddress"}))
                return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return "the accessibility bus did not come up";
    }

    std::filesystem::path folder_;
    std::unique_ptr<XvfbServer> x_;
    std::string address_;
    std::vector<pid_t> children_;
    std::vector<std::filesystem::path> errorFiles_; // one a spawn, in order
};

} // namespace velmo
