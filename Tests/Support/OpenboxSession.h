#pragma once

// A window manager on a test's private X server: openbox, started on the display and stopped when
// the value goes away. `start` waits until it manages windows, with a generous time-out; tests
// skip, with the reason, where it cannot start.

#include <X11/Xlib.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace velmo {

class OpenboxSession {
public:
    static std::unique_ptr<OpenboxSession> start(const std::string& display, std::string& whyNot) {
        std::vector<std::string> variables;
        for (char** entry = environ; *entry; ++entry)
            if (std::string(*entry).rfind("DISPLAY=", 0) != 0) variables.push_back(*entry);
        variables.push_back("DISPLAY=" + display);
        std::vector<char*> environment;
        for (auto& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"openbox", "--sm-disable", nullptr};
        pid_t pid = 0;
        const int failed =
            posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environment.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed) {
            whyNot = "openbox is not installed (scripts/setup-deps installs it)";
            return nullptr;
        }
        std::unique_ptr<OpenboxSession> session(new OpenboxSession(pid));
        if (!session->waitUntilManaging(display)) {
            whyNot = "openbox did not take the screen";
            return nullptr;
        }
        return session;
    }

    ~OpenboxSession() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

private:
    explicit OpenboxSession(pid_t pid) : pid_(pid) {}

    // The manager announces itself before its start-up is over, and a window mapped during it can
    // be passed over: a probe window is mapped, again while it stays unmanaged, until it carries
    // WM_STATE. The probe is then destroyed and its frame awaited gone: the server gives the next
    // connection the same window numbers, and a manager that still frames the probe would take the
    // test's first window for it and leave it in the probe's small frame.
    bool waitUntilManaging(const std::string& display) {
        Display* connection = XOpenDisplay(display.c_str());
        if (!connection) return false;
        const Atom state = XInternAtom(connection, "WM_STATE", False);
        const Window probe =
            XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, 10, 10, 0, 0, 0);
        bool managing = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!managing && std::chrono::steady_clock::now() < deadline) {
            XMapWindow(connection, probe);
            XSync(connection, False);
            for (int round = 0; round < 10 && !managing; ++round) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                Atom type = 0;
                int format = 0;
                unsigned long count = 0;
                unsigned long remaining = 0;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(connection, probe, state, 0, 2, False, AnyPropertyType, &type, &format,
                                       &count, &remaining, &data) == Success &&
                    count > 0)
                    managing = true;
                if (data) XFree(data);
            }
        }
        const Window frame = managing ? topLevelOf(connection, probe) : 0;
        XDestroyWindow(connection, probe);
        XSync(connection, False);
        while (frame && frame != probe && isChildOfRoot(connection, frame) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        XCloseDisplay(connection);
        return managing;
    }

    // The child of the root that holds `window` (its frame once managed).
    static Window topLevelOf(Display* connection, Window window) {
        const Window root = DefaultRootWindow(connection);
        for (;;) {
            Window rootReturn = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(connection, window, &rootReturn, &parent, &children, &count)) return 0;
            if (children) XFree(children);
            if (parent == root) return window;
            window = parent;
        }
    }

    static bool isChildOfRoot(Display* connection, Window window) {
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(connection, DefaultRootWindow(connection), &rootReturn, &parent, &children, &count))
            return false;
        bool found = false;
        for (unsigned i = 0; i < count && !found; ++i)
            found = children[i] == window;
        if (children) XFree(children);
        return found;
    }

    pid_t pid_;
};

} // namespace velmo
