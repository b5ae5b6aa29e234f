/*
 * Paints the bar's effects from values that are already worked out; nothing here keeps state or
 * time. The public functions build on a few helpers: a capsule stroke, a blurred copy of that
 * stroke for glows, and a tilted gradient band. The order inside a function matters: what may
 * spill over the item is drawn before the capsule clip is set, and what must stay inside comes
 * after it. The painter's state is restored after each drawing, so effects can be layered in any
 * order. Blurred parts go through `BarPainting::drawBlurred`, whose cache keys name the shape
 * drawn.
 */
#include "Velmo/Bar/BarEffectViews.h"

#include <QLinearGradient>
#include <cmath>
#include <string>

namespace velmo {

namespace BarEffectViews {

namespace {

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with opacity
// 0.5 ends at 0.25. Opacity outside 0 to 1 is clamped first.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0) * color.alphaF()));
    return color;
}

void strokeCapsule(QPainter& painter, const QRectF& rect, double lineWidth, const QBrush& brush) {
    BarPainting::strokeInside(painter, BarShape{}, rect, lineWidth, brush);
}

// The stroke is drawn in plain black because `drawBlurred` keeps only its coverage and applies
// `color` itself. The line width belongs in the key: size, radius and colour are compared
// separately, but two widths on equal rectangles would otherwise share one layer.
void glowOfStroke(QPainter& painter, const QRectF& rect, double lineWidth, double radius,
                  const QColor& color) {
    BarPainting::drawBlurred(
        painter, rect, radius, QPointF(0, 0), color,
        [&](QPainter& inner) { strokeCapsule(inner, rect, lineWidth, Qt::black); },
        "capsule stroke " + std::to_string(lineWidth));
}

// A rotated band filled across with transparent, c1, c2, c1, transparent.
void drawBand(QPainter& painter, const QPointF& center, const QSizeF& size, double angle, const QColor& c1,
              const QColor& c2) {
    // The origin moves to the centre before the rotation, so the band, laid out symmetrically
    // about zero, turns around its own middle. `angle` is in radians, while QPainter takes
    // degrees.
    painter.save();
    painter.translate(center);
    painter.rotate(angle * 180 / M_PI);
    const QRectF band(-size.width() / 2, -size.height() / 2, size.width(), size.height());
    QLinearGradient gradient(band.left(), 0, band.right(), 0);
    // The ends are `c1` without alpha, so the band fades out at both sides instead of showing a
    // hard edge.
    gradient.setColorAt(0, withOpacity(c1, 0));
    gradient.setColorAt(0.25, c1);
    gradient.setColorAt(0.5, c2);
    gradient.setColorAt(0.75, c1);
    gradient.setColorAt(1, withOpacity(c1, 0));
    painter.fillRect(band, gradient);
    painter.restore();
}

} // namespace

void drawShining(QPainter& painter, const QRectF& item, const BarEffects::ShiningLook& look,
                 const QColor& accent) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The glow goes first so that the crisp outline lies on top of it.
    if (look.glowOpacity > 0) glowOfStroke(painter, item, 1.2, 5, withOpacity(accent, look.glowOpacity));
    strokeCapsule(painter, item, 1.2, withOpacity(accent, look.outlineOpacity));
    if (look.sheen) {
        const BarEffects::SheenBand& band = *look.sheen;
        // Set only now, since the glow above reaches outside the capsule and would be cut off.
        // Intersecting keeps a clip the caller may have set.
        painter.setClipPath(BarPainting::capsule(item), Qt::IntersectClip);
        // The band's centre is given relative to the item's top left corner, hence the shift into
        // the painter's points.
        drawBand(painter, item.topLeft() + QPointF(band.center.x, band.center.y),
                 QSizeF(band.size.width, band.size.height), band.angle, BarPainting::color(band.c1),
                 BarPainting::color(band.c2));
    }
    painter.restore();
}

void drawGhostOutline(QPainter& painter, const QRectF& item, const BarEffects::GhostLook& look,
                      const QColor& accent) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (look.glowOpacity > 0) glowOfStroke(painter, item, 1.5, 6, withOpacity(accent, look.glowOpacity));
    strokeCapsule(painter, item, 1.5, withOpacity(accent, look.outlineOpacity));
    painter.restore();
}

void drawDragShadow(QPainter& painter, const QRectF& item) {
    // The key can be the bare shape name because `drawBlurred` adds the size to it: items of equal
    // size share one layer wherever they stand.
    BarPainting::drawBlurred(
        painter, item, 8, QPointF(0, 3), QColor::fromRgbF(0, 0, 0, 0.35f),
        [&](QPainter& inner) { inner.fillPath(BarPainting::capsule(item), Qt::black); }, "capsule");
}

void drawRemovalBadge(QPainter& painter, const QRectF& item, bool rightToLeft) {
    const double side = 13;
    // Puts the disc's centre 3 points beyond the corner. With the item's right edge at 100, x is
    // 100 - 6.5 + 3 = 96.5 and the centre 103; right to left, a left edge at 0 gives -9.5 and a
    // centre of -3.
    const double x = rightToLeft ? item.left() - side / 2 - 3 : item.right() - side / 2 + 3;
    const QRectF disc(x, item.top() - side / 2 - 3, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(disc);
    painter.fillPath(circle, QColor::fromRgbF(1.0f, 0.23f, 0.19f));
    // The minus is 7.28 by 1.8 points; subtracting half of each from the disc's centre keeps it in
    // the middle.
    painter.fillRect(QRectF(disc.center().x() - side * 0.28, disc.center().y() - 0.9, side * 0.56, 1.8),
                     Qt::white);
    painter.restore();
}

void drawRipple(QPainter& painter, const QPointF& center, const QRectF& slot, double scale, double opacity,
                const QColor& primary) {
    if (opacity <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(BarPainting::capsule(slot), Qt::IntersectClip);
    const double radius = 32 * scale;
    QPainterPath circle;
    circle.addEllipse(center, radius, radius);
    // Even at full opacity the ripple covers only 30 percent, so the slot's content shows through.
    painter.fillPath(circle, withOpacity(primary, 0.3 * opacity));
    painter.restore();
}

void drawClickShine(QPainter& painter, const QRectF& slot, double progress, double rim, bool lightBar) {
    const double w = slot.width();
    const double h = slot.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(BarPainting::capsule(slot), Qt::IntersectClip);
    const QColor c1 = lightBar ? BarPainting::color(BarPalette::blueTint.withAlpha(0.55))
                               : QColor::fromRgbF(1, 1, 1, 0.85f);
    const QColor c2 = lightBar ? QColor::fromRgbF(1, 1, 1, 0.95f) : QColor(Qt::white);
    // The band travels from 1.2 slot widths left of the centre to 1.2 right of it. On a slot 100
    // wide and 30 high, progress 0, 0.5 and 1 give offsets of -120, 0 and 120, so it starts and
    // ends outside the clip. The angle is 20 degrees; the height of 2.4 slots keeps the tilted
    // band's ends beyond the top and bottom.
    drawBand(painter, slot.center() + QPointF(w * (2 * progress - 1) * 1.2, 0), QSizeF(w * 0.5, h * 2.4),
             0.3490658503988659, c1, c2);
    if (rim > 0)
        strokeCapsule(
            painter, slot, 1.5,
            withOpacity(lightBar ? BarPainting::color(BarPalette::blueTint) : QColor(Qt::white), rim));
    painter.restore();
}

void drawShineSweep(QPainter& painter, const QRectF& slot, double shift, double opacity) {
    if (opacity <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(BarPainting::capsule(slot), Qt::IntersectClip);
    const double bandWidth = slot.width() * 0.55;
    // `shift` counts from the slot's centre. For a slot 100 wide the band is 55 wide, so it has
    // left the slot once the shift reaches 77.5 either way.
    const QRectF band(slot.center().x() + shift - bandWidth / 2, slot.top(), bandWidth, slot.height());
    QLinearGradient gradient(band.left(), 0, band.right(), 0);
    gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0));
    gradient.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, static_cast<float>(0.9 * opacity)));
    gradient.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    painter.fillRect(band, gradient);
    painter.restore();
}

void drawShineRing(QPainter& painter, const QRectF& highlight, const QColor& accent) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Unlike in the outlines above, the clip comes before the glow, so the blurred ring shows only
    // inwards.
    painter.setClipPath(BarPainting::capsule(highlight), Qt::IntersectClip);
    strokeCapsule(painter, highlight, 1, QColor::fromRgbF(1, 1, 1, 0.9f));
    glowOfStroke(painter, highlight, 4, 3, withOpacity(accent, 0.55));
    painter.restore();
}

QPainterPath spreadMask(const QPointF& origin, double radius) {
    QPainterPath path;
    // A radius of zero or less gives an empty path, which holds no point.
    if (radius > 0) path.addEllipse(origin, radius, radius);
    return path;
}

} // namespace BarEffectViews

} // namespace velmo
