#pragma once

// Drawing of the bar's effects over QPainter, from the values of `BarEffects`: the shining and
// ghost outlines with their glow, the sheen, the reorder drag's removal badge and shadow, the click
// ripple and click shine, the hover sweep and ring, and the spread reveal's mask. None of them takes
// pointer input. Rectangles are the item's (or the bar's) in points.
//
// Thread contract: main thread only.

#include "Velmo/Bar/BarPainting.h"
#include "VelmoLogic/Bar/BarEffects.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

namespace velmo {

namespace BarEffectViews {

// The accent outline of a shining item with its glow and, when present, the sheen clipped to the
// item's capsule.
void drawShining(QPainter& painter, const QRectF& item, const BarEffects::ShiningLook& look,
                 const QColor& accent);
// The ghost's pulsing outline and glow (the item itself is drawn at `look.itemOpacity` by its view).
void drawGhostOutline(QPainter& painter, const QRectF& item, const BarEffects::GhostLook& look,
                      const QColor& accent);
// The dragged item's shadow, drawn behind it.
void drawDragShadow(QPainter& painter, const QRectF& item);
// The red disc with a white minus at the item's top trailing corner, 3 points out each way.
void drawRemovalBadge(QPainter& painter, const QRectF& item, bool rightToLeft);
// The 64-point ripple circle centred on `center`, masked to the clicked slot's capsule.
void drawRipple(QPainter& painter, const QPointF& center, const QRectF& slot, double scale, double opacity,
                const QColor& primary);
// The band and rim of the click shine over the clicked slot.
void drawClickShine(QPainter& painter, const QRectF& slot, double progress, double rim, bool lightBar);
// The hover sweep band in an item's background, clipped to its capsule.
void drawShineSweep(QPainter& painter, const QRectF& slot, double shift, double opacity);
// The white and accent rings over the hovered item's highlight.
void drawShineRing(QPainter& painter, const QRectF& highlight, const QColor& accent);
// The spread reveal's mask: a circle of `radius` about the origin.
QPainterPath spreadMask(const QPointF& origin, double radius);

} // namespace BarEffectViews

} // namespace velmo
