/*
 * Checks the bar model's arithmetic without a window: the width and height of the bar, where item
 * centres fall, how a row splits into pages, and what hovering does to widths, scales and
 * tooltips. The tests lay items out, place a pointer by number and read the observable values
 * back. Delayed steps run when advance() moves the time past them. Many expected numbers grow from
 * three sizes: 36 for a plain item or row, 8 of padding, and 24 for an arrow or back button.
 */
#include "Support/BarModelTesting.h"

#include <cmath>

using namespace velmo;
using namespace velmo::testing;

namespace {

using Hover = BarAppearance::Hover;

BarAppearance withHover(Hover hover) {
    BarAppearance look;
    look.hover = hover;
    return look;
}

} // namespace

TEST_F(BarModelTest, ANewModelStartsEmpty) {
    EXPECT_TRUE(model->items->empty());
    EXPECT_EQ(model->hover.tooltipText.get(), " ");
    EXPECT_EQ(model->effects.originY.get(), 18);
    EXPECT_EQ(model->topInset.get(), 12);
    EXPECT_EQ(model->barHeight(), 36);
    EXPECT_FALSE(model->press.reorderRecentlyActive());
}

// Three rows give 3 * 36 + 8 = 116. One row stays at 36 without the extra 8, and a shown result
// brings even a three-row grid back to 36.
TEST_F(BarModelTest, BarHeightFollowsTheGridRowsUnlessAResultShows) {
    struct Case {
        std::int64_t rows;
        bool result;
        double height;
    };
    for (const auto& c : {Case{3, false, 116}, Case{3, true, 36}, Case{1, false, 36}}) {
        model->grid.set(GridPlan{3, 40, c.rows, {}});
        model->resultText.set(c.result ? std::optional<std::string>("done") : std::nullopt);
        EXPECT_EQ(model->barHeight(), c.height) << c.rows << " rows";
        EXPECT_EQ(model->showsGrid(), !c.result);
    }
}

// With a measured title of 30, text alone takes 30 + 20 = 50 and an icon with its label 30 + 42 =
// 72, or 76 with colour tiles. The colour button is 72 with labels on or off.
TEST_F(BarModelTest, ItemWidthsByKind) {
    measurer.widths["Copy"] = 30;
    auto labelled = iconItem("x");
    labelled.title = "Copy";
    auto textOnly = labelled;
    textOnly.icon.reset();
    auto dot = labelled;
    dot.colorButton = ColorButton{};
    BarItem spacer;
    spacer.isFiller = true;
    // Copied from the spacer, so both flags are set; the separator flag decides and gives 11, not
    // 36.
    auto separator = spacer;
    separator.isSeparator = true;

    EXPECT_EQ(model->itemWidth(labelled), 36);
    EXPECT_EQ(model->itemWidth(textOnly), 50);
    EXPECT_EQ(model->itemWidth(dot), 72);
    EXPECT_EQ(model->itemWidth(spacer), 36);
    EXPECT_EQ(model->itemWidth(separator), 11);
    model->showLabels.set(true);
    EXPECT_EQ(model->itemWidth(labelled), 72);
    EXPECT_EQ(model->itemWidth(dot), 72);
    model->appearance.modify([](auto& look) { look.colorTiles = true; });
    EXPECT_EQ(model->itemWidth(labelled), 76);
    model->grid.set(GridPlan{3, 44, 1, {}});
    EXPECT_EQ(model->itemWidth(spacer), 44);
}

// The requested push gives way to subtle in a grid, and reduced motion outranks both. The grid is
// still set at the last check.
TEST_F(BarModelTest, HoverInForce) {
    model->appearance.set(withHover(Hover::push));
    EXPECT_EQ(model->hover.effectiveHover(), Hover::push);
    model->grid.set(GridPlan{3, 40, 1, {}});
    EXPECT_EQ(model->hover.effectiveHover(), Hover::subtle);
    preferences.reduce = true;
    EXPECT_EQ(model->hover.effectiveHover(), Hover::none);
}

// An offset is the extras to the left plus half the item's own, less half the total: 0 + 0 - 9 =
// -9, then 0 + 9 - 9 = 0, then 18 + 0 - 9 = 9. Indexes outside the lists give neutral values
// instead of a failed access.
TEST_F(BarModelTest, PerItemValuesOutsideTheListsAreNeutral) {
    model->hover.pushExtras.set({0, 18, 0});
    model->hover.pushTotal.set(18);
    EXPECT_EQ(model->hover.pushOffset(0), -9);
    EXPECT_EQ(model->hover.pushOffset(1), 0);
    EXPECT_EQ(model->hover.pushOffset(2), 9);
    EXPECT_EQ(model->hover.pushOffset(3), 0);
    EXPECT_EQ(model->hover.pushOffset(-1), 0);
    EXPECT_EQ(model->paging.pageCenter(7), 0);
    EXPECT_EQ(model->hover.magnifyScale(7), 1);
    EXPECT_EQ(model->hover.pushedWidth(7), (std::pair<double, double>{0, 0}));
    model->hover.clearPush();
    EXPECT_EQ(model->hover.pushOffset(1), 0);
}

// Three items make 3 * 36 + 8 = 116, with the first centre at 4 + 18 = 22 and the next ones 36
// apart. A back button adds 24 to the width and to each centre.
TEST_F(BarModelTest, RowLayoutWidthsAndCentres) {
    struct Case {
        bool back;
        double maxBarWidth;
        std::vector<double> centers;
    };
    for (const auto& c : {Case{false, 116, {22, 58, 94}}, Case{true, 140, {46, 82, 118}}}) {
        layoutRow(iconItems({"A", "B", "C"}), 400, std::nullopt, c.back);
        EXPECT_EQ(model->maxBarWidth.get(), c.maxBarWidth);
        EXPECT_EQ(model->currentBarWidth.get(), c.maxBarWidth);
        EXPECT_EQ(model->paging.pageCenters.get(), c.centers);
    }
}

// A middle page of four items fills the limit exactly: 4 * 36 + 8 + 2 * 24 = 200. The first and
// last page carry one arrow and come to 176.
TEST_F(BarModelTest, PagedRowShowsTheArrowsOfItsPage) {
    layoutRow(iconItems({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}), 200);
    ASSERT_EQ(model->paging.pages->size(), 3U);
    const double pageWidth = 4 * 36;
    const double expected[] = {8 + pageWidth + 24, 24 + 8 + pageWidth + 24, 24 + 8 + pageWidth};
    for (std::int64_t page = 0; page < 3; ++page) {
        model->paging.setPageIndex(page);
        EXPECT_EQ(model->currentBarWidth.get(), expected[page]) << "page " << page;
        EXPECT_EQ(model->visibleItems->front().id, std::to_string(page * 4 + 1));
    }
    // A page index past the end is taken as it is, not clamped: nothing is visible and the width
    // shrinks to one arrow plus padding, 32.
    model->paging.setPageIndex(9);
    EXPECT_TRUE(model->visibleItems->empty());
    EXPECT_TRUE(model->paging.pageWidths->empty());
    EXPECT_EQ(model->currentBarWidth.get(), 24 + 8);
}

TEST_F(BarModelTest, GridWithTooFewItemsLaysOutARow) {
    BarAppearance look;
    look.layout = BarAppearance::Layout::grid;
    model->layout(iconItems({"A", "B"}), false, look, false, std::nullopt, 400, 600);
    EXPECT_FALSE(model->grid.get());
    EXPECT_EQ(model->maxBarWidth.get(), 80);
}

TEST_F(BarModelTest, LayoutResetsTheBarButKeepsEntryCounts) {
    layoutRow(iconItems({"A", "B", "C"}));
    model->hover.hoverRow(10);
    model->showResult("done", [] {});
    std::vector<std::optional<std::string>> routed;
    // Installed after the first hover, so the list holds what the second layout sends: one empty
    // text.
    model->hover.tipRoute = [&](const std::optional<std::string>& text, double) {
        routed.push_back(text);
        return true;
    };
    layoutRow(iconItems({"A", "B"}));
    EXPECT_FALSE(model->resultText.get());
    EXPECT_FALSE(model->onResultTap);
    EXPECT_FALSE(model->hover.hovered.get());
    EXPECT_FALSE(model->hover.cursorX.get());
    EXPECT_EQ(model->hover.entryCounts->at("A"), 1);
    EXPECT_EQ(routed, (std::vector<std::optional<std::string>>{std::nullopt}));
}

// Two kinds of write are told apart. Page widths and page index stay silent when the value is the
// same, while items and visible items notify even if the ids have not changed.
TEST_F(BarModelTest, UnchangedWritesNotifyNobodyAndAlwaysWritesNotifyOnce) {
    layoutRow(iconItems({"A", "B", "C"}));
    int widths = 0, items = 0, visible = 0, pageIndex = 0, counts = 0, generation = 0;
    auto t1 = model->paging.pageWidths.subscribe([&] { ++widths; });
    auto t2 = model->items.subscribe([&] { ++items; });
    auto t3 = model->visibleItems.subscribe([&] { ++visible; });
    auto t4 = model->paging.pageIndex.subscribe([&] { ++pageIndex; });
    auto t5 = model->hover.entryCounts.subscribe([&] { ++counts; });
    auto t6 = model->pageGeneration.subscribe([&] { ++generation; });

    model->paging.updateVisiblePage();
    EXPECT_EQ(widths, 0);
    EXPECT_EQ(visible, 1);
    model->paging.setPageIndex(0);
    EXPECT_EQ(pageIndex, 0);
    layoutRow(iconItems({"A", "B", "C"}));
    EXPECT_EQ(items, 1);
    model->hover.setHovered("A");
    EXPECT_EQ(counts, 1);
    model->pageGeneration.setAlways(model->pageGeneration.get() + 1);
    EXPECT_EQ(generation, 1);
}

TEST_F(BarModelTest, HoverCountsEntriesOncePerChange) {
    layoutRow(iconItems({"A", "B"}));
    for (const char* id : {"A", "A", "B", "A"})
        model->hover.setHovered(std::string(id));
    EXPECT_EQ(model->hover.entryCounts->at("A"), 2);
    EXPECT_EQ(model->hover.entryCounts->at("B"), 1);
}

// Positions 10, 20 and 30 all lie in the first item, 0 to 36, so the later two moves must write
// nothing. Position 80 falls in the third item, 72 to 108, which is disabled.
TEST_F(BarModelTest, PushHoverRecomputesOnlyWhenTheItemChanges) {
    auto items = iconItems({"A", "B", "C"});
    items[2].isEnabled = false;
    layoutRow(items, 400, std::nullopt, false, withHover(Hover::push));
    int changes = 0;
    auto t1 = model->hover.magnifyScales.subscribe([&] { ++changes; });
    auto t2 = model->hover.pushExtras.subscribe([&] { ++changes; });
    auto t3 = model->hover.pushTotal.subscribe([&] { ++changes; });

    model->hover.hoverRow(10);
    EXPECT_EQ(model->hover.pushKey, 0);
    EXPECT_EQ(model->hover.pushExtras->at(0), 18);
    const int afterFirst = changes;
    model->hover.hoverRow(20);
    model->hover.hoverRow(30);
    EXPECT_EQ(changes, afterFirst);

    model->hover.hoverRow(80);
    // The key is -1 over the disabled item, and the lists keep one neutral entry per item. After a
    // full clear the scales are empty and the key has no value.
    EXPECT_EQ(model->hover.pushKey, -1);
    EXPECT_EQ(model->hover.pushExtras.get(), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(model->hover.magnifyScales.get(), (std::vector<double>{1, 1, 1}));
    EXPECT_FALSE(model->hover.hovered.get());
}

TEST_F(BarModelTest, SubtleHoverMagnifiesByDistance) {
    measurer.widths["Wide"] = 52;
    auto items = iconItems({"A", "B", "C", "D"});
    items[1].icon.reset();
    items[1].title = "Wide";
    layoutRow(items, 400, std::nullopt, false, withHover(Hover::subtle));
    // Centres: 22, 76, 130, 166 in bar space; the pointer reads 4 less.
    model->hover.setCursorX(18);
    // 18 + 4 is the centre of the first item, which peaks at 1.2. The wide item is 52 + 20 = 72
    // across and peaks at 1.1, so both grow by the same 7.2.
    EXPECT_DOUBLE_EQ(model->hover.magnifyScale(0), 1.2);
    EXPECT_EQ(model->hover.magnifyScale(2), 1);
    model->hover.setCursorX(72);
    EXPECT_DOUBLE_EQ(model->hover.magnifyScale(1), 1.1);
}

TEST_F(BarModelTest, ResultFeedbackAndLeavingClearTheMotion) {
    layoutRow(iconItems({"A", "B", "C"}), 400, std::nullopt, false, withHover(Hover::push));
    // Each of these must drop the push on its own, so the bar is laid out and hovered afresh for
    // each, and the assertion on 24 proves that there was something to clear.
    const std::function<void()> clearers[] = {
        [&] { model->showResult("ok", nullptr); },
        [&] { model->setFeedback(BarFeedback::success); },
        [&] { model->hover.pointerLeft(); },
    };
    for (const auto& clear : clearers) {
        layoutRow(iconItems({"A", "B", "C"}), 400, std::nullopt, false, withHover(Hover::push));
        model->hover.hoverRow(10);
        ASSERT_EQ(model->hover.pushTotal.get(), 24);
        clear();
        EXPECT_EQ(model->hover.pushTotal.get(), 0);
        EXPECT_TRUE(model->hover.magnifyScales->empty());
        EXPECT_FALSE(model->hover.pushKey);
    }
}

// The second call, at 0.03 s, restarts the wait. The first would have ended at 0.05 s, yet the bar
// is still hidden at 0.07 s and appears at 0.08 s, 0.05 s after the last call.
TEST_F(BarModelTest, ReplaySetsAppearedOnceAfterTheLastCall) {
    int changes = 0;
    auto token = model->effects.appeared.subscribe([&] { ++changes; });
    model->effects.appeared.set(true);
    changes = 0;
    model->effects.replay();
    advance(0.03);
    model->effects.replay();
    advance(0.04);
    EXPECT_FALSE(model->effects.appeared.get());
    advance(0.01);
    EXPECT_TRUE(model->effects.appeared.get());
    EXPECT_EQ(changes, 2); // cleared once, set once
}

// Hovering and replaying both leave delayed steps behind. A step that still reached into the
// destroyed model could crash here, so getting to the end is the whole check.
TEST_F(BarModelTest, DelayedStepsOfADestroyedModelDoNothing) {
    layoutRow(iconItems({"A", "B"}));
    model->hover.setHovered("A");
    model->effects.replay();
    model.reset();
    advance(1);
    SUCCEED();
}

TEST_F(BarModelTest, GridLayoutCentresAndTooltipRows) {
    std::vector<BarItem> items;
    for (int i = 0; i < 9; ++i) {
        BarItem item = iconItem("i" + std::to_string(i));
        measurer.widths[item.title] = 20;
        items.push_back(item);
    }
    BarAppearance look;
    look.layout = BarAppearance::Layout::grid;
    model->layout(items, true, look, false, std::nullopt, 400, 600);
    ASSERT_TRUE(model->grid.get());
    const auto plan = *model->grid.get();
    ASSERT_FALSE(plan.isPaginated());
    const double cells = static_cast<double>(plan.columns) * plan.cellWidth;
    EXPECT_EQ(model->maxBarWidth.get(), cells + 8);
    EXPECT_EQ(model->currentBarWidth.get(), cells + 8);
    EXPECT_EQ(model->paging.pageCenter(0), 4 + plan.cellWidth / 2);
    EXPECT_EQ(model->paging.pageCenter(plan.columns), 4 + plan.cellWidth / 2);
    EXPECT_EQ(model->hover.effectiveHover(), BarAppearance::Hover::subtle);

    // With labels off, the tooltip of an item in the second row sits one row and the inset down.
    model->showLabels.set(false);
    model->hover.setHovered(model->visibleItems->at(static_cast<std::size_t>(plan.columns)).id);
    // The tooltip follows the hover after a delay, which 0.4 s covers. The second row's offset is
    // 36 for the row plus 4 of inset.
    advance(0.4);
    EXPECT_EQ(model->hover.tooltipOffsetY.get(), plan.rows >= 2 ? 40 : 36);
    model->hover.setHovered(std::string("i0"));
    advance(0.4);
    EXPECT_EQ(model->hover.tooltipOffsetY.get(), 0);
}
