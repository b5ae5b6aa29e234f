#pragma once

// Where a floating tip window goes beside an anchor rectangle: on the preferred side (above or
// below), moved past the rectangles it must keep clear of, else on the other side, and inside the
// visible frame less 4 on every side. Pure; safe from any thread.
//
// Input that is not a number: an anchor coordinate that is not a number puts the tip at the area's
// left or top limit; an avoided rectangle with such a coordinate is never in the way.

#include "Base/Geometry.h"

#include <span>

namespace velmo {

namespace TipPlacement {

// Between the tip and its anchor.
inline constexpr double anchorGap = 6;
// Between the tip and a rectangle it had to clear.
inline constexpr double clearance = 4;
// Kept from the visible frame's sides.
inline constexpr double inset = 4;
// Moves past rectangles tried on each side.
inline constexpr int maxMoves = 12;

struct Placement {
    // The tip's top-left corner.
    Point origin;
    // The tip ended above the anchor.
    bool above = false;

    friend bool operator==(const Placement&, const Placement&) = default;
};

// Centred on the anchor horizontally and kept inside the area (a tip wider than the area at its left
// limit). Each side starts 6 from the anchor and moves 4 past whichever rectangle of `avoid` (in
// order) it meets, at most 12 times; it is taken when clear and inside the area vertically. With
// neither side taken, the tip stays on the preferred side, clamped inside the area (its top inside
// when it is taller than the area).
Placement place(Size tip, const Rect& anchor, bool preferAbove, std::span<const Rect> avoid,
                const Rect& visible);

} // namespace TipPlacement

} // namespace velmo
