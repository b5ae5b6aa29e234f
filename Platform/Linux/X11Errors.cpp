#include "Platform/Linux/X11Errors.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <mutex>
#include <utility>

namespace velmo {

namespace Platform {

// The traps in place, for the handler.
struct X11ErrorTraps {
    static Mutex& lock() {
        static Mutex mutex;
        return mutex;
    }
    static std::vector<X11ErrorTrap*>& all() {
        static std::vector<X11ErrorTrap*> traps;
        return traps;
    }
    static int record(Display* display, XErrorEvent* error) {
        MutexLock locked(lock());
        for (auto* trap : all()) {
            if (trap->display_ == display)
                trap->errors_.push_back({error->error_code, error->request_code, error->resourceid});
        }
        return 0;
    }
    // Xlib's own I/O error handler prints and ends the process before a display's exit handler is
    // asked; returning leaves the loss to that handler (the shared connection's takes note of it).
    static int ioError(Display*) { return 0; }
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
