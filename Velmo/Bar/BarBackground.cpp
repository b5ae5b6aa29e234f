/*
 * Paints the layers of the bar's themes, with colours from BarPalette and shapes from BarPainting.
 * BarBackground is the part with state: it keeps its glass view between frames and remakes it when
 * the material or appearance no longer fits. A caller runs paintBehind, draws the content, then
 * runs paintAbove with the same rectangle and style. The free functions keep nothing and paint a
 * whole capsule, plate or highlight in one call.
 */
#include "Velmo/Bar/BarBackground.h"

#include "Bar/BarPalette.h"

#include <QLinearGradient>
#include <string>

namespace velmo {

using Theme = BarAppearance::Theme;

namespace {

void fillShape(QPainter& painter, const BarShape& shape, const QRectF& rect, const QBrush& brush) {
    // Saved and restored so that the pen, brush and antialiasing set here do not leak into the
    // caller's drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawPath(BarPainting::shapePath(shape, rect));
    painter.restore();
}

// The key names the shape alone; size, blur and colour are passed separately. A radius of 8 is
// written as 8.000000, so radii that differ beyond the sixth decimal share a key.
void shadowOf(QPainter& painter, const BarShape& shape, const QRectF& rect, const BarColor& color,
              double radius, double down) {
    // The shape's layer is the same for every frame of one size, so its blur is kept.
    const std::string key = "bar shape " +
                            (shape.radius ? std::to_string(*shape.radius) : std::string("capsule")) +
                            " inset " + std::to_string(shape.insetAmount);
    // Between its corners a rounded rectangle is alike row by row, so its shadow comes from a
    // shorter band; a capsule's corners take its whole height, and it is blurred whole.
    const double edge =
        shape.radius ? [&] {
            // The edge runs from the top of the rectangle to where the corner's curve ends: an
            // outline starting 1 below the top with a corner run of 12 gives 13. A capsule 30 high
            // gives 15, its half height.
            const RoundedOutline outline = shape.outline({rect.x(), rect.y(), rect.width(), rect.height()});
            return outline.rect.y - rect.y() + BarPainting::continuousCornerRun(outline.cornerRadius);
        }()
                     : rect.height() / 2;
    BarPainting::drawBlurredBand(
        painter, rect, edge, radius, QPointF(0, down), BarPainting::color(color),
        [&](QPainter& inner, const QRectF& bounds) {
            // Draws into the bounds it is handed, not into rect, because a band can be shorter
            // than the full shape.
            inner.setPen(Qt::NoPen);
            inner.setBrush(Qt::black);
            inner.drawPath(BarPainting::shapePath(shape, bounds));
        },
        key);
}

LegacyGlassView glassFor(Theme theme, std::optional<double> radius) {
    // Midnight fixes a dark appearance whatever the desktop uses. The other glass leaves it
    // absent, so makeView goes by the environment.
    if (BarPalette::drawnTheme(theme) == Theme::midnight)
        return {GlassMaterial::hudWindow, GlassAppearance::darkAqua, radius};
    return {GlassMaterial::popover, std::nullopt, radius};
}

} // namespace

void BarBackground::paintBehind(QPainter& painter, const QRectF& rect, const BarBackgroundStyle& style,
                                const BarEnvironment& environment) {
    const BarShape shape{style.radius, 0};
    const Theme theme = BarPalette::drawnTheme(style.theme);
    if (theme == Theme::chrome) {
        // Chrome needs no glass. The view kept from an earlier theme stays, and can serve again if
        // that theme returns.
        drawChromeCapsule(painter, rect, style.radius, true);
        return;
    }
    shadowOf(painter, shape, rect, BarColor::black(0.18), 6, 2);
    const LegacyGlassView value = glassFor(theme, style.radius);
    // The desktop's darkness counts just when the appearance is absent: glass made in light mode
    // is remade when dark mode comes, midnight's is kept. A new radius alone does not remake the
    // view but goes through update.
    const bool sameMaterial = glassValue_ && glassValue_->material == value.material &&
                              glassValue_->appearance == value.appearance &&
                              (value.appearance || glassDark_ == environment.dark);
    if (!glass_ || !sameMaterial) {
        // This ends the old view, so a pointer got from glass() should not be relied on across a
        // paint.
        glass_.emplace(value.makeView(environment.dark));
        glassDark_ = environment.dark;
    } else {
        value.update(*glass_);
    }
    // Stored in both cases, so the next frame compares with what was last drawn.
    glassValue_ = value;
    glass_->draw(painter, rect);
    const BarPalette::GlassLayers layers = BarPalette::glass(theme, environment.dark, style.omitMidnightFill);
    if (layers.innerFill) fillShape(painter, shape, rect, BarPainting::color(*layers.innerFill));
}

void BarBackground::paintAbove(QPainter& painter, const QRectF& rect, const BarBackgroundStyle& style) const {
    const Theme theme = BarPalette::drawnTheme(style.theme);
    // Chrome's strokes were already painted below the content by drawChromeCapsule.
    if (theme == Theme::chrome) return;
    // No environment is handed in here, so the layers are asked for with dark off, and just the
    // hairline is used.
    const BarPalette::GlassLayers layers = BarPalette::glass(theme, false, style.omitMidnightFill);
    BarPainting::strokeInside(painter, BarShape{style.radius, 0}, rect, 0.5,
                              BarPainting::color(layers.hairline));
}

// Order matters: the shadow lies lowest, then the body, and the shine and edge strokes go over the
// fill that would otherwise cover them.
void drawChromeCapsule(QPainter& painter, const QRectF& rect, std::optional<double> radius, bool lifted) {
    const BarShape shape{radius, 0};
    if (lifted) shadowOf(painter, shape, rect, BarColor::black(0.22), 5, 2);
    QLinearGradient body(rect.topLeft(), rect.bottomLeft());
    body.setColorAt(0.0, QColor::fromRgbF(0.99f, 0.99f, 1.0f));
    // The close stops make a sharp break: on a capsule 100 high, red falls from 0.86 to 0.72
    // between 49 and 51, while each half shades slowly.
    body.setColorAt(0.49, QColor::fromRgbF(0.86f, 0.88f, 0.91f));
    body.setColorAt(0.51, QColor::fromRgbF(0.72f, 0.75f, 0.80f));
    body.setColorAt(1.0, QColor::fromRgbF(0.88f, 0.90f, 0.93f));
    fillShape(painter, shape, rect, body);
    // Ends at the middle of the height; below it the gradient keeps its last colour, which is
    // fully transparent, so the lower half gets no shine.
    QLinearGradient shine(rect.topLeft(), QPointF(rect.left(), rect.center().y()));
    shine.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.95f));
    shine.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    // Set in by 1 so that the 0.75 edge stroke, drawn last along the shape itself, does not cover
    // it.
    BarPainting::strokeInside(painter, shape.inset(1), rect, 1, shine);
    QLinearGradient edge(rect.topLeft(), rect.bottomLeft());
    edge.setColorAt(0, QColor::fromRgbF(0.80f, 0.82f, 0.86f));
    edge.setColorAt(1, QColor::fromRgbF(0.55f, 0.58f, 0.64f));
    BarPainting::strokeInside(painter, shape, rect, 0.75, edge);
}

void drawBarPlate(QPainter& painter, const QRectF& rect, Theme theme, double radius, bool dark) {
    if (BarPalette::drawnTheme(theme) == Theme::chrome) {
        drawChromeCapsule(painter, rect, radius, false);
        return;
    }
    const BarShape shape{radius, 0};
    const BarPalette::PlateLook look = BarPalette::plate(theme, dark);
    // A look whose shadow has alpha 0 skips the blur altogether.
    if (look.shadow.alpha > 0) shadowOf(painter, shape, rect, look.shadow, 1, 0.5);
    fillShape(painter, shape, rect, BarPainting::color(look.fill));
    BarPainting::strokeInside(painter, shape, rect, 0.5, BarPainting::color(look.stroke));
}

// Takes no radius: the highlight has the default shape whatever the corners of the bar. For chrome
// the dark flag has no effect, as its blues are fixed.
void drawBarHighlight(QPainter& painter, const QRectF& rect, Theme theme, bool dark) {
    const BarShape capsule;
    if (BarPalette::drawnTheme(theme) != Theme::chrome) {
        fillShape(painter, capsule, rect, BarPainting::color(BarPalette::highlight(theme, dark)));
        return;
    }
    QLinearGradient blue(rect.topLeft(), rect.bottomLeft());
    blue.setColorAt(0.0, QColor::fromRgbF(0.42f, 0.70f, 1.0f));
    blue.setColorAt(0.5, QColor::fromRgbF(0.12f, 0.45f, 0.95f));
    blue.setColorAt(1.0, QColor::fromRgbF(0.05f, 0.34f, 0.82f));
    fillShape(painter, capsule, rect, blue);
    BarPainting::strokeInside(painter, capsule, rect, 0.5, QColor::fromRgbF(1, 1, 1, 0.45f));
}

} // namespace velmo
