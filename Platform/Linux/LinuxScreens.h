#pragma once

// The pointer and the screens through Qt, whose global coordinates are the screen space. The active
// window's frame comes from the X server of `connection` (none without one).
//
// Thread contract: main thread only, after the application's QGuiApplication exists.

#include "Platform/Linux/X11Connection.h"
#include "Platform/Screens.h"

#include <memory>

namespace velmo {

namespace Platform {

class LinuxScreens : public Screens {
public:
    explicit LinuxScreens(std::shared_ptr<X11Connection> connection = nullptr);

    Point mouseLocation() override;
    std::vector<ScreenGeometry> screens() override;
    std::optional<Rect> activeWindowFrame() override;

private:
    std::shared_ptr<X11Connection> connection_;
};

} // namespace Platform

} // namespace velmo
