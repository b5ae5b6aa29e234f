/*
 * Checks the arithmetic behind the bar's motion and its tile colours, with plain numbers in and
 * out. The motion functions turn a pointer position or a hovered index into an origin, a delay, a
 * scale or an extra width. They are tried at their limits and with values that are not finite,
 * because one such result would upset the drawing of an item. The colour test checks that an id
 * leads to a fixed place in the palette.
 */
#include "Bar/BarMotion.h"
#include "Bar/TileColor.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace velmo {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(TileColorTest, RawBytesPickOneOfEightColours) {
    const struct {
        const char* id;
        std::int64_t expected;
    } cases[] = {
        {"", 5},
        {"copy", 4},
        {"\xC3\xA9", 1},  // "é" composed
        {"e\xCC\x81", 7}, // "e" and a combining acute accent: other bytes, another colour
    };
    // The expected numbers pin the mapping, so a change to it that would recolour existing items
    // fails here.
    for (const auto& c : cases)
        EXPECT_EQ(TileColor::index(c.id), c.expected) << c.id;
    for (int n = 0; n < 200; ++n) {
        const std::int64_t index = TileColor::index("ext." + std::to_string(n));
        // The lower bound matters because a signed remainder could turn out negative and point
        // before the palette.
        EXPECT_GE(index, 0);
        EXPECT_LT(index, TileColor::paletteCount);
    }
}

TEST(BarMotionTest, OriginFollowsThePointerNearTheBar) {
    // A bar 100 wide centred in a panel 200 wide at x 1000: the bar spans 1050 ... 1150.
    const struct {
        double mouseX;
        double expected;
    } across[] = {
        {1050, 0},  {1100, 50}, {1150, 100}, {1160, 100}, {1174, 100},
        {1180, 50}, {1026, 0},  {1020, 50},  {nan, 50},   {inf, 50},
    };
    // The result is measured from the bar's left edge and clamped to its width. Up to 24 beyond an
    // edge the pointer still counts: 1174 gives 100. At 1180 it is too far away, and the origin
    // returns to the middle at 50.
    for (const auto& c : across)
        EXPECT_EQ(BarMotion::originX(c.mouseX, 1000, 200, 100, 24), c.expected) << c.mouseX;

    // A bar 36 high resting on the bottom of a panel at y 500; y counts down from the bar's top.
    const struct {
        double mouseY;
        double expected;
    } down[] = {{500, 0}, {536, 36}, {518, 18}, {486, 0}, {475, 18}, {560, 36}, {561, 18}, {nan, 18}};
    // The second argument is the bottom edge, 500 + 36 = 536. A pointer at 560 is exactly 24 below
    // it and gives 36; at 561 the middle, 18, takes over.
    for (const auto& c : down)
        EXPECT_EQ(BarMotion::originY(c.mouseY, 536, 36, 24), c.expected) << c.mouseY;
}

TEST(BarMotionTest, SpreadDelayAndMagnification) {
    // The delay is the share of the largest distance times 0.3, with the share held within 0 ...
    // 1. A largest distance that is zero, negative or not finite gives no delay, which avoids a
    // division without meaning.
    const struct {
        double distance, maxDistance, expected;
    } delays[] = {
        {50, 100, 0.15}, {100, 100, 0.3}, {150, 100, 0.3}, {-10, 100, 0}, {50, 0, 0},
        {50, -5, 0},     {nan, 100, 0},   {inf, 100, 0.3}, {50, nan, 0},  {50, inf, 0},
    };
    for (const auto& c : delays)
        EXPECT_DOUBLE_EQ(BarMotion::spreadDelay(c.distance, c.maxDistance, 0.3), c.expected)
            << c.distance << " of " << c.maxDistance;

    // The gain of 0.2 fades to nothing at the radius of 70 and is half as strong at 35. Items
    // wider than 36 are damped by 36 / width, so 72 gives 1.1, while narrower ones gain nothing
    // extra.
    const struct {
        double distance, itemWidth, expected;
    } scales[] = {
        {0, 36, 1.2}, {0, 72, 1.1}, {0, 18, 1.2}, {0, 0.5, 1.2}, {35, 36, 1.1}, {-35, 36, 1.1},
        {70, 36, 1},  {100, 36, 1}, {nan, 36, 1}, {0, nan, 1.2}, {inf, 36, 1},
    };
    for (const auto& c : scales)
        EXPECT_DOUBLE_EQ(BarMotion::magnifyScale(c.distance, c.itemWidth, 70, 0.2), c.expected)
            << c.distance << ", width " << c.itemWidth;
    EXPECT_EQ(BarMotion::magnifyScale(0, 36, 0, 0.2), 1); // no radius, no magnification
}

TEST(BarMotionTest, PushWidensAndScalesTheHoveredItemAndItsNeighbours) {
    using Values = std::vector<double>;
    const Values widths = {36, 36, 36, 72, 36};
    // The hovered item gains 18 in width and 0.35 in scale, its direct neighbours 6 and 0.12. The
    // item of 72 is damped by 36 / 72, which gives 9 and 1.175. At index 0 there is just one
    // neighbour, and an index outside the row changes nothing.
    const struct {
        std::optional<std::int64_t> hovered;
        Values extras;
        Values scales;
    } cases[] = {
        {3, {0, 0, 6, 9, 6}, {1, 1, 1.12, 1.175, 1.12}},  {0, {18, 6, 0, 0, 0}, {1.35, 1.12, 1, 1, 1}},
        {std::nullopt, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}}, {5, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}},
        {-1, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        const Values extras = BarMotion::pushExtras(widths, c.hovered);
        const Values scales = BarMotion::pushScales(widths, c.hovered);
        ASSERT_EQ(extras.size(), widths.size());
        ASSERT_EQ(scales.size(), widths.size());
        for (std::size_t i = 0; i < widths.size(); ++i) {
            // The -9 merely labels the case without a hovered item, so that it does not read like
            // the case of -1.
            EXPECT_DOUBLE_EQ(extras[i], c.extras[i]) << "item " << i << " hovered " << c.hovered.value_or(-9);
            EXPECT_DOUBLE_EQ(scales[i], c.scales[i]) << "item " << i << " hovered " << c.hovered.value_or(-9);
        }
    }
    EXPECT_TRUE(BarMotion::pushExtras({}, 0).empty());
    EXPECT_TRUE(BarMotion::pushScales({}, std::nullopt).empty());
    // A width of 1 or less, or one that is not a number, is not damped; an infinite one is damped to
    // nothing.
    EXPECT_EQ(BarMotion::pushExtras(Values{0.5, nan, inf}, 1), (Values{6, 18, 0}));
}

TEST(BarMotionTest, TooltipLift) {
    // The lift follows the inset but stays within 0 ... 8, and an inset that is not a number gives
    // no lift.
    const struct { double inset, expected; } cases[] = {{-3, 0}, {12, 8}, {5, 5}, {nan, 0}, {inf, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(BarMotion::tooltipLift(c.inset, 8), c.expected) << c.inset;
}

} // namespace

} // namespace velmo
