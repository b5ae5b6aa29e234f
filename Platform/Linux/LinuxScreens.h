#pragma once

// The pointer and the screens through Qt, turned into the bar's screen space: origin at the bottom
// left of the primary screen (the primary's own root position counts as its origin), y growing
// upwards, H the primary's height, logical pixels.
//
// Thread contract: main thread only, after the application's QGuiApplication exists.

#include "Platform/Screens.h"

namespace velmo {

namespace Platform {

class LinuxScreens : public Screens {
public:
    Point mouseLocation() override;
    std::vector<ScreenGeometry> screens() override;
};

} // namespace Platform

} // namespace velmo
