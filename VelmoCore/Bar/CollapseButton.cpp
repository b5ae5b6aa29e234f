/*
 * Places the button from the bar's frame and computes the animation in two steps: progress() turns
 * elapsed time into a fraction, which interpolate() can apply to a pair of frames.
 */
#include "Bar/CollapseButton.h"

#include <algorithm>

namespace velmo {

namespace {

// How much of the bar's height the button may touch before it counts as over the bar.
constexpr double overlapAllowance = 0.5;

} // namespace

Rect CollapseButton::frame(const Rect& bar, bool rtl, const Rect& visible, double margin) {
    const double preferred = rtl ? bar.minX() - gap - size : bar.maxX() + gap;
    const double x =
        clamped(preferred, visible.minX() + margin, visible.maxX() - size - margin, ClampWinner::low);
    Rect button{x, bar.midY() - size / 2, size, size};
    // Clamping may have pushed the button sideways onto the bar. With the bar's top at 100 it then
    // moves to y = 100 - 2 - 22 = 76, unless that is above the visible frame's limit.
    if (button.overlaps(bar.insetBy(0, overlapAllowance)))
        button.y = std::max(std::min(visible.maxY() - size, visible.minY() + gap), bar.minY() - gap - size);
    return button;
}

double CollapseMotion::progress(Time::Nanoseconds elapsed, bool reduceMotion) {
    if (elapsed <= 0) return 0;
    if (elapsed >= duration) return 1;
    if (reduceMotion) return 0;
    const double t = static_cast<double>(elapsed) / static_cast<double>(duration);
    // Halfway through, 0.5 gives 0.125.
    return t * t * t;
}

Rect CollapseMotion::interpolate(const Rect& from, const Rect& to, double progress) {
    auto between = [progress](double a, double b) { return a + (b - a) * progress; };
    const Rect a = from.standardized(), b = to.standardized();
    return {between(a.x, b.x), between(a.y, b.y), between(a.width, b.width), between(a.height, b.height)};
}

} // namespace velmo
