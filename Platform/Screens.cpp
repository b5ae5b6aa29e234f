#include "Platform/Screens.h"

#include <algorithm>

namespace velmo {

namespace Platform {

namespace {

// The area two rectangles share; 0 when they only touch or lie apart.
double sharedArea(const Rect& a, const Rect& b) {
    const double width = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double height = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return width > 0 && height > 0 ? width * height : 0;
}

} // namespace

std::optional<ScreenGeometry> Screens::mainScreen() {
    return Platform::mainScreen(screens(), activeWindowFrame(), mouseLocation());
}

std::optional<ScreenGeometry> mainScreen(const std::vector<ScreenGeometry>& screens,
                                         const std::optional<Rect>& activeWindowFrame, Point pointer) {
    if (screens.empty()) return std::nullopt;
    if (activeWindowFrame && activeWindowFrame->isFinite()) {
        const ScreenGeometry* holding = nullptr;
        double most = 0;
        for (const ScreenGeometry& screen : screens) {
            const double area = sharedArea(screen.frame, *activeWindowFrame);
            if (area > most) {
                most = area;
                holding = &screen;
            }
        }
        if (holding) return *holding;
    }
    for (const ScreenGeometry& screen : screens)
        if (screen.frame.contains(pointer)) return screen;
    return screens.front();
}

} // namespace Platform

} // namespace velmo
