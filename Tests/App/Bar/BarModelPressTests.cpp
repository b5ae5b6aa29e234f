/*
 * Drives the bar's press handling with reported pointer positions and a hand-moved clock, and
 * checks how a press ends: with a reorder, opened alternates, a removal or nothing. A report
 * carries the item's index, the current point and the start point. Holding nearly still for 0.45 s
 * lifts the item or opens its alternates, later reports drag it, and the release settles the
 * outcome. The fixture plays the bar's owner: its callbacks record what the model asks for and
 * answer whether the request is accepted.
 */
#include "Support/BarModelTesting.h"

using namespace velmo;
using namespace velmo::testing;

namespace {

// What the model asked of its owner, in call order. The records pile up over several presses, so
// tests assign an empty value to start a new round.
struct Calls {
    std::vector<std::pair<std::string, std::vector<std::string>>> reorders;
    std::vector<std::string> disabled;
    std::vector<std::string> removedFillers;
    std::vector<std::int64_t> ghostDrops;
    std::vector<std::string> poofs;
};

} // namespace

class BarModelPressTest : public BarModelTest {
protected:
    void SetUp() override {
        // Reads the answer at call time, so a test can switch to refusing after setup.
        model->press.onReorder = [this](const std::string& id, const std::vector<std::string>& order) {
            calls.reorders.emplace_back(id, order);
            return reorderAnswer;
        };
        model->press.onDisable = [this](const std::string& id) {
            calls.disabled.push_back(id);
            return true;
        };
        model->press.onRemoveFiller = [this](const std::string& id) {
            calls.removedFillers.push_back(id);
            return true;
        };
        model->press.onPoof = [this](const BarItem& item, Point) { calls.poofs.push_back(item.id); };
    }

    // Presses item `index` at `start`, holds it until it lifts, drags it to `to` and releases.
    void holdDragRelease(std::int64_t index, Point start, Point to) {
        model->press.pressChanged(index, start, start);
        advance(0.45);
        // A fatal assertion leaves this helper but not the test that called it, which goes on
        // after a failed lift.
        ASSERT_TRUE(model->press.reorder.get()) << "the hold lifts the item";
        model->press.pressChanged(index, to, start);
        model->press.pressEnded();
    }

    Calls calls;
    bool reorderAnswer = true;
};

// Items are 36 wide, so dragging A by 80 takes it past two neighbours to index 2, and by 40 past
// one. Right to left, A stands at the right end: 40 further right drops it back into its own
// place, while 80 is off the bar and disables it.
TEST_F(BarModelPressTest, DragReordersTheItems) {
    struct Case {
        bool rtl;
        Point to;
        std::int64_t target;
        std::vector<std::string> order; // empty: no reorder call
        std::vector<std::string> disabled;
    };
    const Case cases[] = {
        {false, {90, 10}, 2, {"B", "C", "A"}, {}},
        {false, {50, 10}, 1, {"B", "A", "C"}, {}},
        {true, {50, 10}, 0, {}, {}},
        {true, {90, 10}, 0, {}, {"A"}},
    };
    for (const auto& c : cases) {
        LanguageScope language(c.rtl ? AppLanguage::ar : AppLanguage::en);
        calls = {};
        layoutRow(iconItems({"A", "B", "C"}));
        const Point start{10, 10};
        model->press.pressChanged(0, start, start);
        advance(0.44);
        EXPECT_FALSE(model->press.reorder.get());
        advance(0.01);
        ASSERT_TRUE(model->press.reorder.get());
        model->press.pressChanged(0, c.to, start);
        EXPECT_EQ(model->press.reorder.get()->to, c.target);
        EXPECT_EQ(model->press.reorder.get()->delta.width, c.to.x - start.x)
            << "the translation is never mirrored";
        model->press.pressEnded();
        EXPECT_FALSE(model->press.reorder.get());
        if (c.order.empty()) {
            EXPECT_TRUE(calls.reorders.empty());
            // Disabling is a request to the owner; the model's own list keeps A.
            EXPECT_EQ(idsOf(model->items.get()), (std::vector<std::string>{"A", "B", "C"}));
        } else {
            ASSERT_EQ(calls.reorders.size(), 1U);
            EXPECT_EQ(calls.reorders[0].first, "A");
            EXPECT_EQ(calls.reorders[0].second, c.order);
            EXPECT_EQ(idsOf(model->items.get()), c.order);
            EXPECT_EQ(idsOf(model->visibleItems.get()), c.order);
        }
        EXPECT_EQ(calls.disabled, c.disabled);
        EXPECT_EQ(calls.poofs, c.disabled);
    }
}

// The guard lasts less than 0.4 s from the release. The second round asks once, at the limit
// itself, so its answer rests on the time alone.
TEST_F(BarModelPressTest, TapsAfterADropAreGuardedFor400Milliseconds) {
    layoutRow(iconItems({"A", "B", "C"}));
    holdDragRelease(0, {10, 10}, {90, 10});
    advance(0.1);
    EXPECT_TRUE(model->press.consumeSuppressedTap());
    advance(0.4);
    EXPECT_FALSE(model->press.consumeSuppressedTap());

    holdDragRelease(0, {10, 10}, {90, 10});
    advance(0.4);
    EXPECT_FALSE(model->press.consumeSuppressedTap()) << "exactly 0.4 s after the release the tap runs";
}

// True from the lift on and for 0.8 s after the release: still so at 0.79 s, over at 0.80 s.
TEST_F(BarModelPressTest, RecentlyActiveFor800Milliseconds) {
    layoutRow(iconItems({"A", "B", "C"}));
    model->press.pressChanged(0, {10, 10}, {10, 10});
    advance(0.45);
    EXPECT_TRUE(model->press.reorderRecentlyActive());
    model->press.pressEnded();
    advance(0.79);
    EXPECT_TRUE(model->press.reorderRecentlyActive());
    advance(0.01);
    EXPECT_FALSE(model->press.reorderRecentlyActive());
}

// Four points from the start still count as holding still; at 4.1 the hold is given up, and
// waiting past 0.45 s lifts nothing.
TEST_F(BarModelPressTest, MovementBeyondFourPointsCancelsTheHold) {
    struct Case {
        Point to;
        bool lifts;
    };
    for (const auto& c : {Case{{14, 10}, true}, Case{{14.1, 10}, false}}) {
        layoutRow(iconItems({"A", "B", "C"}));
        model->press.pressChanged(1, {10, 10}, {10, 10});
        model->press.pressChanged(1, c.to, {10, 10});
        advance(0.5);
        EXPECT_EQ(model->press.reorder.get().has_value(), c.lifts) << c.to.x;
        model->press.pressEnded();
        advance(1);
    }
}

// An item cannot be lifted when it is alone, when a result or feedback is shown, or when the bar
// has a back button. The hold then opens the alternates once, and taps stay guarded until 0.4 s
// after the release.
TEST_F(BarModelPressTest, BarsThatCannotReorderOpenAlternatesInstead) {
    int opened = 0;
    auto items = iconItems({"A", "B"});
    items[0].openAlternates = [&] { ++opened; };
    const std::function<void()> blockers[] = {
        [&] { layoutRow({items[0]}); },
        [&] {
            layoutRow(items);
            model->showResult("r", nullptr);
        },
        [&] {
            layoutRow(items);
            model->setFeedback(BarFeedback::failure);
        },
        [&] { layoutRow(items, 400, std::nullopt, true); },
    };
    int expected = 0;
    for (const auto& block : blockers) {
        block();
        model->press.pressChanged(0, {5, 5}, {5, 5});
        advance(0.45);
        EXPECT_FALSE(model->press.reorder.get());
        EXPECT_EQ(opened, ++expected);
        EXPECT_TRUE(model->press.consumeSuppressedTap());
        model->press.pressEnded();
        advance(0.4);
        EXPECT_FALSE(model->press.consumeSuppressedTap());
    }
}

// A release after 5 points opens the alternates, after 6 it no longer does. The largest distance
// reached counts, not the distance at the release. Such short drags end in the item's own slot, so
// no reorder is asked for.
TEST_F(BarModelPressTest, ShortReleaseOfALiftedItemWithAlternatesOpensThem) {
    int opened = 0;
    auto items = iconItems({"A", "B", "C"});
    items[0].openAlternates = [&] { ++opened; };
    layoutRow(items);
    holdDragRelease(0, {10, 10}, {15, 10});
    EXPECT_EQ(opened, 1);
    holdDragRelease(0, {10, 10}, {16, 10});
    EXPECT_EQ(opened, 1);
    // Six points away and back again is a cancelled drag, not a short hold.
    model->press.pressChanged(0, {10, 10}, {10, 10});
    advance(0.45);
    model->press.pressChanged(0, {16, 10}, {10, 10});
    model->press.pressChanged(0, {10, 10}, {10, 10});
    model->press.pressEnded();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(calls.reorders.empty());
}

// A filler pulled 50 down goes to the filler callback, not to the disabling one. A refused removal
// shows no poof, and a refused reorder is asked for once and leaves the items as they were.
TEST_F(BarModelPressTest, FillerDraggedOutIsRemovedAndRefusalsChangeNothing) {
    auto items = iconItems({"A", "B", "C"});
    items[1].isFiller = true;
    layoutRow(items);
    holdDragRelease(1, {50, 10}, {50, 60});
    EXPECT_EQ(calls.removedFillers, std::vector<std::string>{"B"});
    EXPECT_EQ(calls.poofs, std::vector<std::string>{"B"});

    model->press.onDisable = [](const std::string&) { return false; };
    calls = {};
    holdDragRelease(0, {10, 10}, {10, -40});
    EXPECT_TRUE(calls.poofs.empty());

    reorderAnswer = false;
    holdDragRelease(0, {10, 10}, {90, 10});
    EXPECT_EQ(calls.reorders.size(), 1U);
    EXPECT_EQ(idsOf(model->items.get()), (std::vector<std::string>{"A", "B", "C"}));
}

// Pages hold four items here, so item 6 is at index 1 of page 1. A ghost needs no hold: 4 points
// of movement leave it in place and 5 lift it. The drop reports the index in the full list, 4 + 1
// = 5.
TEST_F(BarModelPressTest, GhostDragsAtOnceAndDropsAtItsPageIndex) {
    model->press.onGhostDrop = [this](std::int64_t index) { calls.ghostDrops.push_back(index); };
    auto items = iconItems({"1", "2", "3", "4", "5", "6", "7", "8"});
    items[5].isGhost = true;
    layoutRow(items, 200);
    model->paging.setPageIndex(1);
    ASSERT_EQ(model->visibleItems->at(1).id, "6");

    model->press.pressChanged(1, {50, 10}, {50, 10});
    model->press.pressChanged(1, {54, 10}, {50, 10});
    EXPECT_FALSE(model->press.reorder.get());
    model->press.pressChanged(1, {55, 10}, {50, 10});
    ASSERT_TRUE(model->press.reorder.get());
    model->press.pressEnded();
    EXPECT_EQ(calls.ghostDrops, std::vector<std::int64_t>{5});

    model->press.pressChanged(1, {50, 10}, {50, 10});
    model->press.pressChanged(1, {50, 100}, {50, 10});
    model->press.pressEnded();
    EXPECT_EQ(calls.ghostDrops.size(), 1U) << "a ghost dropped off the bar stays";
}

// Item 5 is index 0 of the second page and moves two places on it. The owner gets the complete
// order, with the first page's items unchanged in front.
TEST_F(BarModelPressTest, ReorderOnALaterPageMovesTheFullList) {
    layoutRow(iconItems({"1", "2", "3", "4", "5", "6", "7", "8"}), 200);
    model->paging.setPageIndex(1);
    holdDragRelease(0, {10, 10}, {90, 10});
    ASSERT_EQ(calls.reorders.size(), 1U);
    EXPECT_EQ(calls.reorders[0].second, (std::vector<std::string>{"1", "2", "3", "4", "6", "7", "5", "8"}));
}

// Reports can name an index that is not there or come with no drag under way, and none of them may
// lift anything. The hold begun on A must not lift X, which has taken over its index.
TEST_F(BarModelPressTest, StaleReportsAreHarmless) {
    layoutRow(iconItems({"A", "B", "C"}));
    model->press.pressChanged(9, {1, 1}, {1, 1});
    advance(1);
    EXPECT_FALSE(model->press.reorder.get());
    model->press.pressChanged(-1, {1, 1}, {2, 2});
    model->press.pressChanged(0, {5, 5}, {5, 5});
    // The items change while the hold is pending: it does nothing.
    layoutRow(iconItems({"X", "Y"}));
    advance(1);
    EXPECT_FALSE(model->press.reorder.get());
    model->press.lift(7);
    model->press.presentAlternates(7);
    model->press.dragMoved({1, 1});
    model->press.finishReorder();
    EXPECT_FALSE(model->press.reorder.get());
}

TEST_F(BarModelPressTest, HeldAlternatesGuardTapsUntilTheirPressEnds) {
    int opened = 0;
    auto items = iconItems({"A", "B"});
    items[0].openAlternates = [&] { ++opened; };
    // Without a reorder callback nothing can be lifted, so the hold opens the alternates.
    model->press.onReorder = nullptr;
    layoutRow(items);
    model->press.pressChanged(0, {5, 5}, {5, 5});
    advance(0.45);
    EXPECT_EQ(opened, 1);
    // While the press stays down the guard outlasts its usual 0.4 s by far, and movement from the
    // same start point does not end the hold.
    advance(4.9);
    EXPECT_TRUE(model->press.consumeSuppressedTap());
    model->press.pressChanged(0, {9, 9}, {5, 5});
    EXPECT_TRUE(model->press.holdActive);
    // A new press lifts the guard.
    model->press.pressChanged(1, {40, 5}, {40, 5});
    // The other item and start point mark a new press, although no release was reported for the
    // old one.
    EXPECT_FALSE(model->press.consumeSuppressedTap());
}

TEST_F(BarModelPressTest, GridPointerAndDragFollowTheCells) {
    std::vector<BarItem> items;
    for (int i = 0; i < 9; ++i) {
        items.push_back(iconItem("i" + std::to_string(i)));
        measurer.widths[items.back().title] = 20;
    }
    BarAppearance look;
    look.layout = BarAppearance::Layout::grid;
    model->layout(items, true, look, false, std::nullopt, 400, 600);
    ASSERT_TRUE(model->grid.get());
    const auto plan = *model->grid.get();
    const double cell = plan.cellWidth;
    ASSERT_GE(plan.rows, 2);

    // Pointer coordinates start at the first cell and rows are 36 high: y = 18 is the middle of
    // row 0, and 54 that of row 1. Right to left, the leftmost cell holds the row's last item.
    model->hover.hoverGrid({cell * 1.5, 18});
    EXPECT_EQ(model->hover.hovered.get(), "i1");
    model->hover.hoverGrid({cell * 0.5, 36 + 18});
    EXPECT_EQ(model->hover.hovered.get(), "i" + std::to_string(plan.columns));
    {
        LanguageScope arabic(AppLanguage::ar);
        model->hover.hoverGrid({cell * 0.5, 18});
        EXPECT_EQ(model->hover.hovered.get(), "i" + std::to_string(plan.columns - 1));
    }

    // Item 0 dragged one cell right and one row down lands on the cell there.
    const Point start{cell / 2, 18};
    model->press.pressChanged(0, start, start);
    advance(0.45);
    ASSERT_TRUE(model->press.reorder.get());
    model->press.pressChanged(0, {start.x + cell, start.y + 36}, start);
    // The target is row * columns + column, here 1 * columns + 1.
    EXPECT_EQ(model->press.reorder.get()->to, plan.columns + 1);
    EXPECT_EQ(model->press.reorder.get()->offsets.size(), items.size());
    // Far below the grid it is outside and returns to its cell.
    model->press.pressChanged(0, {start.x, start.y + static_cast<double>(plan.rows) * 36 + 20}, start);
    EXPECT_TRUE(model->press.reorder.get()->outside);
    EXPECT_EQ(model->press.reorder.get()->to, 0);
    model->press.pressEnded();
    EXPECT_EQ(calls.disabled, std::vector<std::string>{"i0"});
}
