/*
 * Draws a round button face from plain settings, keeping nothing between calls. The chosen theme
 * is resolved against the desktop's scheme first, and the resulting environment supplies the
 * colours for all that follows. Layers go from back to front: background, glass fill, hover
 * highlight, glyph, ring, glow and finally the badge. The caller passes the time, and has to
 * redraw with new times for the glow to move.
 */
#include "Velmo/Bar/SenseCircleFace.h"

#include "Velmo/Bar/BarBackground.h"
#include "Velmo/Bar/IconView.h"

#include <cmath>

namespace velmo {

using Theme = BarAppearance::Theme;

BarEnvironment SenseCircleFace::environment(const Platform::DesktopPreferences& preferences) const {
    const Theme resolved = resolvedTheme(preferences.prefersDark());
    BarEnvironment environment = BarEnvironment::read(preferences, resolved);
    // Midnight and chrome have a fixed look, so they override the desktop's dark setting that was
    // just read.
    if (resolved == Theme::midnight) environment.dark = true;
    if (resolved == Theme::chrome) environment.dark = false;
    return environment;
}

// A sine wave with a period of 1.4 seconds, shifted into the range 0 to 1: 0.5 at 0 s, 1 at 0.35 s
// and 0 at 1.05 s. Reduced motion gets a constant, so the glow stays visible but still.
double SenseCircleFace::pulse(double seconds, bool reduceMotion) {
    if (reduceMotion) return 0.6;
    return (std::sin(2 * M_PI * seconds / 1.4) + 1) / 2;
}

void SenseCircleFace::draw(QPainter& painter, const QRectF& rect,
                           const Platform::DesktopPreferences& preferences, double seconds) const {
    const BarEnvironment look = environment(preferences);
    const Theme resolved = look.resolvedTheme();
    // Centres the face whatever the size of the rectangle: a side of 22 in a 40 x 30 area at the
    // origin starts at (9, 4).
    const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied in, so a fade already set on the painter still counts: 0.5 within 0.5 gives 0.25.
    painter.setOpacity(painter.opacity() * opacity);
    // A background of its own: the face keeps no glass between draws.
    BarBackground background;
    background.paint(painter, square, BarBackgroundStyle{resolved, side / 2, true}, look, [&] {
        QPainterPath circle;
        circle.addEllipse(square);
        if (resolved == Theme::glass)
            painter.fillPath(circle, look.dark ? QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.65f)
                                               : QColor::fromRgbF(0.93f, 0.93f, 0.93f, 0.65f));
        if (hovering) drawBarHighlight(painter, square.adjusted(2, 2, -2, -2), resolved, look.dark);
        const QColor foreground = hovering && resolved == Theme::chrome ? QColor(Qt::white) : look.primary();
        if (glyph) glyph(painter, square, resolved, foreground);
        const QRectF ring = square.adjusted(1.5, 1.5, -1.5, -1.5);
        if (dashed) {
            QPen pen = BarPainting::borderPen(look.primary(0.4), thinDash ? 0.8 : 1.0);
            // Qt counts dashes in pen widths, so dividing keeps them 3 on and 2.5 off at either
            // width; for the 0.8 pen the pattern is 3.75 and 3.125.
            pen.setDashPattern({3 / pen.widthF(), 2.5 / pen.widthF()});
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(ring);
        } else if (solidRing) {
            painter.setPen(BarPainting::borderPen(look.primary(0.45), 1.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(ring);
        }
        if (glow) {
            const double beat = pulse(seconds, look.reduceMotion);
            QColor accent = look.accent;
            // The blurred halo is left out under reduced motion; the accent line below is still
            // drawn, with alpha 0.35 + 0.45 * 0.6 = 0.62.
            if (!look.reduceMotion) {
                QColor shadow = accent;
                shadow.setAlphaF(static_cast<float>(0.5 * beat));
                BarPainting::drawBlurred(painter, square, 5, QPointF(0, 0), shadow, [&](QPainter& inner) {
                    inner.setPen(BarPainting::borderPen(Qt::black, 1.6));
                    inner.drawEllipse(square.adjusted(0.8, 0.8, -0.8, -0.8));
                });
            }
            accent.setAlphaF(static_cast<float>(0.35 + 0.45 * beat));
            painter.setPen(BarPainting::borderPen(accent, 1.6));
            painter.setBrush(Qt::NoBrush);
            // The inset is half the pen width, so the stroke's outer edge meets the edge of the
            // face.
            painter.drawEllipse(square.adjusted(0.8, 0.8, -0.8, -0.8));
        }
    });
    if (plusBadge) {
        // Reaches 3 points past the face's top and right edges: for a 22-point face at the origin
        // it spans 13 to 25 across and -3 to 9 down. A caller that clips needs to leave that room.
        const QRectF badge(square.right() - 12 + 3, square.top() - 3, 12, 12);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.accent);
        painter.drawEllipse(badge);
        painter.setPen(BarPainting::borderPen(QColor::fromRgbF(1, 1, 1, 0.85f), 0.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(badge.adjusted(0.4, 0.4, -0.4, -0.4));
        drawSymbol(painter, "plus", badge.adjusted(3, 3, -3, -3), Qt::white);
    }
    painter.restore();
}

} // namespace velmo
