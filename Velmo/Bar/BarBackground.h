#pragma once

// The themed backgrounds of the bar and of everything drawn in its look (its tooltip line, the
// hover tip, the snippet card, plates behind icons, highlights of hovered items):
//   - `glass` (and `auto`, which views draw as `glass`) and `midnight`: a soft shadow, the glass
//     cut to the bar shape, midnight's inner fill, and a hairline drawn over the content;
//   - `chrome`: a brushed-metal capsule with a lift shadow and nothing over the content.
// Nothing here changes the size of what it decorates: every layer fills the given rectangle.
//
// Thread contract: main thread only.

#include "Bar/BarAppearance.h"
#include "Velmo/Bar/BarPainting.h"
#include "Velmo/Bar/GlassCapsule.h"

#include <QPainter>
#include <QRectF>
#include <optional>

namespace velmo {

struct BarBackgroundStyle {
    BarAppearance::Theme theme = BarAppearance::Theme::glass;
    // Absent: a capsule.
    std::optional<double> radius;
    bool omitMidnightFill = false;
};

// One background in place: it keeps the glass it made, as a view in the view tree keeps its
// effect view, and makes a new one only when the theme needs another material.
class BarBackground {
public:
    // The layers below the content.
    void paintBehind(QPainter& painter, const QRectF& rect, const BarBackgroundStyle& style,
                     const BarEnvironment& environment);
    // The layers above the content (the hairline of the glass themes).
    void paintAbove(QPainter& painter, const QRectF& rect, const BarBackgroundStyle& style) const;
    // Both, around `content`.
    template <typename Content>
    void paint(QPainter& painter, const QRectF& rect, const BarBackgroundStyle& style,
               const BarEnvironment& environment, Content&& content) {
        paintBehind(painter, rect, style, environment);
        content();
        paintAbove(painter, rect, style);
    }

    const CapsuleEffectView* glass() const { return glass_ ? &*glass_ : nullptr; }

private:
    std::optional<LegacyGlassView> glassValue_;
    std::optional<CapsuleEffectView> glass_;
    bool glassDark_ = false;
};

// The metal capsule of `chrome`; `lifted` casts its drop shadow.
void drawChromeCapsule(QPainter& painter, const QRectF& rect, std::optional<double> radius, bool lifted);
// The small plate in the bar's look behind an icon.
void drawBarPlate(QPainter& painter, const QRectF& rect, BarAppearance::Theme theme, double radius,
                  bool dark);
// The capsule that marks a highlighted item.
void drawBarHighlight(QPainter& painter, const QRectF& rect, BarAppearance::Theme theme, bool dark);

} // namespace velmo
