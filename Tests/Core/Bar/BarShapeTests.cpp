/*
 * Checks two independent things: the rounded outline that a shape makes of a rectangle, and the
 * colours chosen by identifier, theme and scheme. Radius and inset pass through inset() and then
 * outline(), while the colours come from static functions that are compared with fixed values or
 * with each other.
 */
#include "Bar/BarPalette.h"
#include "Bar/BarShape.h"

#include <gtest/gtest.h>

using namespace velmo;

TEST(BarShape, CornerRadiusNeverPassesHalfTheShorterSide) {
    struct Case {
        std::optional<double> radius;
        double inset;
        Rect bounds;
        RoundedOutline expected;
    };
    // An unset radius means half the shorter side, measured after the inset: 120x36 inset by 1 is
    // 118x34, which gives 17. A set radius is not reduced by the inset, so 14 stays 14. It is only
    // limited to the range from 0 to that half, so 40 becomes 18 and -3 becomes 0.
    const std::vector<Case> cases = {
        {std::nullopt, 0, {0, 0, 120, 36}, {{0, 0, 120, 36}, 18}},
        {40, 0, {0, 0, 120, 36}, {{0, 0, 120, 36}, 18}},
        {14, 0, {0, 0, 200, 80}, {{0, 0, 200, 80}, 14}},
        {std::nullopt, 1, {0, 0, 120, 36}, {{1, 1, 118, 34}, 17}},
        {14, 1, {0, 0, 120, 36}, {{1, 1, 118, 34}, 14}},
        {0, 0, {5, 5, 20, 10}, {{5, 5, 20, 10}, 0}},
        {-3, 0, {0, 0, 20, 10}, {{0, 0, 20, 10}, 0}},
        // An inset beyond the rectangle collapses it on its centre instead of turning it inside out.
        {std::nullopt, 30, {0, 0, 120, 36}, {{30, 18, 60, 0}, 0}},
    };
    for (const Case& c : cases) {
        const BarShape shape = BarShape{c.radius, 0}.inset(c.inset);
        EXPECT_EQ(shape.outline(c.bounds), c.expected) << c.radius.value_or(-1) << " inset " << c.inset;
    }
}

TEST(BarPalette, TileColoursFollowTheIdentifier) {
    EXPECT_EQ(BarPalette::tileColor("builtin.copy"), (BarColor{0.92, 0.37, 0.62, 1}));
    EXPECT_EQ(BarPalette::tileColor(""), BarPalette::tilePalette[5]);
    EXPECT_EQ(BarColor::rgb(0xFF8000), (BarColor{1, 128.0 / 255, 0, 1}));
}

TEST(BarPalette, GrooveFollowsTheSchemeOnlyForGlass) {
    using Theme = BarAppearance::Theme;
    for (Theme theme : {Theme::automatic, Theme::glass}) {
        EXPECT_EQ(BarPalette::groove(theme, false).shadow, BarColor::black(0.18));
        EXPECT_EQ(BarPalette::groove(theme, false).highlight, BarColor::white(0.70));
        EXPECT_EQ(BarPalette::groove(theme, true).shadow, BarColor::black(0.45));
    }
    for (Theme theme : {Theme::midnight, Theme::chrome})
        EXPECT_EQ(BarPalette::groove(theme, false).highlight, BarPalette::groove(theme, true).highlight);
    EXPECT_EQ(BarPalette::plate(Theme::midnight, false).fill, BarPalette::plate(Theme::midnight, true).fill);
    EXPECT_NE(BarPalette::plate(Theme::glass, false).fill, BarPalette::plate(Theme::glass, true).fill);
    // The two calls differ only in their last flag, so that flag alone removes the inner fill
    // here.
    EXPECT_FALSE(BarPalette::glass(Theme::midnight, true, true).innerFill);
    EXPECT_TRUE(BarPalette::glass(Theme::midnight, true, false).innerFill);
}
