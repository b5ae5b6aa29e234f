// The bar layout designer without views: the lists and widths, the live plan of a drag in a row
// and a grid (mirrored for right-to-left), what a drop writes, stale drags, and the order list's
// move handler.

#include "Actions/ActionRegistry.h"
#include "Base/Defaults.h"
#include "Extension/ExtensionPackage.h"
#include "Locale/Localizer.h"
#include "Support/BarModelTesting.h"
#include "VelmoLogic/Settings/LayoutDesigner.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {
using testing::LanguageScope;
using Source = DesignerModel::Source;

ActionItem builtin(const std::string& id, const std::string& title) {
    return ActionItem(id, title, IconSpec::symbol("star"), {}, ActionKind::builtin(BuiltinKind::copy));
}

ActionItem extensionItem(const std::string& extension, int index) {
    auto package = std::make_shared<ExtensionPackage>(extension, "Tidy " + extension, "/tmp/none");
    package->actions.emplace_back("Action " + std::to_string(index), ExtensionActionKind::NoOp{});
    const auto action = package->actions.front();
    return ActionItem(extension + "." + std::to_string(index), action.title, std::nullopt, {},
                      ActionKind::extensionAction(std::move(package), action));
}

std::vector<std::string> idsOf(const std::vector<ActionItem>& items) {
    std::vector<std::string> ids;
    for (const auto& item : items)
        ids.push_back(item.id);
    return ids;
}

// Canvas at the top of the page, tray below it; the cells start 10 points into the canvas.
constexpr Rect canvas{0, 0, 600, 90};
constexpr Point cells{10, 10};
constexpr Rect tray{0, 100, 600, 60};

class LayoutDesignerTest : public ::testing::Test {
protected:
    LayoutDesignerTest() {
        language =
            std::make_shared<LanguageModel>(AppLanguage::en, DevicePrefs(defaults), Localizer::shared());
        SettingsModel::Services services;
        services.main = &main;
        model = SettingsModel::make(
            VelmoSettings(), language, [this](const VelmoSettings& record) { writes.push_back(record); },
            services);
        model->allActions.set(
            {builtin("a", "Alpha"), builtin("b", "Beta"), builtin("c", "Gamma"), builtin("d", "Delta")});
        designer = std::make_unique<LayoutDesigner>(
            *model, LayoutDesigner::Services{measurer, [] { return std::nullopt; }, [this] { return rtl; }});
        model->designer().canvasFrame.set(canvas);
        model->designer().cellsOrigin.set(cells);
        model->designer().cellsWidth.set(4 * 36);
        model->designer().trayFrame.set(tray);
    }

    void store(std::vector<std::string> order, std::set<std::string> hidden = {},
               BarAppearance::Layout layout = BarAppearance::Layout::row) {
        VelmoSettings next = model->settings.get();
        next.actionOrder = std::move(order);
        next.disabledActionIDs = std::move(hidden);
        next.appearance.layout = layout;
        model->settings.set(next);
        writes.clear();
    }

    // A point in the page at `x` along the cells' row.
    static Point onCells(double x, double y = 18) { return {cells.x + x, cells.y + y}; }

    // Drags from `start` to `end` and drops there.
    void drag(const std::string& id, Source source, Point start, Point end) {
        designer->dragChanged(end, start, id, source);
        designer->dragEnded(end);
    }

    const std::vector<std::string>& order() const { return model->settings->actionOrder; }

    LanguageScope english{AppLanguage::en};
    MemoryDefaults defaults;
    Time::FakeClock clock;
    ManualQueue main{clock};
    Platform::SimTextMeasurer measurer;
    std::shared_ptr<LanguageModel> language;
    std::shared_ptr<SettingsModel> model;
    std::unique_ptr<LayoutDesigner> designer;
    std::vector<VelmoSettings> writes;
    bool rtl = false;
};

TEST_F(LayoutDesignerTest, CanvasShowsVisibleItemsWithFillersAndTrayOnlyHiddenActions) {
    store({"a", "spacer.1", "b", "separator.2", "c", "d"}, {"b", "separator.2"});
    EXPECT_EQ(idsOf(designer->canvasItems()), (std::vector<std::string>{"a", "spacer.1", "c", "d"}));
    EXPECT_EQ(idsOf(designer->trayItems()), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(designer->item("spacer.9")->isSpacer());
    EXPECT_TRUE(designer->item("separator.9")->isSeparator());
    EXPECT_FALSE(designer->item("gone"));
}

TEST_F(LayoutDesignerTest, TileWidthsFollowLabelsAndColourTiles) {
    measurer.widths = {{"Alpha", 30}, {"Beta", 10}, {"Gamma", 10}, {"Delta", 10}};
    struct Case {
        bool labels;
        bool tiles;
        double action;
    };
    for (const Case& c : {Case{false, false, 36}, Case{true, false, 72}, Case{true, true, 76}}) {
        VelmoSettings next = model->settings.get();
        next.showLabels = c.labels;
        next.appearance.colorTiles = c.tiles;
        model->settings.set(next);
        EXPECT_EQ(designer->itemWidth(builtin("a", "Alpha")), c.action) << c.labels << c.tiles;
        EXPECT_EQ(designer->itemWidth(ActionRegistry::spacerItem("spacer.1")), 36);
        EXPECT_EQ(designer->itemWidth(ActionRegistry::separatorItem("separator.1")), 11);
    }
    // The cells of the grid take the widest visible item.
    EXPECT_EQ(designer->canvasCellWidth(), 76);
}

TEST_F(LayoutDesignerTest, HiddenItemDroppedBetweenVisibleOnesIsShownBeforeTheNextOne) {
    model->allActions.modify([](auto& items) { items.push_back(builtin("z", "Zeta")); });
    store({"a", "z", "b", "c", "d"}, {"z", "d"});
    // The canvas shows a, b, c; the pointer sits between a and b.
    drag("d", Source::tray, {50, 130}, onCells(40));
    ASSERT_EQ(writes.size(), 1U);
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "z", "d", "b", "c"}));
    EXPECT_EQ(model->settings->disabledActionIDs, (std::set<std::string>{"z"}));
    EXPECT_FALSE(model->designer().drag.get());
}

TEST_F(LayoutDesignerTest, SpacerSourceAddsOneNewSpacerOnlyWhenDroppedOnTheCanvas) {
    store({"a", "b", "c", "d"});
    drag("spacer.", Source::tray, {50, 130}, {300, 130});
    EXPECT_TRUE(writes.empty());

    drag("spacer.", Source::tray, {50, 130}, onCells(40));
    ASSERT_EQ(writes.size(), 1U);
    ASSERT_EQ(order().size(), 5U);
    const std::string& spacer = order()[1];
    EXPECT_TRUE(spacer.starts_with("spacer.") && spacer.size() > 7) << spacer;
    EXPECT_EQ(spacer.find_first_not_of("0123456789abcdef", 7), std::string::npos) << spacer;
    EXPECT_EQ(order()[0], "a");
    EXPECT_EQ(order()[2], "b");
}

TEST_F(LayoutDesignerTest, DroppingOnTheTrayDeletesFillersAndOnlyHidesActions) {
    store({"a", "spacer.1", "b", "c", "d"});
    drag("spacer.1", Source::canvas, onCells(54), {40, 120});
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_TRUE(model->settings->disabledActionIDs.empty());

    drag("b", Source::canvas, onCells(54), {40, 120});
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(model->settings->disabledActionIDs, (std::set<std::string>{"b"}));
    EXPECT_EQ(writes.size(), 2U);
}

TEST_F(LayoutDesignerTest, FirstReorderOfAnEmptyOrderWritesEveryIdentifier) {
    store({});
    // d's centre moves from 126 to 10: it lands first.
    drag("d", Source::canvas, onCells(126), onCells(10));
    EXPECT_EQ(order(), (std::vector<std::string>{"d", "a", "b", "c"}));
}

TEST_F(LayoutDesignerTest, DropsThatChangeNothingWriteNothing) {
    store({"a", "b", "c", "d"});
    struct Case {
        const char* what;
        std::string id;
        Source source;
        Point end;
    };
    const std::vector<Case> cases = {
        {"back at its own place", "b", Source::canvas, onCells(60)},
        {"outside canvas and tray", "b", Source::canvas, {300, 95}},
        {"tray item not over the canvas", "c", Source::tray, {300, 95}},
        {"unknown item", "gone", Source::canvas, onCells(10)},
    };
    for (const Case& c : cases) {
        drag(c.id, c.source, onCells(54), c.end);
        EXPECT_TRUE(writes.empty()) << c.what;
        EXPECT_FALSE(model->designer().drag.get()) << c.what;
    }
}

TEST_F(LayoutDesignerTest, ReorderKeepsIdentifiersOfActionsNotLoadedNow) {
    // "ext.loading.0" is in the saved order but its extension is not loaded at the moment.
    store({"a", "ext.loading.0", "b", "c", "spacer.1", "d"});
    drag("d", Source::canvas, onCells(162), onCells(10));
    EXPECT_EQ(order(), (std::vector<std::string>{"d", "a", "ext.loading.0", "b", "c", "spacer.1"}));

    drag("separator.", Source::tray, {50, 130}, onCells(200));
    ASSERT_EQ(order().size(), 7U);
    EXPECT_EQ(order()[2], "ext.loading.0");
    EXPECT_TRUE(order()[6].starts_with("separator."));
}

TEST_F(LayoutDesignerTest, RowPlanShiftsTheOthersAndMirrorsForRightToLeft) {
    store({"a", "b", "c", "d"});
    designer->dragChanged(onCells(30), onCells(18), "a", Source::canvas);
    // a's centre at 30: not past b's centre (54).
    EXPECT_EQ(designer->canvasPlan().to, 0);
    designer->dragChanged(onCells(100), onCells(18), "a", Source::canvas);
    CanvasPlan plan = designer->canvasPlan();
    EXPECT_EQ(plan.from, 0);
    EXPECT_EQ(plan.to, 2);
    ASSERT_EQ(plan.offsets.size(), 4U);
    EXPECT_EQ(plan.offsets[1], (Size{-36, 0}));
    EXPECT_EQ(plan.offsets[2], (Size{-36, 0}));
    EXPECT_EQ(plan.offsets[3], (Size{0, 0}));
    model->designer().drag.set(std::nullopt);

    // Right to left, moving the pointer left moves the target towards the end of the list.
    rtl = true;
    designer->dragChanged(onCells(100), onCells(120), "a", Source::canvas);
    EXPECT_EQ(designer->canvasPlan().to, 0);
    designer->dragChanged(onCells(30), onCells(120), "a", Source::canvas);
    EXPECT_EQ(designer->canvasPlan().to, 2);
    // A tray item lands where the mirrored pointer is: 10 points from the right edge is the end.
    model->designer().drag.set(std::nullopt);
    designer->dragChanged(onCells(134), onCells(134, 120), "spacer.", Source::tray);
    plan = designer->canvasPlan();
    EXPECT_EQ(plan.from, 4);
    EXPECT_EQ(plan.to, 0);
}

TEST_F(LayoutDesignerTest, GridUsesTheDraggedCellsCentreSoAnUnmovedDragTargetsItself) {
    model->allActions.modify([](auto& items) { items.push_back(builtin("e", "Epsilon")); });
    store({"a", "b", "c", "d", "e"}, {}, BarAppearance::Layout::grid);
    VelmoSettings next = model->settings.get();
    next.appearance.setGridColumns(4);
    model->settings.set(next);
    // Five items at most four to a row are balanced into three columns of two rows.
    EXPECT_EQ(designer->canvasColumns(), 3);

    // The pointer is wherever the press began within the tile; only the translation counts.
    designer->dragChanged(onCells(40, 60), onCells(40, 60), "e", Source::canvas);
    CanvasPlan plan = designer->canvasPlan();
    EXPECT_EQ(plan.from, 4);
    EXPECT_EQ(plan.to, 4);
    // One cell up and one left: e goes where a is.
    designer->dragChanged(onCells(4, 24), onCells(40, 60), "e", Source::canvas);
    plan = designer->canvasPlan();
    EXPECT_EQ(plan.to, 0);
    EXPECT_EQ(plan.offsets[0], (Size{36, 0}));
    EXPECT_EQ(plan.offsets[2], (Size{-72, 36}));
    designer->dragEnded(onCells(4, 24));
    EXPECT_EQ(order(), (std::vector<std::string>{"e", "a", "b", "c", "d"}));
}

TEST_F(LayoutDesignerTest, StaleDragsEndWhenTheirItemVanishes) {
    model->allActions.modify([](auto& items) { items.push_back(extensionItem("ext.tidy", 0)); });
    store({"a", "b", "c", "d", "ext.tidy.0"});
    designer->dragChanged(onCells(160), onCells(150), "ext.tidy.0", Source::canvas);
    designer->dragChanged(onCells(100), onCells(150), "spacer.", Source::tray); // moves the same drag
    model->allActions.modify([](auto& items) { items.pop_back(); });
    EXPECT_FALSE(model->designer().drag.get());

    // A new spacer is not in the list until it is dropped, and survives the same change.
    designer->dragChanged(onCells(30), {40, 130}, "spacer.", Source::tray);
    model->allActions.modify([](auto& items) { items.pop_back(); });
    ASSERT_TRUE(model->designer().drag.get());
    designer->pageDisappeared();
    EXPECT_FALSE(model->designer().drag.get());
    EXPECT_TRUE(writes.empty());
}

TEST_F(LayoutDesignerTest, SeparatorHoverKeepsTheNextSeparatorWhenExitsArriveLate) {
    designer->separatorHover("separator.1", true);
    designer->separatorHover("separator.2", true);
    designer->separatorHover("separator.1", false);
    EXPECT_EQ(model->designer().hoverID.get(), "separator.2");
    designer->separatorHover("separator.2", false);
    EXPECT_FALSE(model->designer().hoverID.get());
}

TEST_F(LayoutDesignerTest, OrderListMovesRowsAmongAllActionsKeepingFillersAndUnloadedOnes) {
    store({"a", "spacer.1", "b", "ext.loading.0", "c", "d"}, {"c"});
    EXPECT_EQ(idsOf(ActionOrder::listed(model->allActions.get(), model->settings.get())),
              (std::vector<std::string>{"a", "b", "c", "d"}));
    // The hidden row c moves up before b and stays hidden.
    ActionOrder::moveRows(*model, {2}, 1);
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "spacer.1", "c", "b", "ext.loading.0", "d"}));
    EXPECT_EQ(model->settings->disabledActionIDs, (std::set<std::string>{"c"}));
    // Down by one: before the row after next; to the end with the row count.
    ActionOrder::moveRows(*model, {0}, 2);
    EXPECT_EQ(order(), (std::vector<std::string>{"spacer.1", "c", "a", "b", "ext.loading.0", "d"}));
    ActionOrder::moveRows(*model, {0}, 4);
    EXPECT_EQ(order(), (std::vector<std::string>{"spacer.1", "a", "b", "ext.loading.0", "d", "c"}));
    EXPECT_EQ(writes.size(), 3U);
    ActionOrder::moveRows(*model, {}, 0);
    ActionOrder::moveRows(*model, {1}, 1);
    EXPECT_EQ(writes.size(), 3U);
}

TEST_F(LayoutDesignerTest, OrderListsFirstMoveWritesEveryIdentifier) {
    store({});
    ActionOrder::moveRows(*model, {3}, 0);
    EXPECT_EQ(order(), (std::vector<std::string>{"d", "a", "b", "c"}));
}

} // namespace
} // namespace velmo
