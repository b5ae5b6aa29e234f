#pragma once

// A private X server managed by openbox, with a second client that plays another program: it shows
// windows that name a process and a class, as an application's windows do. For the typed suites
// that hold a desktop backend to its simulated double.
//
// Include it after the other headers: X11's macros (None, Bool, Status) clash with ordinary names.

#include "Platform/Linux/X11Connection.h"
#include "Support/OpenboxSession.h"
#include "Support/XvfbServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace velmo {

class ManagedDesktop {
public:
    // Generous: the window manager maps and frames windows on its own time, on a busy machine.
    static constexpr std::chrono::seconds patience{20};

    // Nothing, with the reason, where Xvfb or openbox cannot start.
    static std::unique_ptr<ManagedDesktop> start(std::string& whyNot) {
        auto server = XvfbServer::start(whyNot);
        if (!server) return nullptr;
        auto manager = OpenboxSession::start(server->display(), whyNot);
        if (!manager) return nullptr;
        Display* other = XOpenDisplay(server->display().c_str());
        if (!other) {
            whyNot = "cannot open a second connection to the private X server";
            return nullptr;
        }
        return std::unique_ptr<ManagedDesktop>(
            new ManagedDesktop(std::move(server), std::move(manager), other));
    }
    ~ManagedDesktop() { XCloseDisplay(other_); }
    ManagedDesktop(const ManagedDesktop&) = delete;
    ManagedDesktop& operator=(const ManagedDesktop&) = delete;

    // The program's own connection, as the backends share it.
    const std::shared_ptr<Platform::X11Connection>& connection() const { return connection_; }

    // Maps a window of the other program at (x, y) with its size, its class ("instance", "Class")
    // and its process number; `above` asks the manager to keep it above normal windows.
    void showWindow(const std::string& instance, const std::string& className, unsigned long pid, int x,
                    int y, unsigned width, unsigned height, bool above = false) {
        Window made = XCreateSimpleWindow(other_, DefaultRootWindow(other_), x, y, width, height, 0, 0, 0);
        XClassHint hint{const_cast<char*>(instance.c_str()), const_cast<char*>(className.c_str())};
        XSetClassHint(other_, made, &hint);
        // Placed where the program asks, as a user's placement is kept, not where the manager likes.
        XSizeHints hints{};
        hints.flags = USPosition | USSize;
        hints.x = x;
        hints.y = y;
        hints.width = static_cast<int>(width);
        hints.height = static_cast<int>(height);
        XSetWMNormalHints(other_, made, &hints);
        XChangeProperty(other_, made, XInternAtom(other_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
        if (above) {
            Atom state = XInternAtom(other_, "_NET_WM_STATE_ABOVE", False);
            XChangeProperty(other_, made, XInternAtom(other_, "_NET_WM_STATE", False), XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<unsigned char*>(&state), 1);
        }
        XMapWindow(other_, made);
        XSync(other_, False);
    }

    // Asks until `done` holds or the patience runs out; the last answer either way.
    template <typename Ask, typename Done> static auto askUntil(Ask ask, Done done) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        auto answer = ask();
        while (!done(answer) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            answer = ask();
        }
        return answer;
    }

private:
    ManagedDesktop(std::unique_ptr<XvfbServer> server, std::unique_ptr<OpenboxSession> manager,
                   Display* other)
        : server_(std::move(server)), manager_(std::move(manager)), other_(other),
          connection_(std::make_shared<Platform::X11Connection>(server_->display())) {}

    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<OpenboxSession> manager_;
    Display* other_;
    std::shared_ptr<Platform::X11Connection> connection_;
};

} // namespace velmo
