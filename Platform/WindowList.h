#pragma once

// The windows on screen, front to back, as the bar sees other applications' floating bars.
//
// Bounds are in the screen space (Base/Geometry.h). Layers: 0 for normal application windows,
// above 0 for windows kept above them (override-redirect windows, windows asked to stay above,
// docks, utility and toolbar windows, notifications), below 0 for the desktop.
//
// Windows belong to other programs and change while they are listed: a window that vanishes, or
// whose properties have the wrong type or size, yields what could be read (an absent owner
// process, an empty owner name, full opacity) or is left out.
//
// Thread contract: implementations say theirs; the bar asks from the main thread.

#include "Base/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

namespace Platform {

struct ListedWindow {
    // Absent when the window names no process.
    std::optional<std::int32_t> ownerPID;
    // The owning program's name (its window class); empty when the window has none.
    std::string ownerName;
    std::int64_t layer = 0;
    // 0 to 1.
    double alpha = 1;
    Rect bounds;
    friend bool operator==(const ListedWindow&, const ListedWindow&) = default;
};

class WindowList {
public:
    virtual ~WindowList() = default;
    // The viewable windows, front to back; empty when the list cannot be read.
    virtual std::vector<ListedWindow> onScreenWindows() = 0;
};

} // namespace Platform

} // namespace velmo
