/*
 * Checks how the row grows at its forward arrow before pages turn, and what follows when the
 * pointer rests on an arrow or a tile. A test lays out items with a width and, where growth is
 * wanted, a larger cap, then works the paging, expansion or hover part of the model. Waiting is
 * done with advance(), so delays are exact and a test can stop just short of one. Callbacks such
 * as onExpand and tipRoute record what the model reports outward.
 */
#include "Support/BarModelTesting.h"

using namespace velmo;
using namespace velmo::testing;

namespace {

// The ids equal the positions, so the id of the first visible item also tells where its page
// begins.
std::vector<std::string> numbered(int count) {
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(std::to_string(i));
    return ids;
}

// The lower end belongs to a page and the upper does not: {0, 4} and {4, 8} meet without sharing
// item 4.
std::vector<PageRange> ranges(std::initializer_list<std::pair<std::int64_t, std::int64_t>> list) {
    std::vector<PageRange> pages;
    for (const auto& [lower, upper] : list)
        pages.push_back({lower, upper});
    return pages;
}

} // namespace

TEST_F(BarModelTest, ForwardArrowGrowsTheRowBeforeTurningPages) {
    std::vector<double> expanded;
    model->expansion.onExpand = [&](double old) { expanded.push_back(old); };
    layoutRow(iconItems(numbered(12)), 200, 400);
    // Four tiles take 32 + 4 x 36 = 176 of the 200 points, and a fifth would need 212.
    EXPECT_EQ(model->paging.pages.get(), ranges({{0, 4}, {4, 8}, {8, 12}}));
    EXPECT_EQ(model->maxBarWidth.get(), 200);
    EXPECT_EQ(model->currentBarWidth.get(), 176);

    model->paging.nextPage();
    EXPECT_EQ(model->paging.pages.get(), ranges({{0, 8}, {8, 12}}));
    // The four added tiles widen both values by 4 x 36 = 144: from 200 to 344 and from 176 to 320.
    EXPECT_EQ(model->maxBarWidth.get(), 344);
    EXPECT_EQ(model->currentBarWidth.get(), 320);
    EXPECT_TRUE(model->expansion.expanded.get());
    EXPECT_EQ(model->expansion.expandFirstNew.get(), 4);
    // The callback is given the width from before the growth, here 200 and at the next step 344.
    EXPECT_EQ(expanded, std::vector<double>{200});
    EXPECT_EQ(model->paging.pageIndex.get(), 0);

    // Two more fit under the cap (32 + 10 x 36 = 392), then nothing: the arrow turns the page.
    model->paging.nextPage();
    EXPECT_EQ(model->paging.pages.get(), ranges({{0, 10}, {10, 12}}));
    EXPECT_EQ(model->expansion.expandFirstNew.get(), 8);
    // Eleven tiles would need 428 points, more than the cap of 400, so this press turns the page
    // and reports no growth.
    model->paging.nextPage();
    EXPECT_EQ(model->paging.pageIndex.get(), 1);
    EXPECT_EQ(expanded, (std::vector<double>{200, 344}));
    EXPECT_EQ(model->visibleItems->front().id, "10");
}

TEST_F(BarModelTest, GrowthNeverEndsOnSpacers) {
    auto items = iconItems(numbered(8));
    items[5].isFiller = true;
    items[6].isFiller = true;
    items[7].isFiller = true;
    auto onlySpacers = items;
    layoutRow(items, 200, 400);
    // The second page ends after item 4, because spacers at the end of a page are dropped from it.
    ASSERT_EQ(model->paging.pages.get(), ranges({{0, 4}, {4, 5}}));
    // Only item 4 can join: the spacers behind it are left out.
    EXPECT_TRUE(model->expansion.expandRow());
    EXPECT_EQ(model->paging.pages.get(), ranges({{0, 5}}));

    onlySpacers[4].isFiller = true;
    onlySpacers.push_back(iconItem("last"));
    layoutRow(onlySpacers, 200, 400);
    const auto before = model->paging.pages.get();
    // Items 4 to 7 are spacers; growing to 8 would add only those and "last" lies beyond the cap
    // step, so the page does not grow and the arrow turns it.
    model->paging.nextPage();
    EXPECT_EQ(model->paging.pages.get(), before);
    EXPECT_EQ(model->paging.pageIndex.get(), 1);
}

TEST_F(BarModelTest, NoGrowthWithoutCapOrWithAResult) {
    layoutRow(iconItems(numbered(12)), 200);
    // Without a cap there is no wider size to grow to, even though more pages follow.
    EXPECT_FALSE(model->expansion.nextExpansionEnd());
    layoutRow(iconItems(numbered(12)), 200, 400);
    model->showResult("hi", nullptr);
    EXPECT_FALSE(model->expansion.expandRow());
    // Twelve items make three pages here, so index 7 is far out of range. The question must still
    // be answered with no growth.
    model->paging.setPageIndex(7);
    EXPECT_FALSE(model->expansion.nextExpansionEnd());
}

TEST_F(BarModelTest, ItemsAddedByAGrowthEnterOneAfterAnother) {
    layoutRow(iconItems(numbered(12)), 200, 400);
    model->expansion.expandRow();
    // The growth added items from 4 on. Those start 0.045 seconds apart, counted from the first
    // new one, so item 6 waits 2 x 0.045 = 0.09. Items that were there before have no delay.
    for (const auto& [index, delay] :
         std::vector<std::pair<int, double>>{{0, 0}, {3, 0}, {4, 0}, {5, 0.045}, {6, 0.09}}) {
        const auto transition = model->expansion.expansionTransition(index);
        EXPECT_TRUE(transition.scalesFromHalf);
        EXPECT_NEAR(transition.animation.delay, delay, 1e-12) << index;
    }
    // A collapse moves all at once: item 6 loses its delay and gets the plain easing.
    model->expansion.collapseMotion.set(true);
    EXPECT_EQ(model->expansion.expansionTransition(6).animation,
              BarAnimation::ease(BarAnimation::Curve::easeIn, 0.15));
    preferences.reduce = true;
    EXPECT_FALSE(model->expansion.expansionTransition(6).scalesFromHalf);
}

TEST_F(BarModelTest, RestingOnTheForwardArrow) {
    int grown = 0;
    model->expansion.onExpand = [&](double) { ++grown; };
    layoutRow(iconItems(numbered(12)), 200, 400);
    model->expansion.forwardArrowHover(true);
    // Leaving after 0.2 seconds, short of the 0.25 needed, must cancel the wait. Otherwise the row
    // would grow during the second that follows.
    advance(0.2);
    model->expansion.forwardArrowHover(false);
    advance(1);
    EXPECT_EQ(grown, 0);
    model->expansion.forwardArrowHover(true);
    advance(0.25);
    EXPECT_EQ(grown, 1);
    // Staying on the arrow does not grow the row again, although the cap has room for two more
    // tiles.
    advance(1);
    EXPECT_EQ(grown, 1);

    // The new layout gives the row room to grow again, so the unchanged count below is due to the
    // reorder in progress.
    layoutRow(iconItems(numbered(12)), 200, 400);
    model->press.reorder.set(BarModel::Reorder{"0", 0, 0, {}, {}, false, 0});
    model->expansion.forwardArrowHover(true);
    advance(1);
    EXPECT_EQ(grown, 1);
}

TEST_F(BarModelTest, PointerReportsInARightToLeftInterface) {
    LanguageScope arabic(AppLanguage::ar);
    layoutRow(iconItems({"A", "B", "C"}));
    model->hover.hoverRow(10);
    // A right-to-left row is measured from its other end, so 10 becomes 98, which lies over the
    // last item.
    EXPECT_EQ(model->hover.cursorX.get(), 116 - 8 - 10);
    EXPECT_EQ(model->hover.hovered.get(), "C");
}

TEST_F(BarModelTest, TooltipAppearsAfterRestingAndFollowsTheHover) {
    layoutRow(iconItems({"A", "B", "C"}));
    std::vector<std::optional<std::string>> routed;
    bool panelShows = true;
    // The return value tells the model whether the tip was shown outside. If so, the model's own
    // tooltip stays empty; if not, the model shows the text itself.
    model->hover.tipRoute = [&](const std::optional<std::string>& text, double) {
        routed.push_back(text);
        return panelShows;
    };
    model->hover.hoverRow(10);
    advance(0.3);
    // Moving to another tile starts the wait of 0.4 seconds anew and reports an empty tip each
    // time. The 0.3 seconds spent on the first tile do not count.
    model->hover.hoverRow(40);
    EXPECT_EQ(routed, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt}));
    advance(0.39);
    EXPECT_EQ(routed.size(), 2U);
    advance(0.01);
    ASSERT_EQ(routed.size(), 3U);
    EXPECT_EQ(routed.back(), "B");
    EXPECT_FALSE(model->hover.tooltip.get());

    panelShows = false;
    model->hover.hoverRow(80);
    advance(0.4);
    EXPECT_EQ(model->hover.tooltip.get(), "C");
    EXPECT_EQ(model->hover.tooltipText.get(), "C");
}

TEST_F(BarModelTest, NoTooltipForLabelsOrTextButtons) {
    auto items = iconItems({"A", "B"});
    items[1].icon.reset();
    layoutRow(items);
    // A button without an icon already shows its title, so not even a wait is started. The same
    // holds for all tiles once labels are on.
    model->hover.setHovered("B");
    EXPECT_FALSE(model->hover.tooltipTask.get());
    model->showLabels.set(true);
    model->hover.setHovered("A");
    EXPECT_FALSE(model->hover.tooltipTask.get());
}

TEST_F(BarModelTest, ATooltipForAnItemThatLeftThePageIsNeverShown) {
    layoutRow(iconItems({"A", "B", "C"}));
    model->hover.setHovered("A");
    // The items change while the wait for A is running. When it ends, A has to be looked up again
    // and is no longer there.
    model->visibleItems.setAlways(iconItems({"B", "C"}));
    advance(1);
    EXPECT_FALSE(model->hover.tooltip.get());
}

TEST_F(BarModelTest, ChipAndHoverMoreSteps) {
    auto items = iconItems({"chip", "more", "plain"});
    items[0].isChip = true;
    int performed = 0;
    items[1].expandsOnHover = true;
    items[1].perform = [&] { ++performed; };
    int chips = 0;
    model->hover.onChipExpand = [&] { ++chips; };
    BarAppearance look;
    look.hoverExpandMore = true;
    layoutRow(items, 400, std::nullopt, false, look);

    model->hover.setHovered("chip");
    // The chip needs 0.25 seconds of rest, so leaving after 0.2 must end the wait for good.
    advance(0.2);
    model->hover.setHovered("plain");
    advance(1);
    EXPECT_EQ(chips, 0);
    model->hover.setHovered("chip");
    advance(0.25);
    EXPECT_EQ(chips, 1);

    model->hover.setHovered("more");
    // The second item reacts sooner than a chip, within 0.1 seconds, by running its own action.
    advance(0.1);
    EXPECT_EQ(performed, 1);

    // With the setting off the same item must ignore resting, however long, so the count stays at
    // 1.
    look.hoverExpandMore = false;
    layoutRow(items, 400, std::nullopt, false, look);
    model->hover.setHovered("more");
    advance(1);
    EXPECT_EQ(performed, 1);
}
