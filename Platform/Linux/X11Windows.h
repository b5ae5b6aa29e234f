#pragma once

// Which process stands behind a window or a selection, as the server's resource extension (XRes)
// knows it: the client that created the window, whatever the window claims about itself.
//
// Thread contract: any thread, on a display in Xlib's thread-safe mode.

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

} // namespace X11Windows

} // namespace Platform

} // namespace velmo
