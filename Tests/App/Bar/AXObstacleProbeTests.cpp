/*
 * Checks which screen rectangles the prober reports as obstacles when it is asked about points in
 * one application's simulated accessibility tree. Each test builds its elements first, parents
 * before children, then probes and compares the returned rectangles. The prober works on the same
 * simulated tree and fake clock that the tests hold, so a test can count the reads, move the focus
 * and decide how much time a read costs.
 */
#include "Platform/Sim/SimAccessibility.h"
#include "Support/GeometryTesting.h"
#include "VelmoLogic/Bar/AXObstacleProbe.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using Platform::AccessibleElement;
using Role = Platform::AccessibleRole;

constexpr std::int32_t pid = 4242;

// One application's tree: elements named by path, each under its parent (the application when
// none is named).
class AXObstacleProbeTest : public ::testing::Test {
protected:
    AXObstacleProbeTest() {
        application = accessibility.add("app", node(Role::application, std::nullopt));
        accessibility.setApplication(pid, application);
    }

    static Platform::SimAccessibility::Node node(Role role, std::optional<Rect> frame) {
        Platform::SimAccessibility::Node made;
        made.role = role;
        made.frame = frame;
        made.processIdentifier = pid;
        return made;
    }

    // The frame is not tied to the parent's: tests place children far outside their group so that
    // the probed point hits the group or one chosen child.
    AccessibleElement add(const std::string& path, Role role, Rect frame, const std::string& parent = "app") {
        auto element = accessibility.add(path, node(role, frame));
        accessibility.attach({":1.1", parent}, element);
        return element;
    }

    std::vector<Rect> probe(const std::vector<Point>& points, const Rect& selection = {}) {
        return prober.probe(pid, points, selection);
    }

    Time::FakeClock clock;
    Platform::SimAccessibility accessibility;
    AccessibleElement application;
    // Declared after the clock and the tree because it is built from both, and members are
    // initialised in declaration order.
    AXObstacleProbe prober{accessibility, clock};
};

TEST_F(AXObstacleProbeTest, NothingToAsk) {
    add("button", Role::button, {0, 0, 30, 20});
    EXPECT_TRUE(prober.probe(0, {{5, 5}}, {}).empty());
    EXPECT_TRUE(prober.probe(-3, {{5, 5}}, {}).empty());
    EXPECT_TRUE(probe({}).empty());
    // Counted before the next probe: a process identifier of zero or below and an empty list of
    // points must cost no read at all.
    EXPECT_EQ(accessibility.reads(), 0);
    // A process without a tree.
    EXPECT_TRUE(prober.probe(77, {{5, 5}}, {}).empty());
}

TEST_F(AXObstacleProbeTest, ContainersThenButtonRows) {
    add("window", Role::window, {0, 0, 1000, 800});
    add("toolbar", Role::toolBar, {0, 0, 300, 40}, "window");
    add("save", Role::button, {10, 5, 30, 30}, "toolbar");
    add("row", Role::panel, {400, 100, 500, 200}, "window");
    add("ok", Role::button, {400, 200, 40, 20}, "row");
    add("cancel", Role::button, {450, 200, 40, 20}, "row");
    add("apply", Role::button, {500, 200, 40, 20}, "row");
    add("lone", Role::button, {700, 500, 40, 20}, "window");
    add("field", Role::entry, {100, 600, 200, 20}, "window");
    accessibility.setFocused(add("focused", Role::button, {400, 600, 40, 20}, "window"));
    // The first two points both lead to the toolbar, one through its button and one directly, yet
    // it is reported once. The lone button, the entry, the focused button and the point outside
    // the window add nothing.
    const auto found = probe({{15, 10},
                              {150, 20},
                              {410, 210},
                              {460, 210},
                              {510, 210},
                              {710, 510},
                              {150, 610},
                              {410, 610},
                              {2000, 2000}});
    // The three buttons join into one rectangle from x = 400 to 500 + 40 = 540, hence the width of
    // 140. The order matters to this comparison: the container comes before the row.
    EXPECT_EQ(found, (std::vector<Rect>{{0, 0, 300, 40}, {400, 200, 140, 20}}));
    EXPECT_EQ(accessibility.timeout(), std::chrono::milliseconds(50));
}

TEST_F(AXObstacleProbeTest, GroupsOfButtonsAndTheSelection) {
    // A group mostly of buttons is a container; its frame holding the selection is not.
    add("bar", Role::panel, {0, 0, 200, 30});
    add("a", Role::button, {0, 0, 20, 30}, "bar");
    // Two of the three children count as buttons, a radio button included, which makes the
    // majority.
    add("b", Role::radioButton, {200, 200, 20, 30}, "bar");
    add("c", Role::label, {300, 300, 20, 30}, "bar");
    EXPECT_EQ(probe({{5, 5}}), (std::vector<Rect>{{0, 0, 200, 30}}));
    EXPECT_TRUE(probe({{5, 5}}, {50, 5, 20, 10}).empty());
}

TEST_F(AXObstacleProbeTest, TheBudgetCutsTheWalkShort) {
    // Each read costs 10 ms of the 60: the focused element and two points of four reads each
    // (element at the point, role, frame, parent), then the deadline has passed.
    for (int index = 0; index < 6; ++index)
        add("b" + std::to_string(index), Role::button, {index * 50.0, 0, 40, 20});
    accessibility.setOnRead([this] { clock.advance(std::chrono::milliseconds(10)); });
    std::vector<Point> points;
    for (int index = 0; index < 6; ++index)
        points.push_back({index * 50.0 + 5, 5});
    // The second point starts at 50 ms and is finished although its reads end at 90 ms; the third
    // is not begun. The two buttons found span 0 to 50 + 40 = 90.
    EXPECT_EQ(probe(points), (std::vector<Rect>{{0, 0, 90, 20}}));
    EXPECT_EQ(accessibility.reads(), 9);
}

TEST_F(AXObstacleProbeTest, ChainsStopAtFiveElementsAndGroupsShowTwelveChildren) {
    add("toolbar", Role::toolBar, {0, 0, 300, 40});
    std::string parent = "toolbar";
    for (int depth = 0; depth < 5; ++depth) {
        const std::string path = "g" + std::to_string(depth);
        add(path, Role::panel, {0, 0, 600.0 - depth, 100}, parent);
        parent = path;
    }
    add("leaf", Role::label, {0, 0, 10, 10}, parent);
    // leaf, g4 ... g1: five elements, none an obstacle; the toolbar lies beyond.
    EXPECT_TRUE(probe({{5, 5}}).empty());

    add("group", Role::panel, {1000, 0, 200, 30});
    for (int index = 0; index < 12; ++index)
        add("t" + std::to_string(index), Role::label, {1500, 500, 1, 1}, "group");
    // Buttons are 13 of all 25 children, so reading the whole group would make it a container. The
    // labels have to be added first for the limit to show.
    for (int index = 0; index < 13; ++index)
        add("w" + std::to_string(index), Role::button, {1500, 500, 1, 1}, "group");
    // Only the first twelve children (all text) are read: not a container.
    EXPECT_TRUE(probe({{1005, 5}}).empty());
}

} // namespace

} // namespace velmo
