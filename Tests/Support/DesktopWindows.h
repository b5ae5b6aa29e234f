#pragma once

// For tests of the built program on a private desktop: waiting, generously, for what the program
// does, finding its windows by title, and probing what a window shows each time the program draws
// into it. The window manager puts each managed window into a frame of its own, so a window is
// looked for through the whole tree below the root, not only among the root's children.
//
// Include it after the other headers: X11's macros (None, Bool, Status) clash with ordinary names.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <chrono>
#include <optional>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>

namespace velmo::DesktopWindows {

// The machine may be busy: every wait is generous.
inline constexpr std::chrono::seconds patience{30};

// Whether `done` answers true before `limit` has passed, asking every 50 ms.
template <typename Done> bool eventually(Done done, std::chrono::milliseconds limit = patience) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A text property of `window` of the 8-bit `type`, or nothing.
inline std::optional<std::string> textProperty(Display* display, Window window, Atom property, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual, &format, &items, &after,
                           &data) != Success)
        return std::nullopt;
    std::optional<std::string> text;
    if (data && actual == type && format == 8) text = std::string(reinterpret_cast<char*>(data), items);
    if (data) XFree(data);
    return text;
}

// Windows come and go while a tree is walked: a request about one that is gone fails and is passed
// over, where Xlib's own handler would end the test.
class PassOverErrors {
public:
    PassOverErrors() : previous_(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; })) {}
    ~PassOverErrors() { XSetErrorHandler(previous_); }
    PassOverErrors(const PassOverErrors&) = delete;
    PassOverErrors& operator=(const PassOverErrors&) = delete;

private:
    XErrorHandler previous_;
};

// The viewable window below `under`, at any depth, whose title (the UTF-8 one, else the legacy
// one) is `title`.
inline std::optional<Window> titled(Display* display, Window under, const std::string& title, int depth = 0) {
    const PassOverErrors passOver;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (depth > 4 || !XQueryTree(display, under, &root, &parent, &children, &count)) return std::nullopt;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        auto name = textProperty(display, children[i], netName, utf8);
        if (!name) name = textProperty(display, children[i], XA_WM_NAME, XA_STRING);
        if (name == title)
            found = children[i];
        else
            found = titled(display, children[i], title, depth + 1);
    }
    if (children) XFree(children);
    return found;
}

// A window of a program where it lies on the root, in pixels.
struct Placed {
    int x = 0, y = 0, width = 0, height = 0;
    Window window = 0;
};

// Every viewable child of the root window whose class is `className` and that takes no part in the
// window manager's stacking (the bar, its circles, the summon dot), bottom first. Windows that
// vanish during the walk are passed over.
inline std::vector<Placed> floating(Display* display, const std::string& className) {
    const PassOverErrors passOver;
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Placed> found;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
        if (attributes.map_state != IsViewable || !attributes.override_redirect) continue;
        XClassHint hint{};
        if (!XGetClassHint(display, children[i], &hint)) continue;
        const bool ours = hint.res_class && std::string(hint.res_class) == className;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        if (ours)
            found.push_back({attributes.x, attributes.y, attributes.width, attributes.height, children[i]});
    }
    if (children) XFree(children);
    return found;
}

// The viewable window titled `title` (see `titled`) and where it lies on the root, or nothing.
inline std::optional<Placed> placedTitled(Display* display, const std::string& title) {
    const Window root = DefaultRootWindow(display);
    const auto window = titled(display, root, title);
    const PassOverErrors passOver;
    XWindowAttributes attributes{};
    if (!window || !XGetWindowAttributes(display, *window, &attributes)) return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, *window, root, 0, 0, &x, &y, &child);
    return Placed{x, y, attributes.width, attributes.height, *window};
}

// Waits for the X server's report that something was drawn into the damage's drawable; false once
// `deadline` has passed. Other events of the connection are dropped: the tests select none.
inline bool damageReported(Display* display, int damageEventBase, Damage damage,
                           std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type == damageEventBase + XDamageNotify &&
                reinterpret_cast<const XDamageNotifyEvent&>(event).damage == damage)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{ConnectionNumber(display), POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(left.count()) + 1);
    }
}

// Probes the image of `window` until `holds(image, width, height)` answers true: at once, then
// after each frame the program draws into the window, never after a fixed time, so that a busy
// machine that draws late is waited for and one that draws early is not. False when no frame
// drawn within `limit` held, or the server has no damage reports.
template <typename Holds>
bool drawnFrameHolds(Display* display, Window window, Holds holds,
                     std::chrono::milliseconds limit = patience) {
    int eventBase = 0, errorBase = 0;
    if (!XDamageQueryExtension(display, &eventBase, &errorBase)) return false;
    const PassOverErrors passOver;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    bool held = false;
    for (;;) {
        // Cleared before the image is read: a frame drawn after this point reports anew.
        XDamageSubtract(display, damage, 0, 0);
        XSync(display, False);
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
            XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                      static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
            if (image) {
                held = holds(image, attributes.width, attributes.height);
                XDestroyImage(image);
            }
        }
        if (held || !damageReported(display, eventBase, damage, deadline)) break;
    }
    XDamageDestroy(display, damage);
    XSync(display, False);
    return held;
}

} // namespace velmo::DesktopWindows
