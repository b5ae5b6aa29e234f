#include "Platform/Linux/X11Windows.h"

#include "Platform/Linux/X11Errors.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

namespace velmo {

namespace Platform {

namespace X11Windows {

std::optional<std::int32_t> clientProcess(Display* display, unsigned long window) {
    if (!display || window == 0) return std::nullopt;
    int eventBase = 0, errorBase = 0;
    if (!XResQueryExtension(display, &eventBase, &errorBase)) return std::nullopt;
    X11ErrorTrap trap(display);
    XResClientIdSpec spec{static_cast<XID>(window), XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(display, 1, &spec, &count, &values) != Success) return std::nullopt;
    std::optional<std::int32_t> pid;
    for (long index = 0; index < count; ++index) {
        pid_t found = XResGetClientPid(&values[index]);
        if (found > 0) {
            pid = static_cast<std::int32_t>(found);
            break;
        }
    }
    XResClientIdsDestroy(count, values);
    if (!trap.collected().empty()) return std::nullopt;
    return pid;
}

std::optional<std::int32_t> selectionOwnerProcess(Display* display, const char* selection) {
    if (!display) return std::nullopt;
    Window owner = XGetSelectionOwner(display, XInternAtom(display, selection, False));
    if (owner == 0) return std::nullopt;
    return clientProcess(display, owner);
}

std::optional<Rect> activeWindowFrame(Display* display) {
    if (!display) return std::nullopt;
    X11ErrorTrap trap(display);
    const Window root = DefaultRootWindow(display);
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    Window window = 0;
    if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                           XA_WINDOW, &actualType, &format, &count, &remaining, &data) == Success &&
        data && format == 32 && count == 1)
        window = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    if (window == 0 || window == root) return std::nullopt;
    // Up to the root's child: the window manager's frame, or the window itself without one.
    for (;;) {
        Window rootOfTree = 0, parent = 0;
        Window* children = nullptr;
        unsigned int childCount = 0;
        if (!XQueryTree(display, window, &rootOfTree, &parent, &children, &childCount)) return std::nullopt;
        if (children) XFree(children);
        if (parent == 0 || parent == root) break;
        window = parent;
    }
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || !trap.synced().empty()) return std::nullopt;
    if (attributes.map_state != IsViewable) return std::nullopt;
    const int border = attributes.border_width;
    return Rect{static_cast<double>(attributes.x), static_cast<double>(attributes.y),
                static_cast<double>(attributes.width + 2 * border),
                static_cast<double>(attributes.height + 2 * border)};
}

} // namespace X11Windows

} // namespace Platform

} // namespace velmo
