#include "Sense/Display/IntentCircleMotion.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace velmo {

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr auto orbit = IntentCircleLayout::orbit;
constexpr auto cascade = IntentCircleLayout::cascade;
constexpr auto drawer = IntentCircleLayout::drawer;

} // namespace

TEST(IntentCircleMotion, Opening) {
    struct Case {
        double elapsed;
        int index;
        IntentCircleLayout kind;
        double expected;
    };
    const std::vector<Case> cases = {
        {0.17, 0, cascade, 0.875},
        {0.17, 0, orbit, 1 - std::cos(5.0) * std::exp(-3.5)},
        {0.17, 0, drawer, 1 - std::cos(5.0) * std::exp(-3.5)},
        {0.04, 2, orbit, 0}, // the third circle starts only now
        {0.34 + 0.05, 2, cascade, 1 - std::pow(1 - (0.34 + 0.05 - 0.05) / 0.34, 3)},
        {0.34 + 0.04, 2, orbit, 1}, // done, and cut to 1 however the spring stands
        {0.0085, 0, orbit, 1 - std::cos(0.25) * std::exp(-0.175)},
        {0.085, 0, orbit, 1 - std::cos(2.5) * std::exp(-1.75)}, // past 1 near a quarter
        {0, 0, orbit, 0},
        {-1, 0, cascade, 0},
        {nan, 0, orbit, 0},
        {inf, 3, drawer, 1},
        {-inf, 0, orbit, 0},
        {0.1, INT_MAX, orbit, 0},
        {0.1, INT_MIN, cascade, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.elapsed << " #" << c.index << " " << rawValue(c.kind));
        EXPECT_NEAR(IntentCircleMotion::open(c.elapsed, c.index, c.kind), c.expected, 1e-12);
    }
    EXPECT_NEAR(IntentCircleMotion::open(0.17, 0, orbit), 0.9914, 1e-4);
    EXPECT_GT(IntentCircleMotion::open(0.085, 0, orbit), 1.13);
    EXPECT_LE(IntentCircleMotion::open(0.3, 0, cascade), 1);
}

TEST(IntentCircleMotion, ClosingFadingAndTotals) {
    struct Case {
        double elapsed;
        double close;
        double fade;
    };
    const std::vector<Case> cases = {
        {0, 1, 0},
        {0.08, 0.5, 0.08 / 0.15},
        {0.075, 1 - 0.075 / 0.16, 0.5},
        {0.16, 0, 1},
        {0.5, 0, 1},
        {inf, 0, 1},
        {nan, 0, 0},
        {-0.5, 1, 0}, // not closing yet: whole, never more than whole
        {-inf, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elapsed);
        EXPECT_NEAR(IntentCircleMotion::close(c.elapsed), c.close, 1e-12);
        EXPECT_NEAR(IntentCircleMotion::fade(c.elapsed), c.fade, 1e-12);
    }

    EXPECT_NEAR(IntentCircleMotion::openTotal(5, orbit), 0.42, 1e-12);
    EXPECT_NEAR(IntentCircleMotion::openTotal(5, cascade), 0.44, 1e-12);
    EXPECT_EQ(IntentCircleMotion::openTotal(5, drawer), 0.34);
    EXPECT_EQ(IntentCircleMotion::openTotal(0, orbit), 0.34);
    EXPECT_EQ(IntentCircleMotion::openTotal(INT_MIN, cascade), 0.34);
    EXPECT_NEAR(IntentCircleMotion::openTotal(INT_MAX, orbit), (INT_MAX - 1.0) * 0.02 + 0.34, 1e-3);
    EXPECT_EQ(IntentCircleMotion::stagger(drawer), 0);
}

} // namespace velmo
