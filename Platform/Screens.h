#pragma once

// The pointer and the screens in the screen space (Base/Geometry.h). Main thread only.

#include "Base/Geometry.h"

#include <optional>
#include <vector>

namespace velmo {

namespace Platform {

class Screens {
public:
    virtual ~Screens() = default;
    virtual Point mouseLocation() = 0;
    // Primary first; empty when there is no screen.
    virtual std::vector<ScreenGeometry> screens() = 0;
    // The frame the window manager draws around the active window; nothing while no window is
    // active or where it cannot be read.
    virtual std::optional<Rect> activeWindowFrame() = 0;

    // The screen the user works on (see `mainScreen` below) from this desktop's present state.
    std::optional<ScreenGeometry> mainScreen();
};

// The screen the user works on: the one holding most of the active window's frame; without an
// active window, or one that lies on no screen, the screen under the pointer; else the primary.
// Nothing when there is no screen. Equal shares go to the screen listed first.
std::optional<ScreenGeometry> mainScreen(const std::vector<ScreenGeometry>& screens,
                                         const std::optional<Rect>& activeWindowFrame, Point pointer);

} // namespace Platform

} // namespace velmo
