/*
 * Paints two thin vertical capsules side by side, in the shadow and highlight colours the palette
 * gives for the theme.
 */
#include "Velmo/Bar/SeparatorGroove.h"

#include "Bar/BarPalette.h"
#include "Velmo/Bar/BarPainting.h"

#include <QLinearGradient>

namespace velmo {

void SeparatorGroove::draw(QPainter& painter, const QPointF& origin) const {
    const BarPalette::GrooveColors colors = BarPalette::groove(theme, dark);
    const BarColor first = rightToLeft ? colors.highlight : colors.shadow;
    const BarColor second = rightToLeft ? colors.shadow : colors.highlight;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    auto line = [&](double x, const BarColor& color) {
        const QRectF rect(origin.x() + x, origin.y(), 1, height);
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        // The ends use the same colour at zero alpha, so the line fades without shifting in hue.
        gradient.setColorAt(0, BarPainting::color(color.withAlpha(0)));
        gradient.setColorAt(0.5, BarPainting::color(color));
        gradient.setColorAt(1, BarPainting::color(color.withAlpha(0)));
        painter.setBrush(gradient);
        painter.drawPath(BarPainting::capsule(rect));
    };
    line(0, first);
    // Each line is 1 wide, so starting at 1.5 leaves a gap of 0.5 and ends at the declared width
    // of 2.5.
    line(1.5, second);
    painter.restore();
}

} // namespace velmo
