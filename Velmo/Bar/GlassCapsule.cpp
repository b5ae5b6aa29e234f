/*
 * Draws a capsule as one translucent fill. `layout` works out the corner radius for a size and
 * keeps it until the size or the wanted radius changes; `draw` calls it first, then fills the
 * shape.
 */
#include "Velmo/Bar/GlassCapsule.h"

#include "Velmo/Bar/BarPainting.h"

#include <algorithm>

namespace velmo {

namespace {

BarColor tintOf(GlassMaterial material, bool dark) {
    if (material == GlassMaterial::hudWindow) return BarPalette::midnightBase.withAlpha(0.78);
    return dark ? BarColor{0.16, 0.16, 0.18, 0.86} : BarColor{0.97, 0.97, 0.98, 0.86};
}

} // namespace

CapsuleEffectView::CapsuleEffectView(GlassMaterial material, std::optional<GlassAppearance> appearance,
                                     bool dark)
    : material_(tintOf(material, appearance ? true : dark)) {}

void CapsuleEffectView::setCornerRadius(std::optional<double> radius) {
    if (radius == cornerRadius_) return;
    cornerRadius_ = radius;
    // Forgetting the size makes the next `layout` work out the radius again, even for unchanged
    // bounds.
    maskedSize_ = QSizeF(0, 0);
}

void CapsuleEffectView::layout(const QSizeF& bounds) {
    if (bounds == maskedSize_) return;
    if (!(bounds.width() > 0) || !(bounds.height() > 0)) return;
    maskedSize_ = bounds;
    // Half the height is both the default and the limit: at height 40, no radius or 30 gives 20,
    // and 8 stays 8.
    maskRadius_ = std::min(cornerRadius_.value_or(bounds.height() / 2), bounds.height() / 2);
    ++maskBuilds_;
}

void CapsuleEffectView::draw(QPainter& painter, const QRectF& rect) {
    layout(rect.size());
    if (maskedSize_.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(BarPainting::color(material_));
    painter.drawPath(BarPainting::continuousRect(rect, maskRadius_));
    painter.restore();
}

CapsuleEffectView LegacyGlassView::makeView(bool dark) const {
    CapsuleEffectView view(material, appearance, dark);
    view.setCornerRadius(cornerRadius);
    return view;
}

} // namespace velmo
