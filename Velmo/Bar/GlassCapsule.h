#pragma once

// The translucent glass laid behind the bar and its plates. X11 offers no blur of what lies behind
// a window, so the glass is a translucent fill in the material's tint, cut to a capsule or a
// rounded rectangle. `CapsuleEffectView` keeps the cut as a mask made for one size and one radius
// and makes it again only when either changes; its material and forced appearance are fixed when
// it is made.
//
// Thread contract: main thread only.

#include "Bar/BarPalette.h"

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <optional>

namespace velmo {

enum class GlassMaterial {
    popover,   // the light frosted glass of `glass` (dark frost under a dark appearance)
    hudWindow, // the dark glass of `midnight`
};

// The appearance a glass may force on its material.
enum class GlassAppearance { darkAqua };

class CapsuleEffectView {
public:
    // `dark`: the appearance the view inherits where none is forced.
    CapsuleEffectView(GlassMaterial material, std::optional<GlassAppearance> appearance, bool dark);

    // A different radius (or one where there was none, or none where there was one) drops the
    // mask, which the next layout makes again; an equal one changes nothing.
    void setCornerRadius(std::optional<double> radius);
    std::optional<double> cornerRadius() const { return cornerRadius_; }
    // Makes the mask for `bounds` unless it was made for this size; an empty size keeps what there is.
    void layout(const QSizeF& bounds);
    // Lays out for `rect` and draws the material cut to the mask.
    void draw(QPainter& painter, const QRectF& rect);

    // The size the mask was made for; (0, 0) when there is none.
    QSizeF maskedSize() const { return maskedSize_; }
    // The corner radius the mask was cut with.
    double maskRadius() const { return maskRadius_; }
    // How many masks were made so far.
    std::uint64_t maskBuilds() const { return maskBuilds_; }
    BarColor materialColor() const { return material_; }

private:
    BarColor material_;
    std::optional<double> cornerRadius_;
    QSizeF maskedSize_{0, 0};
    double maskRadius_ = 0;
    std::uint64_t maskBuilds_ = 0;
};

// The view value the backgrounds place: the effect view is made from it once, and later values
// only change its corner radius.
struct LegacyGlassView {
    GlassMaterial material = GlassMaterial::popover;
    std::optional<GlassAppearance> appearance;
    std::optional<double> cornerRadius;

    CapsuleEffectView makeView(bool dark) const;
    void update(CapsuleEffectView& view) const { view.setCornerRadius(cornerRadius); }
};

} // namespace velmo
