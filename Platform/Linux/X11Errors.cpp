#include "Platform/Linux/X11Errors.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace velmo {

namespace Platform {

// The traps in place, for the handler. The lock and the lists are never destroyed: Xlib calls the
// handler, and objects with traps or connections are dropped, also while the process ends, after
// the static objects made later than these have gone (a benchmark's or a test's desktop kept in a
// static, made before its first trap).
struct X11ErrorTraps {
    static Mutex& lock() {
        static auto* mutex = new Mutex;
        return *mutex;
    }
    static std::vector<X11ErrorTrap*>& all() {
        static auto* traps = new std::vector<X11ErrorTrap*>;
        return *traps;
    }
    static int record(Display* display, XErrorEvent* error) {
        MutexLock locked(lock());
        for (auto* trap : all()) {
            if (trap->display_ == display)
                trap->errors_.push_back({error->error_code, error->request_code, error->resourceid});
        }
        return 0;
    }
    static std::vector<Display*>& survivors() {
        static auto* displays = new std::vector<Display*>;
        return *displays;
    }
    static std::atomic<void (*)()>& lossHandler() {
        static std::atomic<void (*)()> handler{nullptr};
        return handler;
    }
    // Xlib's own I/O error handler prints and ends the process before a display's exit handler is
    // asked; returning leaves the loss to that handler (the shared connection's takes note of it).
    // A display without one ends the process once this returns: the program's handler goes first.
    static int ioError(Display* display) {
        bool survives = false;
        {
            MutexLock locked(lock());
            const auto& listed = survivors();
            survives = std::find(listed.begin(), listed.end(), display) != listed.end();
        }
        if (!survives) {
            if (auto* handler = lossHandler().load()) handler();
        }
        return 0;
    }
    static std::vector<X11Error> take(X11ErrorTrap& trap) {
        MutexLock locked(lock());
        return std::exchange(trap.errors_, {});
    }
};

void installX11ErrorHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        XSetErrorHandler(&X11ErrorTraps::record);
        XSetIOErrorHandler(&X11ErrorTraps::ioError);
    });
}

void setX11LossHandler(void (*handler)()) {
    X11ErrorTraps::lossHandler().store(handler);
}

void handlesX11Loss(Display* display, bool handles) {
    MutexLock locked(X11ErrorTraps::lock());
    auto& listed = X11ErrorTraps::survivors();
    listed.erase(std::remove(listed.begin(), listed.end(), display), listed.end());
    if (handles) listed.push_back(display);
}

X11ErrorTrap::X11ErrorTrap(Display* display) : display_(display) {
    installX11ErrorHandler();
    MutexLock locked(X11ErrorTraps::lock());
    X11ErrorTraps::all().push_back(this);
}

X11ErrorTrap::~X11ErrorTrap() {
    MutexLock locked(X11ErrorTraps::lock());
    auto& traps = X11ErrorTraps::all();
    traps.erase(std::find(traps.begin(), traps.end(), this));
}

std::vector<X11Error> X11ErrorTrap::collected() {
    return X11ErrorTraps::take(*this);
}

std::vector<X11Error> X11ErrorTrap::synced() {
    if (display_) XSync(display_, False);
    return X11ErrorTraps::take(*this);
}

} // namespace Platform

} // namespace velmo
