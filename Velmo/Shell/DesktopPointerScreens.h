#pragma once

// The pointer and the screens as the controller asks for them on the X11 desktop: where the
// pointer is, the visible frame of the screen under a point (the main screen's where none is
// under it) and the name of the application in front.
//
// Thread contract: main thread only.

#include "Velmo/Shell/LinuxDesktop.h"
#include "VelmoLogic/Controller/ControllerPorts.h"

#include <optional>
#include <string>

namespace velmo {

class DesktopPointerScreens : public PointerScreens {
public:
    explicit DesktopPointerScreens(LinuxDesktop& desktop) : desktop_(desktop) {}
    Point mouseLocation() const override;
    Rect visibleFrame(Point at) const override;
    std::optional<std::string> frontApplicationName() const override;

private:
    LinuxDesktop& desktop_;
};

} // namespace velmo
