// Values moving on the clock: the easing curves' shapes, eases and springs from where the value
// stands, delays, retargets in flight, and when a value comes to rest.

#include "Bar/Animation.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace velmo {

namespace {

using Curve = BarAnimation::Curve;

} // namespace

TEST(AnimationTest, EasingCurvesKeepTheirEndsAndShapes) {
    struct Case {
        Curve curve;
        // The eased value at a quarter and at three quarters of the time.
        double quarter;
        double threeQuarters;
    };
    // Values of the standard cubic curves at x = 0.25 and x = 0.75.
    const std::vector<Case> cases = {
        {Curve::easeIn, 0.0934, 0.6218},
        {Curve::easeOut, 0.3782, 0.9066},
        {Curve::easeInOut, 0.1291, 0.8709},
    };
    for (const Case& test : cases) {
        EXPECT_DOUBLE_EQ(easedFraction(test.curve, 0), 0);
        EXPECT_NEAR(easedFraction(test.curve, 1), 1, 1e-9);
        // The tolerance leaves room for an approximate solution of the curve. At these points the
        // three curves lie more than 0.03 apart, so a mixed-up curve still fails.
        EXPECT_NEAR(easedFraction(test.curve, 0.25), test.quarter, 2e-3) << static_cast<int>(test.curve);
        EXPECT_NEAR(easedFraction(test.curve, 0.75), test.threeQuarters, 2e-3)
            << static_cast<int>(test.curve);
        EXPECT_NEAR(easedFraction(test.curve, -1), 0, 1e-9) << "clamped";
        EXPECT_NEAR(easedFraction(test.curve, 2), 1, 1e-9) << "clamped";
    }
}

TEST(AnimationTest, AnEaseRunsFromWhereTheValueStandsForItsDuration) {
    AnimatedValue value(0);
    // The time is passed in as the last argument, so the test controls the clock. This run covers
    // 5 to 5.2.
    value.animate(10, BarAnimation::ease(Curve::easeOut, 0.2), 5);
    EXPECT_EQ(value.value(5), 0);
    EXPECT_TRUE(value.moving(5));
    const double halfway = value.value(5.1);
    EXPECT_GT(halfway, 5) << "ease-out covers more than half in the first half";
    EXPECT_LT(halfway, 10);
    EXPECT_TRUE(value.moving(5.199));
    // At the end the value must equal the target exactly, because moving() turns false at the same
    // moment and no later frame would correct it.
    EXPECT_EQ(value.value(5.2), 10);
    EXPECT_FALSE(value.moving(5.2));

    // A new target starts from where the value stands: at rest, or in flight.
    value.animate(0, BarAnimation::ease(Curve::easeIn, 0.2), 7);
    EXPECT_EQ(value.value(7), 10);
    const double reached = value.value(7.1);
    // Retargeted halfway through its run towards 0, the value gets a full new duration from here:
    // it arrives at 7.3, not at 7.2.
    value.animate(20, BarAnimation::ease(Curve::easeIn, 0.2), 7.1);
    EXPECT_DOUBLE_EQ(value.value(7.1), reached);
    EXPECT_EQ(value.value(7.3), 20);
}

TEST(AnimationTest, TheSameTargetDoesNotRestartAndASnapStandsAtOnce) {
    AnimatedValue value(0);
    value.animate(1, BarAnimation::ease(Curve::easeOut, 1), 0);
    const double before = value.value(0.5);
    value.animate(1, BarAnimation::ease(Curve::easeOut, 1), 0.5);
    EXPECT_EQ(value.value(0.5), before) << "the same target leaves the run alone";
    // A restart at 0.5 would also have shown the same value at that moment, but it would run until
    // 1.5. Standing on the target at 1 proves that the first run went on.
    EXPECT_EQ(value.value(1), 1);

    // A snap, an ease of zero duration and a spring of zero response are three ways to ask for no
    // motion. The target must stand in the same instant, with no frame wanted afterwards.
    for (const BarAnimation& snap :
         {BarAnimation::snap(), BarAnimation::ease(Curve::easeOut, 0), BarAnimation::springy(0, 1)}) {
        AnimatedValue snapped(0);
        snapped.animate(4, snap, 3);
        EXPECT_EQ(snapped.value(3), 4);
        EXPECT_FALSE(snapped.moving(3));
    }
    AnimatedValue steady(2);
    steady.animate(std::nan(""), BarAnimation::ease(Curve::easeOut, 1), 0);
    EXPECT_EQ(steady.value(0.5), 2) << "not a number is ignored";
}

TEST(AnimationTest, ADelayHoldsTheValueThenItMoves) {
    AnimatedValue value(0);
    // The delay of 0.05 comes before the duration of 0.1 and does not shorten it, so the value
    // arrives at 0.15.
    value.animate(1, BarAnimation::ease(Curve::easeOut, 0.1, 0.05), 0);
    EXPECT_EQ(value.value(0.04), 0);
    EXPECT_TRUE(value.moving(0.04)) << "a waiting value still wants frames";
    EXPECT_GT(value.value(0.1), 0);
    EXPECT_EQ(value.value(0.15), 1);

    AnimatedValue sprung(0);
    // For a spring the delay follows response and damping. At exactly 0.08 the value has not moved
    // yet.
    sprung.animate(1, BarAnimation::springy(0.2, 0.72, 0.08), 0);
    EXPECT_EQ(sprung.value(0.08), 0);
    EXPECT_GT(sprung.value(0.15), 0);
}

TEST(AnimationTest, SpringsSettleOvershootByTheirDampingAndKeepTheirSpeed) {
    struct Case {
        double response;
        double damping;
        bool overshoots;
    };
    // A damping of 1 or more approaches the target without passing it, while 0.7 swings beyond it
    // before settling.
    for (const Case& test : std::vector<Case>{
             {0.18, 1.0, false}, {0.25, 0.7, true}, {0.3, 0.7, true}, {0.42, 0.7, true}, {0.2, 1.5, false}}) {
        AnimatedValue value(0);
        value.animate(100, BarAnimation::springy(test.response, test.damping), 0);
        double highest = 0;
        double restedAt = -1;
        // The scan goes on after the value rests, so the highest value covers the five seconds,
        // while restedAt keeps the first sample at rest.
        for (double t = 0; t < 5; t += 1.0 / 240) {
            highest = std::max(highest, value.value(t));
            if (restedAt < 0 && !value.moving(t)) restedAt = t;
        }
        EXPECT_EQ(highest > 100.01, test.overshoots) << test.response << " " << test.damping;
        // This rules out the starting value of -1, which would otherwise pass the upper bound
        // below.
        ASSERT_GT(restedAt, 0) << test.response;
        // The time allowed grows with the response and with damping above 1: a response of 0.2 at
        // damping 1.5 may take 4 * 0.2 * 1.5 = 1.2 seconds.
        EXPECT_LT(restedAt, 4 * test.response * std::max(1.0, test.damping)) << test.response;
        EXPECT_EQ(value.value(restedAt), 100) << "at rest it stands on the target";
    }

    // Retargeted in flight, a spring goes on from its position with its speed: no jump, no stop.
    AnimatedValue value(0);
    value.animate(100, BarAnimation::springy(0.3, 0.7), 0);
    const double at = value.value(0.05);
    const double step = value.value(0.051) - at;
    ASSERT_GT(step, 0);
    // The target now lies the other way. A spring starting from a standstill would fall at once,
    // so a higher value one millisecond later shows that the speed was kept.
    value.animate(-100, BarAnimation::springy(0.3, 0.7), 0.05);
    EXPECT_DOUBLE_EQ(value.value(0.05), at);
    EXPECT_GT(value.value(0.051), at) << "still moving the old way for a moment";
}

} // namespace velmo
