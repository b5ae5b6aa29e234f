/*
 * Renders the bar's drawing code into off-screen images and judges it by single pixels,
 * whole-image comparisons and a few counters. A draw callback goes through render(), which yields
 * a QImage at a chosen pixel ratio, and at() then reads a colour by its position in points.
 * Tolerances are used where blending or edge smoothing plays a part, while two drawing paths that
 * must agree are compared exactly. The glass view and the blur layers keep state from one call to
 * the next, so the order of steps in their tests matters. The IconContent tests at the end paint
 * nothing and check text, key, symbol and SVG rules.
 */
#include "Extension/IconifyLocal.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Support/EmptyIconStore.h"
#include "Support/PixelTesting.h"
#include "Velmo/Bar/BarBackground.h"
#include "Velmo/Bar/BlurCache.h"
#include "Velmo/Bar/GlassCapsule.h"
#include "Velmo/Bar/IconView.h"
#include "Velmo/Bar/SeparatorGroove.h"
#include "Velmo/Bar/TileViews.h"
#include "VelmoLogic/Bar/IconContent.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace velmo;
using Theme = BarAppearance::Theme;

namespace {

template <typename Draw> QImage render(double width, double height, qreal ratio, Draw&& draw) {
    return renderPoints(width, height, ratio, std::forward<Draw>(draw));
}

// Takes points, like the sizes given to render(), so a probe keeps its meaning at every ratio.
// Tests that need one exact pixel use pixelColor() or pixel() on the image instead.
QColor at(const QImage& image, double x, double y) {
    return colorAt(image, x, y);
}

} // namespace

TEST(BarLook, GrooveIsADarkAndALightLineFadingAtTheEnds) {
    for (const bool rtl : {false, true}) {
        const QImage image = render(2.5, 18, 4, [&](QPainter& painter) {
            SeparatorGroove{Theme::glass, 18, false, rtl}.draw(painter, QPointF(0, 0));
        });
        // The loop below reads ten columns, so a wrong width has to stop the test here. At ratio 4
        // a column is a quarter point: a dark line of 1 point, a gap of half a point and a light
        // line of 1 point.
        ASSERT_EQ(image.width(), 10);
        const int middle = image.height() / 2;
        for (int column = 0; column < 10; ++column) {
            // The right-to-left groove is the mirror image, so it is read from the other side and
            // the same expectations serve both directions.
            const QColor color = image.pixelColor(rtl ? 9 - column : column, middle);
            if (column <= 3) {
                EXPECT_NEAR(color.alphaF(), 0.18, 0.02) << column;
                EXPECT_EQ(color.red(), 0) << column;
            } else if (column <= 5) {
                EXPECT_EQ(color.alpha(), 0) << column;
            } else {
                EXPECT_NEAR(color.alphaF(), 0.70, 0.02) << column;
                EXPECT_EQ(color.red(), 255) << column;
            }
            EXPECT_LE(image.pixelColor(column, 0).alpha(), 3) << "clear top, column " << column;
            EXPECT_LE(image.pixelColor(column, image.height() - 1).alpha(), 3)
                << "clear bottom, column " << column;
        }
    }
}

TEST(BarLook, EveryThemeAndSchemeFillsTheShapeAndLeavesItsCornersClear) {
    Platform::SimDesktopPreferences preferences;
    for (const bool dark : {false, true}) {
        preferences.dark = dark;
        // The environment is read from the preferences, so this has to come after the scheme is
        // set. Each scheme gets its own reading.
        const BarEnvironment environment = BarEnvironment::read(preferences);
        std::map<Theme, QImage> images;
        for (Theme theme : BarAppearance::allThemes) {
            // A new background for each theme keeps a glass view made for one theme from reaching
            // the next.
            BarBackground background;
            images[theme] = render(120, 36, 2, [&](QPainter& painter) {
                background.paint(painter, QRectF(0, 0, 120, 36), {theme, std::nullopt, false}, environment,
                                 [] {});
            });
            const QImage& image = images[theme];
            EXPECT_GT(at(image, 60, 18).alphaF(), 0.75) << rawValue(theme) << " dark " << dark;
            EXPECT_LT(at(image, 0.5, 0.5).alphaF(), 0.1) << rawValue(theme) << " corner, dark " << dark;
        }
        EXPECT_EQ(images[Theme::automatic], images[Theme::glass]) << "auto given to a view draws as glass";
        // Midnight stays dark and chrome stays light in both schemes. Only the glass check further
        // down depends on the dark flag.
        EXPECT_LT(at(images[Theme::midnight], 60, 18).lightness(), 60);
        // Read at 8 of 36 points, about 0.22 of the way down, because chrome has a sharp break
        // near half its height and the middle would be a poor place to measure.
        EXPECT_GT(at(images[Theme::chrome], 60, 8).lightness(), 200);
        EXPECT_EQ(at(images[Theme::glass], 60, 18).lightness() > 128, !dark);
    }
}

TEST(BarLook, GlassMaskIsMadeOnlyForANewSizeOrRadius) {
    CapsuleEffectView view =
        LegacyGlassView{GlassMaterial::popover, std::nullopt, std::nullopt}.makeView(false);
    view.layout(QSizeF(0, 0));
    EXPECT_EQ(view.maskBuilds(), 0U) << "no mask for an empty view";
    view.layout(QSizeF(120, 36));
    EXPECT_EQ(view.maskBuilds(), 1U);
    // Without a radius of its own the view becomes a capsule: half of the height of 36 gives 18.
    EXPECT_EQ(view.maskRadius(), 18);
    view.layout(QSizeF(120, 36));
    // Setting the value the view already has, followed by a layout at the same size, must not cost
    // another mask. The count stays at 1.
    view.setCornerRadius(std::nullopt);
    view.layout(QSizeF(120, 36));
    EXPECT_EQ(view.maskBuilds(), 1U);
    view.setCornerRadius(18); // looks the same, but the radius changed
    view.layout(QSizeF(120, 36));
    EXPECT_EQ(view.maskBuilds(), 2U);
    view.setCornerRadius(40);
    view.layout(QSizeF(120, 36));
    // A radius of 40 does not fit a height of 36 and is held to half of it, 18.
    EXPECT_EQ(view.maskRadius(), 18);
    view.setCornerRadius(10);
    view.layout(QSizeF(100, 30));
    EXPECT_EQ(view.maskRadius(), 10);
    // The two layouts since the count of 2 add one mask each: one for the radius of 40, though it
    // is held to the same 18, and one for the new radius and the new size together.
    EXPECT_EQ(view.maskBuilds(), 4U);

    const BarColor material = view.materialColor();
    LegacyGlassView{GlassMaterial::hudWindow, GlassAppearance::darkAqua, 12}.update(view);
    EXPECT_EQ(view.materialColor(), material) << "material and appearance are fixed when the view is made";
    // The radius is what update() does carry over to a view that already exists.
    EXPECT_EQ(view.cornerRadius(), 12);
}

TEST(BarLook, GlassIsCutToItsCornerRadius) {
    // (3.5, 3.5) lies outside a capsule's corner in 120 x 36 but inside a 10-point corner.
    struct Case {
        std::optional<double> radius;
        bool cornerCovered;
    };
    // With a circular corner of radius 18 the centre is (18, 18), and the probe at (3.5, 3.5) is
    // about 20.5 points away, outside. With radius 10 the centre is (10, 10) and the distance
    // about 9.2, inside. The radius of 40 must give the capsule again, not a larger cut.
    for (const Case& c : std::vector<Case>{{std::nullopt, false}, {10, true}, {40, false}, {18, false}}) {
        CapsuleEffectView view =
            LegacyGlassView{GlassMaterial::popover, std::nullopt, c.radius}.makeView(false);
        const QImage image =
            render(120, 36, 2, [&](QPainter& painter) { view.draw(painter, QRectF(0, 0, 120, 36)); });
        EXPECT_EQ(at(image, 3.5, 3.5).alpha() > 0, c.cornerCovered) << c.radius.value_or(-1);
        // This probe lies outside even the smallest corner tested: about 13.8 points from the
        // centre of a corner of radius 10.
        EXPECT_EQ(at(image, 0.25, 0.25).alpha(), 0) << c.radius.value_or(-1);
        EXPECT_NEAR(at(image, 60, 18).alphaF(), 0.86, 0.01) << "the light material's tint";
    }

    // One view is used for both draws below, so that an empty first draw is shown to leave nothing
    // behind that spoils a later one. No layout() call is needed before draw().
    CapsuleEffectView view =
        LegacyGlassView{GlassMaterial::popover, std::nullopt, std::nullopt}.makeView(false);
    const QImage empty =
        render(10, 10, 2, [&](QPainter& painter) { view.draw(painter, QRectF(0, 0, 0, 0)); });
    EXPECT_EQ(maxAlpha(empty), 0);
    const QImage later =
        render(100, 30, 2, [&](QPainter& painter) { view.draw(painter, QRectF(0, 0, 100, 30)); });
    EXPECT_GT(at(later, 50, 15).alpha(), 200) << "the first real size makes the mask";
    EXPECT_EQ(view.maskRadius(), 15);
}

TEST(BarLook, ChromeIsMetalWithASharpBreakAndLiftsOnlyAsABackground) {
    // The capsule ends at 41 of the 50 points, which leaves room below it for the shadow to be
    // drawn and probed at 43.
    const QRectF capsule(10, 5, 100, 36);
    const QImage lifted = render(
        120, 50, 2, [&](QPainter& painter) { drawChromeCapsule(painter, capsule, std::nullopt, true); });
    // A radius of 18 is half of the capsule's height of 36, so the plate has the same outline as
    // the capsule above and both can share the probes.
    const QImage plate = render(
        120, 50, 2, [&](QPainter& painter) { drawBarPlate(painter, capsule, Theme::chrome, 18, false); });
    struct Probe {
        double location; // down the capsule, 0 at the top and 1 at the bottom
        double red, green, blue;
    };
    // Just above and just below the two stops 0.02 apart.
    for (const Probe& p : std::vector<Probe>{{0.47, 0.865, 0.884, 0.914}, {0.53, 0.727, 0.756, 0.805}}) {
        // The two probes fall at 5 + 0.47 x 36 = 21.92 and 5 + 0.53 x 36 = 24.08. Red drops from
        // 0.865 to 0.727 within those 2.16 points, which a smooth gradient over the whole height
        // would not do.
        const double y = capsule.top() + p.location * capsule.height();
        for (const QImage* image : {&lifted, &plate}) {
            const QColor color = at(*image, 60, y);
            EXPECT_EQ(color.alpha(), 255) << p.location;
            EXPECT_NEAR(color.redF(), p.red, 0.015) << p.location;
            EXPECT_NEAR(color.greenF(), p.green, 0.015) << p.location;
            EXPECT_NEAR(color.blueF(), p.blue, 0.015) << p.location;
        }
    }
    // The 0.75-point edge darkens the bottom against the fill just above it.
    EXPECT_LT(at(lifted, 60, capsule.bottom() - 0.25).redF(), 0.7);
    // Three points up is clear of the edge line, so this reads the fill itself and shows that the
    // darker value comes from the edge.
    EXPECT_GT(at(lifted, 60, capsule.bottom() - 3).redF(), 0.85);
    // The bar's capsule casts its shadow 2 points down; the plate's capsule casts none.
    const QColor shadow = at(lifted, 60, capsule.bottom() + 2);
    EXPECT_GT(shadow.alpha(), 10);
    EXPECT_EQ(shadow.red(), 0);
    EXPECT_EQ(at(plate, 60, capsule.bottom() + 2).alpha(), 0);

    BarBackground background;
    const QImage bar = render(120, 50, 2, [&](QPainter& painter) {
        background.paint(painter, capsule, {Theme::chrome, std::nullopt, false}, BarEnvironment{}, [] {});
    });
    // Comparing whole images also proves that the background adds no extra layer of its own, which
    // single probes could miss.
    EXPECT_EQ(bar, lifted) << "the chrome background is the lifted capsule and nothing above the content";
    // The chrome path must not create a glass view that it would never draw.
    EXPECT_EQ(background.glass(), nullptr);
}

TEST(BarLook, MidnightWithoutItsInnerFillIsTheTintedGlassAlone) {
    // Keyed by the omit flag: true is the glass alone, false is the glass with the fill on top.
    std::map<bool, double> centre;
    for (const bool omit : {false, true}) {
        BarBackground background;
        const QImage image = render(120, 36, 2, [&](QPainter& painter) {
            background.paint(painter, QRectF(0, 0, 120, 36), {Theme::midnight, std::nullopt, omit},
                             BarEnvironment{}, [] {});
        });
        centre[omit] = at(image, 60, 18).alphaF();
    }
    // The glass at 0.78 over the shadow catcher's shade; the fill at 0.6 covers most of what shows through.
    EXPECT_NEAR(centre[true], 0.78, 0.05);
    // A fill of 0.6 lets 0.4 of the remaining transparency through: from 0.78 that gives 1 - 0.22
    // x 0.4 = 0.912. Using the measured value instead of 0.78 keeps the shade under the glass out
    // of this check.
    EXPECT_NEAR(centre[false], 1 - (1 - centre[true]) * 0.4, 0.02);
}

TEST(BarLook, BlurSpreadsCoverageEvenlyAndKeptLayersMatchFreshOnes) {
    for (const qreal ratio : {1.0, 2.0}) {
        // A 4-point opaque square blurred by 3 points keeps its weight, spreads evenly both ways and
        // stays a valid premultiplied image.
        QImage image = BarPainting::layer(QSizeF(30, 30), ratio);
        {
            // The inner scope ends the painter before blur() works on the same image's pixels.
            QPainter painter(&image);
            painter.fillRect(QRectF(13, 13, 4, 4), QColor(255, 128, 0));
        }
        BarPainting::blur(image, 3);
        double weight = 0;
        bool premultiplied = true;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // For a premultiplied image pixel() returns the stored values, so no colour
                // channel may exceed alpha. Blue is not tested because the square has none.
                const QRgb pixel = image.pixel(x, y);
                weight += qAlpha(pixel);
                premultiplied =
                    premultiplied && qRed(pixel) <= qAlpha(pixel) && qGreen(pixel) <= qAlpha(pixel);
            }
        // The square covers 16 square points, which is 16 pixels at ratio 1 and 64 at ratio 2,
        // each with an alpha of 255. The sum of all alphas may differ from that by 6 percent.
        EXPECT_NEAR(weight / (255 * 16 * ratio * ratio), 1, 0.06) << ratio;
        EXPECT_TRUE(premultiplied) << ratio;
        const int last = image.width() - 1;
        const int middle = image.height() / 2;
        // The square is centred in the image, so a pixel and its mirror must match exactly. At
        // ratio 1 that is column 7 against column 22, at ratio 2 column 22 against column 37. A
        // blur that drifts to one side fails here.
        EXPECT_EQ(image.pixel(middle - 8, middle), image.pixel(last - (middle - 8), middle)) << ratio;
        EXPECT_EQ(image.pixel(middle, middle - 8), image.pixel(middle, last - (middle - 8))) << ratio;
        EXPECT_GT(qAlpha(image.pixel(middle, middle)), 0);
        EXPECT_LT(qAlpha(image.pixel(middle, middle)), 255) << "the peak softens";
    }

    // The same shape drawn twice (the second time from the kept layer), at two opacities of one
    // colour, and once afresh.
    auto glow = [](const std::string& key, double opacity) {
        return render(80, 50, 2, [&](QPainter& painter) {
            BarPainting::drawBlurred(
                painter, QRectF(10, 10, 60, 30), 5, QPointF(0, 2), QColor::fromRgbF(0, 0.5f, 1, opacity),
                [](QPainter& inner) {
                    // Black only marks where the shape is. The result takes the colour passed
                    // above, as the blue of 255 read further down shows.
                    inner.fillPath(BarPainting::capsule(QRectF(10, 10, 60, 30)), Qt::black);
                },
                key);
        });
    };
    const QImage fresh = glow("", 0.5);
    EXPECT_EQ(glow("test capsule", 0.5), fresh);
    EXPECT_EQ(glow("test capsule", 0.5), fresh);
    // The kept layer comes from draws at 0.5, but that opacity must not stick to it: at 0.25 the
    // middle has to come out with half the alpha.
    const QImage fainter = glow("test capsule", 0.25);
    EXPECT_NEAR(at(fainter, 40, 27).alphaF(), at(fresh, 40, 27).alphaF() / 2, 0.01);
    EXPECT_EQ(at(fresh, 40, 27).blue(), 255);
}

// A bar that grows frame by frame leaves a new layer of its own size at every frame: the kept layers
// stay within both bounds, the ones used last stay, and the newest stays even when it alone passes
// the bytes.
TEST(BarLook, KeptBlurLayersStayWithinTheirCountAndBytes) {
    auto key = [](double width) { return BlurKey{"bar shape capsule", width, 40, 6, 1, 0xFF000000U}; };
    auto layer = [](int width) { return QImage(width, 66, QImage::Format_ARGB32_Premultiplied); };
    BlurCache cache(8, 300'000); // a 226-pixel layer takes 59,664 bytes: five fit
    // Frame n uses a key of width 200 + n and a layer 226 + n pixels wide, so no key repeats and
    // every insert adds a new layer.
    for (int frame = 0; frame < 40; ++frame) {
        cache.insert(key(200 + frame), layer(226 + frame));
        if (frame % 3 == 0) {
            // Finding a layer counts as using it. At most three inserts lie between two finds, so
            // this layer stays while newer ones that nobody asked for are dropped.
            ASSERT_NE(cache.find(key(200)), nullptr) << "used at every third frame";
        }
        EXPECT_LE(cache.bytes(), 300'000u) << frame;
        EXPECT_LE(cache.count(), 8u) << frame;
    }
    // A layer takes 264 bytes for each pixel of width, so the bound holds 1,136 pixels of width.
    // The layers 265, 264, 263 and the often used 226 add up to 1,018. One more of 262 would pass
    // the bound, so bytes and not the count of 8 decide.
    EXPECT_EQ(cache.count(), 4u);
    ASSERT_NE(cache.find(key(239)), nullptr);
    EXPECT_EQ(cache.find(key(239))->width(), 265);
    EXPECT_NE(cache.find(key(200)), nullptr);
    EXPECT_EQ(cache.find(key(230)), nullptr);

    // The byte bound of 1 MiB is far above what ten narrow layers need, so here the count alone
    // drives layers out and the last three remain.
    BlurCache small(3, 1 << 20);
    for (int width = 1; width <= 10; ++width)
        small.insert(key(width), layer(width));
    EXPECT_EQ(small.count(), 3u);
    EXPECT_EQ(small.bytes(), static_cast<std::size_t>((8 + 9 + 10) * 66 * 4));

    // This layer takes 1,320,000 bytes against a bound of 300,000. All the older layers go, yet
    // the new one stays, so the caller still gets an image to paint.
    const QImage& huge = cache.insert(key(5000), layer(5000));
    EXPECT_EQ(huge.width(), 5000);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.bytes(), static_cast<std::size_t>(huge.sizeInBytes()));
}

// A tall rounded rectangle's shadow, blurred for a shorter one and stretched at its middle row,
// lands on every pixel the whole layer would, on a body of any colour, also from the kept layer.
TEST(BarLook, ATallShapesShadowFromItsBandIsTheWholeLayersShadow) {
    // The cases vary what could shift the band by a pixel: the ratio, bounds that fall between
    // pixels, a blur of zero and a shape too short for a band.
    const struct {
        QRectF bounds;
        double corner;
        double blur;
        qreal ratio;
        QColor color;
    } cases[] = {
        {{10, 10, 500, 330}, 20, 6, 1, QColor::fromRgbF(0, 0, 0, 0.18f)},
        {{10, 10, 500, 330}, 20, 6, 2, QColor::fromRgbF(0, 0, 0, 0.18f)},
        {{10.5, 7.25, 200, 161.5}, 12, 3, 1.5, QColor::fromRgbF(0.2f, 0.4f, 1, 0.5f)},
        {{12, 12, 120, 300}, 8, 0, 1, QColor::fromRgbF(0, 0, 0, 0.3f)},
        // Too short to leave rows out: drawn whole.
        {{10, 10, 100, 60}, 20, 6, 1, QColor::fromRgbF(0, 0, 0, 0.22f)},
    };
    for (const auto& c : cases) {
        const auto path = [&](const QRectF& rect) { return BarPainting::continuousRect(rect, c.corner); };
        // The extra 40 points to the right and below keep the blurred edge and the offset of 2
        // inside the image, so the comparison covers the shadow's outer rim too.
        const QSizeF canvas(c.bounds.right() + 40, c.bounds.bottom() + 40);
        const auto shadow = [&](bool band) {
            return render(canvas.width(), canvas.height(), c.ratio, [&](QPainter& painter) {
                painter.fillRect(QRectF(QPointF(0, 0), canvas), QColor(200, 210, 220));
                if (band)
                    BarPainting::drawBlurredBand(
                        painter, c.bounds, c.corner * 1.28, c.blur, QPointF(0, 2), c.color,
                        [&](QPainter& inner, const QRectF& rect) { inner.fillPath(path(rect), Qt::black); },
                        "test band");
                else
                    BarPainting::drawBlurred(
                        painter, c.bounds, c.blur, QPointF(0, 2), c.color,
                        [&](QPainter& inner) { inner.fillPath(path(c.bounds), Qt::black); });
            });
        };
        const QImage whole = shadow(false);
        const auto context = ::testing::Message() << c.bounds.height() << " high at ratio " << c.ratio;
        // All the cases share one key string, so a kept layer must also be told apart by its other
        // properties. The first two cases differ only in ratio: if that were ignored, the second
        // would be given the layer of the first.
        for (int round = 0; round < 2; ++round) {
            const QImage band = shadow(true);
            // The loops below read both images by the size of the whole one, so unequal sizes have
            // to end the test first.
            ASSERT_EQ(band.size(), whole.size()) << context;
            // Counting the pixels gives one message with the extent of the damage instead of one
            // failure for each pixel.
            int differing = 0;
            for (int y = 0; y < whole.height(); ++y)
                for (int x = 0; x < whole.width(); ++x)
                    differing += band.pixel(x, y) != whole.pixel(x, y);
            EXPECT_EQ(differing, 0) << context << (round == 0 ? ", blurred" : ", kept");
        }
    }
}

TEST(BarLook, ColourTileAtEveryPixelRatio) {
    const ActionTile tile{IconSpec::symbol("plus"), std::nullopt, "builtin.copy", false, 40};
    // For a side of 40 the corner comes to 0.29 of the side, the glyph to 0.58 of it, and the
    // glyph's width to the side less 4.
    EXPECT_DOUBLE_EQ(tile.cornerRadius(), 11.6);
    EXPECT_DOUBLE_EQ(tile.glyph().size, 23.2);
    EXPECT_EQ(tile.glyph().width, 36);
    for (const qreal ratio : {1.0, 2.0, 4.0}) {
        const QImage image = render(40, 40, ratio, [&](QPainter& painter) {
            tile.draw(painter, QRectF(0, 0, 40, 40), Qt::black, velmo::testing::emptyIconStore());
        });
        // The glyph of 23.2 points around the centre ends near 31.6, so a probe at 38 reads the
        // tile's own colour.
        const QColor base = at(image, 20, 38);
        EXPECT_NEAR(base.redF(), 0.92, 0.02) << ratio;
        EXPECT_NEAR(base.greenF(), 0.37, 0.02) << ratio;
        EXPECT_NEAR(base.blueF(), 0.62, 0.02) << ratio;
        EXPECT_EQ(at(image, 0, 0).alpha(), 0) << "rounded corner, ratio " << ratio;
        const QColor glyph = at(image, 19.5, 19.5);
        // The smallest of the four channels is enough: if it is above 235, the pixel is both near
        // white and near opaque.
        EXPECT_GT(std::min({glyph.red(), glyph.green(), glyph.blue(), glyph.alpha()}), 235)
            << "white glyph, ratio " << ratio;
    }
}

TEST(BarLook, PlatesAndDots) {
    const ExtensionPlate plate{std::nullopt, std::nullopt, "x", 32};
    EXPECT_EQ(plate.plateRadius(), 10);
    EXPECT_EQ(plate.innerSide(), 28);
    EXPECT_EQ(plate.plainIconSize(), 18);
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ((ExtensionTile{std::nullopt, std::nullopt, "x", 20}.plainIcon().size), 16);
    // A title-less icon string of blanks counts as no icon and gets the puzzle piece symbol.
    EXPECT_EQ(extensionIcon(std::string("  ")), IconSpec::symbol("puzzlepiece.extension"));

    // An emoji leaves the tile neutral, while a text icon of the same size does not.
    const ActionTile emoji{*IconSpec::parse("😀"), std::nullopt, "x", false, 24};
    EXPECT_TRUE(emoji.isNeutral());
    EXPECT_FALSE((ActionTile{*IconSpec::parse("text:A"), std::nullopt, "x", false, 24}.isNeutral()));

    const ColorDot dot{ColorButton{SearchBadge{"A", 0xFF8000, false}, false}, false, 20};
    const QImage image = render(24, 24, 2, [&](QPainter& painter) {
        dot.draw(painter, QRectF(0, 0, 24, 24), BarEnvironment{}, velmo::testing::emptyIconStore());
    });
    // The dot is 20 of the 24 points wide. At 5 points across the probe is inside it but away from
    // the middle, and there 0xFF8000 must arrive unchanged as 255, 128, 0.
    const QColor fill = at(image, 5, 12);
    EXPECT_EQ(fill.red(), 255);
    EXPECT_EQ(fill.green(), 128);
    EXPECT_EQ(fill.blue(), 0);
}

TEST(BarLook, FilledBadgeIsClearUnderItsGlyph) {
    IconSpec spec = IconSpec::symbol("plus");
    spec.circle = true;
    spec.filled = true;
    const IconView view{spec, std::nullopt, 32, std::nullopt};
    const QImage image = render(36, 36, 2, [&](QPainter& painter) {
        view.draw(painter, QRectF(0, 0, 36, 36), Qt::black, velmo::testing::emptyIconStore());
    });
    EXPECT_LT(at(image, 18, 18).alpha(), 30) << "the glyph cuts through the badge";
    // The probe sits on the diagonal, between the arms of the plus, about 11 points from the
    // centre and so within the circle's radius of 16. The last probe is about 22 points away and
    // falls outside.
    EXPECT_GT(at(image, 10, 10).alpha(), 220) << "the badge stays filled around it";
    EXPECT_EQ(at(image, 2.5, 2.5).alpha(), 0) << "outside the circle";
}

// A text icon too long for its tile, even at its least size, keeps its beginning and ends in an
// ellipsis inside the tile instead of being cut through at both edges.
TEST(BarLook, ATextIconLongerThanItsTileEndsInAnEllipsis) {
    // The tile stands inside a larger image, so text that runs past its edges would be painted
    // there rather than be cut by the image's border.
    const QRectF tile(20, 10, 40, 40);
    const QImage image = render(80, 60, 2, [&](QPainter& painter) {
        drawIconText(painter, QStringLiteral("WWWWWWWWWWWWWWWWWWWW"), tile.center(), 20, tile.width(), false,
                     false, Qt::black);
    });
    // Counts the samples with visible ink in one column of the tile. Half a point is one pixel at
    // ratio 2, and the limit of 60 leaves out the faint rims of letters.
    const auto inkIn = [&](double x) {
        int ink = 0;
        for (double y = tile.top(); y < tile.bottom(); y += 0.5)
            ink += at(image, x, y).alpha() > 60;
        return ink;
    };
    EXPECT_EQ(inkIn(tile.left() + 0.25), 0) << "cut at the leading edge";
    EXPECT_EQ(inkIn(tile.right() - 0.25), 0) << "cut at the trailing edge";
    // Without this count an empty image would pass both edge checks. More than 20 of the 80
    // columns must hold ink.
    int inked = 0;
    for (double x = tile.left(); x < tile.right(); x += 0.5)
        inked += inkIn(x) > 0;
    EXPECT_GT(inked, 20) << "nothing drawn";
}

TEST(IconContent, TextSizesLettersAndKeys) {
    struct Case {
        std::string text;
        double scale;
    };
    // Only the second text gets the larger scale. The third is not plain ASCII either but stays at
    // 0.8, so the rule cannot simply be to look for bytes beyond ASCII.
    for (const Case& c : std::vector<Case>{{"A", 0.8},
                                           {"\xF0\x9F\x98\x80", 0.92},
                                           {"\xE2\x9D\xA4\xEF\xB8\x8F", 0.8},
                                           {"AB", 0.8},
                                           {"", 0.8}})
        EXPECT_EQ(IconContent::textScale(c.text), c.scale) << c.text;

    struct Letter {
        std::string icon;
        std::string letter;
    };
    // The letter is taken from the icon's own name, in upper case: the file name without its
    // folders, the part after the icon set, or the start of the symbol's name. Inline SVG and
    // image data have no name and give a question mark.
    for (const Letter& c : std::vector<Letter>{{"file:../icons/zap.png", "Z"},
                                               {"iconify:mdi:Home", "H"},
                                               {"svg:<svg/>", "?"},
                                               {"data:image/png;base64,AAAA", "?"},
                                               {"symbol:no.such.symbol", "N"}})
        EXPECT_EQ(IconContent::fallbackLetter(*IconSpec::parse(c.icon)), c.letter) << c.icon;

    IconSpec shaped = IconSpec::symbol("star");
    shaped.square = true;
    EXPECT_DOUBLE_EQ(IconContent::glyphBox(shaped, 16), 0.62 * 16);
    // The package folder becomes part of the key, so equal relative paths in two packages do not
    // share an entry. An Iconify name means the same everywhere and needs no folder.
    EXPECT_EQ(IconContent::cacheKey(*IconSpec::parse("file:a/b.png"), std::filesystem::path("/pkg")),
              "file:/pkg/a/b.png");
    EXPECT_EQ(IconContent::cacheKey(*IconSpec::parse("iconify:mdi:home"), std::nullopt), "iconify:mdi:home");
}

TEST(IconContent, SymbolsOfTheProgramDrawFromShippedIcons) {
    for (const char* name : {"doc.on.doc", "scissors", "puzzlepiece.extension", "plus", "checkmark",
                             "minus.circle.fill", "magnifyingglass", "wrench.and.screwdriver"}) {
        const auto icon = IconContent::symbolIcon(name);
        // The pair is read on the next line, so a symbol without an entry must stop the test. An
        // entry alone is not enough either: the icon it names has to be found in the local set.
        ASSERT_TRUE(icon) << name;
        EXPECT_TRUE(IconifyLocal::svg(icon->first, icon->second)) << name;
    }
    EXPECT_FALSE(IconContent::symbolIcon("no.such.symbol"));
}

TEST(IconContent, SVGFromOutsideFollowsNoLinks) {
    struct Case {
        std::string svg;
        // No value means the whole SVG is refused. Otherwise this is the exact text expected back,
        // in which an emptied link keeps its element and its other attributes.
        std::optional<std::string> safe;
    };
    // Embedded data links stay, and the tag name is matched whole, so "imagery" is left alone.
    // Text with a document type, an unquoted link or no SVG at all is refused rather than
    // repaired. In the last case the spaces alone fill the limit and the tags pass it by 11 bytes.
    const std::vector<Case> cases = {
        {"<svg><image href=\"file:///etc/passwd\"/></svg>", "<svg><image href=\"\"/></svg>"},
        {"<svg><svg:image xlink:href = 'http://x/y.png' width='4'/></svg>",
         "<svg><svg:image xlink:href='' width='4'/></svg>"},
        {"<svg><image href=\"data:image/png;base64,AAAA\"/></svg>",
         "<svg><image href=\"data:image/png;base64,AAAA\"/></svg>"},
        {"<svg><imagery href=\"x\"/></svg>", "<svg><imagery href=\"x\"/></svg>"},
        {"<!DOCTYPE svg [<!ENTITY e \"<image href='/x'/>\">]><svg>&e;</svg>", std::nullopt},
        {"<svg><image href=x/></svg>", std::nullopt},
        {"plain text", std::nullopt},
        {"<svg>" + std::string(IconContent::maxSVGBytes, ' ') + "</svg>", std::nullopt},
    };
    // The message is cut to 80 characters because the last case would otherwise print an SVG of
    // the full size limit.
    for (const Case& c : cases)
        EXPECT_EQ(IconContent::safeSVG(c.svg), c.safe) << c.svg.substr(0, 80);
}
