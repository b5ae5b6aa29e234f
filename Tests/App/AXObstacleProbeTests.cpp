/*
 * Tests the obstacle probe on scripted element trees with a fake clock, so results and call counts
 * do not depend on the machine. Each test adds elements under string ids, links them to their
 * parents by id, and compares the rectangles found for some points. The cases cover input that
 * needs no query, toolbars and button rows, groups judged by their children, and the limits on
 * time, chain length and children read.
 */
#include "Platform/Sim/SimObstacleAccessibility.h"
#include "Support/GeometryTesting.h"
#include "Velmo/Bar/AXObstacleProbe.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using Element = Platform::SimObstacleAccessibility::Element;

constexpr std::int32_t pid = 4242;

class AXObstacleProbeTest : public ::testing::Test {
protected:
    // The parent is given by the id it was added under; without one the element stands at the top
    // of its tree.
    Element element(std::string role, Rect frame, std::optional<std::string> parent = std::nullopt) {
        return {std::move(role), frame, std::move(parent), {}};
    }

    std::vector<Rect> probe(const std::vector<Point>& points, const Rect& selection = {}) {
        return prober.probe(pid, points, selection);
    }

    // Members are initialised in declaration order and prober is built from the two before it, so
    // it must stay last.
    Time::FakeClock clock;
    Platform::SimObstacleAccessibility accessibility;
    AXObstacleProbe prober{accessibility, clock};
};

TEST_F(AXObstacleProbeTest, NothingToAsk) {
    // A button lies under the point asked for, so the empty answers below come from the process
    // number or the missing points, not from an empty tree.
    accessibility.add(pid, "button", element("AXButton", {0, 0, 30, 20}));
    EXPECT_TRUE(prober.probe(0, {{5, 5}}, {}).empty());
    EXPECT_TRUE(prober.probe(-3, {{5, 5}}, {}).empty());
    EXPECT_TRUE(probe({}).empty());
    // Read before the probe of process 77, which is not held to making no calls.
    EXPECT_EQ(accessibility.opened(), 0);
    EXPECT_EQ(accessibility.calls(), 0);
    // A process without a tree.
    EXPECT_TRUE(prober.probe(77, {{5, 5}}, {}).empty());
}

TEST_F(AXObstacleProbeTest, ContainersThenButtonRows) {
    accessibility.add(pid, "window", element("AXWindow", {0, 0, 1000, 800}));
    accessibility.add(pid, "toolbar", element("AXToolbar", {0, 0, 300, 40}, "window"));
    accessibility.add(pid, "save", element("AXButton", {10, 5, 30, 30}, "toolbar"));
    accessibility.add(pid, "row", element("AXGroup", {400, 100, 500, 200}, "window"));
    accessibility.add(pid, "ok", element("AXButton", {400, 200, 40, 20}, "row"));
    accessibility.add(pid, "cancel", element("AXButton", {450, 200, 40, 20}, "row"));
    accessibility.add(pid, "apply", element("AXButton", {500, 200, 40, 20}, "row"));
    accessibility.add(pid, "lone", element("AXButton", {700, 500, 40, 20}, "window"));
    accessibility.add(pid, "field", element("AXTextField", {100, 600, 200, 20}, "window"));
    accessibility.add(pid, "focused", element("AXButton", {400, 600, 40, 20}, "window"));
    accessibility.setFocused(pid, "focused");
    // The first two points both lead to the toolbar, which is reported once. The next three hit
    // buttons spanning 400 to 440, 450 to 490 and 500 to 540, which join into one rectangle 140
    // wide. The lone button, the text field, the focused button and the point outside the window
    // add nothing.
    const auto found = probe({{15, 10},
                              {150, 20},
                              {410, 210},
                              {460, 210},
                              {510, 210},
                              {710, 510},
                              {150, 610},
                              {410, 610},
                              {2000, 2000}});
    EXPECT_EQ(found, (std::vector<Rect>{{0, 0, 300, 40}, {400, 200, 140, 20}}));
    EXPECT_EQ(accessibility.lastTimeout(), std::chrono::milliseconds(50));
}

TEST_F(AXObstacleProbeTest, GroupsOfButtonsAndTheSelection) {
    // A group mostly of buttons is a container; its frame holding the selection is not.
    accessibility.add(pid, "bar", element("AXGroup", {0, 0, 200, 30}));
    accessibility.add(pid, "a", element("AXButton", {0, 0, 20, 30}, "bar"));
    // Two of the three children are buttons, a radio button counting as one. This child and the
    // text lie outside the group's frame, yet the group still qualifies.
    accessibility.add(pid, "b", element("AXRadioButton", {200, 200, 20, 30}, "bar"));
    accessibility.add(pid, "c", element("AXStaticText", {300, 300, 20, 30}, "bar"));
    EXPECT_EQ(probe({{5, 5}}), (std::vector<Rect>{{0, 0, 200, 30}}));
    // The selection spans 50 to 70 by 5 to 15, inside the 200 by 30 frame, so the same group is
    // now rejected.
    EXPECT_TRUE(probe({{5, 5}}, {50, 5, 20, 10}).empty());
}

TEST_F(AXObstacleProbeTest, TheBudgetCutsTheWalkShort) {
    // Each call costs 10 ms of the 60: the focused element and two points of four calls each, then
    // the deadline has passed.
    for (int index = 0; index < 6; ++index)
        accessibility.add(pid, "b" + std::to_string(index), element("AXButton", {index * 50.0, 0, 40, 20}));
    accessibility.setCallCost(&clock, std::chrono::milliseconds(10));
    std::vector<Point> points;
    for (int index = 0; index < 6; ++index)
        points.push_back({index * 50.0 + 5, 5});
    // The second point starts at 50 ms, within the budget, and is completed although it ends at
    // 90. The buttons at 0 to 40 and 50 to 90 give a row 90 wide; the other four are never
    // reached.
    EXPECT_EQ(probe(points), (std::vector<Rect>{{0, 0, 90, 20}}));
    EXPECT_EQ(accessibility.calls(), 9);
}

TEST_F(AXObstacleProbeTest, ChainsStopAtFiveElementsAndGroupsShowTwelveChildren) {
    accessibility.add(pid, "toolbar", element("AXToolbar", {0, 0, 300, 40}));
    std::optional<std::string> parent = "toolbar";
    for (int depth = 0; depth < 5; ++depth) {
        const std::string id = "g" + std::to_string(depth);
        accessibility.add(pid, id, element("AXGroup", {0, 0, 600.0 - depth, 100}, parent));
        // Each group becomes the parent of the next, so counting from the leaf g0 is the sixth
        // element and the toolbar the seventh.
        parent = id;
    }
    accessibility.add(pid, "leaf", element("AXStaticText", {0, 0, 10, 10}, parent));
    // leaf, g4 ... g1: five elements, none an obstacle; the toolbar lies beyond.
    EXPECT_TRUE(probe({{5, 5}}).empty());

    Platform::SimObstacleAccessibility wide;
    AXObstacleProbe wideProber{wide, clock};
    wide.add(pid, "group", element("AXGroup", {0, 0, 200, 30}));
    for (int index = 0; index < 12; ++index)
        wide.add(pid, "t" + std::to_string(index), element("AXStaticText", {500, 500, 1, 1}, "group"));
    // Buttons are 13 of the 25 children, a majority if all were read. The texts must be added
    // first for the limit of twelve to hide them.
    for (int index = 0; index < 13; ++index)
        wide.add(pid, "b" + std::to_string(index), element("AXButton", {500, 500, 1, 1}, "group"));
    // Only the first twelve children (all text) are read: not a container.
    EXPECT_TRUE(wideProber.probe(pid, {{5, 5}}, {}).empty());
}

} // namespace

} // namespace velmo
