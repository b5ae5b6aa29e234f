/*
 * Accumulates insets and resolves them, with the optional radius, against concrete bounds only
 * when an outline is asked for.
 */
#include "Bar/BarShape.h"

#include <algorithm>
#include <cmath>

namespace velmo {

BarShape BarShape::inset(double amount) const {
    BarShape copy = *this;
    copy.insetAmount += amount;
    return copy;
}

RoundedOutline BarShape::outline(const Rect& bounds) const {
    const double width = std::max(0.0, bounds.width - 2 * insetAmount);
    const double height = std::max(0.0, bounds.height - 2 * insetAmount);
    const double x = bounds.x + (bounds.width - width) / 2;
    const double y = bounds.y + (bounds.height - height) / 2;
    // Taken after the inset: 100 x 36 inset by 2 leaves 96 x 32, so a radius of 20 becomes 16 and
    // 14 stays.
    const double half = std::min(width, height) / 2;
    double corner = half;
    if (radius) corner = std::isfinite(*radius) ? std::clamp(*radius, 0.0, half) : 0.0;
    return {{x, y, width, height}, corner};
}

} // namespace velmo
