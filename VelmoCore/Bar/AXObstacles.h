#pragma once

// What the front application shows where the bar would go, as the accessibility tree reports it:
// toolbars, groups made mostly of buttons and rows of two or more buttons become obstacles that
// the placement keeps clear of. These are the pure halves of that probe: which areas to sample,
// the points spread over them, how the chain of elements found at a point is classified, how
// buttons merge into rows, the repeats dropped and the diagnostic line.
//
// Pure functions and one value record; safe from any thread.

#include "Base/Geometry.h"
#include "Platform/AccessibleRole.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// One element met by the probe.
struct AXNodeInfo {
    std::optional<Platform::AccessibleRole> role;
    std::optional<Rect> frame;
    // The roles of a grouping's first children (an absent entry where a child has no role); empty for
    // other roles.
    std::vector<std::optional<Platform::AccessibleRole>> childRoles;
    // The element is the application's focused element.
    bool isFocusedText = false;

    friend bool operator==(const AXNodeInfo&, const AXNodeInfo&) = default;
};

namespace AXObstacles {

inline constexpr int gridColumns = 3;
inline constexpr int gridRows = 2;
// The largest and the smallest element frame that can be an obstacle.
inline constexpr Size maxSize{520, 90};
inline constexpr Size minSize{8, 8};
// Parents climbed above the element at a point: chains hold at most 5 elements.
inline constexpr std::size_t maxAncestors = 4;
inline constexpr std::size_t maxChain = maxAncestors + 1;
// Children whose roles a group shows.
inline constexpr std::size_t maxChildRoles = 12;
inline constexpr std::chrono::milliseconds budget{60};
inline constexpr std::chrono::milliseconds messagingTimeout{50};
// The largest difference of vertical centres, and the largest gap, between neighbours of a row.
inline constexpr double rowTolerance = 4;
inline constexpr double rowGap = 16;

// Push, toggle and menu buttons, radio buttons and check boxes.
bool isButtonRole(Platform::AccessibleRole role);
// A tool bar, or a grouping (`AccessibleRoles::isGrouping`) of two or more children of which more
// than half are buttons.
bool isContainer(const AXNodeInfo& node);

// Where the bar would go above and below the selection, kept `margin` inside the visible frame
// (the left and top limits win where the bar does not fit): one area when both come out equal.
std::vector<Rect> candidateBarAreas(const Rect& selection, Size barSize, const Rect& visible, double gap,
                                    double margin);

// A grid of columns x rows points over each non-empty area, bottom row first, rounded to whole
// numbers; repeated points are dropped.
std::vector<Point> samplePoints(const std::vector<Rect>& areas, int columns, int rows);

struct Hit {
    Rect frame;
    bool isContainer = false;
    friend bool operator==(const Hit&, const Hit&) = default;
};

// The obstacle among a chain (the element at a point first, then its parents): the smallest
// container, else the smallest button. The focused element, elements without a role or frame,
// frames outside the size limits, and (for a non-empty selection) frames holding the whole
// selection never count.
std::optional<Hit> hit(const std::vector<AXNodeInfo>& chain, const Rect& selection);
std::optional<Rect> obstacle(const std::vector<AXNodeInfo>& chain, const Rect& selection);

// Buttons side by side (centres within rowTolerance, gaps up to rowGap) merged into one rectangle
// per row of two or more, in the order the rows were opened.
std::vector<Rect> buttonRows(const std::vector<Rect>& buttons);

// The rectangles standardised, without those within 1 point on every value of one already kept.
std::vector<Rect> withoutNearRepeats(const std::vector<Rect>& rects);

// "x,y wxh", each rounded to a whole number (halves away from zero): "120,640 300x36".
std::string format(const Rect& rect);

// "app=<id or ?> t=<ms>ms windows(cocoa)=<n> [<rects>] ax(cocoa)=<n> [<rects>] outcome=<text>",
// rectangles joined by "; ".
std::string diagnostic(const std::optional<std::string>& app, std::int64_t atMs,
                       const std::vector<Rect>& windows, const std::vector<Rect>& ax,
                       const std::string& outcome);

} // namespace AXObstacles

} // namespace velmo
