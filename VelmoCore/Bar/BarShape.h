#pragma once

// The outline every bar-like surface is cut to: a rectangle with continuous corners whose radius
// never exceeds half its shorter side. Without a radius it is a capsule. An inset shrinks the
// rectangle on all four sides; a capsule's radius shrinks with it, a given radius stays (until it
// no longer fits). Pure value; safe from any thread.

#include "Base/Geometry.h"

#include <optional>

namespace velmo {

struct RoundedOutline {
    Rect rect;
    double cornerRadius = 0;
    friend bool operator==(const RoundedOutline&, const RoundedOutline&) = default;
};

struct BarShape {
    // Absent: a capsule (half the shorter side).
    std::optional<double> radius;
    double insetAmount = 0;

    // A copy inset further by `amount`.
    BarShape inset(double amount) const;
    // The outline inside `bounds`. A rectangle smaller than twice the inset collapses to its centre
    // line; a negative or non-finite radius counts as 0.
    RoundedOutline outline(const Rect& bounds) const;

    friend bool operator==(const BarShape&, const BarShape&) = default;
};

} // namespace velmo
