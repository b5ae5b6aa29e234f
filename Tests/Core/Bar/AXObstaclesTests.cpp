/*
 * Checks the geometry that keeps a bar clear of other on-screen controls, using literal rectangles
 * and hand-built accessibility nodes, so no live window is needed. The tests go from candidate
 * areas around a selection, through the sample points laid over them, to the choice of one
 * obstacle frame from a chain of nodes. Further tests join loose buttons into rows, drop
 * near-equal frames and print the findings as one line of text. Coordinates grow downwards, so a
 * smaller y is higher up. The tests share no state and need no particular order.
 */
#include "Bar/AXObstacles.h"
#include "Support/GeometryTesting.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using Role = Platform::AccessibleRole;

// Children are given as roles alone, with an empty optional for a child whose role is unknown.
// Role and frame are required here, so cases that lack one build AXNodeInfo directly.
AXNodeInfo node(Role role, Rect frame, std::vector<std::optional<Role>> children = {}, bool focused = false) {
    return {role, frame, std::move(children), focused};
}

TEST(AXObstaclesTest, CandidateAreasAboveAndBelowCollapseWhenTheBarCannotFit) {
    const Rect visible{0, 0, 1440, 875};
    // The bar is centred on the selection: 600 + 200 / 2 - 116 / 2 = 642. With a gap of 6 it
    // stands above at 357 - 6 - 36 = 315 or below at 357 + 18 + 6 = 381.
    const auto two = AXObstacles::candidateBarAreas({600, 357, 200, 18}, {116, 36}, visible, 6, 4);
    EXPECT_EQ(two, (std::vector<Rect>{{642, 315, 116, 36}, {642, 381, 116, 36}}));
    // Taller than the visible frame less both margins: both clamp to the top limit.
    const auto one = AXObstacles::candidateBarAreas({600, 357, 200, 18}, {116, 900}, visible, 6, 4);
    // The room is 875 - 2 * 4 = 867, less than 900. The two clamped areas are equal, so one is
    // returned.
    EXPECT_EQ(one, (std::vector<Rect>{{642, 4, 116, 900}}));
    EXPECT_EQ(AXObstacles::samplePoints(one, 3, 2).size(), 6u);
}

TEST(AXObstaclesTest, SamplePointsRoundAndDropRepeats) {
    // Bottom row first: y = maxY - height * (row + 0.5) / rows.
    EXPECT_EQ(AXObstacles::samplePoints({{0, 80, 30, 20}}, 3, 2),
              (std::vector<Point>{{5, 95}, {15, 95}, {25, 95}, {5, 85}, {15, 85}, {25, 85}}));
    // Halves round away from zero; the same area twice adds nothing; empty areas add nothing.
    EXPECT_EQ(AXObstacles::samplePoints({{0, 9, 3, 1}, {0, 9, 3, 1}, {5, 5, 0, 10}}, 3, 1),
              (std::vector<Point>{{1, 10}, {2, 10}, {3, 10}}));
    // The counts are divisors in the point formula, so zero or negative ones must give an empty
    // list.
    EXPECT_TRUE(AXObstacles::samplePoints({{0, 80, 30, 20}}, 0, 2).empty());
    EXPECT_TRUE(AXObstacles::samplePoints({{0, 80, 30, 20}}, 3, -1).empty());
}

TEST(AXObstaclesTest, ContainersGroupsAndButtons) {
    struct Case {
        const char* name;
        AXNodeInfo node;
        bool container;
    };
    const Rect frame{0, 0, 50, 20};
    // A panel or section counts when it has at least two buttons and they are more than half of
    // its children. 2 of 3 passes; 2 of 4 is exactly half and fails, because the child without a
    // role still counts towards the 4. A list fails even when it holds nothing but buttons, while
    // a toolbar needs no children.
    const Case cases[] = {
        {"toolbar", node(Role::toolBar, frame), true},
        {"group 2 of 3 buttons", node(Role::panel, frame, {Role::button, Role::checkBox, Role::label}), true},
        {"group 2 of 4 buttons",
         node(Role::panel, frame, {Role::button, Role::toggleButton, Role::label, std::nullopt}), false},
        {"group of one button", node(Role::panel, frame, {Role::button}), false},
        {"section of menu buttons", node(Role::section, frame, {Role::menuButton, Role::radioButton}), true},
        {"list of buttons", node(Role::list, frame, {Role::button, Role::button}), false},
        {"no role", AXNodeInfo{std::nullopt, frame, {Role::button, Role::button}, false}, false},
        {"button", node(Role::button, frame), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AXObstacles::isContainer(c.node), c.container) << c.name;
}

TEST(AXObstaclesTest, HitPicksTheSmallestContainerThenTheSmallestButton) {
    const Rect selection{100, 100, 50, 10};
    struct Case {
        const char* name;
        std::vector<AXNodeInfo> chain;
        std::optional<AXObstacles::Hit> expected;
    };
    const Rect button{10, 10, 30, 20};
    const Rect toolbar{0, 0, 300, 40};
    // A container wins over the button inside it, and the flag in Hit is true for a container.
    // Between buttons the area decides: 30 x 20 = 600 beats 40 x 20 = 800, although it comes
    // second. The size limit of 520 x 90 is inclusive. The search reads five elements, so the
    // toolbar in sixth place is not reached.
    const Case cases[] = {
        {"toolbar over its button",
         {node(Role::button, button), node(Role::toolBar, toolbar)},
         {{toolbar, true}}},
        {"button alone",
         {node(Role::button, button), node(Role::window, {0, 0, 800, 600})},
         {{button, false}}},
        {"smaller of two buttons",
         {node(Role::button, {0, 0, 40, 20}), node(Role::button, button)},
         {{button, false}}},
        {"600 wide", {node(Role::button, {0, 0, 600, 20})}, std::nullopt},
        {"7 tall", {node(Role::button, {0, 0, 40, 7})}, std::nullopt},
        {"exactly 520 x 90", {node(Role::button, {0, 0, 520, 90})}, {{{0, 0, 520, 90}, false}}},
        {"focused", {node(Role::button, button, {}, true)}, std::nullopt},
        {"holds the selection", {node(Role::toolBar, {90, 90, 100, 40})}, std::nullopt},
        {"no frame", {AXNodeInfo{Role::button, std::nullopt, {}, false}}, std::nullopt},
        {"sixth element is beyond the chain",
         {node(Role::label, button), node(Role::label, button), node(Role::label, button),
          node(Role::label, button), node(Role::label, button), node(Role::toolBar, toolbar)},
         std::nullopt},
        {"empty chain", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AXObstacles::hit(c.chain, selection), c.expected) << c.name;
        // The same table checks that obstacle() agrees with hit() and returns its frame without
        // the flag.
        EXPECT_EQ(AXObstacles::obstacle(c.chain, selection),
                  c.expected ? std::optional<Rect>(c.expected->frame) : std::nullopt)
            << c.name;
    }
    // An empty selection holds nothing, so a frame around it still counts.
    EXPECT_TRUE(AXObstacles::hit({node(Role::toolBar, {90, 90, 100, 40})}, {}).has_value());
}

TEST(AXObstaclesTest, ButtonRows) {
    struct Case {
        const char* name;
        std::vector<Rect> buttons;
        std::vector<Rect> rows;
    };
    // Buttons join across a gap of 10 but not 17, and with centres 4 apart but not 5. A row is the
    // union of its frames, so tops at 0 and 4 give a height of 24. Rows follow the input order of
    // their first buttons, which is why y = 100 comes before y = 0.
    const Case cases[] = {
        {"three 10 apart, unsorted", {{60, 0, 20, 20}, {0, 0, 20, 20}, {30, 0, 20, 20}}, {{0, 0, 80, 20}}},
        {"one alone", {{0, 0, 20, 20}}, {}},
        {"centres 5 apart", {{0, 0, 20, 20}, {30, 5, 20, 20}}, {}},
        {"centres 4 apart", {{0, 0, 20, 20}, {30, 4, 20, 20}}, {{0, 0, 50, 24}}},
        {"gap 17", {{0, 0, 20, 20}, {37, 0, 20, 20}}, {}},
        {"two rows in opening order",
         {{0, 100, 20, 20}, {5, 0, 20, 20}, {30, 100, 20, 20}, {35, 0, 20, 20}},
         {{0, 100, 50, 20}, {5, 0, 50, 20}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AXObstacles::buttonRows(c.buttons), c.rows) << c.name;
}

TEST(AXObstaclesTest, NearDuplicatesAreDropped) {
    // The second frame is 0.5 away from the first and is dropped; the third is 2 away and stays.
    EXPECT_EQ(AXObstacles::withoutNearRepeats({{10, 20, 30, 40}, {10.5, 20.5, 30, 40}, {12, 20, 30, 40}}),
              (std::vector<Rect>{{10, 20, 30, 40}, {12, 20, 30, 40}}));
    // Negative sizes are turned round first: 40 - 30 = 10 and 60 - 40 = 20 become the origin.
    EXPECT_EQ(AXObstacles::withoutNearRepeats({{40, 60, -30, -40}}), (std::vector<Rect>{{10, 20, 30, 40}}));
}

TEST(AXObstaclesTest, FormatAndDiagnostic) {
    EXPECT_EQ(AXObstacles::format({10.5, -0.5, 99.4, 35.6}), "11,-1 99x36");
    // Rounding -0.4 gives negative zero, which must print as 0 and not as -0.
    EXPECT_EQ(AXObstacles::format({-0.4, 2.5, 0, 0}), "0,3 0x0");
    EXPECT_EQ(AXObstacles::diagnostic(std::nullopt, 40, {{10.5, -0.5, 99.4, 35.6}}, {}, "kept"),
              "app=? t=40ms windows(cocoa)=1 [11,-1 99x36] ax(cocoa)=0 [] outcome=kept");
    // Frames are separated by semicolons, and an empty list keeps its brackets. The outcome comes
    // last because it may contain spaces.
    EXPECT_EQ(AXObstacles::diagnostic("org.example.Editor", 0, {}, {{1, 2, 3, 4}, {5, 6, 7, 8}},
                                      "moved to 1,2 3x4"),
              "app=org.example.Editor t=0ms windows(cocoa)=0 [] ax(cocoa)=2 [1,2 3x4; 5,6 7x8] outcome=moved "
              "to 1,2 3x4");
}

} // namespace

} // namespace velmo
