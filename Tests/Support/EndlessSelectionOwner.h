#pragma once

// A hostile owner of an X selection for the readers' tests: it never ends its transfers.

#include "Platform/Linux/X11Errors.h"

#include <atomic>
#include <cstddef>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>

// X11 last: its macros (None, Bool, Status) clash with ordinary names.
#include <X11/Xlib.h>

namespace velmo {

// An owner of `selection` over plain Xlib that answers every request in parts, announcing
// `announced` bytes (one part unless told), and then either sends parts of `partSize` bytes (1 MiB
// unless told) without end or nothing more.
class EndlessSelectionOwner {
public:
    EndlessSelectionOwner(const std::string& name, const char* selection, bool sends,
                          std::size_t partSize = 1u << 20, std::optional<long> announced = std::nullopt)
        : sends_(sends), partSize_(partSize), announced_(announced.value_or(static_cast<long>(partSize))) {
        // A reader that gives up takes its window away while parts still go to it: the error that
        // comes back must not end the test's process, as Xlib's own handler would.
        Platform::installX11ErrorHandler();
        display_ = XOpenDisplay(name.c_str());
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display_, XInternAtom(display_, selection, False), window_, CurrentTime);
        XSync(display_, False);
        thread_ = std::thread([this] { run(); });
    }
    ~EndlessSelectionOwner() {
        stop_ = true;
        thread_.join();
        XCloseDisplay(display_);
    }

private:
    void run() {
        std::string part(partSize_, 'x');
        Atom incr = XInternAtom(display_, "INCR", False);
        while (!stop_) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == SelectionRequest) {
                    const auto& request = event.xselectionrequest;
                    XSelectInput(display_, request.requestor, PropertyChangeMask);
                    long declared = announced_;
                    XChangeProperty(display_, request.requestor, request.property, incr, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&declared), 1);
                    XSelectionEvent reply{};
                    reply.type = SelectionNotify;
                    reply.requestor = request.requestor;
                    reply.selection = request.selection;
                    reply.target = request.target;
                    reply.property = request.property;
                    reply.time = request.time;
                    target_ = request.target;
                    XSendEvent(display_, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
                } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete &&
                           sends_) {
                    XChangeProperty(display_, event.xproperty.window, event.xproperty.atom, target_, 8,
                                    PropModeReplace, reinterpret_cast<const unsigned char*>(part.data()),
                                    static_cast<int>(part.size()));
                }
            }
            XFlush(display_);
            pollfd readable{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&readable, 1, 10);
        }
    }

    bool sends_;
    std::size_t partSize_;
    long announced_;
    Display* display_;
    Window window_;
    Atom target_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace velmo
