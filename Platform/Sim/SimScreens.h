#pragma once

// Screens and a pointer that a test sets. Main thread only.

#include "Platform/Screens.h"

#include <utility>

namespace velmo {

namespace Platform {

class SimScreens : public Screens {
public:
    Point mouseLocation() override { return mouse_; }
    std::vector<ScreenGeometry> screens() override { return screens_; }
    std::optional<Rect> activeWindowFrame() override { return activeWindowFrame_; }

    void setMouseLocation(Point location) { mouse_ = location; }
    void setScreens(std::vector<ScreenGeometry> screens) { screens_ = std::move(screens); }
    void setActiveWindowFrame(std::optional<Rect> frame) { activeWindowFrame_ = frame; }

private:
    Point mouse_;
    std::vector<ScreenGeometry> screens_;
    std::optional<Rect> activeWindowFrame_;
};

} // namespace Platform

} // namespace velmo
