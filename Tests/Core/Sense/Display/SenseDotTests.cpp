#include "Sense/Display/SenseDot.h"
#include "Support/GeometryTesting.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

TEST(SenseDotTest, FrameBesideTheLastLineInsideTheScreen) {
    const Rect screen{0, 0, 1440, 875};
    struct Case {
        const char* name;
        Rect selection;
        bool rtl;
        Rect visible;
        Rect expected;
    };
    const Case cases[] = {
        // One line 12 high: the dot's centre on the line's centre (369).
        {"one short line", {600, 363, 200, 12}, false, screen, {806, 362, 14, 14}},
        // Three lines: centred on the lowest 18 points.
        {"three lines", {600, 321, 200, 54}, false, screen, {806, 359, 14, 14}},
        {"right to left", {600, 357, 200, 18}, true, screen, {580, 359, 14, 14}},
        // At the right edge the dot stays at the margin, over the selection.
        {"right edge", {1300, 357, 140, 18}, false, screen, {1424, 359, 14, 14}},
        {"left edge, right to left", {0, 357, 140, 18}, true, screen, {2, 359, 14, 14}},
        {"bottom edge", {600, 867, 200, 12}, false, screen, {806, 859, 14, 14}},
        // A frame smaller than the dot and its margins: the right and top bounds win.
        {"tiny frame", {0, 5, 5, 5}, false, {0, 0, 10, 10}, {-6, 2, 14, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SenseDot::frame(c.selection, c.rtl, c.visible, SenseDot::size, 6, 2), c.expected);
    }
}

} // namespace

} // namespace velmo
