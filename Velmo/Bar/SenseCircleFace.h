#pragma once

// The round face of the sense circles, the dot beside the bar and the collapse button: the bar's
// themed background cut to a circle, a frosted fill for glass, the theme's highlight inset by 2
// points while hovered, a glyph the caller draws for the face's resolved theme, an optional dashed
// or solid ring, a pulsing accent glow, and a plus badge at the top trailing corner.
//
// Thread contract: main thread only.

#include "Bar/BarAppearance.h"
#include "Velmo/Bar/BarPainting.h"

#include <QPainter>
#include <QRectF>
#include <functional>

namespace velmo {

struct SenseCircleFace {
    BarAppearance::Theme theme = BarAppearance::Theme::glass;
    bool hovering = false;
    bool dashed = false;
    bool solidRing = false;
    bool thinDash = false;
    bool glow = false;
    double opacity = 1;
    bool plusBadge = false;
    double side = 22;
    // Draws the centre content in the square it is given, for the resolved theme, in the
    // foreground colour the face chooses.
    std::function<void(QPainter& painter, const QRectF& square, BarAppearance::Theme resolved,
                       const QColor& foreground)>
        glyph;

    // The theme the face draws with: `auto` by the desktop's scheme.
    BarAppearance::Theme resolvedTheme(bool systemDark) const {
        return BarAppearance::resolved(theme, systemDark);
    }
    // What the face's inside inherits: dark for midnight, light for chrome, else the desktop's.
    BarEnvironment environment(const Platform::DesktopPreferences& preferences) const;
    // The glow's pulse at `seconds`: 0.6 under reduced motion.
    static double pulse(double seconds, bool reduceMotion);

    // Draws the face centred in `rect`; `seconds` drives the glow.
    void draw(QPainter& painter, const QRectF& rect, const Platform::DesktopPreferences& preferences,
              double seconds) const;
};

} // namespace velmo
