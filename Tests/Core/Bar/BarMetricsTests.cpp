/*
 * Checks the measurements that lay out a bar: item widths from measured titles, the item under a
 * pointer and the sideways shift of a tooltip. A simulated measurer returns fixed text widths and
 * records its requests, so results do not depend on installed fonts and the tests can see what was
 * asked. Item widths build on rounded text widths, and the other two functions take a list of such
 * widths. Values that are not finite must lead to a plain fallback, since they would otherwise
 * spread through the layout.
 */
#include "Bar/BarMetrics.h"
#include "Platform/Sim/SimTextMeasurer.h"

#include <gtest/gtest.h>
#include <limits>

namespace velmo {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(BarMetricsTest, ItemWidths) {
    Platform::SimTextMeasurer measurer;
    // The 30.2 is rounded up to 31 before the padding is added. A label alone gives 31 + 20 = 51,
    // and with an icon 31 + 42 = 73. Colour tiles add 4 when icon and label are both shown, giving
    // 77, and change nothing otherwise.
    measurer.widths = {{"Copy", 30.2}};
    const struct {
        const char* title;
        bool hasIcon, showLabels, colorTiles;
        double expected;
    } cases[] = {
        {"Copy", true, false, false, 36},  {"Copy", true, false, true, 36}, {"Copy", false, true, false, 51},
        {"Copy", false, true, true, 51},   {"Copy", true, true, false, 73}, {"Copy", true, true, true, 77},
        {"Copy", false, false, false, 51}, // no icon to show instead of the label
        {"", false, true, false, 20},      {"", true, true, false, 42},     {"", true, true, true, 46},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BarMetrics::itemWidth(measurer, c.title, c.hasIcon, c.showLabels, c.colorTiles), c.expected)
            << c.title << " icon " << c.hasIcon << " labels " << c.showLabels << " tiles " << c.colorTiles;
    for (const auto& [text, size] : measurer.requests)
        EXPECT_EQ(size, BarMetrics::labelSize) << text;
}

TEST(BarMetricsTest, TextWidthsRoundUpToWholePoints) {
    Platform::SimTextMeasurer measurer;
    // Unusable measurements count as 0, but 1e300 is finite and passes through, so rounding must
    // not go through an integer type.
    measurer.widths = {{"a", 40.2}, {"b", 40.0}, {"c", nan}, {"d", inf}, {"e", -3}, {"f", 1e300}};
    const struct {
        const char* text;
        double size;
        double expected;
    } cases[] = {
        {"a", 13, 41}, {"b", 13, 40}, {"c", 13, 0},  {"d", 13, 0},  {"e", 13, 0},  {"f", 13, 1e300},
        {"", 13, 0},   {"a", 0, 0},   {"a", -13, 0}, {"a", nan, 0}, {"a", inf, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BarMetrics::textWidth(measurer, c.text, c.size), c.expected) << c.text << " at " << c.size;
    // Only sizes a font can have reach the measurer, and the empty text needs no measuring.
    EXPECT_EQ(measurer.requests.size(), 6u);
}

TEST(BarMetricsTest, ItemUnderAPosition) {
    // Starting at 10, the items cover 10 ... 46 and 46 ... 82. The left edge belongs to an item
    // and the right edge does not, so 46 falls to the second item and 82 to none.
    const std::vector<double> widths = {36, 36};
    const struct {
        double x;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {10, 0},
        {45.9, 0},
        {46, 1},
        {81.9, 1},
        {82, std::nullopt},
        {9.9, std::nullopt},
        {nan, std::nullopt},
        {inf, std::nullopt},
        {-inf, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BarMetrics::index(c.x, widths, 10), c.expected) << c.x;
    EXPECT_EQ(BarMetrics::index(10, {}, 10), std::nullopt);
    // A width that is not a number counts as 0: the items after it are still found.
    EXPECT_EQ(BarMetrics::index(50, std::vector<double>{36, nan, 36}, 10), 2);
}

TEST(BarMetricsTest, TooltipOffsetsStayWithinThePanel) {
    // The row is 108 wide and centred in 116, so the first item's centre is at 4 + 18 = 22, which
    // is 36 left of the panel's centre at 58. The shift is limited to half the spare width: a
    // tooltip of 100 leaves (116 - 100) / 2 = 8. In the panel of 80, -36 is cut to -30. An invalid
    // index or width gives 0, the centre.
    const std::vector<double> widths = {36, 36, 36};
    const struct {
        const char* name;
        std::int64_t item;
        double leading, trailing, panelWidth, tooltipWidth;
        double expected;
    } cases[] = {
        {"first item", 0, 0, 0, 116, 40, -36},
        {"middle item", 1, 0, 0, 116, 40, 0},
        {"last item", 2, 0, 0, 116, 40, 36},
        {"wide tooltip", 0, 0, 0, 116, 100, -8},
        {"tooltip wider than the panel", 0, 0, 0, 116, 120, 0},
        {"leading and trailing controls", 0, 24, 24, 164, 40, -36},
        {"row wider than the panel", 0, 0, 0, 80, 20, -30},
        {"index -1", -1, 0, 0, 116, 40, 0},
        {"index past the end", 3, 0, 0, 116, 40, 0},
        {"panel width not a number", 0, 0, 0, nan, 40, 0},
        {"tooltip width not a number", 0, 0, 0, 116, nan, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            BarMetrics::tooltipOffset(c.item, widths, c.leading, c.trailing, c.panelWidth, c.tooltipWidth),
            c.expected)
            << c.name;
}

} // namespace

} // namespace velmo
