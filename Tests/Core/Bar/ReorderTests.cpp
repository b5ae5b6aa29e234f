/*
 * Checks the arithmetic behind dragging items in a bar: where a dragged item lands, how the others
 * shift to preview that, and what a release or click then does. The functions are called as plain
 * functions of their arguments, so the cases share no state and can run in any order. Most tests
 * walk a table of inputs with expected answers and stream the inputs or a name into the failure
 * message, because the loop's line number alone would not tell which row failed. Indices are
 * signed 64-bit, and out-of-range, not-a-number and infinite inputs have defined answers that the
 * tables pin down.
 */
#include "Bar/HoldGesture.h"
#include "Bar/ReorderTarget.h"
#include "Bar/RowExpansion.h"
#include "Support/GeometryTesting.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace velmo {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// The largest index there is: adding 1 to it would be signed overflow, which is undefined in C++,
// so cases using it also show that the index arithmetic stays in range.
constexpr std::int64_t maxIndex = std::numeric_limits<std::int64_t>::max();

// The landing index is the number of other items whose centre lies strictly left of the dragged
// centre. With item 0 taken out, 54 equals the first centre and still gives 0, while 55 passes it
// and gives 1. Not a number passes no centre and gives 0; infinity passes both and gives 2.
TEST(ReorderTargetTest, RowLandingIndex) {
    const std::vector<double> widths = {36, 36, 36};
    // Dragged from 0: the others' centres are 54 and 90.
    const struct {
        double centerX;
        std::int64_t from;
        std::int64_t expected;
    } cases[] = {
        {50, 0, 0},  {54, 0, 0},  {55, 0, 1},   {90, 0, 1},
        {91, 0, 2},  {10, 2, 0},  {19, 2, 1}, // dragged from the end: the first centre is 18
        {nan, 0, 0}, {inf, 0, 2}, {-inf, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReorderTarget::rowIndex(c.centerX, widths, c.from), c.expected)
            << c.centerX << " from " << c.from;
    // With no widths the answer is 0, even though the dragged index 0 then names no item.
    EXPECT_EQ(ReorderTarget::rowIndex(100, {}, 0), 0);
}

// Column and row are limited separately before they are combined: x 500 on the first row stays in
// column 2 and gives 2, and y 500 at x 0 stays in row 1 and gives 3. The combined index is then
// limited to the last item.
TEST(ReorderTargetTest, GridLandingIndex) {
    // Five items in three columns of 40: two rows, the second holding two items.
    const struct {
        Point point;
        std::int64_t expected;
    } cases[] = {
        {{100, 50}, 4}, // row 1, column 2 would be 5: the last item
        {{-10, -10}, 0}, {{45, 40}, 4},  {{45, 10}, 1},    {{500, 10}, 2},      {{0, 500}, 3},
        {{nan, nan}, 0}, {{inf, 10}, 2}, {{-inf, inf}, 3}, {{1e300, 1e300}, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReorderTarget::gridIndex(c.point, 3, 40, 5), c.expected) << c.point.x << ", " << c.point.y;
    // No items, no columns, or a cell of zero or not-a-number width leaves nothing to divide by,
    // and the answer is 0.
    EXPECT_EQ(ReorderTarget::gridIndex({100, 50}, 3, 40, 0), 0);
    EXPECT_EQ(ReorderTarget::gridIndex({100, 50}, 0, 40, 5), 0);
    EXPECT_EQ(ReorderTarget::gridIndex({100, 50}, 3, 0, 5), 0);
    EXPECT_EQ(ReorderTarget::gridIndex({100, 50}, 3, nan, 5), 0);
    EXPECT_EQ(ReorderTarget::gridIndex({1e300, 1e300}, maxIndex, 1, maxIndex), maxIndex - 1);
    // The last row starts at maxIndex - 1 and holds one item. Adding column 2 to that start would
    // overflow, so the limit has to apply before the sum is formed.
    EXPECT_EQ(ReorderTarget::gridIndex({1e300, 1e300}, 3, 1, maxIndex), maxIndex - 1);
}

TEST(ReorderTargetTest, SlotsAndMoves) {
    const struct {
        // The item asked about, then the move's start and end. The moved item gets the end index,
        // and the items between shift one place towards the gap: for 1 to 3, item 2 goes to 1 and
        // item 3 to 2, while 4 stays.
        std::int64_t of, from, to, expected;
    } slots[] = {
        {3, 1, 3, 2},
        {0, 1, 0, 1},
        {1, 1, 3, 3},
        {2, 1, 3, 1},
        {4, 1, 3, 4},
        {maxIndex, maxIndex, 0, 0},
        {maxIndex, 0, maxIndex, maxIndex - 1},
        {0, maxIndex, 0, 1},
    };
    for (const auto& c : slots)
        EXPECT_EQ(ReorderTarget::slot(c.of, c.from, c.to), c.expected)
            << c.of << " " << c.from << "->" << c.to;

    using Letters = std::vector<std::string>;
    const Letters letters = {"a", "b", "c", "d"};
    // The target is the index in the finished list, not an insertion point in the old one: moving
    // "a" from 0 to 2 puts it after "c".
    EXPECT_EQ(ReorderTarget::moved(letters, 0, 2), (Letters{"b", "c", "a", "d"}));
    EXPECT_EQ(ReorderTarget::moved(letters, 3, 0), (Letters{"d", "a", "b", "c"}));
    EXPECT_EQ(ReorderTarget::moved(letters, 1, 1), letters);
    // An index outside the list, at either end of the move, returns the list unchanged.
    EXPECT_EQ(ReorderTarget::moved(letters, 4, 0), letters);
    EXPECT_EQ(ReorderTarget::moved(letters, 0, -1), letters);
}

TEST(ReorderTargetTest, OffsetsPreviewTheNewOrder) {
    using Shifts = std::vector<double>;
    const Shifts widths = {10, 20, 30};
    // The dragged item travels by the widths it passes, 20 + 30 = 50, and those two move back by
    // its own width, 10.
    EXPECT_EQ(ReorderTarget::rowOffsets(widths, 0, 2), (Shifts{50, -10, -10}));
    EXPECT_EQ(ReorderTarget::rowOffsets(widths, 2, 0), (Shifts{30, 30, -30}));
    EXPECT_EQ(ReorderTarget::rowOffsets(widths, 1, 1), (Shifts{0, 0, 0}));
    EXPECT_EQ(ReorderTarget::rowOffsets(widths, 0, 3), (Shifts{0, 0, 0}));
    EXPECT_EQ(ReorderTarget::rowOffsets(widths, -1, 0), (Shifts{0, 0, 0}));
    // A width that is not a number counts as 0, so the dragged item travels 0 + 30.
    EXPECT_EQ(ReorderTarget::rowOffsets(Shifts{10, nan, 30}, 0, 2), (Shifts{30, -10, -10}));

    using Cells = std::vector<Point>;
    // Offsets run from old cell to new cell, with columns 40 apart and rows 36 apart. Item 0 drops
    // one row, item 1 takes its place one column left, and item 2 goes up a row and right a
    // column.
    EXPECT_EQ(ReorderTarget::gridOffsets(3, 2, 40, 0, 2), (Cells{{0, 36}, {-40, 0}, {40, -36}}));
    EXPECT_EQ(ReorderTarget::gridOffsets(3, 2, 40, 1, 1), (Cells{{0, 0}, {0, 0}, {0, 0}}));
    EXPECT_EQ(ReorderTarget::gridOffsets(3, 0, 40, 0, 2), (Cells{{0, 0}, {0, 0}, {0, 0}}));
    EXPECT_EQ(ReorderTarget::gridOffsets(3, 2, 40, 0, 3), (Cells{{0, 0}, {0, 0}, {0, 0}}));
    // A count of zero or less gives an empty list, where an invalid move or column count gives one
    // zero offset per item.
    EXPECT_EQ(ReorderTarget::gridOffsets(0, 2, 40, 0, 0), Cells{});
    EXPECT_EQ(ReorderTarget::gridOffsets(-4, 2, 40, 0, 0), Cells{});
}

TEST(ReorderDropTest, OffTheBarAndDropOutcomes) {
    // The bar spans x 100 to 300 and y 500 to 536. A centre counts as off it beyond 24 sideways or
    // 12 vertically, so 76 and 324, 488 and 548 are still on it.
    const Rect bar{100, 500, 200, 36};
    const struct {
        Point center;
        bool outside;
    } centres[] = {
        {{76, 518}, false},  {{75.9, 518}, true},  {{324, 518}, false}, {{324.1, 518}, true},
        {{200, 488}, false}, {{200, 487.9}, true}, {{200, 548}, false}, {{200, 548.1}, true},
        {{nan, 518}, false}, {{200, inf}, true},
    };
    for (const auto& c : centres)
        EXPECT_EQ(ReorderDrop::isOutside(c.center, bar), c.outside) << c.center.x << ", " << c.center.y;

    using Outcome = ReorderDropOutcome;
    const struct {
        // Off the bar, a ghost cancels before the filler flag is looked at, a filler is removed
        // and anything else is disabled. On the bar, a move or a ghost reorders and the rest
        // cancels.
        bool outside, moved, isFiller, isGhost;
        Outcome expected;
    } outcomes[] = {
        {true, false, false, false, Outcome::disable}, {true, false, true, false, Outcome::removeSpacer},
        {true, false, false, true, Outcome::cancel},   {false, false, false, true, Outcome::reorder},
        {false, true, false, false, Outcome::reorder}, {false, false, false, false, Outcome::cancel},
        {false, true, true, false, Outcome::reorder},  {true, true, true, true, Outcome::cancel},
    };
    for (const auto& c : outcomes)
        EXPECT_EQ(ReorderDrop::outcome(c.outside, c.moved, c.isFiller, c.isGhost), c.expected)
            << c.outside << c.moved << c.isFiller << c.isGhost;
}

TEST(HoldGestureTest, FireReleaseAndClicks) {
    using Fire = HoldGesture::Fire;
    // The first argument wins: with both true the result is a lift, and the alternates open only
    // when it is false.
    EXPECT_EQ(HoldGesture::fire(true, true), Fire::lift);
    EXPECT_EQ(HoldGesture::fire(true, false), Fire::lift);
    EXPECT_EQ(HoldGesture::fire(false, true), Fire::openAlternates);
    EXPECT_EQ(HoldGesture::fire(false, false), Fire::none);

    using Release = HoldGesture::Release;
    using Outcome = ReorderDropOutcome;
    // Alternates open on release only if travel is below 6 and the item is an unmoved non-filler,
    // non-ghost still on the bar. Every other release becomes a drop with the outcome from the
    // drop rules, so a travel that is not a number, which fails the comparison, falls to the drop.
    const struct {
        const char* name;
        bool hasAlternates;
        double travel;
        bool outside, moved, isFiller, isGhost;
        Release expected;
    } releases[] = {
        {"short, on the bar", true, 5.9, false, false, false, false, Release::openAlternates()},
        {"travel 6", true, 6, false, false, false, false, Release::drop(Outcome::cancel)},
        {"filler", true, 5.9, false, false, true, false, Release::drop(Outcome::cancel)},
        {"ghost", true, 5.9, false, false, false, true, Release::drop(Outcome::reorder)},
        {"moved", true, 5.9, false, true, false, false, Release::drop(Outcome::reorder)},
        {"off the bar", true, 5.9, true, false, false, false, Release::drop(Outcome::disable)},
        {"no alternates", false, 0, false, false, false, false, Release::drop(Outcome::cancel)},
        {"travel not a number", true, nan, false, false, false, false, Release::drop(Outcome::cancel)},
        {"negative travel", true, -inf, false, false, false, false, Release::openAlternates()},
    };
    for (const auto& c : releases)
        EXPECT_EQ(HoldGesture::release(c.hasAlternates, c.travel, c.outside, c.moved, c.isFiller, c.isGhost),
                  c.expected)
            << c.name;

    const struct {
        // Having alternates is required; beyond that, one of control, option or not being runnable
        // is enough.
        bool hasAlternates, runnable, control, option, expected;
    } clicks[] = {
        {false, false, true, true, false}, {true, true, false, false, false}, {true, true, true, false, true},
        {true, true, false, true, true},   {true, false, false, false, true},
    };
    for (const auto& c : clicks)
        EXPECT_EQ(HoldGesture::clickOpensAlternates(c.hasAlternates, c.runnable, c.control, c.option),
                  c.expected)
            << c.hasAlternates << c.runnable << c.control << c.option;

    EXPECT_FALSE(HoldGesture::clickRuns(399'999'999));
    // The limit itself counts as reached.
    EXPECT_TRUE(HoldGesture::clickRuns(400'000'000));
    EXPECT_FALSE(HoldGesture::clickRuns(-1));
}

TEST(RowExpansionTest, NextEnd) {
    const std::vector<double> widths = {50, 50, 50, 50};
    // The first added item may exceed the step but not the cap: a 120 wide item is taken with step
    // 80. Later items must fit both, so 50 + 50 = 100 stops at the first. In the cap case the 100
    // shown plus 50 reaches 150, and nothing is added.
    const struct {
        const char* name;
        std::vector<double> widths;
        std::int64_t start, end;
        double step, cap;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"step stops the second", widths, 0, 2, 80, 300, 3},
        {"cap stops the first", widths, 0, 2, 80, 150, std::nullopt},
        {"all the rest fit", widths, 0, 2, 200, 300, 4},
        {"the first exceeds the step", {50, 50, 120, 10}, 0, 2, 80, 300, 3},
        {"end is the last", widths, 1, 3, 80, 300, 4},
        {"end past the last", widths, 0, 4, 80, 300, std::nullopt},
        {"start after end", widths, 3, 2, 80, 300, std::nullopt},
        {"negative start", widths, -1, 2, 80, 300, std::nullopt},
        {"a width not a number", {50, 50, nan, 50}, 0, 2, 80, 300, std::nullopt},
        {"a width not a number later", {50, 50, 20, nan}, 0, 2, 80, 300, 3},
        {"step not a number", widths, 0, 2, nan, 300, 3},
        {"cap not a number", widths, 0, 2, 80, nan, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowExpansion::nextEnd(c.widths, c.start, c.end, c.step, c.cap, 20), c.expected) << c.name;
    // The last argument must be a number too, or there is no next end.
    EXPECT_EQ(RowExpansion::nextEnd(widths, 0, 2, 80, 300, nan), std::nullopt);
}

TEST(RowExpansionTest, PanelKeepsItsLeadingEdge) {
    const Rect visible{0, 0, 1000, 800};
    // Left to right keeps the left edge. Right to left keeps the right one: 100 + 200 - 260 = 40.
    // The result is then held 4 inside the screen, 1000 - 4 - 300 = 696 at most, and the left
    // limit wins when the panel is too wide for both.
    const struct {
        const char* name;
        double oldMinX, oldWidth, newWidth;
        bool rtl;
        double expected;
    } cases[] = {
        {"left to right", 100, 200, 260, false, 100},        {"right to left", 100, 200, 260, true, 40},
        {"clamped at the right", 800, 100, 300, false, 696}, {"clamped at the left", 10, 200, 300, true, 4},
        {"wider than the screen", 100, 200, 1200, false, 4}, {"edge not a number", nan, 200, 260, false, 4},
        {"infinite edge", inf, 200, 260, false, 736},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowExpansion::panelMinX(c.oldMinX, c.oldWidth, c.newWidth, visible, 4, c.rtl), c.expected)
            << c.name;
}

} // namespace

} // namespace velmo
