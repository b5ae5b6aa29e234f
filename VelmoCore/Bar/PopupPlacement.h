#pragma once

// Where the bar's panel goes: beside the selected text, inside the screen's visible frame, and
// clear of obstacles (other applications' floating bars, the front window's toolbars and button
// rows), all in the screen space.
//
// The panel is larger than the bar it holds: inside a panel frame F the bar is horizontally centred
// and rests on F's bottom edge (its maxY), and every obstacle test looks at that bar rectangle
// only; the selection is kept clear of the whole panel, the room above the bar included, since the
// panel's window covers what lies under it. What the search cannot place it leaves at the default frame
// above (or, near the top of the screen, below) the selection.
//
// Input that is not finite, decided here because nothing else decides it:
// - a visible frame or panel size with a non-finite value leaves nowhere to place: the frame is
//   the empty rectangle at the origin, with no padding;
// - a non-finite gap, margin, top inset or obstacle padding counts as 0;
// - a cursor, bar size or obstacle with a non-finite value counts as absent;
// - a selection that is not finite still gets a frame inside the visible frame: clamping sends a
//   coordinate that is not a number to the left or top limit, and infinities to the far limits.
//
// Pure functions; safe from any thread.

#include "Base/Geometry.h"

#include <optional>
#include <vector>

namespace velmo {

namespace AvoidGap {
// Between the anchor and the bottom of a bar placed above it.
inline constexpr double aboveCursor = 8;
// Between the anchor and the top of a bar placed below it.
inline constexpr double belowCursor = 10;
} // namespace AvoidGap

namespace AvoidAnchor {

// How far beyond the selection's edges the cursor still counts as near it.
inline constexpr double near = 40;

// The point the placement keeps clear of: the cursor when it lies within `near` of the selection
// grown by `near` (80 from its edges on each axis), else the selection's end: its right edge, 10
// above its bottom edge (or at its top edge when it is less than 10 tall).
Point point(Point cursor, const Rect& selection);

} // namespace AvoidAnchor

namespace PopupPlacement {

struct Request {
    // The whole panel window.
    Size size;
    Rect selection;
    // The visible frame of the selection's screen.
    Rect visibleFrame;
    // Between the selection and the panel.
    double gap = 0;
    // Kept from the visible frame's sides.
    double margin = 0;
    // The most room added above the bar inside the panel.
    double topInset = 0;
    std::vector<Rect> obstacles;
    // The bar inside the panel; without it obstacles are not looked at.
    std::optional<Size> barSize;
    // Kept between the bar and every obstacle.
    double obstaclePadding = 0;
    // The point the bar keeps clear of (AvoidAnchor::point); the selection's centre when absent.
    std::optional<Point> cursor;
};

struct Placement {
    Rect frame;
    // The obstacle padding the frame keeps: the requested one, 2 when only a tighter second search
    // found room, nothing when no search did and the frame is the default one.
    std::optional<double> padding;

    friend bool operator==(const Placement&, const Placement&) = default;
};

Placement resolve(const Request& request);
// The frame that resolve() gives.
Rect frame(const Request& request);

} // namespace PopupPlacement

} // namespace velmo
