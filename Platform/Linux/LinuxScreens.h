#pragma once

// The screens through Qt, whose global coordinates are the screen space. The pointer and the active
// window's frame come from the X server of `connection`, in Qt's coordinates; without one the
// pointer comes through Qt.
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
    // A rectangle of the root's pixels in Qt's coordinates.
    static Rect logicalRect(Rect native);

    std::shared_ptr<X11Connection> connection_;
};

} // namespace Platform

} // namespace velmo
