#pragma once

// A private X server for one test, managed by openbox or left without a window manager, with a
// second client that plays another program: it makes windows that name a process and a class, as
// an application's windows do, and sets what such a program sets on them and on the root. The
// program's own connection, as the backends share it, is opened on the first ask.
//
// A missing Xvfb or openbox gives nothing with the reason, for the test to skip; a server that
// started and then refuses the other client throws, which fails the test. Main thread only.
//
// Include it after the other headers: X11's macros (None, Bool, Status) clash with ordinary names.

#include "Platform/Linux/X11Connection.h"
#include "Support/OpenboxSession.h"
#include "Support/XvfbServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace velmo {

class X11Desktop {
public:
    enum class Manager { none, openbox };

    // Generous: the window manager maps and frames windows on its own time, on a busy machine.
    static constexpr std::chrono::seconds patience{20};

    // The desktop with one screen of `screen` (as Xvfb names sizes), or nothing with the reason.
    static std::unique_ptr<X11Desktop> start(std::string& whyNot, Manager manager,
                                             const char* screen = "640x480x24") {
        auto server = XvfbServer::start(whyNot, screen);
        if (!server) return nullptr;
        std::unique_ptr<OpenboxSession> openbox;
        if (manager == Manager::openbox) {
            openbox = OpenboxSession::start(server->display(), whyNot);
            if (!openbox) return nullptr;
        }
        Display* other = XOpenDisplay(server->display().c_str());
        if (!other) throw std::runtime_error("the private X server refused a second connection");
        return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(server), std::move(openbox), other));
    }
    ~X11Desktop() {
        if (other_) XCloseDisplay(other_);
    }
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    const std::string& display() const { return server_->display(); }
    // The other program's client; null once the server is killed.
    Display* other() const { return other_; }

    const std::shared_ptr<Platform::X11Connection>& connection() {
        if (!connection_) connection_ = std::make_shared<Platform::X11Connection>(display());
        return connection_;
    }

    // Ends the server at once, as a crash would. The other program leaves first: Xlib ends a
    // process whose plain connection breaks.
    void killServer() {
        if (other_) XCloseDisplay(other_);
        other_ = nullptr;
        server_->kill();
    }

    // A window of the other program. Without a class it has no class hint, without a process no
    // process number. It asks for its place as a user's placement is kept, not where the manager
    // likes; `above` asks the manager to keep it above normal windows.
    struct NewWindow {
        std::string className{};
        std::string instance = "test";
        std::optional<unsigned long> pid{};
        int x = 20;
        int y = 20;
        unsigned width = 200;
        unsigned height = 120;
        bool above = false;
        bool overrideRedirect = false;
        bool mapped = true;
    };
    // Made, and mapped unless told otherwise after `before` has set what else it carries.
    Window window(const NewWindow& shown, const std::function<void(Window)>& before = {}) {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = shown.overrideRedirect;
        const Window made =
            XCreateWindow(other_, DefaultRootWindow(other_), shown.x, shown.y, shown.width, shown.height, 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        if (!shown.className.empty()) {
            XClassHint hint{const_cast<char*>(shown.instance.c_str()),
                            const_cast<char*>(shown.className.c_str())};
            XSetClassHint(other_, made, &hint);
        }
        XSizeHints hints{};
        hints.flags = USPosition | USSize;
        hints.x = shown.x;
        hints.y = shown.y;
        hints.width = static_cast<int>(shown.width);
        hints.height = static_cast<int>(shown.height);
        XSetWMNormalHints(other_, made, &hints);
        if (shown.pid) setCardinal(made, "_NET_WM_PID", *shown.pid);
        if (shown.above) setAtom(made, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE");
        if (before) before(made);
        if (shown.mapped) XMapWindow(other_, made);
        XSync(other_, False);
        return made;
    }

    Atom atom(const char* name) const { return XInternAtom(other_, name, False); }
    void setCardinal(Window window, const char* property, unsigned long value) {
        XChangeProperty(other_, window, atom(property), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&value), 1);
    }
    void setAtom(Window window, const char* property, const char* value) {
        Atom item = atom(value);
        XChangeProperty(other_, window, atom(property), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&item), 1);
    }
    // Names the active window on the root, as a window manager does; for a desktop without one.
    void makeActive(Window window) {
        unsigned long value = window;
        XChangeProperty(other_, DefaultRootWindow(other_), atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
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
    X11Desktop(std::unique_ptr<XvfbServer> server, std::unique_ptr<OpenboxSession> manager, Display* other)
        : server_(std::move(server)), manager_(std::move(manager)), other_(other) {}

    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<OpenboxSession> manager_;
    Display* other_;
    std::shared_ptr<Platform::X11Connection> connection_;
};

} // namespace velmo
