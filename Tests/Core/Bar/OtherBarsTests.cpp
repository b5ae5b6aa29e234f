/*
 * Checks which windows on the desktop count as obstacles for the panel and which are turned down,
 * with the reason. A window sample is judged by its owner, layer, opacity, size and position
 * relative to the selection. The lists built from those verdicts also depend on a search region
 * around the selection and on a strip along the top of each screen. Rejected windows are listed
 * smallest first up to a limit and can be turned into log lines.
 */
#include "Bar/OtherBars.h"
#include "Support/GeometryTesting.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

constexpr std::int32_t ownPID = 100;
const Rect selection{600, 382, 200, 18};
const Size panel{204, 64};
// Each screen has its full frame and then its usable area, and y grows downwards: here the top 25
// points are not usable.
const std::vector<ScreenGeometry> screens{{{0, 0, 1440, 900}, {0, 25, 1440, 875}}};

WindowSample window(std::string owner, std::int64_t layer, Rect bounds, double alpha = 1,
                    std::int32_t pid = 7) {
    return {pid, std::move(owner), std::nullopt, layer, alpha, bounds};
}

TEST(OtherBarsTest, RejectionReasons) {
    struct Case {
        const char* name;
        WindowSample sample;
        std::optional<std::string> reason;
    };
    // The helper leaves the bundle identifier unset, so it is added here. The owner name "Dock"
    // goes with it, and the identifier must match whatever its case.
    WindowSample dock = window("Dock", 20, {0, 0, 100, 50});
    dock.bundleID = "COM.Apple.Dock";
    // Limits are tested on both sides: opacity 0.01 is rejected and 0.011 passes, width 15.5 is
    // rejected and 16 passes. Size limits depend on the layer, so 700 wide is too big on layer 0
    // but not on layer 3. Surrounding the selection rules out only the layer 0 window, as an
    // editor holding the selected text would.
    const Case cases[] = {
        {"own", window("Velmo", 3, {0, 0, 100, 50}, 1, ownPID), "own"},
        {"system owner with capitals and a blank", window("Window Server", 25, {0, 0, 100, 50}), "system"},
        {"system owner with a no-break space", window("login\u00a0Window", 25, {0, 0, 100, 50}), "system"},
        {"system identifier in other case", dock, "system"},
        {"desktop", window("Desktop", -1, {0, 0, 100, 50}), "layer<0"},
        {"alpha 0.01", window("Ghost", 3, {0, 0, 100, 50}, 0.01), "transparent"},
        {"alpha 0.011", window("Ghost", 3, {0, 0, 100, 50}, 0.011), std::nullopt},
        {"width 15.5", window("Foo", 3, {0, 0, 15.5, 30}), "tiny"},
        {"width 16", window("Foo", 3, {0, 0, 16, 30}), std::nullopt},
        {"floating 700 x 100", window("Tool", 3, {0, 0, 700, 100}), std::nullopt},
        {"normal 700 x 100", window("Tool", 0, {0, 0, 700, 100}), "too big"},
        {"floating 300 tall", window("Tool", 3, {0, 0, 100, 300}), "too big"},
        {"normal 500 x 100 beside", window("Editor", 0, {0, 0, 500, 100}), std::nullopt},
        {"normal 500 x 100 around", window("Editor", 0, {550, 370, 500, 100}), "contains selection"},
        {"floating around", window("Tool", 3, {550, 370, 500, 100}), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OtherBars::rejectionReason(c.sample, ownPID, selection), c.reason) << c.name;
        EXPECT_EQ(OtherBars::isCandidate(c.sample, ownPID, selection), !c.reason) << c.name;
    }
    // Without a selection, or with an empty one, nothing contains it.
    const WindowSample around = window("Editor", 0, {550, 370, 500, 100});
    EXPECT_EQ(OtherBars::rejectionReason(around, ownPID, std::nullopt), std::nullopt);
    EXPECT_EQ(OtherBars::rejectionReason(around, ownPID, Rect{600, 382, 0, 0}), std::nullopt);
}

TEST(OtherBarsTest, ObstaclesAndRejectedLinesOfADesktop) {
    std::vector<WindowSample> samples{
        window("Window Server", 25, {650, 300, 100, 40}),
        window("com.example.tool", 3, {700, 340, 700, 100}),
        window("com.example.editor", 0, {500, 380, 500, 100}),
        window("", 0, {100, 0, 24, 22}),
        window("Ghost", 3, {800, 350, 50, 50}, 0.01),
        window("Foo", 3, {900, 400, 15.5, 30}),
        window("Velmo", 3, {640, 300, 200, 60}, 1, ownPID),
    };
    EXPECT_EQ(OtherBars::obstacles(samples, ownPID, selection, panel, screens),
              (std::vector<Rect>{{700, 340, 700, 100}}));
    std::vector<std::string> lines;
    // Smallest area first: 465, 2500, 4000, then 50000. The program's own window lies in the
    // region but is not listed, although the limit of 5 leaves room for it. The unnamed window at
    // x 100 is outside the region, which starts at x 200. Sizes are rounded for the line, so 15.5
    // prints as 16.
    for (const auto& entry : OtherBars::rejected(samples, ownPID, selection, panel, screens, 5))
        lines.push_back(OtherBars::rejectedLine(entry));
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "rejected tiny 900,400 16x30: Foo", "rejected transparent 800,350 50x50: Ghost",
                         "rejected system 650,300 100x40: Window Server",
                         "rejected contains selection 500,380 500x100: com.example.editor"}));
}

TEST(OtherBarsTest, MenuStripSearchRegionAndLimit) {
    // A status item in a 24-point menu bar lies within the 30-point strip; one reaching below does not.
    const Rect nearTop{600, 82, 200, 18};
    const std::vector<WindowSample> items{window("Clock", 25, {600, 0, 24, 22}),
                                          window("Tall", 25, {700, 0, 24, 40})};
    const std::vector<ScreenGeometry> menuBar{{{0, 0, 1440, 900}, {0, 24, 1440, 876}}};
    EXPECT_EQ(OtherBars::obstacles(items, ownPID, nearTop, panel, menuBar),
              (std::vector<Rect>{{700, 0, 24, 40}}));
    const auto listed = OtherBars::rejected(items, ownPID, nearTop, panel, menuBar, 5);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].reason, "menu strip");
    // Without screens there are no strips.
    EXPECT_EQ(OtherBars::obstacles(items, ownPID, nearTop, panel, {}).size(), 2u);

    // 450 to the right of a short selection with a 300-wide panel: outside the 400-point region.
    const std::vector<WindowSample> far{window("Far", 3, {1250, 382, 50, 20}),
                                        window("Far", 3, {1250, 382, 50, 20}, 0)};
    EXPECT_TRUE(OtherBars::obstacles(far, ownPID, selection, {300, 64}, screens).empty());
    EXPECT_TRUE(OtherBars::rejected(far, ownPID, selection, {300, 64}, screens, 5).empty());
    // The region extends sideways by the panel width but at least 400, and up and down by the
    // panel height plus the gap of 6 but at least 120. A 300x64 panel uses both minimums: x 600 -
    // 400, y 382 - 120. A 500x200 panel uses 500 and 206.
    EXPECT_EQ(OtherBars::searchRegion(selection, {300, 64}, 6), (Rect{200, 262, 1000, 258}));
    EXPECT_EQ(OtherBars::searchRegion(selection, {500, 200}, 6), (Rect{100, 176, 1200, 430}));

    // Seven rejected windows: the five smallest, smallest first, list order among equals.
    std::vector<WindowSample> seven;
    for (double side : {30.0, 20.0, 60.0, 20.0, 50.0, 40.0, 70.0})
        seven.push_back(
            window("w" + std::to_string(static_cast<int>(side)) + "-" + std::to_string(seven.size()), 3,
                   {650, 380, side, side}, 0));
    std::vector<std::string> owners;
    for (const auto& entry : OtherBars::rejected(seven, ownPID, selection, panel, screens, 5))
        owners.push_back(entry.owner);
    EXPECT_EQ(owners, (std::vector<std::string>{"w20-1", "w20-3", "w30-0", "w40-5", "w50-4"}));
}

} // namespace

} // namespace velmo
