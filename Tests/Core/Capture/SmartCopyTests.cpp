/*
 * Tests the rules that let a selection be copied without overwriting something the user has just
 * copied. A Tracker follows the pasteboard's change count and remembers whether the latest change
 * was the program's own or the user's, and when the user's came. decide() then weighs that record,
 * the current count and time, and the sensitivity of the selection. The undo window and the
 * sensitivity test are checked separately.
 */
#include "Capture/SmartCopy.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmo {
namespace {

constexpr Time::Nanoseconds ms(std::int64_t value) {
    return value * 1'000'000;
}

// The flags stand for empty, concealed and sensitive content, in the order the last three decision
// rows set them.
const SmartCopy::Clipboard plainClipboard{false, false, false};

TEST(SmartCopyTracker, KeepsOwnWritesApartFromUserCopies) {
    const Time::Nanoseconds t = ms(1'000'000);
    SmartCopy::Tracker tracker(5);
    tracker.observe(5, t);
    EXPECT_EQ(tracker, SmartCopy::Tracker(5)) << "an unchanged count changes nothing";

    // Marking has to come before observing. With 7 already recorded as the program's own,
    // observe(7) finds nothing new and leaves changedAt empty.
    tracker.markOwn(7);
    tracker.observe(7, t);
    EXPECT_EQ(tracker.changedAt, std::nullopt) << "the program's own write is no user change";
    // Absorbing extends an own write: the count moves from 7 to 8 and stays marked as own.
    tracker.absorb(8);
    EXPECT_EQ(tracker.ownCount, 8) << "a run of own writes stays the program's own";

    tracker.observe(9, t + ms(10));
    EXPECT_EQ(tracker.changedAt, t + ms(10));
    EXPECT_EQ(tracker.ownCount, std::nullopt);
    // After the user's change 9 there is no own mark to extend, so absorb(10) only moves
    // lastCount. If it set the mark, the user's copy would lose its protection.
    tracker.absorb(10);
    EXPECT_EQ(tracker.ownCount, std::nullopt) << "a user copy in between is not absorbed";
    EXPECT_EQ(tracker.lastCount, 10);

    tracker.markOwn(11);
    // A restore asked for by the user clears the mark left by markOwn(11) and stamps the time,
    // leaving the tracker as it would be after a user copy.
    tracker.noteUserRestore(12, t + ms(20));
    EXPECT_EQ(tracker.changedAt, t + ms(20));
    EXPECT_EQ(tracker.ownCount, std::nullopt);
}

TEST(SmartCopyDecide, FollowsTheFirstMatchingRule) {
    using SmartCopy::Copy;
    using SmartCopy::SkipRecentCopy;
    using SmartCopy::SkipSensitive;
    const Time::Nanoseconds t = ms(5'000'000);

    // Four histories for the table: a user copy at t, an own write, an own write extended by
    // absorb, and a user copy 40 s after t.
    SmartCopy::Tracker observed(5);
    observed.observe(6, t);
    SmartCopy::Tracker own(5);
    own.markOwn(7);
    SmartCopy::Tracker absorbed(5);
    absorbed.markOwn(8);
    absorbed.absorb(9);
    SmartCopy::Tracker late(5);
    late.observe(10, t + ms(40'000));

    struct Case {
        const char* name;
        SmartCopy::Tracker tracker;
        std::int64_t count;
        Time::Nanoseconds now;
        bool sensitive;
        SmartCopy::Clipboard clipboard;
        SmartCopy::Decision expected;
    };
    // The 30 s limit is exact: one nanosecond less still skips. Sensitivity is checked ahead of
    // ownership, so an own copy does not excuse it. Count 6 against a tracker that last saw 5 is a
    // change of unknown age and is treated as recent. Copy carries true only in the row where an
    // old user copy gets replaced.
    const std::vector<Case> cases = {
        {"29.9 s after a user copy", observed, 6, t + ms(29'900), false, plainClipboard, SkipRecentCopy{}},
        {"30 s after a user copy", observed, 6, t + ms(30'000), false, plainClipboard, Copy{true}},
        {"30 s less a nanosecond", observed, 6, t + ms(30'000) - 1, false, plainClipboard, SkipRecentCopy{}},
        {"over the program's own copy", own, 7, t, false, plainClipboard, Copy{false}},
        {"over an absorbed own write", absorbed, 9, t, false, plainClipboard, Copy{false}},
        {"sensitive selection even over its own copy", own, 7, t, true, plainClipboard, SkipSensitive{}},
        {"a change not yet seen", SmartCopy::Tracker(5), 6, t, false, plainClipboard, SkipRecentCopy{}},
        {"a user copy one second old", late, 10, t + ms(41'000), false, plainClipboard, SkipRecentCopy{}},
        {"nothing changed, empty pasteboard",
         SmartCopy::Tracker(5),
         5,
         t,
         false,
         {true, false, false},
         Copy{false}},
        {"nothing changed, concealed content",
         SmartCopy::Tracker(5),
         5,
         t,
         false,
         {false, true, false},
         Copy{false}},
        {"nothing changed, sensitive content",
         SmartCopy::Tracker(5),
         5,
         t,
         false,
         {false, false, true},
         Copy{false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SmartCopy::decide(c.tracker, c.count, c.now, c.sensitive, c.clipboard), c.expected)
            << c.name;
    }
}

TEST(SmartCopy, UndoLastsStrictlyLessThanThreeSeconds) {
    // 3999 - 1000 = 2999 ms is still inside the window; 4000 - 1000 = 3000 ms is already outside.
    EXPECT_TRUE(SmartCopy::canUndo(ms(1000), ms(3999)));
    EXPECT_FALSE(SmartCopy::canUndo(ms(1000), ms(4000)));
}

TEST(SmartCopy, TreatsTooLongOrSensitiveTextAsSensitive) {
    // The string has 40,000 bytes but must pass a limit of 20,000, so a carriage return with its
    // line feed counts as one character. Counting bytes or code points would wrongly call it too
    // long.
    std::string lineBreaks;
    for (int i = 0; i < 20'000; ++i)
        lineBreaks += "\r\n";
    struct Case {
        const char* name;
        std::optional<std::string> text;
        std::optional<std::size_t> limit;
        bool expected;
    };
    // Length exactly at the limit passes and one more character does not. Without a limit the
    // whole text is still searched, which is why a card number behind 2,000 other characters has
    // to be found.
    const std::vector<Case> cases = {
        {"no text", std::nullopt, 20'000, false},
        {"empty text", "", 20'000, false},
        {"20,000 line breaks are 20,000 characters", lineBreaks, 20'000, false},
        {"one character over the limit", std::string(20'001, 'a'), 20'000, true},
        {"a card number", "card 4111 1111 1111 1111", std::nullopt, true},
        {"a card past the first 2,000 characters", std::string(2'000, 'a') + " 4111111111111111",
         std::nullopt, true},
        {"plain text", "lunch at noon", std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SmartCopy::isSensitive(c.text, c.limit), c.expected) << c.name;
}

} // namespace
} // namespace velmo
