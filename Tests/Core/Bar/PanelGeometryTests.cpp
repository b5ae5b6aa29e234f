/*
 * Checks the geometry of the panel that holds the bar: its size, where the bar sits in it, the
 * area it occupies on screen, and whether it must move away from obstacles. A PanelBar carries the
 * bar's state into static functions that return rectangles or decisions. The last test goes
 * through the whole avoidance decision, in which a new placement is requested only when it is
 * needed. In these coordinates y grows downwards and the bar rests on the panel's bottom edge.
 */
#include "Bar/PanelGeometry.h"
#include "Support/GeometryTesting.h"

#include <gtest/gtest.h>
#include <limits>

namespace velmo {

namespace {

using Hover = BarAppearance::Hover;
using Kind = PanelGeometry::AvoidDecision::Kind;

// The widest and the current width start out equal. Tests that need to tell them apart change
// currentBarWidth afterwards.
PanelBar bar(double maxWidth = 116, double height = 36) {
    PanelBar result;
    result.maxBarWidth = maxWidth;
    result.currentBarWidth = maxWidth;
    result.barHeight = height;
    return result;
}

TEST(PanelGeometryTest, PanelSizeAndInsets) {
    PanelBar narrow = bar(100, 36);
    // The panel adds 44 to the bar width and 28 to its height, but is at least 204 wide, so a bar
    // of 100 gives 204 and one of 300 gives 344.
    EXPECT_EQ(PanelGeometry::panelSize(narrow), (Size{204, 64}));
    // The inset is the height left above what the bar needs: 76 - 64 = 12.
    EXPECT_EQ(PanelGeometry::topInset(76, narrow), 12);
    PanelBar wide = bar(300, 80);
    EXPECT_EQ(PanelGeometry::panelSize(wide), (Size{344, 108}));
    wide.cardShown = true;
    EXPECT_EQ(PanelGeometry::panelSize(wide), (Size{344, 204}));
    EXPECT_EQ(PanelGeometry::topInset(204, wide), 0);
    wide.effectiveHover = Hover::push;
    // Push hover needs 15 more on each side, so 300 becomes 330. The height is unchanged.
    EXPECT_EQ(PanelGeometry::reservedBarSize(wide), (Size{330, 80}));
}

TEST(PanelGeometryTest, BarRectAnchoring) {
    const Rect panel{100, 200, 300, 64};
    struct Case {
        const char* name;
        bool expanded;
        bool rtl;
        bool card;
        Rect expected;
    };
    // A bar that is not expanded is centred by its current width, not the widest one: 100 + (300 -
    // 100) / 2 = 200. Expanded, it starts 22 from the left edge, or from the right edge in
    // right-to-left layouts: 400 - 22 - 100 = 278. The card is also centred and may stick out of
    // the panel, as at x 90.
    const Case cases[] = {
        {"centred", false, false, false, {200, 228, 100, 36}},
        {"centred right to left", false, true, false, {200, 228, 100, 36}},
        {"expanded", true, false, false, {122, 228, 100, 36}},
        {"expanded right to left", true, true, false, {278, 228, 100, 36}},
        {"card", false, false, true, {90, 88, 320, 176}},
    };
    for (const Case& c : cases) {
        PanelBar b = bar(150, 36);
        b.currentBarWidth = 100;
        b.expanded = c.expanded;
        b.rightToLeft = c.rtl;
        b.cardShown = c.card;
        EXPECT_EQ(PanelGeometry::barRect(b, panel), c.expected) << c.name;
    }
}

TEST(PanelGeometryTest, OccupiedFrameAndKeepClearRects) {
    const Rect panel{100, 200, 300, 64};
    struct Case {
        const char* name;
        Hover hover;
        double topInset;
        double pushTotal;
        Rect expected;
    };
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // The bar itself is 200, 228, 100x36 and gets 4 more on each side, while the bottom stays at
    // 264. Above it the inset counts only between 4 and 8: 6 gives 6, 12 gives 8, and a negative
    // or undefined one gives 4. With push the extra width is split evenly: 100 + 20 + 8 = 128,
    // starting at 186.
    const Case cases[] = {
        {"subtle, inset 12", Hover::subtle, 12, 0, {196, 220, 108, 44}},
        {"subtle, inset 6", Hover::subtle, 6, 0, {196, 222, 108, 42}},
        {"subtle, negative inset", Hover::subtle, -3, 0, {196, 224, 108, 40}},
        {"subtle, undefined inset", Hover::subtle, nan, 0, {196, 224, 108, 40}},
        {"push grows sideways", Hover::push, 12, 20, {186, 224, 128, 40}},
    };
    for (const Case& c : cases) {
        PanelBar b = bar(100, 36);
        b.effectiveHover = c.hover;
        b.topInset = c.topInset;
        b.pushTotal = c.pushTotal;
        EXPECT_EQ(PanelGeometry::occupiedFrame(b, panel, std::nullopt), c.expected) << c.name;
    }
    // The extra rectangle is joined to the frame, giving x 196 to 330 and y 214 to 264.
    EXPECT_EQ(PanelGeometry::occupiedFrame(bar(100, 36), panel, Rect{310, 214, 20, 20}),
              (Rect{196, 214, 134, 50}));

    // Empty rectangles and those with a negative side are dropped, and the rest keep their order.
    EXPECT_EQ(PanelGeometry::keepClearRects(Rect{1, 1, 5, 5}, {10, 10, 20, 0}, {{2, 2, 3, 3}},
                                            {{0, 0, -1, 4}, {4, 4, 1, 1}}),
              (std::vector<Rect>{{1, 1, 5, 5}, {2, 2, 3, 3}, {4, 4, 1, 1}}));
}

TEST(PanelGeometryTest, BarHitsObstacleUsesTheWidestBarAndPadding) {
    const Rect panel{100, 200, 244, 64}; // bar 200 wide centred: 122 ... 322
    PanelBar b = bar(200, 36);
    // The bar now spans only 182 to 262, so a check by its current width would miss the obstacles
    // at 320. The widest bar reaches 322, and with padding its area starts at y 222.
    b.currentBarWidth = 80;
    EXPECT_FALSE(PanelGeometry::barHitsObstacle({}, b, panel, 6));
    EXPECT_TRUE(PanelGeometry::barHitsObstacle({{320, 214, 10, 10}}, b, panel, 6));  // within padding above
    EXPECT_FALSE(PanelGeometry::barHitsObstacle({{320, 212, 10, 10}}, b, panel, 6)); // shares the edge only
    EXPECT_FALSE(PanelGeometry::barHitsObstacle({{330, 244, 10, 10}}, b, panel, 6));
    b.effectiveHover = Hover::push; // 15 more on each side
    EXPECT_TRUE(PanelGeometry::barHitsObstacle({{330, 244, 10, 10}}, b, panel, 6));
}

TEST(PanelGeometryTest, EntryOrigin) {
    const Rect panel{100, 200, 204, 64}; // bar 160 wide from x 122
    PanelBar b = bar(160, 36);
    struct Case {
        const char* name;
        Point mouse;
        bool grid;
        Point expected;
    };
    // Up to 24 outside the bar the pointer's x is limited to the bar, so 98 gives 0. From 25 on
    // the origin is the bar's centre, 80. The y follows the pointer only for a grid, 254 - 228 =
    // 26. A single row uses half its height, 18.
    const Case cases[] = {
        {"25 left of the bar", {97, 254}, false, {80, 18}},
        {"24 left of the bar", {98, 254}, false, {0, 18}},
        {"over the bar", {172, 254}, false, {50, 18}},
        {"grid, 10 above the bottom", {172, 254}, true, {50, 26}},
        {"grid, far above", {172, 64}, true, {50, 18}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelGeometry::entryOrigin(c.mouse, panel, b, c.grid), c.expected) << c.name;
}

TEST(PanelGeometryTest, Recentred) {
    const Rect visible{0, 0, 1000, 800};
    // The centre stays in place: 502 - 244 / 2 = 380. After that the panel is kept 4 inside the
    // visible area, so 830 becomes 1000 - 4 - 344 = 652.
    EXPECT_EQ(PanelGeometry::recentred({400, 300, 204, 70}, 200, visible), (Rect{380, 300, 244, 70}));
    EXPECT_EQ(PanelGeometry::recentred({0, 300, 204, 70}, 300, visible), (Rect{4, 300, 344, 70}));
    EXPECT_EQ(PanelGeometry::recentred({900, 300, 204, 70}, 300, visible), (Rect{652, 300, 344, 70}));
}

TEST(PanelGeometryTest, FirstAvoidOutcomeAndAvoidCheck) {
    const PanelBar b = bar(160, 36);
    const Rect natural{100, 100, 204, 64};
    const Rect moved{100, 300, 204, 64};
    const std::vector<Rect> hitting{{150, 110, 20, 20}};
    using Placement = PopupPlacement::Placement;
    EXPECT_EQ(PanelGeometry::firstAvoidOutcome({}, {natural, 6}, natural, b), "kept");
    // A placement without a padding means that no free spot was found. With a padding but an
    // unchanged frame the first outcome is "kept", whereas avoidCheck below reports "no free spot
    // (kept)" for the same frame.
    EXPECT_EQ(PanelGeometry::firstAvoidOutcome(hitting, {natural, std::nullopt}, natural, b),
              "no free spot (kept)");
    EXPECT_EQ(PanelGeometry::firstAvoidOutcome(hitting, {natural, 6}, natural, b), "kept");
    EXPECT_EQ(PanelGeometry::firstAvoidOutcome(hitting, {moved, 6}, natural, b), "moved to 100,300 204x64");

    struct Case {
        const char* name;
        PanelGeometry::AvoidState state;
        std::vector<Rect> obstacles;
        std::optional<Placement> placed; // nothing: placement must not be asked
        Kind kind;
        std::string outcome;
    };
    // The order of the checks matters: hover wins when both flags are set, and both come before
    // any look at the obstacles. The "still hits" frame puts the bar at y 123 to 159, which still
    // meets the obstacle at 110 to 130, so a new frame alone is not enough to count as a move.
    const Case cases[] = {
        {"hovered", {true, true, natural}, hitting, std::nullopt, Kind::skippedHovered, "skipped: hovered"},
        {"interacted",
         {false, true, natural},
         hitting,
         std::nullopt,
         Kind::skippedInteracted,
         "skipped: interacted"},
        {"clear", {false, false, natural}, {{500, 500, 5, 5}}, std::nullopt, Kind::kept, "kept"},
        {"no padding",
         {false, false, natural},
         hitting,
         Placement{moved, std::nullopt},
         Kind::noFreeSpot,
         "no free spot (kept)"},
        {"same frame",
         {false, false, natural},
         hitting,
         Placement{natural, 6},
         Kind::noFreeSpot,
         "no free spot (kept)"},
        {"still hits",
         {false, false, natural},
         hitting,
         Placement{{110, 95, 204, 64}, 2},
         Kind::noFreeSpot,
         "no free spot (kept)"},
        {"moved",
         {false, false, natural},
         hitting,
         Placement{moved, 2},
         Kind::moved,
         "moved to 100,300 204x64"},
    };
    for (const Case& c : cases) {
        bool asked = false;
        // Placement is passed as a callback so that the test can see whether it was asked for. It
        // must not run when the check is skipped or the bar is already clear.
        const auto decision = PanelGeometry::avoidCheck(c.state, c.obstacles, b, [&] {
            asked = true;
            return c.placed.value_or(Placement{});
        });
        EXPECT_EQ(decision.kind, c.kind) << c.name;
        EXPECT_EQ(decision.outcome, c.outcome) << c.name;
        EXPECT_EQ(asked, c.placed.has_value()) << c.name;
        // Only the two skipped kinds end the checking. Finding no free spot does not.
        EXPECT_EQ(decision.goesOn(), c.kind != Kind::skippedHovered && c.kind != Kind::skippedInteracted)
            << c.name;
        EXPECT_EQ(decision.target.has_value(), c.kind == Kind::moved) << c.name;
    }
}

} // namespace

} // namespace velmo
