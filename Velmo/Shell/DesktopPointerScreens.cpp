#include "Velmo/Shell/DesktopPointerScreens.h"

namespace velmo {

Point DesktopPointerScreens::mouseLocation() const {
    return desktop_.screens.mouseLocation();
}

Rect DesktopPointerScreens::visibleFrame(Point at) const {
    auto screens = desktop_.screens.screens();
    for (const auto& screen : screens)
        if (screen.frame.contains(at)) return screen.visibleFrame;
    const auto main = desktop_.screens.mainScreen();
    return main ? main->visibleFrame : Rect{};
}

std::optional<std::string> DesktopPointerScreens::frontApplicationName() const {
    auto front = desktop_.front.frontApplication();
    return front ? front->name : std::nullopt;
}

} // namespace velmo
