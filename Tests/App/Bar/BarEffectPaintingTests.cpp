/*
 * Draws the bar's effects and the removal poof into images and checks colour and alpha at chosen
 * points. Most probes compare a spot the effect must cover with one it must leave empty, such as
 * just outside the item. The effect tests paint around one shared item rectangle, with looks
 * computed by the effect logic or with plain progress values. The poof tests start a run by
 * changing a token and then draw the view at a given time, so nothing waits on a real clock.
 */
#include "Base/Queue.h"
#include "Support/EmptyIconStore.h"
#include "Support/PixelTesting.h"
#include "Velmo/Bar/BarEffectViews.h"
#include "Velmo/Bar/PoofView.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using namespace velmo;

namespace {

// Every probe draws one item of 60 x 30 points with room around it, at pixel ratio 2.
constexpr double canvasWidth = 100;
constexpr double canvasHeight = 60;
// Spans 20 to 80 across and 15 to 45 down, centre (50, 30). The probes with fixed coordinates
// below are worked out from these numbers and must move with them. Outlines are probed at y = 30,
// where a capsule reaches its leftmost point.
const QRectF item(20, 15, 60, 30);
const QColor accent(0, 122, 255);

template <typename Draw> QImage drawn(Draw&& draw) {
    return renderPoints(canvasWidth, canvasHeight, 2, std::forward<Draw>(draw));
}

// Looks at the colour channels alone, so a half-transparent white band passes too; its strength is
// checked separately through alpha.
bool isWhite(const QColor& color) {
    return color.red() > 240 && color.green() > 240 && color.blue() > 240;
}

} // namespace

TEST(BarEffectPainting, ShiningItemOutlineGlowAndSheen) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        bool calm;
        bool light;
        double t;
        double sheenAtCentre; // alpha of the white band over the item's centre
    };
    // The band is centred at 0.45 s and again at 0.45 + 2.5 = 2.95 s. A time that is not a number
    // must still give a look with its outline, only without the band.
    const std::vector<Case> cases = {
        {"calm: outline only", true, true, 0.45, 0},
        {"band on the centre, light bar", false, true, 0.45, 0.85},
        {"band on the centre, dark bar", false, false, 0.45, 0.75},
        {"band on the centre a cycle later", false, false, 2.95, 0.75},
        {"band 1.2 widths left of the centre", false, true, 0, 0},
        {"between two sweeps", false, true, 1.0, 0},
        {"no time", false, true, nan, 0},
    };
    for (const Case& c : cases) {
        const auto look = BarEffects::shining(true, c.calm, c.light, c.t, {item.width(), item.height()});
        ASSERT_TRUE(look) << c.name;
        const QImage image =
            drawn([&](QPainter& painter) { BarEffectViews::drawShining(painter, item, *look, accent); });

        // The 1.2-point accent line inside the item's left end.
        const QColor outline = colorAt(image, 20.6, 30);
        EXPECT_GT(outline.blue(), 200) << c.name;
        // The outline's alpha is pinned only when calm; otherwise it is checked for colour alone,
        // since the glow pulses with time.
        if (c.calm) {
            EXPECT_NEAR(outline.alphaF(), 0.62, 0.02) << c.name;
        }
        // The glow reaches out of the item in the accent colour, as strong as the pulse; none
        // under reduced motion.
        const QColor glow = colorAt(image, 18, 30);
        if (c.calm) {
            // The probe lies 2 points left of the item, so even a faint glow under reduced motion
            // would show here.
            EXPECT_EQ(glow.alpha(), 0) << c.name;
        } else if (look->glowOpacity > 0.2) {
            EXPECT_GT(glow.alpha(), 5) << c.name;
            EXPECT_GT(glow.blue(), 200) << c.name;
        }

        const QColor centre = colorAt(image, 50, 30);
        EXPECT_NEAR(centre.alphaF(), c.sheenAtCentre, 0.02) << c.name;
        if (c.sheenAtCentre > 0) {
            EXPECT_TRUE(isWhite(centre)) << c.name;
        }
        // The band is 2.4 items high but clipped to the item: above it only the accent glow shows.
        EXPECT_LT(colorAt(image, 50, 12).red(), 40) << c.name;
    }
    // The result is empty here, which is why the loop asserts that a look exists before
    // dereferencing it.
    EXPECT_FALSE(BarEffects::shining(false, false, true, 0.45, {60, 30})) << "not shining: drawn unchanged";
}

TEST(BarEffectPainting, GhostOutlineKeepsItsGlowUnderReducedMotion) {
    const auto look = BarEffects::ghost(true, true, 0);
    ASSERT_TRUE(look);
    const QImage image =
        drawn([&](QPainter& painter) { BarEffectViews::drawGhostOutline(painter, item, *look, accent); });
    const QColor outline = colorAt(image, 20.75, 30);
    // The 0.525 line over its own 0.3 glow.
    EXPECT_GE(outline.alphaF(), 0.51);
    // A loose upper bound: the line blended over the full glow gives 0.525 + 0.3 x 0.475, about
    // 0.67, while the plain sum is 0.825.
    EXPECT_LE(outline.alphaF(), 0.525 + 0.3);
    const QColor glow = colorAt(image, 17.5, 30);
    EXPECT_GT(glow.alpha(), 5);
    EXPECT_LT(glow.alphaF(), 0.3);
    EXPECT_EQ(colorAt(image, 50, 30).alpha(), 0) << "the item itself is not covered";
}

TEST(BarEffectPainting, DraggedItemShadowAndRemovalBadge) {
    const QImage shadow = drawn([&](QPainter& painter) { BarEffectViews::drawDragShadow(painter, item); });
    // This probe and the next lie 1.5 points outside the bottom and top edges, at 45 + 1.5 and 15
    // - 1.5. An unshifted shadow would be equally strong at both, so the difference shows the
    // downward offset.
    const QColor below = colorAt(shadow, 50, 46.5);
    const QColor above = colorAt(shadow, 50, 13.5);
    EXPECT_GT(below.alpha(), above.alpha() + 10) << "the shadow falls 3 points down";
    EXPECT_EQ(below.red(), 0);
    // The shadow is filled beneath the item as well, not just drawn around it.
    EXPECT_NEAR(colorAt(shadow, 50, 30).alphaF(), 0.35, 0.03);

    for (const bool rightToLeft : {false, true}) {
        const QImage image =
            drawn([&](QPainter& painter) { BarEffectViews::drawRemovalBadge(painter, item, rightToLeft); });
        // Centred 3 points out from the top trailing corner: right in a left-to-right layout.
        const double x = rightToLeft ? item.left() - 3 : item.right() + 3;
        // With the item's edges at 20, 80 and 15, the badge is centred at (83, 12), or at (17, 12)
        // from right to left. QRectF's right() is the true edge, left plus width.
        const double y = item.top() - 3;
        EXPECT_TRUE(isWhite(colorAt(image, x, y))) << "the minus, rtl " << rightToLeft;
        // Four points below the centre is clear of the minus but still on the disc, so the red
        // fill is read without the white stroke.
        const QColor disc = colorAt(image, x, y + 4);
        EXPECT_EQ(disc.alpha(), 255) << rightToLeft;
        EXPECT_GT(disc.red(), 230) << rightToLeft;
        EXPECT_LT(disc.green(), 90) << rightToLeft;
        const double other = rightToLeft ? item.right() + 3 : item.left() - 3;
        // An empty opposite corner shows that the badge moved with the layout direction instead of
        // being drawn on both sides.
        EXPECT_EQ(colorAt(image, other, y).alpha(), 0)
            << "nothing at the leading corner, rtl " << rightToLeft;
    }
}

TEST(BarEffectPainting, ClickRippleStaysInsideTheClickedItem) {
    struct Case {
        double scale;
        double opacity;
        double atCentre;
        double fivePointsOut;
    };
    // The circle's radius is 32 points times the scale. At scale 0.1 it is 3.2, so the centre is
    // covered but a point 5 out is not. The opacity multiplies a base alpha of 0.3: 0.5 gives
    // 0.15.
    for (const Case& c :
         std::vector<Case>{{1, 1, 0.3, 0.3}, {1, 0.5, 0.15, 0.15}, {0.1, 1, 0.3, 0}, {0.1, 0, 0, 0}}) {
        const QImage image = drawn([&](QPainter& painter) {
            BarEffectViews::drawRipple(painter, item.center(), item, c.scale, c.opacity, Qt::black);
        });
        EXPECT_NEAR(colorAt(image, 50, 30).alphaF(), c.atCentre, 0.02) << c.scale << " " << c.opacity;
        EXPECT_NEAR(colorAt(image, 55, 30).alphaF(), c.fivePointsOut, 0.02) << c.scale << " " << c.opacity;
        // The 64-point circle would reach 32 points up; the item's capsule cuts it at its top.
        EXPECT_EQ(colorAt(image, 50, 13).alpha(), 0) << c.scale << " " << c.opacity;
    }
}

TEST(BarEffectPainting, ClickShineBandAndRim) {
    struct Case {
        const char* name;
        double progress;
        double rim;
        bool light;
        double centre; // band alpha over the item's centre
        double edge;   // alpha of the rim line at the item's left end
    };
    // Band and rim are driven by separate values, so each is tried with the other at zero.
    // Progress 0 and 1 both leave the band off the item; 0.5 puts it on the centre.
    const std::vector<Case> cases = {
        {"at rest", 0, 0, true, 0, 0},
        {"rim alone, light bar", 0, 1, true, 0, 1},
        {"band across the middle, light bar", 0.5, 0, true, 0.95, 0},
        {"band across the middle, dark bar", 0.5, 0, false, 1, 0},
        {"band gone past", 1, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        const QImage image = drawn([&](QPainter& painter) {
            BarEffectViews::drawClickShine(painter, item, c.progress, c.rim, c.light);
        });
        const QColor centre = colorAt(image, 50, 30);
        EXPECT_NEAR(centre.alphaF(), c.centre, 0.02) << c.name;
        if (c.centre > 0) {
            EXPECT_TRUE(isWhite(centre)) << c.name;
        }
        const QColor edge = colorAt(image, 20.75, 30);
        EXPECT_NEAR(edge.alphaF(), c.edge, 0.02) << c.name;
        if (c.edge > 0) {
            // The one case with a visible rim is on a light bar. A dark case with a rim would also
            // enter this branch and be held to the same tint.
            EXPECT_NEAR(edge.redF(), 0.3, 0.02) << "the blue tint on a light bar";
            EXPECT_NEAR(edge.greenF(), 0.58, 0.02);
        }
        EXPECT_EQ(colorAt(image, 50, 13).alpha(), 0) << "clipped to the item, " << c.name;
        if (c.centre == 0 && c.edge == 0) {
            // Two empty probes could miss a band sitting elsewhere on the item, so the whole image
            // has to be blank.
            EXPECT_EQ(maxAlpha(image), 0) << c.name;
        }
    }
}

TEST(BarEffectPainting, HoverSweepAndRing) {
    struct Case {
        const char* name;
        double shift;
        double opacity;
        double centre;
    };
    // The sweep's shift is (2p - 1) x width x 0.9: at rest (p = 0) the band lies beyond the leading edge.
    for (const Case& c : std::vector<Case>{{"middle of the sweep", 0, 1, 0.9},
                                           {"at rest", -0.9 * item.width(), 1, 0},
                                           {"at the end", 0.9 * item.width(), 1, 0},
                                           {"not hovered", 0, 0, 0}}) {
        // For the 60-point item the end shifts are 54 points either way, which puts the band's
        // centre at x = -4 or 104, outside the item's 20 to 80. The last case has the band on the
        // centre and hides it by opacity alone.
        const QImage image = drawn(
            [&](QPainter& painter) { BarEffectViews::drawShineSweep(painter, item, c.shift, c.opacity); });
        EXPECT_NEAR(colorAt(image, 50, 30).alphaF(), c.centre, 0.02) << c.name;
        if (c.centre == 0) {
            EXPECT_EQ(maxAlpha(image), 0) << c.name;
        }
        // Half a point above the item's top edge, which is one pixel at ratio 2: the nearest place
        // where a missing clip would show.
        EXPECT_EQ(colorAt(image, 50, 14.5).alpha(), 0) << c.name;
    }

    const QImage ring =
        drawn([&](QPainter& painter) { BarEffectViews::drawShineRing(painter, item, accent); });
    const QColor line = colorAt(ring, 20.25, 30);
    EXPECT_GT(line.alphaF(), 0.9) << "white line over the blurred accent";
    const QColor inside = colorAt(ring, 23, 30);
    EXPECT_GT(inside.alpha(), 10) << "the accent glow spreads inwards";
    // A white line has equal red and blue, so this margin tells the accent glow from the white
    // ring.
    EXPECT_GT(inside.blue(), inside.red() + 50);
    EXPECT_EQ(colorAt(ring, 19.5, 30).alpha(), 0) << "the blur stays inside the capsule";
    EXPECT_EQ(colorAt(ring, 50, 30).alpha(), 0);
}

namespace {

BarItem poofItem(std::optional<IconSpec> icon, std::string title, std::optional<std::string> tileID) {
    BarItem item;
    // The fixed identifier is what the picture test falls back on for the tile colour when a case
    // has no tile identifier; change both together.
    item.id = "builtin.copy";
    item.title = std::move(title);
    item.icon = std::move(icon);
    item.tileID = std::move(tileID);
    return item;
}

// The poof of `item` started at time 0, drawn at `now` in its 80 x 80 square at pixel ratio 2.
QImage poofAt(const BarItem& item, bool reduce, bool tiles, double now) {
    PoofView view(item, reduce, tiles);
    // The first token only sets the baseline and starts nothing. The change to 1 starts the run at
    // time 0, so the time passed to the drawing equals the time since the start.
    view.setToken(0, -1);
    view.setToken(1, 0);
    BarEnvironment environment;
    environment.accent = accent;
    return renderPoints(80, 80, 2, [&](QPainter& painter) {
        view.draw(painter, QRectF(0, 0, 80, 80), now, environment, velmo::testing::emptyIconStore());
    });
}

} // namespace

TEST(PoofPainting, DotsFlyOutBetweenTheAxesAndFade) {
    // No icon and no title: the dots alone.
    const BarItem bare = poofItem(std::nullopt, "", std::nullopt);
    PoofView resting(bare, false, true);
    // One token and no change means no run, so the view still draws its resting state at time 5.
    resting.setToken(0, 0);
    const QImage atRest = renderPoints(80, 80, 2, [&](QPainter& painter) {
        BarEnvironment environment;
        environment.accent = accent;
        resting.draw(painter, QRectF(0, 0, 80, 80), 5, environment, velmo::testing::emptyIconStore());
    });
    EXPECT_EQ(colorAt(atRest, 40, 40).alpha(), 255) << "before the run the dots sit whole at the centre";

    // Half of the 0.3 s run: the dots are 13 points out, half of their final 26, and at half
    // alpha.
    const QImage half = poofAt(bare, false, true, 0.15);
    EXPECT_EQ(colorAt(half, 40, 40).alpha(), 0);
    for (int k = 0; k < 8; ++k) {
        // The first dot sits near (52, 45). The offset of 0.4 radians is about 23 degrees, roughly
        // half of the 45-degree step, which is why the axes fall into the gaps between dots.
        const double angle = 0.4 + k * M_PI / 4;
        const QColor dot = colorAt(half, 40 + 13 * std::cos(angle), 40 + 13 * std::sin(angle));
        EXPECT_NEAR(dot.alphaF(), 0.5, 0.03) << "dot " << k;
        EXPECT_GT(dot.blue(), 200) << "dot " << k;
        // Halfway between two dots, and on the axes, nothing.
        const double between = angle + M_PI / 8;
        EXPECT_EQ(colorAt(half, 40 + 13 * std::cos(between), 40 + 13 * std::sin(between)).alpha(), 0) << k;
    }
    for (const auto& [dx, dy] : std::vector<std::pair<double, double>>{{13, 0}, {0, 13}, {-13, 0}, {0, -13}})
        EXPECT_EQ(colorAt(half, 40 + dx, 40 + dy).alpha(), 0) << "no dot along an axis";

    EXPECT_EQ(maxAlpha(poofAt(bare, false, true, 0.3)), 0) << "at the end everything is invisible";
    EXPECT_EQ(maxAlpha(poofAt(bare, false, true, 2)), 0);
    // With neither icon nor title to fade and no dots under reduced motion, nothing is left to
    // draw even in mid-run.
    EXPECT_EQ(maxAlpha(poofAt(bare, true, true, 0.15)), 0) << "the reduced poof has no dots";
}

TEST(PoofPainting, PictureSwellsBlursAndFadesUnlessReduced) {
    const IconSpec plus = IconSpec::symbol("plus");
    // The 24-point tile spans 28 to 52; (40, 50.5) is its bottom middle, below the glyph.
    struct Case {
        const char* name;
        std::optional<std::string> tileID;
        bool reduce;
        double now;
        double tileAlpha;
        // The full-motion picture swells towards 1.25 and blurs, so halfway it already passes the
        // tile's lower edge at 52. Reduced motion keeps size and sharpness and only fades.
        bool beyondTheTile; // anything at (40, 53), a point below the unswollen tile
    };
    const std::vector<Case> cases = {
        {"at the start", std::nullopt, false, 0, 1, false},
        {"tile of its own", std::string("builtin.paste"), false, 0, 1, false},
        {"halfway", std::nullopt, false, 0.15, 0.5, true},
        {"reduced, halfway", std::nullopt, true, 0.15, 0.5, false},
        {"reduced, at the end", std::nullopt, true, 0.3, 0, false},
    };
    for (const Case& c : cases) {
        const QImage image = poofAt(poofItem(plus, "Copy", c.tileID), c.reduce, true, c.now);
        const QColor tile = colorAt(image, 40, 50.5);
        // Exact alpha and colour can be compared only while the tile is unblurred: at the very
        // start, or throughout the reduced poof.
        if (c.reduce || c.now == 0) {
            EXPECT_NEAR(tile.alphaF(), c.tileAlpha, 0.02) << c.name;
            // A fully transparent pixel carries no usable colour, so the tint is skipped at the
            // end of the run.
            if (c.tileAlpha > 0) {
                // Tiled by its tile identifier, or by its identifier when it has none.
                const QColor expected =
                    BarPainting::color(BarPalette::tileColor(c.tileID.value_or("builtin.copy")));
                EXPECT_NEAR(tile.redF(), expected.redF(), 0.03) << c.name;
                EXPECT_NEAR(tile.greenF(), expected.greenF(), 0.03) << c.name;
                EXPECT_NEAR(tile.blueF(), expected.blueF(), 0.03) << c.name;
            }
        } else {
            // Blurred by 3 points: the edge region is soft, partly transparent.
            EXPECT_GT(tile.alpha(), 0) << c.name;
            EXPECT_LT(tile.alphaF(), c.tileAlpha) << c.name;
        }
        EXPECT_EQ(colorAt(image, 40, 53).alpha() > 0, c.beyondTheTile) << c.name;
    }
}

TEST(PoofPainting, ItemWithoutIconPoofsAsItsTitle) {
    const BarItem titled = poofItem(std::nullopt, "Translate", std::string("builtin.translate"));
    // The reduced poof at time 0 has no dots, blur, swelling or fade, so what is drawn is the
    // title alone.
    const QImage tiled = poofAt(titled, true, true, 0);
    EXPECT_GT(maxAlpha(tiled), 200) << "the title is drawn";
    EXPECT_EQ(tiled, poofAt(titled, true, false, 0)) << "whatever the tiles switch says";
    // Ten points above the centre is within the 28 to 52 a tile would cover but above a single
    // line of text.
    EXPECT_EQ(colorAt(tiled, 40, 30).alpha(), 0) << "one line of 13-point text, no tile";
}
