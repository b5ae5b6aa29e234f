#pragma once

// The process's one Xlib error handler. Xlib's default handler ends the process on any error, and
// errors are routine here: a window of another program can vanish between two requests that name
// it (BadWindow). The handler records each error for the traps set on its display and drops the
// others; it never exits. Its I/O error handler does not exit either: a display with an exit
// handler of its own (every X11Connection's, listed with `handlesX11Loss`) is then marked lost and
// its calls return; any other display (a backend's second connection, the toolkit's) still ends the
// process, as Xlib does by default, after the loss handler set with `setX11LossHandler` had its
// turn to end it in order.
//
// A trap collects the errors of one display from its creation to its destruction. Errors arrive
// asynchronously: `synced` makes a round trip first, so it holds every error of the requests sent
// before it; `collected` holds only those already read in. Both hand each error over once.
//
// Thread contract: traps are made and dropped on any thread, several at once, also on one display
// (each then sees every error of that display). The handler runs on whichever thread reads the
// error, with Xlib's display lock held, so it only takes the traps' lock and calls no Xlib.

#include "Base/Mutex.h"

#include <vector>

struct _XDisplay;

namespace velmo {

namespace Platform {

struct X11Error {
    unsigned char code = 0;        // BadWindow, BadAtom, ...
    unsigned char requestCode = 0; // the major opcode of the failed request
    unsigned long resourceId = 0;  // the window, atom or other resource it named
};

// Installs the handler; any number of calls, from any thread, install it once.
void installX11ErrorHandler();

// Called, on the thread that found the loss and holding that display's lock, when a display that is not
// listed with `handlesX11Loss` breaks; when it returns, Xlib ends the process with status 1. Null
// (the default) calls nothing. Safe from any thread.
void setX11LossHandler(void (*handler)());
// Lists `display` as one whose own exit handler takes its loss, or takes it off the list (before the
// display closes).
void handlesX11Loss(_XDisplay* display, bool handles);

class X11ErrorTrap {
public:
    explicit X11ErrorTrap(_XDisplay* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    std::vector<X11Error> collected();
    std::vector<X11Error> synced();

private:
    friend struct X11ErrorTraps;
    _XDisplay* display_;
    std::vector<X11Error> errors_; // guarded by the traps' lock
};

} // namespace Platform

} // namespace velmo
