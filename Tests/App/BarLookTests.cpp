/*
 * Draws single pieces of the bar into off-screen images and reads colour and alpha back at chosen
 * points, then checks the plain functions that size, name and clean icon content. Drawing tests go
 * through two small helpers that take sizes and positions in points, so the same coordinates hold
 * at each pixel ratio. Pieces that need an image store share one that lives for the whole run.
 * Expected colours are mostly ranges, because edges and gradients are blended, while counters and
 * derived sizes are compared exactly.
 */
#include "Extension/IconifyLocal.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Support/PixelTesting.h"
#include "Velmo/Bar/BarBackground.h"
#include "Velmo/Bar/GlassCapsule.h"
#include "Velmo/Bar/IconContent.h"
#include "Velmo/Bar/IconView.h"
#include "Velmo/Bar/SeparatorGroove.h"
#include "Velmo/Bar/TileViews.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace velmo;
using Theme = BarAppearance::Theme;

namespace {

template <typename Draw> QImage render(double width, double height, qreal ratio, Draw&& draw) {
    return renderPoints(width, height, ratio, std::forward<Draw>(draw));
}

QColor at(const QImage& image, double x, double y) {
    return colorAt(image, x, y);
}

// Both objects are function statics, made on first use. The queue is declared before the store, so
// it is destroyed after it and the pointer kept in the options stays valid for the store's
// lifetime.
IconImageStore& emptyStore() {
    static ManualQueue queue;
    static IconImageStore store([] {
        IconImageStore::Options options;
        options.mainQueue = &queue;
        return options;
    }());
    return store;
}

} // namespace

// At ratio 4 the 2.5 points become 10 pixels: columns 0 to 3 are the dark line, 4 and 5 the clear
// gap, 6 to 9 the light line.
TEST(BarLook, GrooveIsADarkAndALightLineFadingAtTheEnds) {
    for (const bool rtl : {false, true}) {
        const QImage image = render(2.5, 18, 4, [&](QPainter& painter) {
            SeparatorGroove{Theme::glass, 18, false, rtl}.draw(painter, QPointF(0, 0));
        });
        ASSERT_EQ(image.width(), 10);
        const int middle = image.height() / 2;
        for (int column = 0; column < 10; ++column) {
            // Right to left the groove is mirrored, so column 0 reads pixel 9 and the same
            // expectations serve both directions.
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
            // No mirroring is needed here, since every column has to fade out at both ends; an
            // alpha of up to 3 in 255 is allowed.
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
        // The environment is read again after the scheme is set, so each pass draws with its own
        // dark value.
        const BarEnvironment environment = BarEnvironment::read(preferences);
        std::map<Theme, QImage> images;
        for (Theme theme : BarAppearance::allThemes) {
            // A new background for each theme, so nothing kept from drawing one can reach the
            // next.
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
        // Midnight must be dark and chrome light under both schemes; only glass is expected to
        // turn with the scheme, which the last comparison checks in both directions at once.
        EXPECT_LT(at(images[Theme::midnight], 60, 18).lightness(), 60);
        EXPECT_GT(at(images[Theme::chrome], 60, 8).lightness(), 200);
        EXPECT_EQ(at(images[Theme::glass], 60, 18).lightness() > 128, !dark);
    }
}

// The build counter runs through the whole test, so each expected count includes the earlier
// builds. A build needs a layout with a non-empty size and a size or radius that differs from the
// last one used.
TEST(BarLook, GlassMaskIsMadeOnlyForANewSizeOrRadius) {
    CapsuleEffectView view =
        LegacyGlassView{GlassMaterial::popover, std::nullopt, std::nullopt}.makeView(false);
    view.layout(QSizeF(0, 0));
    EXPECT_EQ(view.maskBuilds(), 0U) << "no mask for an empty view";
    view.layout(QSizeF(120, 36));
    EXPECT_EQ(view.maskBuilds(), 1U);
    // With no radius given, the mask takes half the height: 36 / 2 = 18.
    EXPECT_EQ(view.maskRadius(), 18);
    view.layout(QSizeF(120, 36));
    view.setCornerRadius(std::nullopt);
    view.layout(QSizeF(120, 36));
    EXPECT_EQ(view.maskBuilds(), 1U);
    view.setCornerRadius(18); // looks the same, but the radius changed
    view.layout(QSizeF(120, 36));
    EXPECT_EQ(view.maskBuilds(), 2U);
    // A radius of 40 is limited to 18, half the height, yet still counts as a new radius: this is
    // the third build.
    view.setCornerRadius(40);
    view.layout(QSizeF(120, 36));
    EXPECT_EQ(view.maskRadius(), 18);
    view.setCornerRadius(10);
    // Radius and size both change before a single layout, which costs one build and brings the
    // total to 4.
    view.layout(QSizeF(100, 30));
    EXPECT_EQ(view.maskRadius(), 10);
    EXPECT_EQ(view.maskBuilds(), 4U);

    const BarColor material = view.materialColor();
    LegacyGlassView{GlassMaterial::hudWindow, GlassAppearance::darkAqua, 12}.update(view);
    EXPECT_EQ(view.materialColor(), material) << "material and appearance are fixed when the view is made";
    EXPECT_EQ(view.cornerRadius(), 12);
}

TEST(BarLook, ColourTileAtEveryPixelRatio) {
    const ActionTile tile{IconSpec::symbol("plus"), std::nullopt, "builtin.copy", false, 40};
    // For a side of 40 the radius is 0.29 of it and the glyph 0.58.
    EXPECT_DOUBLE_EQ(tile.cornerRadius(), 11.6);
    EXPECT_DOUBLE_EQ(tile.glyph().size, 23.2);
    EXPECT_EQ(tile.glyph().width, 36);
    for (const qreal ratio : {1.0, 2.0, 4.0}) {
        const QImage image = render(40, 40, ratio, [&](QPainter& painter) {
            tile.draw(painter, QRectF(0, 0, 40, 40), Qt::black, emptyStore());
        });
        // Read 2 points above the bottom edge, where the glyph does not reach, to get the tile's
        // own colour.
        const QColor base = at(image, 20, 38);
        EXPECT_NEAR(base.redF(), 0.92, 0.02) << ratio;
        EXPECT_NEAR(base.greenF(), 0.37, 0.02) << ratio;
        EXPECT_NEAR(base.blueF(), 0.62, 0.02) << ratio;
        EXPECT_EQ(at(image, 0, 0).alpha(), 0) << "rounded corner, ratio " << ratio;
        const QColor glyph = at(image, 19.5, 19.5);
        // The smallest of the four channels is tested, so one check demands both white and opaque.
        EXPECT_GT(std::min({glyph.red(), glyph.green(), glyph.blue(), glyph.alpha()}), 235)
            << "white glyph, ratio " << ratio;
    }
}

TEST(BarLook, PlatesAndDots) {
    const ExtensionPlate plate{std::nullopt, std::nullopt, "x", 32};
    EXPECT_EQ(plate.plateRadius(), 10);
    EXPECT_EQ(plate.innerSide(), 28);
    EXPECT_EQ(plate.plainIconSize(), 18);
    EXPECT_EQ((ExtensionTile{std::nullopt, std::nullopt, "x", 20}.plainIcon().size), 16);
    // A name of nothing but spaces counts as no icon and gets the general extension symbol.
    EXPECT_EQ(extensionIcon(std::string("  ")), IconSpec::symbol("puzzlepiece.extension"));

    const ActionTile emoji{*IconSpec::parse("😀"), std::nullopt, "x", false, 24};
    EXPECT_TRUE(emoji.isNeutral());
    EXPECT_FALSE((ActionTile{*IconSpec::parse("text:A"), std::nullopt, "x", false, 24}.isNeutral()));

    const ColorDot dot{ColorButton{SearchBadge{"A", 0xFF8000, false}, false}, false, 20};
    const QImage image = render(24, 24, 2, [&](QPainter& painter) {
        dot.draw(painter, QRectF(0, 0, 24, 24), BarEnvironment{}, emptyStore());
    });
    // Read near the left side to keep off the badge's text; 0xFF8000 splits into 255, 128 and 0.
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
        view.draw(painter, QRectF(0, 0, 36, 36), Qt::black, emptyStore());
    });
    // The image starts out clear, so a low alpha at the centre means the glyph is a hole, not
    // paint in another colour. The point at 10, 10 lies on the diagonal, between the arms of the
    // plus.
    EXPECT_LT(at(image, 18, 18).alpha(), 30) << "the glyph cuts through the badge";
    EXPECT_GT(at(image, 10, 10).alpha(), 220) << "the badge stays filled around it";
    EXPECT_EQ(at(image, 2.5, 2.5).alpha(), 0) << "outside the circle";
}

TEST(IconContent, TextSizesLettersAndKeys) {
    struct Case {
        std::string text;
        double scale;
    };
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
    // The letter comes from the last part of a path or icon name, or the start of a symbol name,
    // in upper case. Inline content has no name to take it from and gives a question mark.
    for (const Letter& c : std::vector<Letter>{{"file:../icons/zap.png", "Z"},
                                               {"iconify:mdi:Home", "H"},
                                               {"svg:<svg/>", "?"},
                                               {"data:image/png;base64,AAAA", "?"},
                                               {"symbol:no.such.symbol", "N"}})
        EXPECT_EQ(IconContent::fallbackLetter(*IconSpec::parse(c.icon)), c.letter) << c.icon;

    IconSpec shaped = IconSpec::symbol("star");
    shaped.square = true;
    EXPECT_DOUBLE_EQ(IconContent::glyphBox(shaped, 16), 0.62 * 16);
    // A relative path is joined to the given folder in the key, so equal relative names in two
    // folders do not share a cache entry.
    EXPECT_EQ(IconContent::cacheKey(*IconSpec::parse("file:a/b.png"), std::filesystem::path("/pkg")),
              "file:/pkg/a/b.png");
    EXPECT_EQ(IconContent::cacheKey(*IconSpec::parse("iconify:mdi:home"), std::nullopt), "iconify:mdi:home");
}

TEST(IconContent, SymbolsOfTheProgramDrawFromShippedIcons) {
    for (const char* name : {"doc.on.doc", "scissors", "puzzlepiece.extension", "plus", "checkmark",
                             "minus.circle.fill", "magnifyingglass", "wrench.and.screwdriver"}) {
        const auto icon = IconContent::symbolIcon(name);
        // Stops here when the symbol is unknown, because the next line dereferences the result.
        // That line then checks that the mapped icon really is among the local ones.
        ASSERT_TRUE(icon) << name;
        EXPECT_TRUE(IconifyLocal::svg(icon->first, icon->second)) << name;
    }
    EXPECT_FALSE(IconContent::symbolIcon("no.such.symbol"));
}

TEST(IconContent, SVGFromOutsideFollowsNoLinks) {
    struct Case {
        std::string svg;
        std::optional<std::string> safe;
    };
    // An image's outside link is emptied and the image kept, while embedded data passes unchanged.
    // Whatever cannot be judged is refused whole: a document type with entities, which could bring
    // in an image by expansion, an unquoted link, or text that is no SVG. The last case exceeds
    // the limit by the 11 characters of its tags.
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
    for (const Case& c : cases)
        EXPECT_EQ(IconContent::safeSVG(c.svg), c.safe) << c.svg.substr(0, 80);
}
