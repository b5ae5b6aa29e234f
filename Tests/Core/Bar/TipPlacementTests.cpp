/*
 * Checks where a tip is put beside its anchor: the preferred side is tried first, moving past
 * obstacles, then the other side, and if neither works the tip is clamped on the preferred side.
 * One table drives the checks, with y growing downwards, so "above" means a smaller y. The printer
 * makes a failed comparison show the origin and the chosen side.
 */
#include "Bar/TipPlacement.h"
#include "Support/GeometryTesting.h"

#include <gtest/gtest.h>
#include <limits>

namespace velmo {

namespace TipPlacement {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Placement.
void PrintTo(const Placement& placement, std::ostream* out) {
    velmo::PrintTo(placement.origin, out);
    *out << (placement.above ? " above" : " below");
}

} // namespace TipPlacement

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Rectangles stacked upwards from y 660, each 10 tall with 5 between them, so that a tip 4 tall
// moved 4 past one meets the next.
std::vector<Rect> stack(int count) {
    std::vector<Rect> rects;
    // The first spans y 650 to 660, the next 635 to 645. A tip moved past the first sits at 650 -
    // 4 - 4 = 642 and reaches 646, into the second. Eleven moves end at 492; a twelfth gives up
    // the side.
    for (int i = 0; i < count; ++i)
        rects.push_back({0, 650 - 15.0 * i, 1000, 10});
    return rects;
}

TEST(TipPlacementTest, Places) {
    const Rect visible{0, 0, 1000, 800};
    // Its centre is x 118, so a 50 wide tip starts at 93. With a gap of 6 a 20 tall tip sits at
    // 664 - 6 - 20 = 638 above or 700 + 6 = 706 below.
    const Rect anchor{100, 664, 36, 36};
    const struct {
        const char* name;
        Size tip;
        Rect anchor;
        bool preferAbove;
        std::vector<Rect> avoid;
        Rect visible;
        // The origin is the tip's top left corner, held 4 inside the visible area; on the 6 × 6
        // screen that margin shrinks to 3.
        TipPlacement::Placement expected;
    } cases[] = {
        {"below, moved past an obstacle",
         {50, 20},
         anchor,
         false,
         {{90, 710, 60, 30}},
         visible,
         {{93, 744}, false}},
        {"no room below: above", {50, 20}, {100, 735, 36, 36}, false, {}, visible, {{93, 709}, true}},
        {"above with room", {50, 20}, anchor, true, {}, visible, {{93, 638}, true}},
        {"above, moved 4 above an obstacle",
         {50, 20},
         anchor,
         true,
         {{0, 640, 1000, 10}},
         visible,
         {{93, 616}, true}},
        {"moved out of the area: below",
         {50, 20},
         anchor,
         true,
         {{0, 10, 1000, 640}},
         visible,
         {{93, 706}, false}},
        {"neither side fits: clamped on the preferred side",
         {50, 20},
         anchor,
         true,
         {{0, 10, 1000, 640}, {0, 710, 1000, 90}},
         visible,
         {{93, 638}, true}},
        {"clamped into the area",
         {50, 20},
         {100, -26, 36, 36},
         true,
         {{0, 20, 1000, 780}},
         visible,
         {{93, 4}, true}},
        {"taller than the area: its top inside", {50, 900}, anchor, true, {}, visible, {{93, 4}, true}},
        {"wider than the area: the left limit", {1200, 20}, anchor, true, {}, visible, {{4, 638}, true}},
        {"near the right edge", {50, 20}, {980, 664, 36, 36}, true, {}, visible, {{946, 638}, true}},
        {"eleven moves: still above",
         {50, 4},
         {100, 665, 36, 35},
         true,
         stack(11),
         visible,
         {{93, 492}, true}},
        {"twelve moves end the side",
         {50, 4},
         {100, 665, 36, 35},
         true,
         stack(12),
         visible,
         {{93, 706}, false}},
        {"a tiny screen", {50, 20}, anchor, true, {}, {0, 0, 6, 6}, {{3, 3}, true}},
        {"anchor not a number", {50, 20}, {nan, nan, 36, 36}, true, {}, visible, {{4, 4}, true}},
        {"an obstacle not a number",
         {50, 20},
         anchor,
         true,
         {{nan, 0, 1000, 1000}},
         visible,
         {{93, 638}, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TipPlacement::place(c.tip, c.anchor, c.preferAbove, c.avoid, c.visible), c.expected)
            << c.name;
}

} // namespace

} // namespace velmo
