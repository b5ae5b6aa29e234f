#include "Platform/Linux/X11Windows.h"

#include "Platform/Linux/X11Errors.h"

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

} // namespace X11Windows

} // namespace Platform

} // namespace velmo
