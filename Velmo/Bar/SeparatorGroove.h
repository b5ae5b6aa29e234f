#pragma once

// The engraved line between groups of bar buttons: a dark line and a light line side by side, each
// strongest at its middle and fading out towards both ends, 2.5 points wide whatever its height.
// A right-to-left layout puts the light line first.
//
// Thread contract: main thread only.

#include "Bar/BarAppearance.h"

#include <QPainter>
#include <QPointF>

namespace velmo {

struct SeparatorGroove {
    static constexpr double width = 2.5;

    BarAppearance::Theme theme = BarAppearance::Theme::glass;
    double height = 18;
    bool dark = false;
    bool rightToLeft = false;

    // Draws the groove with its top left corner at `origin`.
    void draw(QPainter& painter, const QPointF& origin) const;
};

} // namespace velmo
