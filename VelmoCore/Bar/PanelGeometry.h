#pragma once

// The floating panel around the bar: its size, where the bar sits in it, what counts as the bar for
// clicks and for other floating interface, whether the bar meets an obstacle, where its entry
// animation starts, and what the panel decides when it keeps clear of other applications' bars.
//
// The panel is 44 wider than the bar (at least 160 wide) and 28 taller (204 tall while the snippet
// card shows). The bar rests on the panel's bottom edge: centred, or, while the row is expanded,
// 22 in from the leading edge (the right edge in right-to-left interfaces). The room above the bar
// is the model's top inset: the panel's height less that expected height.
//
// Pure functions; safe from any thread.

#include "Bar/BarAppearance.h"
#include "Bar/PopupPlacement.h"
#include "Base/Geometry.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// What the panel's geometry reads of its bar.
struct PanelBar {
    double maxBarWidth = 0;
    double currentBarWidth = 0;
    double barHeight = 0;
    bool cardShown = false;
    bool expanded = false;
    bool rightToLeft = false;
    BarAppearance::Hover effectiveHover = BarAppearance::Hover::subtle;
    double pushTotal = 0;
    double topInset = 12;
};

namespace PanelGeometry {

inline constexpr double minBarWidth = 160;
inline constexpr double sideRoom = 44;
inline constexpr double heightRoom = 28;
inline constexpr double cardPanelHeight = 204;
inline constexpr Size cardSize{320, 176};
inline constexpr double leadingInset = 22;
// The extra width the push hover takes beside the widest bar.
inline constexpr double pushReserve = 30;
inline constexpr double entrySlack = 24;
// Placement of the panel beside the selection.
inline constexpr double gap = 6;
inline constexpr double margin = 4;
inline constexpr double placementTopInset = 12;
inline constexpr double obstaclePadding = 6;

Size panelSize(const PanelBar& bar);
// The panel height with nothing above the bar.
double expectedHeight(const PanelBar& bar);
// The room above the bar in a panel of that height.
double topInset(double panelHeight, const PanelBar& bar);
// The bar the placement keeps clear of obstacles: the widest it can be, with the push reserve.
Size reservedBarSize(const PanelBar& bar);

Rect barRect(const PanelBar& bar, const Rect& panelFrame);
// The bar grown by half the push total plus 4 at each side and upwards by 4 (by the top inset
// within 4 ... 8 under the subtle hover), united with the collapse button's frame when shown.
Rect occupiedFrame(const PanelBar& bar, const Rect& panelFrame, const std::optional<Rect>& collapseButton);
// The collapse button, the selection, the window and the accessibility obstacles, leaving out
// rectangles without a positive width and height.
std::vector<Rect> keepClearRects(const std::optional<Rect>& collapseButton, const Rect& selection,
                                 const std::vector<Rect>& windowObstacles,
                                 const std::vector<Rect>& axObstacles);
// The widest bar inside a panel at `panelFrame`, grown by `padding`, meets an obstacle.
bool barHitsObstacle(const std::vector<Rect>& obstacles, const PanelBar& bar, const Rect& panelFrame,
                     double padding);

// The point in the bar (origin at its top left) from which its entry animation spreads: under the
// pointer when the pointer is within 24 of the bar, else the bar's middle (vertically always the
// middle for a row bar).
Point entryOrigin(Point mouse, const Rect& panelFrame, const PanelBar& bar, bool showsGrid);

// The panel's frame re-centred for a new bar width, keeping its y and height, 4 inside the visible
// frame's sides.
Rect recentred(const Rect& panelFrame, double barWidth, const Rect& visibleFrame);

// The outcome logged when the panel is first placed: whether the natural frame (the one placed
// without obstacles) meets an obstacle, and where the placement moved it then.
std::string firstAvoidOutcome(const std::vector<Rect>& obstacles, const PopupPlacement::Placement& placed,
                              const Rect& natural, const PanelBar& bar);

// One check of the avoid pass.
struct AvoidState {
    // The pointer is over the bar or a bar item is hovered.
    bool pointerOverBar = false;
    // A result or a feedback mark shows.
    bool interacted = false;
    Rect currentFrame;
};

struct AvoidDecision {
    enum class Kind { skippedHovered, skippedInteracted, kept, noFreeSpot, moved };
    Kind kind = Kind::kept;
    // Where the panel moves, for `moved`.
    std::optional<Rect> target;
    // The outcome text of the log line.
    std::string outcome;
    // Whether the pass goes on after this check.
    bool goesOn() const { return kind != Kind::skippedHovered && kind != Kind::skippedInteracted; }
    friend bool operator==(const AvoidDecision&, const AvoidDecision&) = default;
};

// `place` places the panel with these obstacles; it is asked only when the current frame meets
// one.
AvoidDecision avoidCheck(const AvoidState& state, const std::vector<Rect>& obstacles, const PanelBar& bar,
                         const std::function<PopupPlacement::Placement()>& place);

} // namespace PanelGeometry

} // namespace velmo
