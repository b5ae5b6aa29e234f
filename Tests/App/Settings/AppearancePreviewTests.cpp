// The appearance page's preview without its view: which sample tiles it loads for a row width and
// the settings, and when it replays the entry motion rather than only rebuilding; and the chip
// flow's lines.

#include "Base/Defaults.h"
#include "Support/BarModelTesting.h"
#include "VelmoLogic/Settings/AppearancePreview.h"
#include "VelmoLogic/Settings/ChipFlow.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {
using testing::idsOf;
using testing::LanguageScope;

// The driver writes into the base class's bar model, handed over as the preview bar, so the tests
// change settings or widths and then read the outcome from that model. Time passes only through
// advance.
class AppearancePreviewTest : public testing::BarModelTest {
protected:
    AppearancePreviewTest() {
        language =
            std::make_shared<LanguageModel>(AppLanguage::en, DevicePrefs(defaults), Localizer::shared());
        SettingsModel::Services services;
        services.main = &queue;
        services.previewBar = model;
        settings = SettingsModel::make(
            VelmoSettings(), language, [](const VelmoSettings&) {}, services);
        driver = std::make_unique<AppearancePreviewDriver>(settings, measurer);
    }

    // Returns a changed copy and leaves the live settings alone, so the tile counts can be checked
    // without the driver reacting.
    VelmoSettings grid(std::int64_t columns, bool labels = false, bool tiles = false) const {
        VelmoSettings next = settings->settings.get();
        next.appearance.layout = BarAppearance::Layout::grid;
        next.appearance.setGridColumns(columns);
        next.appearance.colorTiles = tiles;
        next.showLabels = labels;
        return next;
    }

    // Sets a whole new value instead of changing the old one in place, so the change passes
    // through the observable that the driver follows.
    void edit(const std::function<void(VelmoSettings&)>& change) {
        VelmoSettings next = settings->settings.get();
        change(next);
        settings->settings.set(next);
    }

    LanguageScope english{AppLanguage::en};
    MemoryDefaults defaults;
    std::shared_ptr<LanguageModel> language;
    std::shared_ptr<SettingsModel> settings;
    // Declared last, so it is destroyed first, while the settings it was built on still exist.
    std::unique_ptr<AppearancePreviewDriver> driver;
};

TEST_F(AppearancePreviewTest, PreviewWidthNeverFallsBelow160) {
    // The preview gets the row less 60 points: 600 gives 540 and 220 gives exactly 160, while 100
    // would give 40 and is raised to the minimum.
    for (const auto& [row, expected] :
         std::vector<std::pair<double, double>>{{220, 160}, {100, 160}, {600, 540}}) {
        driver->rowWidthChanged(row);
        EXPECT_EQ(settings->previewMaxWidth.get(), expected) << row;
    }
}

TEST_F(AppearancePreviewTest, RowHoldsTheFiveSamplesWhateverTheWidth) {
    const std::vector<std::string> samples = {"builtin.copy", "builtin.search", "preview.translate",
                                              "preview.summarize", "preview.case"};
    for (double width : {160.0, 1000.0}) {
        const auto items = AppearancePreview::items(settings->settings.get(), width, measurer);
        EXPECT_EQ(idsOf(items), samples);
        EXPECT_EQ(items[0].icon, IconSpec::symbol("doc.on.doc"));
        EXPECT_EQ(items[4].title, "Change Case");
    }
}

TEST_F(AppearancePreviewTest, GridFillsAsManyTilesAsFitThePreview) {
    struct Case {
        const char* what;
        VelmoSettings settings;
        double maxWidth;
        std::size_t tiles;
    };
    // Widths are looked up by the English titles. The widest, 100, sets the labelled cell at 142
    // for the whole grid.
    measurer.widths = {
        {"Copy", 40}, {"Search", 100}, {"Translate", 60}, {"Summarize", 60}, {"Change Case", 80}};
    // Columns are the smaller of what fits and what is set, with 8 points taken off the width
    // first. At 160, four cells need 8 + 4 * 36 = 152 and a fifth would need 188. At 576, four
    // cells of 142 fit exactly, but four of 146 need 592, so only three do. The tile count isn't
    // simply columns plus five: 3, 4 and 8 columns give 8, 9 and 13, but 12 give 18.
    const std::vector<Case> cases = {
        {"4 of 36 fit in 160, 8 set", grid(8), 160, 9},
        {"12 fit and 12 set", grid(12), 8 + 12 * 36, 18},
        {"16 fit, 8 set", grid(8), 1000, 13},
        {"labels: widest title + 42 fits 4 times", grid(16, true), 8 + 4 * 142, 9},
        {"colour tiles make the cell 146: 3 fit", grid(16, true, true), 8 + 4 * 142, 8},
    };
    for (const Case& c : cases) {
        const auto items = AppearancePreview::items(c.settings, c.maxWidth, measurer);
        EXPECT_EQ(items.size(), c.tiles) << c.what;
    }
    const auto nine = AppearancePreview::items(grid(8), 160, measurer);
    const std::vector<std::string> ids = idsOf(nine);
    // Past the fifth tile the samples repeat with their index added, which keeps the ids unique.
    // Index 6 is the second sample again, so it has the search icon.
    EXPECT_EQ(std::vector<std::string>(ids.begin() + 5, ids.end()),
              (std::vector<std::string>{"builtin.copy.5", "builtin.search.6", "preview.translate.7",
                                        "preview.summarize.8"}));
    EXPECT_EQ(nine[6].icon, IconSpec::symbol("magnifyingglass"));
}

TEST_F(AppearancePreviewTest, MotionChangeReplaysOtherChangesOnlyRebuild) {
    driver->pageAppeared();
    // The entry motion starts from the not yet appeared state and ends only once the queue's time
    // has moved on.
    EXPECT_FALSE(model->effects.appeared.get());
    advance(0.2);
    ASSERT_TRUE(model->effects.appeared.get());

    // The bar takes the new hover at once, but the appeared flag stays up: a drop here would mean
    // an unwanted replay.
    edit([](VelmoSettings& next) { next.appearance.hover = BarAppearance::Hover::jelly; });
    EXPECT_EQ(model->appearance->hover, BarAppearance::Hover::jelly);
    EXPECT_TRUE(model->effects.appeared.get());

    edit([](VelmoSettings& next) { next.appearance.clickShine = true; });
    EXPECT_TRUE(model->effects.appeared.get());

    edit([](VelmoSettings& next) { next.appearance.layout = BarAppearance::Layout::grid; });
    EXPECT_EQ(model->items->size(), 13U); // 14 cells fit the starting 520 points, 8 columns set
    EXPECT_TRUE(model->effects.appeared.get());

    edit([](VelmoSettings& next) { next.appearance.motion = BarAppearance::Motion::stagger; });
    EXPECT_FALSE(model->effects.appeared.get());
    advance(0.2);
    EXPECT_TRUE(model->effects.appeared.get());

    // A width report rebuilds without touching the entry state.
    driver->rowWidthChanged(220);
    // A row of 220 leaves 160 points, so four columns fit and the grid shrinks from 13 tiles to 9.
    EXPECT_EQ(model->items->size(), 9U);
    EXPECT_TRUE(model->effects.appeared.get());

    // Away from the page nothing follows the settings.
    driver->pageDisappeared();
    edit([](VelmoSettings& next) { next.appearance.layout = BarAppearance::Layout::row; });
    // A row would hold five samples, so a count still at 9 shows that the edit was not followed.
    EXPECT_EQ(model->items->size(), 9U);
}

TEST(ChipFlowTest, LinesWrapBeforeTheChipThatWouldPassTheWidth) {
    const ChipFlow flow{8};
    struct Case {
        const char* what;
        std::vector<Size> chips;
        std::optional<double> width;
        Size measured;
        std::vector<Rect> placed; // within a 100 wide bounds at (0, 0)
    };
    const std::vector<Case> cases = {
        {"third chip opens a line",
         {{40, 20}, {40, 20}, {30, 10}},
         100,
         {88, 38},
         {{0, 0, 40, 20}, {48, 0, 40, 20}, {0, 28, 30, 10}}},
        {"ending exactly at the width stays",
         {{46, 20}, {46, 20}},
         100,
         {100, 20},
         {{0, 0, 46, 20}, {54, 0, 46, 20}}},
        {"too wide alone sticks out", {{150, 20}}, 100, {150, 20}, {{0, 0, 150, 20}}},
        {"shorter chip centred in its line",
         {{20, 20}, {20, 30}},
         100,
         {48, 30},
         {{0, 5, 20, 20}, {28, 0, 20, 30}}},
        {"nothing", {}, 100, {0, 0}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(flow.measure(c.chips, c.width), c.measured) << c.what;
        // The bounds are as wide as the width measured with, so both calls must break the lines
        // alike. The spare height must not move the chips.
        EXPECT_EQ(flow.place(c.chips, {0, 0, 100, 200}), c.placed) << c.what;
    }
    // Without a proposed width everything is one line.
    EXPECT_EQ(flow.measure({{40, 20}, {40, 20}, {30, 10}}, std::nullopt), (Size{126, 20}));
}

} // namespace
} // namespace velmo
