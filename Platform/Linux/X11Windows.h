#pragma once

// Which process stands behind a window or a selection, as the server's resource extension (XRes)
// knows it: the client that created the window, whatever the window claims about itself; and where
// the active window lies.
//
// Thread contract: any thread, on a display in Xlib's thread-safe mode.

#include "Base/Geometry.h"

#include <cstdint>
#include <optional>

struct _XDisplay;

namespace velmo {

namespace Platform {

namespace X11Windows {

// The process of the client that created `window`; nothing without XRes or for a window that is
// gone.
std::optional<std::int32_t> clientProcess(_XDisplay* display, unsigned long window);
// The process of the owner of the selection named `selection` ("PRIMARY", "CLIPBOARD").
std::optional<std::int32_t> selectionOwnerProcess(_XDisplay* display, const char* selection);
// The frame of the window manager's active window (_NET_ACTIVE_WINDOW) in root pixels, origin at
// the root's top left, y growing downwards: the root's child that holds it, which is the window
// manager's frame where one reparents its windows, borders included. Nothing while no window is
// active, for one not shown, or one gone while it is read.
std::optional<Rect> activeWindowFrame(_XDisplay* display);

} // namespace X11Windows

} // namespace Platform

} // namespace velmo
