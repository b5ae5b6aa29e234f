/*
 * Checks where the small button beside the bar goes, how its collapse animation advances, and two
 * time rules for the bar: a dwell and a repeating sweep. The functions take the time or elapsed
 * time as an argument, so no test waits or reads a clock.
 */
#include "Bar/BarTiming.h"
#include "Bar/CollapseButton.h"
#include "Support/GeometryTesting.h"

#include <gtest/gtest.h>
#include <limits>

namespace velmo {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The button is 22x22, sits 2 from the bar and is centred on its height: x 300 + 2, y 264 + (36 -
// 22) / 2 = 271. It is then held 4 inside the screen. At bar x 795 that turns 997 into 974, which
// overlaps the bar, so it moves above to 264 - 2 - 22 = 240. Sharing an edge is no overlap.
TEST(CollapseButtonTest, BesideTheBarInsideTheScreen) {
    const Rect visible{0, 0, 1000, 800};
    const struct {
        const char* name;
        Rect bar;
        bool rtl;
        Rect visible;
        Rect expected;
    } cases[] = {
        {"left to right", {100, 264, 200, 36}, false, visible, {302, 271, 22, 22}},
        {"right to left", {100, 264, 200, 36}, true, visible, {76, 271, 22, 22}},
        {"pushed over the bar: moves above it", {795, 264, 200, 36}, false, visible, {974, 240, 22, 22}},
        {"right to left at the left edge", {10, 464, 200, 36}, true, visible, {4, 440, 22, 22}},
        {"at the top: capped 2 below it", {795, 10, 200, 36}, false, visible, {974, 2, 22, 22}},
        {"touching the bar's edge only", {100, 264, 200, 36}, false, {0, 0, 326, 800}, {300, 271, 22, 22}},
        {"screen too narrow: the left limit", {100, 264, 200, 36}, false, {0, 0, 20, 800}, {4, 271, 22, 22}},
        {"bar not a number", {nan, 264, 200, 36}, false, visible, {4, 271, 22, 22}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CollapseButton::frame(c.bar, c.rtl, c.visible, 4), c.expected) << c.name;
}

// The motion lasts 150 ms and starts slowly: at half time progress is 0.5 cubed, 0.125. With
// reduced motion it is still 0 there and 1 at the end. Times outside the run give 0 or 1.
TEST(CollapseButtonTest, CollapseMotion) {
    const struct {
        Time::Nanoseconds elapsed;
        bool reduceMotion;
        double expected;
    } cases[] = {
        {75'000'000, false, 0.125}, {75'000'000, true, 0},      {150'000'000, true, 1},
        {150'000'000, false, 1},    {-1'000'000'000, false, 0}, {-1'000'000'000, true, 0},
        {1'000'000'000, false, 1},  {1'000'000'000, true, 1},   {0, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CollapseMotion::progress(c.elapsed, c.reduceMotion), c.expected)
            << c.elapsed << " reduce " << c.reduceMotion;

    const Rect from{0, 0, 100, 40}, to{100, 20, 36, 36};
    EXPECT_EQ(CollapseMotion::interpolate(from, to, 0), from);
    EXPECT_EQ(CollapseMotion::interpolate(from, to, 1), to);
    EXPECT_EQ(CollapseMotion::interpolate(from, to, 0.5), (Rect{50, 10, 68, 38}));
    EXPECT_EQ(CollapseMotion::interpolate(from, to, 2), (Rect{200, 40, -28, 32})); // not clamped
    // A rectangle with negative sides counts as the same area measured from its opposite corner.
    EXPECT_EQ(CollapseMotion::interpolate({100, 40, -100, -40}, to, 0), from);
}

TEST(BarTimingTest, MoreExpandsAfterTheDwell) {
    EXPECT_TRUE(MoreExpand::shouldExpand(true, 100'000'000));
    EXPECT_FALSE(MoreExpand::shouldExpand(true, 90'000'000));
    EXPECT_FALSE(MoreExpand::shouldExpand(true, 99'999'999));
    EXPECT_FALSE(MoreExpand::shouldExpand(false, 100'000'000));
    EXPECT_FALSE(MoreExpand::shouldExpand(false, 10'000'000'000));
}

// The time is wrapped into its cycle and divided by the sweep: 5.25 is 0.25 into a 2.5 cycle, and
// 0.25 / 0.5 = 0.5. Negative times wrap upwards, so -2.25 gives the same. A sweep longer than the
// cycle, a zero length or a value that is not finite gives nothing.
TEST(BarTimingTest, SheenSweepsAtTheStartOfEveryCycle) {
    const struct {
        double at, cycle, sweep;
        std::optional<double> expected;
    } cases[] = {
        {5.25, 2.5, 0.5, 0.5},
        {6.0, 2.5, 0.5, std::nullopt},
        {-2.25, 2.5, 0.5, 0.5},
        {0, 2.5, 0.5, 0},
        {2.5, 2.5, 2.5, 0},
        {1.0, 2.5, 3, std::nullopt},
        {1.0, 2.5, 0, std::nullopt},
        {1.0, 0, 0, std::nullopt},
        {nan, 2.5, 0.5, std::nullopt},
        {inf, 2.5, 0.5, std::nullopt},
        {1.0, inf, 0.5, std::nullopt},
        {1.0, 2.5, nan, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SheenTiming::progress(c.at, c.cycle, c.sweep), c.expected)
            << c.at << " in " << c.cycle << " / " << c.sweep;
}

} // namespace

} // namespace velmo
