/*
 * Checks the numbers behind the bar's animations without painting: scales, offsets, opacities and
 * positions as functions of time and state. The stateful effects are fed tokens through update and
 * then queried for any time; the first update sets a baseline and each later change of token
 * starts a run. The stateless ones map their arguments straight to a look, which is empty when the
 * effect is off. The last test instead works on a laid-out bar model.
 */
#include "Support/BarModelTesting.h"
#include "VelmoLogic/Bar/BarEffects.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::BarEffects;
using velmo::testing::BarModelTest;
using velmo::testing::iconItems;
using Hover = BarAppearance::Hover;

TEST(BarEffects, ClickRippleRunsFromEachTokenChange) {
    ClickEffects effects;
    effects.update(0, 0, 0);
    // The pair is scale and opacity. A first token starts no run, so the ripple rests small and
    // invisible.
    EXPECT_EQ(effects.ripple(3), std::make_pair(0.1, 0.0)) << "invisible at rest";
    effects.update(1, 0, 10);
    EXPECT_EQ(effects.ripple(10), std::make_pair(0.1, 1.0));
    EXPECT_NEAR(effects.ripple(10.2).second, 0.5, 1e-12);
    EXPECT_EQ(effects.ripple(10.4), std::make_pair(1.0, 0.0));
    // The first ripple would last until 10.4, so this change interrupts it at 0.3 of its 0.4 s,
    // and the new one starts from the beginning.
    effects.update(2, 0, 10.3);
    EXPECT_EQ(effects.ripple(10.3), std::make_pair(0.1, 1.0)) << "a new token restarts the ripple";
    EXPECT_EQ(effects.shine(10.3), std::make_pair(0.0, 0.0)) << "the shine has its own token";
    // The click token stays at 2, so only the shine starts. Its pair is the band's progress and
    // the rim's opacity, which run from (0, 1) to (1, 0) in half a second.
    effects.update(2, 5, 11);
    EXPECT_EQ(effects.shine(11), std::make_pair(0.0, 1.0));
    EXPECT_EQ(effects.shine(11.5), std::make_pair(1.0, 0.0));
}

TEST(BarEffects, HoverStylesRestWhereTheirRunsEnd) {
    struct Case {
        Hover style;
        double before; // glyph scale while hovered, before the first entry's run
        double after;
    };
    // Bounce reaches its resting scale of 1.08 only through a run, so a pointer already inside
    // before the first entry sees 1. Wiggle holds 1.12 whenever hovered, run or no run.
    for (const Case& c :
         std::vector<Case>{{Hover::bounce, 1, 1.08}, {Hover::wiggle, 1.12, 1.12}, {Hover::none, 1, 1}}) {
        HoverMotion motion(c.style);
        motion.update(0, 0);
        EXPECT_DOUBLE_EQ(motion.glyph(true, 1).scale, c.before) << static_cast<int>(c.style);
        motion.update(1, 2);
        EXPECT_DOUBLE_EQ(motion.glyph(true, 3).scale, c.after) << static_cast<int>(c.style);
        // At 2.1 the run begun at 2 is still under way, yet the unhovered glyph is back at 1.
        EXPECT_DOUBLE_EQ(motion.glyph(false, 2.1).scale, 1) << "leaving drops the effect at once";
    }
    HoverMotion bounce(Hover::bounce);
    bounce.update(0, 0);
    bounce.update(1, 0);
    EXPECT_NEAR(bounce.glyph(true, 0.135).y, -5, 1e-9);
    EXPECT_NEAR(bounce.glyph(true, 0.135).scale, 1.18, 1e-9);

    HoverMotion jelly(Hover::jelly);
    jelly.update(0, 0);
    jelly.update(1, 0);
    const HoverTransform rest = jelly.cell(true, 1);
    EXPECT_DOUBLE_EQ(rest.scaleX, 1.08);
    EXPECT_DOUBLE_EQ(rest.scaleY, 1.08);
    // Jelly scales the whole cell, so the hovered one is raised above its neighbours, 2 against 1.
    // Bounce moves just the glyph and leaves the cell's stacking unset.
    EXPECT_EQ(rest.zIndex, 2);
    EXPECT_EQ(jelly.cell(false, 1).zIndex, 1);
    EXPECT_NEAR(jelly.cell(true, 0.1375).scaleX, 1.25, 1e-9);
    EXPECT_FALSE(HoverMotion(Hover::bounce).cell(true, 0).zIndex);

    HoverMotion shine(Hover::shine);
    shine.update(0, 0);
    // With p = 0 and a width of 30 the shift is -1 x 30 x 0.9 = -27. A quarter second into the run
    // p is 0.5 and the shift 0.
    EXPECT_EQ(shine.sweep(true, 30, 1), std::make_pair(-27.0, 1.0)) << "at rest beyond the leading edge";
    shine.update(1, 1);
    EXPECT_NEAR(shine.sweep(true, 30, 1.25).first, 0, 1e-9);
    EXPECT_EQ(shine.sweep(false, 30, 1.25).second, 0);
}

TEST(BarEffects, HoverRegionAndMagnifyFollowTheStyle) {
    // Push widens the region by 15 points on each side, from 10 - 15 = -5 to a width of 130;
    // subtle keeps the bar's own rectangle.
    EXPECT_EQ(hoverRegion(Hover::push, {10, 0, 100, 36}), (Rect{-5, 0, 130, 36}));
    EXPECT_EQ(hoverRegion(Hover::subtle, {10, 0, 100, 36}), (Rect{10, 0, 100, 36}));
    EXPECT_EQ(magnifyScale(Hover::subtle, 1.3), 1.3);
    EXPECT_EQ(magnifyScale(Hover::bounce, 1.3), 1);
}

TEST(BarEffects, ShiningAndGhostOutlines) {
    const auto calm = shining(true, true, false, 0.3, {36, 30});
    ASSERT_TRUE(calm);
    EXPECT_NEAR(calm->outlineOpacity, 0.62, 1e-12);
    EXPECT_EQ(calm->glowOpacity, 0);
    EXPECT_FALSE(calm->sheen);
    EXPECT_FALSE(shining(false, false, false, 0, {36, 30}));

    // With reduced motion the time plays no part: 123 gives the steady outline and glow.
    const auto ghostly = ghost(true, true, 123);
    ASSERT_TRUE(ghostly);
    EXPECT_NEAR(ghostly->outlineOpacity, 0.525, 1e-12);
    EXPECT_NEAR(ghostly->glowOpacity, 0.3, 1e-12);
    EXPECT_EQ(ghostly->itemOpacity, 0.55);

    struct Case {
        double t;
        std::optional<double> centerX;
    };
    const double w = 36;
    // Time wraps every 2.5 s: 250 is phase 0, with the centre at 18 - 43.2 = -25.2, and at phase
    // 0.9 the sweep is over. The negative -2.05 must wrap up to 0.45, which a plain remainder
    // would not do.
    for (const Case& c : std::vector<Case>{{250, w * 0.5 - 1.2 * w},
                                           {250.45, w * 0.5},
                                           {250.9, std::nullopt},
                                           {-2.05, w * 0.5},
                                           {std::nan(""), std::nullopt},
                                           {INFINITY, std::nullopt}}) {
        const auto look = shining(true, false, true, c.t, {w, 30});
        ASSERT_TRUE(look);
        // Has to stop the test on a mismatch, because the sheen is dereferenced just below.
        ASSERT_EQ(look->sheen.has_value(), c.centerX.has_value()) << c.t;
        if (c.centerX) {
            EXPECT_NEAR(look->sheen->center.x, *c.centerX, 1e-6) << c.t;
            EXPECT_EQ(look->sheen->c1, BarPalette::blueTint.withAlpha(0.5));
        }
    }
}

TEST(BarEffects, ReorderMovesOthersAsideMirroredButNotTheDraggedItem) {
    BarModel::Reorder drag;
    drag.from = 1;
    drag.delta = {12, -2};
    drag.offsets = {{-36, 0}, {0, 0}, {36, 0}};
    struct Case {
        std::int64_t index;
        double mirror;
        bool outside;
        bool ghost;
        ReorderLook expected;
    };
    // With mirror -1, item 0's offset of -36 becomes 36, while the dragged item keeps its delta of
    // (12, -2), which follows the pointer. Outside the bar it shrinks to 0.85 with a removal
    // badge, unless it is a ghost. Index 5 lies past the three offsets and gets the default look.
    const std::vector<Case> cases = {
        {1, -1, false, false, {true, 1.08, {12, -2}, 1, true, false, 10}},
        {1, 1, true, false, {true, 0.85, {12, -2}, 0.6, true, true, 10}},
        {1, 1, true, true, {true, 1.08, {12, -2}, 0.5, true, false, 10}},
        {0, -1, false, false, {false, 1, {36, 0}, 1, false, false, 0}},
        {2, 1, false, false, {false, 1, {36, 0}, 1, false, false, 0}},
        {5, 1, false, false, {}},
    };
    for (const Case& c : cases) {
        drag.outside = c.outside;
        const ReorderLook look = reorder(drag, c.index, c.ghost, c.mirror);
        EXPECT_EQ(look.dragging, c.expected.dragging) << c.index;
        EXPECT_EQ(look.scale, c.expected.scale) << c.index;
        EXPECT_EQ(look.offset, c.expected.offset) << c.index;
        EXPECT_EQ(look.opacity, c.expected.opacity) << c.index;
        EXPECT_EQ(look.removalBadge, c.expected.removalBadge) << c.index;
        EXPECT_EQ(look.zIndex, c.expected.zIndex) << c.index;
    }
    EXPECT_EQ(reorder(std::nullopt, 0, false, 1).scale, 1);
}

TEST(BarEffects, PoofDotsFlyOutTwentySixPoints) {
    PoofRun run;
    run.update(0, 0);
    EXPECT_EQ(run.progress(1), 0);
    run.update(1, 1);
    EXPECT_NEAR(run.progress(1.15), 0.5, 1e-12);
    EXPECT_EQ(run.progress(1.3), 1);

    const PoofFrame end = poofFrame(false, 1);
    for (int k = 0; k < 8; ++k) {
        // The same angles as in the painted poof, at full distance: dot 0 ends near (23.9, 10.1)
        // from the centre.
        const double angle = 0.4 + k * M_PI / 4;
        EXPECT_NEAR(end.dots[static_cast<std::size_t>(k)].x, 26 * std::cos(angle), 1e-9);
        EXPECT_NEAR(end.dots[static_cast<std::size_t>(k)].y, 26 * std::sin(angle), 1e-9);
    }
    EXPECT_EQ(end.dotScale, 0.5);
    EXPECT_EQ(end.dotOpacity, 0);
    EXPECT_EQ(end.pictureScale, 1.25);
    EXPECT_EQ(end.pictureBlur, 6);

    const PoofFrame reduced = poofFrame(true, 0.5);
    EXPECT_FALSE(reduced.showsDots);
    EXPECT_EQ(reduced.pictureScale, 1);
    EXPECT_EQ(reduced.pictureBlur, 0);
    EXPECT_EQ(reduced.pictureOpacity, 0.5);
}

TEST_F(BarModelTest, SpreadRadiusFromACornerIsTheDiagonalPlusThirty) {
    layoutRow(iconItems({"A", "B", "C"}));
    model->effects.appeared.set(true);
    model->effects.originX.set(0);
    model->effects.originY.set(0);
    const double width = model->currentBarWidth.get();
    // From a corner the farthest point of the bar is the opposite corner, so a bar of 120 by 50
    // would need 130 + 30 = 160.
    EXPECT_NEAR(model->effects.spreadRadius(), std::hypot(width, model->barHeight()) + 30, 1e-9);
}
