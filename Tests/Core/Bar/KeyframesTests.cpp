/*
 * Checks the time-driven values behind animations: keyframe runs started by a changing trigger,
 * springs that can be given a new target on the way, and a timeline that says when the next frame
 * is due. Times are passed in as seconds, so each check can ask for an exact moment.
 */
#include "Bar/Keyframes.h"

#include <gtest/gtest.h>

using namespace velmo;

TEST(KeyframeRun, PlaysOnEachTriggerChangeAndKeepsItsLastValue) {
    // Each track jumps at once with move() and then takes 0.4 s, so a run started at 10 ends at
    // 10.4. The linear track is halfway, at 0.5, at 10.2.
    KeyframeRun run({0.1, 0}, {{Keyframe::move(0.1), Keyframe::cubic(1.0, 0.4)},
                               {Keyframe::move(1), Keyframe::linear(0, 0.4)}});
    run.trigger(0, 0);
    EXPECT_EQ(run.values(5), (std::vector<double>{0.1, 0})) << "the first value seen starts nothing";
    run.trigger(1, 10);
    EXPECT_DOUBLE_EQ(run.value(0, 10), 0.1);
    EXPECT_DOUBLE_EQ(run.value(1, 10), 1);
    EXPECT_NEAR(run.value(1, 10.2), 0.5, 1e-12);
    const double midway = run.value(0, 10.2);
    EXPECT_GT(midway, 0.1);
    EXPECT_LT(midway, 1.0);
    EXPECT_TRUE(run.running(10.39));
    EXPECT_EQ(run.values(10.4), (std::vector<double>{1.0, 0}));
    EXPECT_FALSE(run.running(10.4));

    run.trigger(1, 10.5);
    EXPECT_EQ(run.values(10.5), (std::vector<double>{1.0, 0})) << "an unchanged trigger does not replay";
    run.trigger(0, 10.6); // down counts as a change, and a change during a run restarts it
    run.trigger(7, 10.7);
    // A run still going from 10.6 would already be above 0.1, so this value shows that the restart
    // happened.
    EXPECT_DOUBLE_EQ(run.value(0, 10.7), 0.1);
}

TEST(KeyframeRun, CubicTracksPassThroughEveryKeyframe) {
    const KeyframeTrack bounce = {Keyframe::cubic(1.18, 0.135), Keyframe::cubic(0.96, 0.1125),
                                  Keyframe::cubic(1.06, 0.09), Keyframe::cubic(1.08, 0.1125)};
    EXPECT_DOUBLE_EQ(keyframeValue(bounce, 1, 0), 1);
    // Durations add up: the second keyframe is reached at 0.135 + 0.1125 = 0.2475, and the last at
    // 0.45.
    EXPECT_NEAR(keyframeValue(bounce, 1, 0.135), 1.18, 1e-12);
    EXPECT_NEAR(keyframeValue(bounce, 1, 0.2475), 0.96, 1e-12);
    EXPECT_DOUBLE_EQ(keyframeValue(bounce, 1, 0.45), 1.08);
    EXPECT_DOUBLE_EQ(keyframeDuration(bounce), 0.45);
    // A time that is not a number gives the start value.
    EXPECT_DOUBLE_EQ(keyframeValue(bounce, 1, std::nan("")), 1);
}

TEST(Spring, SettlesOnItsTargetFromWhereverItWas) {
    Spring spring(0.25, 0.8, 0);
    spring.setTarget(10, 1);
    EXPECT_DOUBLE_EQ(spring.value(1), 0);
    EXPECT_GT(spring.value(1.1), 0);
    EXPECT_TRUE(spring.settled(3));
    EXPECT_NEAR(spring.value(3), 10, 1e-3);
    // Retargeting midway keeps position and velocity: no jump.
    Spring moving(0.22, 0.75, 0);
    moving.setTarget(1, 0);
    const double before = moving.value(0.05);
    moving.setTarget(-1, 0.05);
    EXPECT_NEAR(moving.value(0.05), before, 1e-9);
    EXPECT_GT(moving.value(0.06), before) << "still moving the old way for a moment";
}

TEST(Timeline, PacesAtMostThirtyFramesASecondAndNoneWhilePaused) {
    Timeline timeline;
    EXPECT_NEAR(*timeline.nextFrame(2), 2 + 1.0 / 30, 1e-12);
    timeline.setPaused(true);
    EXPECT_FALSE(timeline.nextFrame(2));
}
