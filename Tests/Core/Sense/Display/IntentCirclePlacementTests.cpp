#include "Sense/Display/IntentCircles.h"
#include "Support/GeometryTesting.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmo {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

const Rect bar{100, 360, 200, 40};
const Rect screen{0, 0, 1440, 900};

std::vector<Point> origins(const IntentCirclePlacement& placement) {
    std::vector<Point> points;
    for (const auto& frame : placement.frames) {
        EXPECT_EQ(frame.width, 30);
        EXPECT_EQ(frame.height, 30);
        points.push_back({frame.x, frame.y});
    }
    return points;
}

std::size_t rowCount(const IntentCirclePlacement& placement) {
    std::set<double> ys;
    for (const auto& frame : placement.frames)
        ys.insert(frame.y);
    return ys.size();
}

struct Case {
    std::string name;
    IntentCircleLayout kind;
    int count;
    bool rtl = false;
    Rect bar = velmo::bar;
    Rect visible = screen;
    std::optional<Rect> plus = std::nullopt;
    std::vector<Rect> avoid = {};
    std::optional<Rect> keepOff = std::nullopt;
    std::vector<Point> frames = {};
    bool flipped = false;
    std::optional<Rect> drawer = std::nullopt;
};

std::vector<Point> drawerRows(double firstY, double secondY) {
    std::vector<Point> points;
    for (int i = 0; i < 8; ++i)
        points.push_back({52 + 38.0 * i, firstY});
    points.push_back({166, secondY});
    points.push_back({204, secondY});
    return points;
}

const std::vector<Point> orbitThree = {{185, 408}, {147, 413}, {223, 413}};

void check(const Case& c) {
    SCOPED_TRACE(c.name);
    const auto placement =
        IntentCircles::layout(c.kind, c.count, c.bar, c.rtl, c.visible, c.plus, c.avoid, c.keepOff);
    EXPECT_EQ(origins(placement), c.frames);
    EXPECT_EQ(placement.flipped, c.flipped);
    EXPECT_EQ(placement.drawer, c.drawer);
}

} // namespace

TEST(IntentCircleLayout, ShapesBelowTheBar) {
    const std::vector<Case> cases = {
        {.name = "orbit of three", .kind = IntentCircleLayout::orbit, .count = 3, .frames = orbitThree},
        {.name = "orbit of three, right to left",
         .kind = IntentCircleLayout::orbit,
         .count = 3,
         .rtl = true,
         .frames = {{185, 408}, {223, 413}, {147, 413}}},
        {.name = "orbit of five",
         .kind = IntentCircleLayout::orbit,
         .count = 5,
         .frames = {{185, 408}, {147, 409.25}, {223, 409.25}, {109, 413}, {261, 413}}},
        {.name = "cascade of three",
         .kind = IntentCircleLayout::cascade,
         .count = 3,
         .frames = {{100, 403}, {138, 403}, {176, 403}}},
        {.name = "cascade of three, right to left",
         .kind = IntentCircleLayout::cascade,
         .count = 3,
         .rtl = true,
         .frames = {{270, 403}, {232, 403}, {194, 403}}},
        {.name = "drawer of ten",
         .kind = IntentCircleLayout::drawer,
         .count = 10,
         .frames = drawerRows(416, 454),
         .drawer = Rect{42, 406, 316, 88}},
        {.name = "drawer of ten above a bar at the bottom: lifted for the badge",
         .kind = IntentCircleLayout::drawer,
         .count = 10,
         .bar = {100, 840, 200, 40},
         .frames = drawerRows(742, 780),
         .flipped = true,
         .drawer = Rect{42, 732, 316, 88}},
        {.name = "a bar given with negative sizes is read standardised",
         .kind = IntentCircleLayout::orbit,
         .count = 3,
         .bar = {300, 400, -200, -40},
         .frames = orbitThree},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(IntentCircleLayout, OrbitRowsTakeTheMiddleSlotsFirst) {
    // Four circles: k = 1.5; the inner slots lift 5 * (1/3)^2 + 8, the outer ones 13.
    const double inner = 400 + (5.0 / 9 + 8);
    const double outer = 400 + 13;
    const auto ltr =
        IntentCircles::layout(IntentCircleLayout::orbit, 4, bar, false, screen, std::nullopt, {});
    const auto rtl = IntentCircles::layout(IntentCircleLayout::orbit, 4, bar, true, screen, std::nullopt, {});
    const auto expectNear = [](const std::vector<Point>& actual, const std::vector<Point>& expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << i;
        }
    };
    expectNear(origins(ltr), {{166, inner}, {204, inner}, {128, outer}, {242, outer}});
    expectNear(origins(rtl), {{204, inner}, {166, inner}, {242, outer}, {128, outer}});
}

TEST(IntentCircleLayout, RowCapacityFollowsTheVisibleWidth) {
    struct Capacity {
        IntentCircleLayout kind;
        double width;
        int count;
        std::size_t rows;
    };
    const std::vector<Capacity> cases = {
        {IntentCircleLayout::orbit, 71, 2, 2},      {IntentCircleLayout::orbit, 72, 2, 1},
        {IntentCircleLayout::cascade, 71, 3, 3},    {IntentCircleLayout::cascade, 72, 3, 2},
        {IntentCircleLayout::drawer, 103, 2, 2},    {IntentCircleLayout::drawer, 104, 2, 1},
        {IntentCircleLayout::cascade, 1440, 13, 3}, {IntentCircleLayout::drawer, 1440, 17, 3},
        {IntentCircleLayout::orbit, -500, 2, 1},    {IntentCircleLayout::orbit, 0, 2, 2},
        {IntentCircleLayout::orbit, nan, 2, 2},     {IntentCircleLayout::cascade, inf, 7, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << rawValue(c.kind) << " " << c.width << " " << c.count);
        const auto placement =
            IntentCircles::layout(c.kind, c.count, bar, false, {0, 0, c.width, 900}, std::nullopt, {});
        EXPECT_EQ(placement.frames.size(), static_cast<std::size_t>(c.count));
        EXPECT_EQ(rowCount(placement), c.rows);
    }
}

TEST(IntentCircleLayout, CascadeCentresOnlyAShortLastRow) {
    // Eight circles in rows of six: the last row of two sits under the middle of the first.
    const auto placement =
        IntentCircles::layout(IntentCircleLayout::cascade, 8, bar, false, screen, std::nullopt, {});
    ASSERT_EQ(placement.frames.size(), 8U);
    EXPECT_EQ(placement.frames[0].x, 100);
    EXPECT_EQ(placement.frames[5].x, 290);
    EXPECT_EQ(placement.frames[6].x, 100 + (220 - 68) / 2.0);
    EXPECT_EQ(placement.frames[6].y, 403 + 38);
}

TEST(IntentCircleLayout, SearchChoosesASideAndAShift) {
    const Rect plus{180, 420, 20, 20};
    const std::vector<Case> cases = {
        {.name = "plus button below: above is free at once",
         .kind = IntentCircleLayout::orbit,
         .count = 3,
         .plus = plus,
         .frames = {{185, 322}, {147, 317}, {223, 317}},
         .flipped = true},
        {.name = "plus button below, a window above: below wins, shifted 58",
         .kind = IntentCircleLayout::orbit,
         .count = 3,
         .plus = plus,
         .avoid = {{140, 315, 120, 40}},
         .frames = {{243, 408}, {205, 413}, {281, 413}}},
        {.name = "no room below the bar",
         .kind = IntentCircleLayout::orbit,
         .count = 3,
         .bar = {100, 840, 200, 40},
         .frames = {{185, 802}, {147, 797}, {223, 797}},
         .flipped = true},
        {.name = "frames without width or height are ignored",
         .kind = IntentCircleLayout::orbit,
         .count = 3,
         .avoid = {{150, 350, 0, 100}, {100, 430, 300, 0}, {nan, 350, 100, 100}},
         .frames = orbitThree},
        {.name = "the last resort keeps the circles below, unshifted",
         .kind = IntentCircleLayout::orbit,
         .count = 3,
         .visible = {140, 0, 120, 900},
         .plus = Rect{180, 300, 20, 160},
         .frames = orbitThree},
        {.name = "left to right, the first shift tried goes right",
         .kind = IntentCircleLayout::orbit,
         .count = 1,
         .plus = Rect{190, 420, 20, 20},
         .avoid = {{0, 260, 1440, 100}},
         .frames = {{215, 408}}},
        {.name = "right to left, it goes left",
         .kind = IntentCircleLayout::orbit,
         .count = 1,
         .rtl = true,
         .plus = Rect{190, 420, 20, 20},
         .avoid = {{0, 260, 1440, 100}},
         .frames = {{155, 408}}},
        {.name = "kept inside the screen's right edge",
         .kind = IntentCircleLayout::cascade,
         .count = 3,
         .bar = {1400, 360, 200, 40},
         .frames = {{1332, 403}, {1370, 403}, {1408, 403}}},
        {.name = "without the plus button's company the other windows are given up",
         .kind = IntentCircleLayout::cascade,
         .count = 3,
         .avoid = {{0, 410, 1440, 50}, {0, 305, 1440, 50}},
         .frames = {{100, 403}, {138, 403}, {176, 403}}},
        {.name = "last resort above when only the top fits",
         .kind = IntentCircleLayout::cascade,
         .count = 3,
         .bar = {100, 850, 200, 40},
         .visible = {0, 0, 1440, 900},
         .plus = Rect{0, 0, 1440, 900},
         .frames = {{100, 817}, {138, 817}, {176, 817}},
         .flipped = true},
        {.name = "last resort in a screen too low for either side, as much room below: moved up into it",
         .kind = IntentCircleLayout::cascade,
         .count = 3,
         .bar = {100, 850, 200, 40},
         .visible = {0, 840, 1440, 60},
         .frames = {{100, 868}, {138, 868}, {176, 868}}},
        {.name = "last resort in a screen too low for either side, more room above: moved down into it",
         .kind = IntentCircleLayout::cascade,
         .count = 3,
         .bar = {100, 850, 200, 40},
         .visible = {0, 830, 1440, 70},
         .frames = {{100, 832}, {138, 832}, {176, 832}},
         .flipped = true},
    };
    for (const auto& c : cases)
        check(c);
}

TEST(IntentCircleLayout, TheSelectionIsKeptClearOnEverySideOfTheScreen) {
    // The bar above the selection (its usual place) leaves the side below it to the selection: the
    // circles go above the bar, or beside the selection below it, even over other windows.
    const std::vector<Case> exact = {
        {.name = "bar above the selection",
         .kind = IntentCircleLayout::orbit,
         .count = 3,
         .keepOff = Rect{120, 412, 150, 18},
         .frames = {{185, 322}, {147, 317}, {223, 317}},
         .flipped = true},
        {.name = "another window above the bar: below, shifted past the selection",
         .kind = IntentCircleLayout::orbit,
         .count = 3,
         .avoid = {{0, 255, 1440, 100}},
         .keepOff = Rect{120, 412, 150, 18},
         .frames = {{311, 408}, {273, 413}, {349, 413}}},
        {.name = "other windows on both sides give way to the selection",
         .kind = IntentCircleLayout::orbit,
         .count = 3,
         .avoid = {{0, 255, 1440, 100}, {0, 410, 1440, 90}},
         .keepOff = Rect{120, 412, 150, 18},
         .frames = {{185, 322}, {147, 317}, {223, 317}},
         .flipped = true},
        {.name = "bar below a selection at the top of the screen",
         .kind = IntentCircleLayout::orbit,
         .count = 3,
         .bar = {100, 40, 200, 40},
         .keepOff = Rect{120, 16, 150, 18},
         .frames = {{185, 88}, {147, 93}, {223, 93}}},
    };
    for (const Case& c : exact)
        check(c);

    // Wherever the bar and its selection lie on the screen, no circle and no drawer covers the
    // selection, and everything stays on the screen.
    const struct {
        const char* name;
        Rect bar;
        Rect selection;
    } places[] = {
        {"middle, selection below the bar", {600, 360, 200, 40}, {620, 412, 160, 18}},
        {"top edge, selection below a bar that cannot go higher", {600, 4, 200, 40}, {560, 52, 280, 18}},
        {"bottom edge, selection above the bar", {600, 856, 200, 40}, {620, 832, 160, 18}},
        {"left edge", {2, 360, 200, 40}, {0, 412, 120, 18}},
        {"right edge", {1238, 360, 200, 40}, {1300, 412, 140, 18}},
        {"a tall selection below the bar", {600, 360, 200, 40}, {300, 410, 800, 290}},
    };
    for (const auto& place : places) {
        for (IntentCircleLayout kind :
             {IntentCircleLayout::orbit, IntentCircleLayout::cascade, IntentCircleLayout::drawer}) {
            SCOPED_TRACE(std::string(place.name) + ", layout " + std::to_string(static_cast<int>(kind)));
            const auto placement =
                IntentCircles::layout(kind, 5, place.bar, false, screen, std::nullopt, {}, place.selection);
            std::vector<Rect> shown = placement.frames;
            if (placement.drawer) shown.push_back(*placement.drawer);
            ASSERT_EQ(placement.frames.size(), 5u);
            for (const Rect& frame : shown) {
                EXPECT_FALSE(frame.overlaps(place.selection)) << frame.x << ", " << frame.y;
                EXPECT_TRUE(screen.contains(frame)) << frame.x << ", " << frame.y;
            }
        }
    }
}

TEST(IntentCircleLayout, NothingToPlace) {
    for (int count : {0, -5, INT_MIN}) {
        EXPECT_EQ(IntentCircles::layout(IntentCircleLayout::drawer, count, bar, false, screen,
                                        Rect{0, 0, 10, 10}, {}),
                  IntentCirclePlacement{});
    }
}

// Non-finite and absurd input ends in a placement, never a trap or an endless search.
TEST(IntentCircleLayout, UnreadableInputStillGivesAPlacement) {
    const std::vector<Case> cases = {
        {.name = "endless screen",
         .kind = IntentCircleLayout::orbit,
         .count = 3,
         .visible = {0, 0, inf, inf},
         .frames = orbitThree},
        {.name = "unreadable screen: one circle a row, unmoved",
         .kind = IntentCircleLayout::orbit,
         .count = 3,
         .visible = {nan, nan, nan, nan},
         .frames = {{185, 408}, {185, 451}, {185, 494}}},
        {.name = "endless obstacles on an endless screen",
         .kind = IntentCircleLayout::orbit,
         .count = 3,
         .visible = {0, 0, inf, inf},
         .avoid = {{0, 400, inf, 60}, {0, 310, inf, 60}},
         .frames = orbitThree},
        {.name = "huge obstacles on a huge screen",
         .kind = IntentCircleLayout::orbit,
         .count = 3,
         .visible = {0, 0, 1e300, 1e300},
         .avoid = {{-1e300, 400, 2e300, 60}, {0, 310, 1e300, 60}},
         .frames = orbitThree},
        {.name = "an endless obstacle on a real screen",
         .kind = IntentCircleLayout::drawer,
         .count = 1,
         .plus = Rect{0, -100, inf, 1000},
         .frames = {{185, 416}},
         .drawer = Rect{175, 406, 50, 50}},
    };
    for (const auto& c : cases)
        check(c);

    const auto unreadableBar = IntentCircles::layout(IntentCircleLayout::cascade, 3, {nan, 360, 200, 40},
                                                     false, screen, std::nullopt, {});
    ASSERT_EQ(unreadableBar.frames.size(), 3U);
    EXPECT_FALSE(unreadableBar.frames[0].isFinite());

    const auto many =
        IntentCircles::layout(IntentCircleLayout::drawer, 1000, bar, false, screen, std::nullopt, {});
    EXPECT_EQ(many.frames.size(), 1000U);
    EXPECT_EQ(rowCount(many), 125U);
}

} // namespace velmo
