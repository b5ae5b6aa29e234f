/*
 * Checks rectangle, point and clamping arithmetic against worked results, with NaN and infinity
 * among the inputs. Rectangles with negative sizes have to behave exactly like their standardized
 * twins, so several tests ask the same question of both forms. Edge rules differ by question: a
 * point on the far edge is outside, while a rectangle touching that edge from within is still
 * contained. Each test builds its own constants, so the tests share nothing but the two special
 * values and can run in any order.
 */
#include "Base/Geometry.h"
#include "Support/GeometryTesting.h"

#include <gtest/gtest.h>
#include <limits>

namespace velmo {

namespace {

// NaN equals nothing, not even itself, so the tables use it as input and never as an expected
// value.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(GeometryTest, NegativeSizesSpanToTheOtherSide) {
    // The origin is the far corner here: 110 - 100 gives the left edge 10, and 240 - 40 gives the
    // lower edge 200.
    const Rect flipped{110, 240, -100, -40};
    EXPECT_EQ(flipped.minX(), 10);
    EXPECT_EQ(flipped.maxX(), 110);
    EXPECT_EQ(flipped.midX(), 60);
    EXPECT_EQ(flipped.minY(), 200);
    EXPECT_EQ(flipped.maxY(), 240);
    EXPECT_EQ(flipped.midY(), 220);
    EXPECT_EQ(flipped.standardized(), (Rect{10, 200, 100, 40}));
}

TEST(GeometryTest, PointsAreInsideHalfOpen) {
    const Rect frame{10, 200, 100, 40};
    const struct {
        Point point;
        bool inside;
    } cases[] = {
        {{10, 200}, true},   {{109.9, 239.9}, true}, {{110, 220}, false}, {{50, 240}, false},
        {{9.9, 220}, false}, {{nan, 220}, false},    {{inf, 220}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frame.contains(c.point), c.inside) << c.point.x << ", " << c.point.y;
        // The same area described from its opposite corner must give the same answers, so the test
        // for a point cannot compare against x and x + width directly.
        EXPECT_EQ((Rect{110, 240, -100, -40}).contains(c.point), c.inside) << c.point.x << ", " << c.point.y;
    }
}

TEST(GeometryTest, RectanglesContainWithEqualEdgesAndOverlapStrictly) {
    const Rect frame{0, 0, 100, 50};
    const struct {
        Rect other;
        bool contained;
        bool overlapping;
    } cases[] = {
        {{0, 0, 100, 50}, true, true},          {{10, 10, 10, 10}, true, true},
        {{90, 0, 20, 50}, false, true},         {{100, 0, 20, 50}, false, false}, // shares the right edge
        {{0, 50, 100, 10}, false, false},                                         // shares the top edge
        {{100, 50, 5, 5}, false, false},                                          // shares a corner
        {{-10, -10, 200, 200}, false, true},    {{50, 20, 0, 0}, true, true},
        {{0, 20, 0, 0}, true, false},           {{nan, 0, 10, 10}, false, false},
        {{-inf, -inf, inf, inf}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frame.contains(c.other), c.contained) << c.other.x << ", " << c.other.y;
        EXPECT_EQ(frame.overlaps(c.other), c.overlapping) << c.other.x << ", " << c.other.y;
        // Overlap is symmetric, so each pair is asked both ways. An empty rectangle at {50, 20}
        // lies strictly inside and overlaps, while one at {0, 20} sits on the edge and is only
        // contained.
        EXPECT_EQ(c.other.overlaps(frame), c.overlapping) << c.other.x << ", " << c.other.y;
    }
}

TEST(GeometryTest, InsetsAndGrowth) {
    const Rect frame{0, 0, 100, 50};
    EXPECT_EQ(frame.insetBy(4, 4), (Rect{4, 4, 92, 42}));
    EXPECT_EQ(frame.grownBy(6), (Rect{-6, -6, 112, 62}));
    EXPECT_EQ(frame.insetBy(0, 0.5), (Rect{0, 0.5, 100, 49}));
    EXPECT_EQ((Rect{100, 50, -100, -50}).insetBy(4, 4), (Rect{4, 4, 92, 42}));
    // An axis the inset eats whole collapses to its middle; the other keeps its inset.
    EXPECT_EQ(frame.insetBy(50, 4), (Rect{50, 4, 0, 42}));
    // Taking 60 from both sides of 100, and 30 from both sides of 50, leaves less than nothing, so
    // both axes collapse to their middles, 50 and 25.
    EXPECT_EQ(frame.insetBy(60, 30), (Rect{50, 25, 0, 0}));
    EXPECT_EQ((Rect{0, 0, 0, 0}).insetBy(4, 4), (Rect{0, 0, 0, 0}));
    EXPECT_EQ(frame.grownBy(-60), (Rect{50, 25, 0, 0}));
    // A NaN inset collapses its axis like one that is too large, and the y axis still gets its
    // inset of 4.
    EXPECT_EQ(frame.insetBy(nan, 4), (Rect{50, 4, 0, 42}));
}

TEST(GeometryTest, ClampingKeepsTheNamedLimitWhenTheRangeIsEmpty) {
    const struct {
        double value, low, high;
        // Matters only when low exceeds high: 5 in 10...0 gives 0 if high wins and 10 if low wins.
        ClampWinner winner;
        double expected;
    } cases[] = {
        {5, 0, 10, ClampWinner::high, 5},    {-1, 0, 10, ClampWinner::high, 0},
        {11, 0, 10, ClampWinner::low, 10},   {5, 10, 0, ClampWinner::high, 0},
        {5, 10, 0, ClampWinner::low, 10},    {nan, 0, 10, ClampWinner::high, 0},
        {nan, 10, 0, ClampWinner::high, 0},  {inf, 0, 10, ClampWinner::low, 10},
        {-inf, 0, 10, ClampWinner::high, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clamped(c.value, c.low, c.high, c.winner), c.expected)
            << c.value << " in " << c.low << "..." << c.high;

    // NaN counts as nothing in a sum, but infinity passes through unchanged.
    EXPECT_EQ(summable(nan), 0);
    EXPECT_EQ(summable(-3), -3);
    EXPECT_EQ(summable(inf), inf);
}

TEST(GeometryTest, Finiteness) {
    EXPECT_TRUE((Rect{1, 2, 3, 4}).isFinite());
    EXPECT_FALSE((Rect{1, 2, inf, 4}).isFinite());
    EXPECT_FALSE((Rect{1, 2, 3, nan}).isFinite());
    // Multiplying these coordinates would overflow, so a finiteness check has to look at each one
    // itself.
    EXPECT_TRUE((Point{1e308, -1e308}).isFinite());
    EXPECT_FALSE((Point{nan, 0}).isFinite());
    EXPECT_FALSE((Size{0, -inf}).isFinite());
}

} // namespace

} // namespace velmo
