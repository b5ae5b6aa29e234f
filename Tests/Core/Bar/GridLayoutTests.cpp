/*
 * Checks how items are arranged when one row of the bar is not enough: as a grid, as pages, or as
 * both. GridLayout turns widths and limits into a plan, and its slot and cell functions convert
 * between points and item indexes. Paginator splits a single row into half-open index ranges,
 * trims them and checks them against the current item count. The mirror functions at the end
 * convert x positions for right-to-left layouts.
 */
#include "Bar/GridLayout.h"
#include "Bar/Paginator.h"
#include "Support/GeometryTesting.h"

#include <gtest/gtest.h>
#include <limits>
#include <set>

namespace velmo {

// gtest finds PrintTo through the namespace of the argument's type, so both overloads must stay in
// velmo itself. Inside the unnamed namespace below they would not be found, and failures would
// print in gtest's generic form.
void PrintTo(const PageRange& page, std::ostream* out) {
    *out << "[" << page.lower << ", " << page.upper << ")";
}

void PrintTo(const GridPlan& plan, std::ostream* out) {
    *out << plan.columns << " columns of " << plan.cellWidth << ", " << plan.rows << " rows, pages";
    for (const PageRange& page : plan.pages) {
        *out << " ";
        PrintTo(page, out);
    }
}

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

using Pages = std::vector<PageRange>;

std::vector<double> repeated(std::size_t count, double width) {
    return std::vector<double>(count, width);
}

// Columns come from the bar width less 8. If one row could hold all items, the grid is made nearly
// square: nine items give 3x3. Otherwise the fewest rows are taken and the columns evened out:
// nine items with at most 8 columns need 2 rows, so 5 columns. If those rows are too tall, two
// arrows of 24 are taken off and the plan is paged: (300 - 8 - 48) / 50 gives 4 columns.
TEST(GridLayoutTest, Plans) {
    struct Case {
        const char* name;
        std::vector<double> widths;
        double maxBarWidth;
        double maxHeight;
        std::int64_t maxColumns;
        std::optional<GridPlan> expected;
    };
    const double room = 1000;
    const Case cases[] = {
        {"paged, one row", repeated(10, 50), 300, 60, 8, GridPlan{4, 50, 1, {{0, 4}, {4, 8}, {8, 10}}}},
        {"two rows fit", repeated(10, 50), 300, 100, 8, GridPlan{5, 50, 2, {{0, 10}}}},
        {"three rows fit: columns rebalanced", repeated(10, 50), 256, 120, 8, GridPlan{4, 50, 3, {{0, 10}}}},
        {"two rows fit of three: paged", repeated(10, 50), 256, 84, 8, GridPlan{4, 50, 2, {{0, 8}, {8, 10}}}},
        {"no room beside the arrows", repeated(10, 50), 150, 84, 8, std::nullopt},
        {"two items", repeated(2, 10), room, room, 8, std::nullopt},
        {"three items", repeated(3, 50), room, room, 8, GridPlan{2, 50, 2, {{0, 3}}}},
        {"five items", repeated(5, 50), room, room, 8, GridPlan{3, 50, 2, {{0, 5}}}},
        {"nine items", repeated(9, 50), room, room, 16, GridPlan{3, 50, 3, {{0, 9}}}},
        {"nine items, eight columns at most", repeated(9, 50), room, room, 8, GridPlan{5, 50, 2, {{0, 9}}}},
        {"sixteen items", repeated(16, 50), room, room, 20, GridPlan{4, 50, 4, {{0, 16}}}},
        {"seventeen items", repeated(17, 50), room, room, 20, GridPlan{5, 50, 4, {{0, 17}}}},
        {"narrow items get 36", {10, 20, 5}, room, room, 8, GridPlan{2, 36, 2, {{0, 3}}}},
        {"the widest item sets the cell", {10, 80, 5}, room, room, 8, GridPlan{2, 80, 2, {{0, 3}}}},
        {"one column fits", repeated(3, 50), 107, room, 8, std::nullopt},
        {"two columns fit", repeated(3, 50), 108, room, 8, GridPlan{2, 50, 2, {{0, 3}}}},
        {"column limit 0", repeated(10, 50), room, room, 0, GridPlan{2, 50, 5, {{0, 10}}}},
        {"column limit 2", repeated(10, 50), room, room, 2, GridPlan{2, 50, 5, {{0, 10}}}},
        {"column limit 3", repeated(10, 50), room, room, 3, GridPlan{3, 50, 4, {{0, 10}}}},
        {"no items", {}, room, room, 8, std::nullopt},
        // Input that is not finite.
        {"a width not a number", {nan, 50, 50}, room, room, 8, GridPlan{2, 50, 2, {{0, 3}}}},
        {"an infinite width", {inf, 50, 50}, room, room, 8, std::nullopt},
        {"bar width not a number", repeated(5, 50), nan, room, 8, std::nullopt},
        {"infinite bar width", repeated(20, 50), inf, room, 8, GridPlan{7, 50, 3, {{0, 20}}}},
        {"height not a number: one row", repeated(10, 50), 300, nan, 8,
         GridPlan{4, 50, 1, {{0, 4}, {4, 8}, {8, 10}}}},
    };
    // The third argument is the width reserved for other parts and the fourth is the width of one
    // arrow.
    for (const Case& c : cases)
        EXPECT_EQ(GridLayout::plan(c.widths, c.maxBarWidth, 0, 24, c.maxHeight, c.maxColumns), c.expected)
            << c.name;

    // Room kept for other parts of the bar takes columns away.
    EXPECT_EQ(GridLayout::plan(repeated(10, 50), 300, 50, 24, 120, 8), (GridPlan{4, 50, 3, {{0, 10}}}));
}

TEST(GridLayoutTest, PlanSizeAndPaging) {
    const GridPlan paged{4, 50, 2, {{0, 8}, {8, 10}}};
    EXPECT_TRUE(paged.isPaginated());
    // The size covers the cells alone, 4 * 50 by 2 * 36, without the extra 8 that barHeight adds
    // for two or more rows.
    EXPECT_EQ(paged.size(), (Size{200, 72}));
    EXPECT_FALSE((GridPlan{5, 50, 2, {{0, 10}}}).isPaginated());
}

TEST(GridLayoutTest, ColumnsAndRowsThatFit) {
    // 296 - 8 is exactly 8 cells of 36, and one point less gives 7. The result stays between 2 and
    // 10000 even when fewer columns really fit, so plan() has to refuse a bar that is too narrow
    // by itself, as it does at 107 above.
    const struct {
        double cellWidth, maxBarWidth, reserved;
        std::int64_t expected;
    } columns[] = {
        {36, 300, 0, 8},   {36, 296, 0, 8},     {36, 295, 0, 7},       {36, 50, 0, 2},
        {36, 300, 400, 2}, {0, 300, 0, 292}, // cells narrower than 1 count as 1 wide
        {36, nan, 0, 2},   {36, inf, 0, 10000}, {36, 1e300, 0, 10000}, {nan, 300, 0, 2},
    };
    for (const auto& c : columns)
        EXPECT_EQ(GridLayout::fittingColumns(c.cellWidth, c.maxBarWidth, c.reserved), c.expected)
            << c.cellWidth << " " << c.maxBarWidth << " " << c.reserved;

    // Several rows need 36 each plus 8, so the second row appears at 80. One row is the minimum,
    // even for heights that are too small or not a number.
    const struct {
        double maxHeight;
        std::int64_t expected;
    } rows[] = {{43, 1}, {44, 1}, {79, 1}, {80, 2}, {0, 1}, {-1e300, 1}, {nan, 1}, {inf, 10000}};
    for (const auto& c : rows)
        EXPECT_EQ(GridLayout::rowsFitting(c.maxHeight), c.expected) << c.maxHeight;

    EXPECT_EQ(GridLayout::barHeight(0), 36);
    EXPECT_EQ(GridLayout::barHeight(1), 36);
    EXPECT_EQ(GridLayout::barHeight(2), 80);
    EXPECT_EQ(GridLayout::barHeight(3), 116);
}

TEST(GridLayoutTest, SlotsAndCells) {
    // Five items in three columns of 40.
    const struct {
        // Indexes run along each row first, and a cell owns its left and top edges but not its
        // right and bottom ones. Point 79.9, 71.9 is column 1 of row 1, so 1 * 3 + 1 = 4.
        Point point;
        std::optional<std::int64_t> expected;
    } slots[] = {
        {{0, 0}, 0},
        {{39.9, 35.9}, 0},
        {{40, 0}, 1},
        {{119.9, 0}, 2},
        {{120, 0}, std::nullopt},
        {{0, 36}, 3},
        {{79.9, 71.9}, 4},
        {{80, 36}, std::nullopt}, // past the last item
        {{0, 72}, std::nullopt},
        {{-0.1, 0}, std::nullopt},
        {{0, -0.1}, std::nullopt},
        {{nan, 0}, std::nullopt},
        {{0, inf}, std::nullopt},
        {{1e300, 0}, std::nullopt},
        {{0, 1e300}, std::nullopt},
    };
    for (const auto& c : slots) {
        EXPECT_EQ(GridLayout::slot(c.point, 3, 40, 5), c.expected) << c.point.x << ", " << c.point.y;
        if (c.expected) {
            // Ties the two directions together: the cell of a found slot must contain the point
            // that found it.
            EXPECT_TRUE(GridLayout::cellRect(*c.expected, 3, 40).contains(c.point));
        }
    }
    EXPECT_EQ(GridLayout::slot({10, 10}, 0, 40, 5), std::nullopt);
    EXPECT_EQ(GridLayout::slot({10, 10}, 3, 0, 5), std::nullopt);
    EXPECT_EQ(GridLayout::slot({10, 10}, 3, nan, 5), std::nullopt);
    EXPECT_EQ(GridLayout::slot({10, 10}, 3, 40, 0), std::nullopt);
    // The row number, about 2.8e18, still fits in 64 bits, but multiplied by 1000 columns it does
    // not. The range must therefore be checked before the index is computed as an integer.
    EXPECT_EQ(GridLayout::slot({0, 1e20}, 1000, 40, std::numeric_limits<std::int64_t>::max()), std::nullopt);

    EXPECT_EQ(GridLayout::cellRect(5, 3, 40), (Rect{80, 36, 40, 36}));
    EXPECT_EQ(GridLayout::cellRect(0, 3, 40), (Rect{0, 0, 40, 36}));
    EXPECT_EQ(GridLayout::cellRect(2, 0, 40), (Rect{0, 72, 40, 36})); // no columns: one column
    EXPECT_EQ(GridLayout::cellRect(2, -3, 40), (Rect{0, 72, 40, 36}));
}

TEST(PaginatorTest, Pages) {
    // Arrows cost width only when the items do not all fit: two of 50 fill 100 exactly as one
    // page, while four of 50 in 150 leave 150 - 2 * 10 = 130, so two a page. An item too wide for
    // a page still gets one, so that no item is lost.
    const struct {
        const char* name;
        std::vector<double> widths;
        double maxWidth;
        Pages expected;
    } cases[] = {
        {"no widths", {}, 100, {}},
        {"fits exactly", {50, 50}, 100, {{0, 2}}},
        {"arrows take room", {50, 50, 50, 50}, 150, {{0, 2}, {2, 4}}},
        {"an item wider than a page", {200, 50}, 100, {{0, 1}, {1, 2}}},
        {"wide items alone", {50, 200, 200, 50}, 100, {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
        {"a width not a number counts as 0", {50, nan, 50, 50}, 120, {{0, 3}, {3, 4}}},
        {"an infinite width alone", {50, inf, 50}, 120, {{0, 1}, {1, 2}, {2, 3}}},
        {"a page width not a number", {50, 50, 50}, nan, {{0, 3}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Paginator::pages(c.widths, c.maxWidth, 10), c.expected) << c.name;
}

TEST(PaginatorTest, TrimmedAndSafeRanges) {
    const std::set<std::int64_t> spacers = {0, 3, 4, 6};
    auto isSpacer = [&spacers](std::int64_t index) { return spacers.contains(index); };
    // Spacers are cut from both ends of a page, and a page made only of spacers, such as 3 to 5,
    // disappears. Page indexes can therefore shift after trimming. Trimming again changes nothing.
    EXPECT_EQ(Paginator::trimmed(Pages{{0, 3}, {3, 5}, {5, 7}}, isSpacer), (Pages{{1, 3}, {5, 6}}));
    EXPECT_EQ(Paginator::trimmed(Pages{{1, 3}, {5, 6}}, isSpacer), (Pages{{1, 3}, {5, 6}}));
    EXPECT_EQ(Paginator::trimmed(Pages{}, isSpacer), Pages{});

    const Pages pages = {{0, 4}, {4, 8}, {8, 10}};
    // A range is returned only if it lies wholly within the current count. Page 2 ends at 10, so
    // with 9 items it gives nothing rather than a shortened range.
    const struct {
        std::int64_t index;
        std::int64_t count;
        std::optional<PageRange> expected;
    } ranges[] = {
        {0, 10, PageRange{0, 4}}, {2, 10, PageRange{8, 10}}, {3, 10, std::nullopt},
        {-1, 10, std::nullopt},   {2, 9, std::nullopt}, // items were removed since paging
        {1, 8, PageRange{4, 8}},
    };
    for (const auto& c : ranges)
        EXPECT_EQ(Paginator::safeRange(pages, c.index, c.count), c.expected) << c.index << " of " << c.count;
}

TEST(LayoutMirrorTest, RightToLeftMirrorsPositions) {
    EXPECT_EQ(LayoutMirror::sign(false), 1);
    EXPECT_EQ(LayoutMirror::sign(true), -1);
    EXPECT_EQ(LayoutMirror::logicalX(10, 100, false), 10);
    EXPECT_EQ(LayoutMirror::logicalX(10, 100, true), 90);
    EXPECT_EQ(LayoutMirror::physicalMinX(10, 20, 100, false), 10);
    // The item's own width must come off too, because its left edge is wanted: 100 - 10 - 20 = 70.
    EXPECT_EQ(LayoutMirror::physicalMinX(10, 20, 100, true), 70);
}

} // namespace

} // namespace velmo
