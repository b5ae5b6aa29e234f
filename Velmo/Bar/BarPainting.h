#pragma once

// The drawing kit of the bar's views over QPainter: continuous-corner outlines, strokes that lie
// inside their shape, blurred layers for shadows and glows, tinting, and the look the views read
// from the desktop at each draw (colour scheme, reduced motion, accent colour) together with the
// bar theme and colour-tiles switch their container hands down.
//
// Painters work in points; the device's pixel ratio decides how fine the pixels are, and every
// offscreen layer made here takes the painter's ratio so that it lines up pixel for pixel.
//
// Thread contract: main thread only (Qt painting and the desktop preferences).

#include "Bar/BarAppearance.h"
#include "Bar/BarPalette.h"
#include "Bar/BarShape.h"
#include "Platform/DesktopPreferences.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <functional>
#include <string>

namespace velmo {

// What a view inherits from its container and its desktop.
struct BarEnvironment {
    // The theme handed down; `auto` given to a view draws as `glass`.
    BarAppearance::Theme barTheme = BarAppearance::Theme::glass;
    bool colorTiles = true;
    bool dark = false;
    bool reduceMotion = false;
    QColor accent{0, 122, 255};

    // Scheme and motion from the desktop now, the accent from the application palette's highlight.
    static BarEnvironment read(const Platform::DesktopPreferences& preferences,
                               BarAppearance::Theme barTheme = BarAppearance::Theme::glass,
                               bool colorTiles = true);
    // Black in a light scheme, white in a dark one.
    QColor primary(double opacity = 1) const;
    // The theme the bar is drawn with: `auto` becomes `midnight` when dark, else `glass`.
    BarAppearance::Theme resolvedTheme() const { return BarAppearance::resolved(barTheme, dark); }
    // Chrome, or glass under a light scheme.
    bool isLightBar() const;
};

namespace BarPainting {

QColor color(const BarColor& value);

// A rounded rectangle with continuous corners (a capsule when the radius reaches half the shorter
// side).
QPainterPath continuousRect(const QRectF& rect, double radius);
// The most a corner of `continuousRect` with `radius` reaches along each of its edges.
double continuousCornerRun(double radius);
QPainterPath capsule(const QRectF& rect);
QPainterPath shapePath(const BarShape& shape, const QRectF& bounds);

// Butt caps, mitre joins, mitre limit 10.
QPen borderPen(const QBrush& brush, double lineWidth);
// Strokes `shape` inside its outline: the shape inset by half the line width, stroked.
void strokeInside(QPainter& painter, const BarShape& shape, const QRectF& bounds, double lineWidth,
                  const QBrush& brush);

// Device pixels per point of what `painter` draws now (the device's ratio times the scale of the
// painter's transformation).
qreal pixelRatio(const QPainter& painter);
// A transparent premultiplied layer of `size` points at `pixelRatio`.
QImage layer(const QSizeF& size, qreal pixelRatio);
// Three box passes approximating a Gaussian of `radius` points, over every channel.
void blur(QImage& image, double radius);
// Draws what `draw` paints (in the painter's points, inside `bounds`) onto a layer, keeps only its
// coverage in `tint`, blurs it by `radius` and composes it `offset` away: a shadow or glow. A
// non-empty `cacheKey` names what `draw` paints relative to `bounds`' top left corner for
// `bounds`' size: the blurred layer is then kept and reused for the same key, size, radius, colour
// (its opacity may differ) and pixel ratio.
void drawBlurred(QPainter& painter, const QRectF& bounds, double radius, const QPointF& offset,
                 const QColor& tint, const std::function<void(QPainter&)>& draw,
                 const std::string& cacheKey = {});
// `drawBlurred` of a shape that `draw` paints inside any rectangle of `bounds`' left edge, top and
// width, whose rows are all alike from `edge` points below that rectangle's top to `edge` points
// above its bottom (a rounded rectangle whose corners reach `edge` into it). A tall one is blurred
// for a shorter rectangle, whose middle row is drawn over the rows left out: the same pixels for a
// fraction of the layer, so a tall panel's first shadow costs little more than a short one's.
void drawBlurredBand(QPainter& painter, const QRectF& bounds, double edge, double radius,
                     const QPointF& offset, const QColor& tint,
                     const std::function<void(QPainter&, const QRectF&)>& draw, const std::string& cacheKey);
// Lets go of every blurred layer kept for reuse, once the bar that drew them has gone: each next
// bar draws at sizes of its own.
void dropKeptLayers();
// Keeps `image`'s coverage in `tint` (the template rendering of a glyph).
void tint(QImage& image, const QColor& tint);

} // namespace BarPainting

} // namespace velmo
