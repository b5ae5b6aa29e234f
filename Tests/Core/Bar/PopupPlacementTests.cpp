#include "Bar/PopupPlacement.h"
#include "Support/GeometryTesting.h"

#include <gtest/gtest.h>
#include <limits>

namespace velmo {

namespace PopupPlacement {

void PrintTo(const Placement& placement, std::ostream* out) {
    velmo::PrintTo(placement.frame, out);
    *out << " padding ";
    if (placement.padding)
        *out << *placement.padding;
    else
        *out << "none";
}

} // namespace PopupPlacement

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The bar panel's request: gap 6, margin 4, top inset 12, obstacle padding 6, a 204 × 64 panel
// holding a 116 × 36 bar, on a 1440 × 875 visible frame.
PopupPlacement::Request request(Rect selection, std::vector<Rect> obstacles = {},
                                std::optional<Point> cursor = std::nullopt) {
    return {.size = {204, 64},
            .selection = selection,
            .visibleFrame = {0, 0, 1440, 875},
            .gap = 6,
            .margin = 4,
            .topInset = 12,
            .obstacles = std::move(obstacles),
            .barSize = Size{116, 36},
            .obstaclePadding = 6,
            .cursor = cursor};
}

const Rect selection{600, 357, 200, 18};
// Blocks the bar's default place above the selection.
const Rect toolbar{650, 315, 100, 30};

struct Case {
    const char* name;
    PopupPlacement::Request request;
    PopupPlacement::Placement expected;
};

void expectPlacements(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(PopupPlacement::resolve(c.request), c.expected) << c.name;
        EXPECT_EQ(PopupPlacement::frame(c.request), c.expected.frame) << c.name;
    }
}

TEST(PopupPlacementTest, DefaultFrameAboveOrBelowTheSelection) {
    PopupPlacement::Request withoutBar = request(selection, {toolbar});
    withoutBar.barSize = std::nullopt;
    Rect touching = toolbar;
    touching.y = 279; // its bottom edge on the top edge of the default bar grown by the padding
    PopupPlacement::Request tooWide = request(selection, {toolbar});
    tooWide.size = {1500, 64};
    expectPlacements({
        {"no obstacles", request(selection, {}, Point{0, 0}), {{598, 275, 204, 76}, 6}},
        {"no bar size", withoutBar, {{598, 275, 204, 76}, 6}},
        {"obstacle elsewhere", request(selection, {{0, 775, 100, 100}}), {{598, 275, 204, 76}, 6}},
        {"obstacle touching the padded bar", request(selection, {touching}), {{598, 275, 204, 76}, 6}},
        // Placed below: the room on top stops at the selection's bottom edge.
        {"near the top", request({600, 17, 200, 18}), {{598, 35, 204, 70}, 6}},
        // No candidate fits inside the visible frame: the default frame, clamped to the right.
        {"panel wider than the screen", tooWide, {{-64, 275, 1500, 76}, std::nullopt}},
        {"obstacle over everything",
         request(selection, {{-1e300, -1e300, 2e300, 2e300}}),
         {{598, 275, 204, 76}, std::nullopt}},
    });
}

TEST(PopupPlacementTest, SearchesBesideTheAnchorClearOfObstacles) {
    // A cursor near the selection is the anchor; a far one leaves the selection's end.
    const Point far = AvoidAnchor::point({100, 775}, selection);
    EXPECT_EQ(far, (Point{800, 365}));

    // Anchor rows blocked above and below, the line through the anchor free: of the steps left and
    // right (equally far), the left one. The selection lies below the anchor's line, clear of both.
    PopupPlacement::Request shortScreen = request({600, 90, 200, 10}, {{0, 89, 1440, 21}}, Point{700, 50});
    shortScreen.visibleFrame = {0, 0, 1440, 100};

    // An obstacle centred on the anchor hides both steps; of its left and right sides, the left.
    const Rect wide{550, 415, 300, 120};

    // The row just above the anchor would be clamped down by 6 (more than half a point), so it is
    // passed over; the row below it would lay the window over the selection; the bar goes below
    // the selection, beside the obstacle.
    const Rect low{650, 115, 100, 20};

    expectPlacements({
        // The row below the anchor would lay the room above the bar over the selection: the
        // selection's own row below it is taken.
        {"cursor anchor, row below the selection",
         request(selection, {toolbar}, Point{790, 365}),
         {{598, 375, 204, 70}, 6}},
        {"selection's end anchor", request(selection, {toolbar}, far), {{598, 375, 204, 70}, 6}},
        {"left step before right step", shortScreen, {{532, 0, 204, 68}, 6}},
        {"obstacle's left side before its right",
         request({600, 462, 200, 18}, {wide}, Point{700, 475}),
         {{384, 429, 204, 64}, 6}},
        {"shifted anchor row skipped",
         request({600, 57, 200, 18}, {low}, Point{790, 70}),
         {{484, 75, 204, 70}, 6}},
    });
}

TEST(PopupPlacementTest, TheWholeWindowStaysOffTheSelection) {
    // Obstacles that send the search through each kind of candidate, with the selection at the
    // screen's edges: the panel, the room above its bar included, never covers the selection.
    const struct {
        const char* name;
        Rect selection;
        std::vector<Rect> obstacles;
        Point cursor;
    } cases[] = {
        {"middle, toolbar above", selection, {toolbar}, {790, 365}},
        {"middle, cursor on a tall selection", {600, 355, 200, 120}, {{650, 319, 100, 30}}, {700, 425}},
        {"top edge", {600, 7, 200, 18}, {{650, 45, 100, 30}}, {700, 15}},
        {"bottom edge", {600, 853, 200, 18}, {{650, 817, 100, 30}}, {700, 865}},
        {"left edge", {0, 357, 120, 18}, {{0, 321, 100, 30}}, {110, 365}},
        {"right edge", {1320, 357, 120, 18}, {{1340, 321, 100, 30}}, {1330, 365}},
        {"obstacle rows above and below", selection, {{0, 311, 1440, 40}, {0, 395, 1440, 60}}, {700, 365}},
    };
    const Rect visible{0, 0, 1440, 875};
    for (const auto& c : cases) {
        const PopupPlacement::Placement placed =
            PopupPlacement::resolve(request(c.selection, c.obstacles, c.cursor));
        EXPECT_FALSE(placed.frame.overlaps(c.selection)) << c.name;
        EXPECT_TRUE(visible.contains(placed.frame)) << c.name;
    }
}

TEST(PopupPlacementTest, TighterSecondSearch) {
    // Every spot 6 away from the obstacle is clamped into it; 2 away, the left side fits.
    PopupPlacement::Request tight = request({600, 462, 200, 18}, {{550, 415, 300, 120}}, Point{700, 475});
    tight.visibleFrame = {382, 345, 636, 230};
    PopupPlacement::Request alreadyTight = tight;
    alreadyTight.gap = 2;
    alreadyTight.obstaclePadding = 2;
    PopupPlacement::Request tightGapOnly = tight;
    tightGapOnly.gap = 2;
    expectPlacements({
        {"gap and padding 6", tight, {{388, 429, 204, 64}, 2}},
        {"gap and padding 2", alreadyTight, {{388, 429, 204, 64}, 2}},
        {"padding 6, gap 2", tightGapOnly, {{388, 429, 204, 64}, 2}},
    });
}

TEST(PopupPlacementTest, AnchorIsTheCursorWithin80PointsOfTheSelection) {
    const struct {
        Point cursor;
        Rect selection;
        Point expected;
    } cases[] = {
        {{880, 366}, selection, {880, 366}},          {{881, 366}, selection, {800, 365}},
        {{700, 455}, selection, {700, 455}},          {{700, 456}, selection, {800, 365}},
        {{881, 366}, {600, 369, 200, 6}, {800, 369}}, // less than 10 tall: its top edge
        {{nan, 366}, selection, {800, 365}},          {{inf, inf}, selection, {800, 365}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AvoidAnchor::point(c.cursor, c.selection), c.expected) << c.cursor.x << ", " << c.cursor.y;
    }
}

TEST(PopupPlacementTest, NonFiniteInput) {
    PopupPlacement::Request nanScreen = request(selection);
    nanScreen.visibleFrame.width = nan;
    PopupPlacement::Request infiniteSize = request(selection);
    infiniteSize.size.height = inf;
    PopupPlacement::Request nanBar = request(selection, {toolbar});
    nanBar.barSize = Size{nan, 36};
    expectPlacements({
        {"visible frame", nanScreen, {{}, std::nullopt}},
        {"panel size", infiniteSize, {{}, std::nullopt}},
        // At the top left limit, grown up to the visible frame's top.
        {"selection not a number", request({nan, nan, nan, nan}), {{4, 0, 204, 68}, 6}},
        {"selection far right", request({inf, 357, 200, 18}), {{1232, 275, 204, 76}, 6}},
        {"bar size", nanBar, {{598, 275, 204, 76}, 6}},
        // No anchor at all (neither cursor nor selection is a number): beside the obstacle.
        {"no anchor", request({nan, nan, nan, nan}, {{0, 0, 300, 300}}), {{262, 4, 204, 64}, 6}},
    });

    // Values that count as absent or as 0 give the answer of the request without them.
    const PopupPlacement::Request blocked = request(selection, {toolbar}, Point{790, 365});
    PopupPlacement::Request nanObstacle = blocked;
    nanObstacle.obstacles.push_back({nan, 0, 10, 10});
    nanObstacle.obstacles.push_back({0, 0, inf, 10});
    PopupPlacement::Request nanCursor = blocked, noCursor = blocked;
    nanCursor.cursor = Point{nan, 365};
    noCursor.cursor = std::nullopt;
    PopupPlacement::Request nanGap = blocked, zeroGap = blocked;
    nanGap.gap = nan;
    nanGap.obstaclePadding = -inf;
    zeroGap.gap = 0;
    zeroGap.obstaclePadding = 0;
    EXPECT_EQ(PopupPlacement::resolve(nanObstacle), PopupPlacement::resolve(blocked));
    EXPECT_EQ(PopupPlacement::resolve(nanCursor), PopupPlacement::resolve(noCursor));
    EXPECT_EQ(PopupPlacement::resolve(nanGap), PopupPlacement::resolve(zeroGap));
}

} // namespace

} // namespace velmo
