/*
 * Derives the rectangle tests and insets from the four edge functions, so a negative width or
 * height needs no case of its own in them. The clamp and the sum guard at the end work on single
 * numbers; nothing here keeps state.
 */
#include "Base/Geometry.h"

#include <algorithm>
#include <cmath>

namespace velmo {

bool Point::isFinite() const {
    return std::isfinite(x) && std::isfinite(y);
}

bool Size::isFinite() const {
    return std::isfinite(width) && std::isfinite(height);
}

double Rect::minX() const {
    return std::min(x, x + width);
}

double Rect::maxX() const {
    return std::max(x, x + width);
}

double Rect::minY() const {
    return std::min(y, y + height);
}

double Rect::maxY() const {
    return std::max(y, y + height);
}

bool Rect::isFinite() const {
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height);
}

bool Rect::contains(Point point) const {
    return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
}

bool Rect::contains(const Rect& inner) const {
    return inner.minX() >= minX() && inner.maxX() <= maxX() && inner.minY() >= minY() &&
           inner.maxY() <= maxY();
}

bool Rect::overlaps(const Rect& other) const {
    return maxX() > other.minX() && other.maxX() > minX() && maxY() > other.minY() && other.maxY() > minY();
}

namespace {

// One axis of an inset: [low, high] moved in by `amount` from both ends, or its middle when that
// leaves nothing.
void insetAxis(double low, double high, double amount, double& origin, double& length) {
    // From 0 to 10, an amount of 3 leaves a length of 4 starting at 3; an amount of 6 would leave
    // -2, so the result is length 0 at 5. An amount that is not a number fails the test below and
    // collapses too.
    const double inner = (high - low) - 2 * amount;
    if (inner >= 0) {
        origin = low + amount;
        length = inner;
    } else {
        origin = low + (high - low) / 2;
        length = 0;
    }
}

} // namespace

Rect Rect::insetBy(double dx, double dy) const {
    Rect inset;
    insetAxis(minX(), maxX(), dx, inset.x, inset.width);
    insetAxis(minY(), maxY(), dy, inset.y, inset.height);
    return inset;
}

double clamped(double value, double low, double high, ClampWinner winner) {
    if (high < low) return winner == ClampWinner::low ? low : high;
    // Written as a negation so that not-a-number, which compares false with everything, lands
    // here; a plain value < low would let it through to the last return.
    if (!(value >= low)) return low;
    if (value > high) return high;
    return value;
}

double summable(double length) {
    return std::isnan(length) ? 0 : length;
}

} // namespace velmo
