#include "Selection/SelectionGesture.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace velmo {
namespace {

TEST(SelectionGesture, DragNeedsStrictlyMoreThanTheThreshold) {
    EXPECT_FALSE(SelectionGestures::isDrag(5.0, 0));
    EXPECT_FALSE(SelectionGestures::isDrag(3.0, -4.0));
    EXPECT_TRUE(SelectionGestures::isDrag(5.01, 0));
    EXPECT_TRUE(SelectionGestures::isDrag(-3.0, 4.01));
}

TEST(SelectionGesture, ClassifiesByTheFirstMatchingRule) {
    struct Case {
        int clickCount;
        bool shift, dragged, option;
        std::optional<SelectionGesture> expected;
    };
    const std::vector<Case> cases = {
        {2, true, true, true, SelectionGesture::multiClick},
        {3, false, false, false, SelectionGesture::multiClick},
        {1, true, true, false, SelectionGesture::shiftClick},
        {0, true, false, false, SelectionGesture::shiftClick},
        {0, false, true, false, SelectionGesture::drag},
        {1, false, true, true, SelectionGesture::drag},
        {1, false, false, true, SelectionGesture::optionClick},
        {1, false, false, false, SelectionGesture::focusClick},
        {0, false, false, true, std::nullopt},
        {-1, false, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SelectionGestures::classify(c.clickCount, c.shift, c.dragged, c.option), c.expected)
            << c.clickCount << c.shift << c.dragged << c.option;
    }
}

} // namespace
} // namespace velmo
