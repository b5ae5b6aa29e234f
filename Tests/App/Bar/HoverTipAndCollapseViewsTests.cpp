// The hover tip's and the collapse button's views offscreen on a fake clock: how they come in and
// go, grow and shift under the pointer, and what reduce motion leaves of it.

#include "Base/Time.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Support/OffscreenApplication.h"
#include "Velmo/Bar/CollapseButtonView.h"
#include "Velmo/Bar/TipView.h"

#include <chrono>
#include <gtest/gtest.h>

namespace velmo {

namespace {

// Creates the application in the constructor, before a test body can build a view. Time moves only
// through step, so poses can be read at exact points of an animation.
class FloatingViewsTest : public ::testing::Test {
protected:
    FloatingViewsTest() { offscreenApplication(); }

    void step(double seconds) {
        clock.advance(std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9)));
    }

    Time::FakeClock clock;
    Platform::SimDesktopPreferences preferences;
};

} // namespace

// The fade lasts 0.12 s, taken in two halves. A tip above its anchor starts 3 points low and
// rises, one below starts 3 points high and sinks, and with reduced motion it only fades.
TEST_F(FloatingViewsTest, TheTipFadesAndSlidesInAndGoesAtOnce) {
    struct Case {
        bool above;
        bool reduce;
        // The capsule's shift at the start, downward in the view's points.
        double startOffset;
    };
    for (const Case& test : std::vector<Case>{{true, false, 3}, {false, false, -3}, {true, true, 0}}) {
        preferences.reduce = test.reduce;
        HoverTipModel model;
        model.text.set("Copy");
        model.above.set(test.above);
        TipView view(model, preferences, clock);
        EXPECT_EQ(view.pose().opacity, 0);
        model.shown.set(true);
        EXPECT_EQ(view.pose().opacity, 0);
        EXPECT_EQ(view.pose().offsetY, test.startOffset) << test.above << test.reduce;
        EXPECT_TRUE(view.animating());
        step(0.06);
        // Past half opacity at half time means the motion starts fast and eases out. The offset
        // has likewise covered at least half its way, from 3 to 1.5 or less.
        EXPECT_GT(view.pose().opacity, 0.5);
        EXPECT_LT(view.pose().opacity, 1);
        EXPECT_LE(std::abs(view.pose().offsetY), std::abs(test.startOffset) / 2);
        step(0.06);
        EXPECT_EQ(view.pose().opacity, 1);
        EXPECT_EQ(view.pose().offsetY, 0);
        EXPECT_FALSE(view.animating());
        model.shown.set(false);
        EXPECT_EQ(view.pose().opacity, 0) << "hidden without a fade";
        EXPECT_FALSE(view.animating());
    }
}

// Showing and hiding take 0.15 s each and the hover change is done within 0.12 s. The glyph shifts
// 2 points left, or right when right to left. Reduced motion keeps the scale at 1 and the glyph
// still, but the fades remain.
TEST_F(FloatingViewsTest, TheCollapseButtonFadesGrowsAndShiftsUnlessMotionIsReduced) {
    struct Case {
        bool reduce;
        bool rtl;
        double shownFrom;
        double hoverScale;
        double shift;
    };
    for (const Case& test : std::vector<Case>{
             {false, false, 0.8, 1.08, -2}, {false, true, 0.8, 1.08, 2}, {true, false, 1, 1, 0}}) {
        preferences.reduce = test.reduce;
        CollapseButtonModel model;
        model.rtl.set(test.rtl);
        CollapseButtonView view(model, nullptr, preferences, clock);
        model.shown.set(true);
        EXPECT_EQ(view.pose().opacity, 0);
        EXPECT_DOUBLE_EQ(view.pose().scale, test.shownFrom) << test.reduce;
        step(0.075);
        EXPECT_GT(view.pose().opacity, 0.5);
        EXPECT_LT(view.pose().opacity, 1);
        step(0.075);
        EXPECT_EQ(view.pose().opacity, 1);
        EXPECT_EQ(view.pose().scale, 1);

        model.hovering.set(true);
        step(0.12);
        EXPECT_DOUBLE_EQ(view.pose().scale, test.hoverScale) << test.reduce;
        EXPECT_DOUBLE_EQ(view.pose().glyphShift, test.shift) << test.reduce << test.rtl;
        EXPECT_FALSE(view.animating());

        // Hover and visibility end together, and the button must still fade from its hovered pose.
        // Unlike the tip, it is not gone at once.
        model.hovering.set(false);
        model.shown.set(false);
        step(0.075);
        EXPECT_GT(view.pose().opacity, 0) << "hiding fades";
        step(0.075);
        EXPECT_EQ(view.pose().opacity, 0);
        EXPECT_FALSE(view.animating());
    }
}

} // namespace velmo
