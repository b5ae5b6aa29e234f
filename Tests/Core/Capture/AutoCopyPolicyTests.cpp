/*
 * Pins down when a finished mouse selection is copied by itself: which gesture counts, how long to
 * wait, whether the moment still holds once the wait is over, and which text goes out. Each test
 * feeds one AutoCopyPolicy function plain values, so the time and the state of the screen are
 * simply arguments.
 */
#include "Capture/AutoCopyPolicy.h"

#include <gtest/gtest.h>
#include <vector>

namespace velmo {
namespace {

using namespace std::chrono_literals;

constexpr Time::Nanoseconds ms(std::int64_t value) {
    return value * 1'000'000;
}

TEST(AutoCopyPolicy, OnlyADragCopiesAndOnlyWithTheSettingOn) {
    for (SelectionGesture gesture :
         {SelectionGesture::drag, SelectionGesture::multiClick, SelectionGesture::shiftClick,
          SelectionGesture::selectAll, SelectionGesture::focusClick, SelectionGesture::optionClick}) {
        EXPECT_EQ(AutoCopyPolicy::isEligible(gesture, true), gesture == SelectionGesture::drag);
        EXPECT_FALSE(AutoCopyPolicy::isEligible(gesture, false));
    }
}

TEST(AutoCopyPolicy, FiresAtTheLaterOfBothDelays) {
    const Time::Nanoseconds ended = ms(10'000);
    // Both results fit max(ended + 500 ms, second time + 300 ms): 100 + 300 = 400 loses to 500,
    // while 400 + 300 = 700 wins.
    EXPECT_EQ(AutoCopyPolicy::fireTime(ended, ended + ms(100)), ended + ms(500));
    EXPECT_EQ(AutoCopyPolicy::fireTime(ended, ended + ms(400)), ended + ms(700));
}

TEST(AutoCopyPolicy, FiresOnlyWhenNothingMovedOn) {
    const AutoCopyPolicy::Ticket armed{7, 3, 100};
    struct Case {
        const char* name;
        AutoCopyPolicy::Ticket armed, now;
        bool enabled, expected;
    };
    // Rows two to six change one thing against an otherwise valid case. In the last row both
    // tickets are equal and still nothing fires, so comparing tickets is not enough: a front
    // application must be known.
    const std::vector<Case> cases = {
        {"unchanged", armed, armed, true, true},
        {"setting off", armed, armed, false, false},
        {"input serial moved on", armed, {7, 4, 100}, true, false},
        {"context changed", armed, {8, 3, 100}, true, false},
        {"another application in front", armed, {7, 3, 101}, true, false},
        {"no front application now", armed, {7, 3, std::nullopt}, true, false},
        {"no front application at either end", {7, 3, std::nullopt}, {7, 3, std::nullopt}, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoCopyPolicy::shouldFire(c.armed, c.now, c.enabled), c.expected) << c.name;
}

TEST(AutoCopyPolicy, CopiesTextUnchangedUnlessBlank) {
    EXPECT_EQ(AutoCopyPolicy::textToCopy(" a "), " a ");
    EXPECT_EQ(AutoCopyPolicy::textToCopy("\n  \t"), std::nullopt);
    // A no-break space and a line separator count as blank too, so a check for ASCII whitespace
    // alone would fail here.
    EXPECT_EQ(AutoCopyPolicy::textToCopy("\u00A0\u2028"), std::nullopt);
    EXPECT_EQ(AutoCopyPolicy::textToCopy(""), std::nullopt);
}

} // namespace
} // namespace velmo
