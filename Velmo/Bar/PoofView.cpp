/*
 * Draws one moment of a bar item's vanishing. `draw` turns the run's progress at `now` into a
 * frame of values, paints the dots straight onto the painter and then lays the picture over them
 * from a separate layer. `drawPicture` chooses what that picture is, and nothing here changes
 * state, so the caller must keep repainting while `running` holds.
 */
#include "Velmo/Bar/PoofView.h"

#include "Velmo/Bar/IconView.h"
#include "Velmo/Bar/TileViews.h"

#include <QFont>
#include <QFontMetricsF>

namespace velmo {

PoofView::PoofView(BarItem item, bool reduce, bool tiles)
    : item_(std::move(item)), reduce_(reduce), tiles_(tiles) {}

void PoofView::drawPicture(QPainter& painter, const QPointF& center, const BarEnvironment& environment,
                           const IconImageStore& store) const {
    // An item without an icon is shown by its title, on one line without a width limit; what
    // reaches past the 80-point layer is lost.
    if (!item_.icon) {
        QFont font;
        font.setPixelSize(13);
        font.setWeight(QFont::Medium);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(environment.primary());
        const QString title = QString::fromStdString(item_.title);
        painter.drawText(QPointF(center.x() - metrics.horizontalAdvance(title) / 2,
                                 center.y() - (metrics.ascent() + metrics.descent()) / 2 + metrics.ascent()),
                         title);
        return;
    }
    if (tiles_) {
        const ActionTile tile{*item_.icon, item_.iconDirectory, item_.tileID.value_or(item_.id), false, 24};
        tile.draw(painter, QRectF(center.x() - 12, center.y() - 12, 24, 24), environment.primary(), store);
        return;
    }
    // With no width given the frame is 20 by 20, so the icon's centre falls on `center`.
    const IconView icon{*item_.icon, item_.iconDirectory, 16, std::nullopt};
    const QSizeF frame = icon.frameSize();
    icon.draw(painter,
              QRectF(center.x() - frame.width() / 2, center.y() - frame.height() / 2, frame.width(),
                     frame.height()),
              environment.primary(), store);
}

void PoofView::draw(QPainter& painter, const QRectF& rect, double now, const BarEnvironment& environment,
                    const IconImageStore& store) const {
    const BarEffects::PoofFrame frame = BarEffects::poofFrame(reduce_, run_.progress(now));
    const QPointF center = rect.center();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (frame.showsDots && frame.dotOpacity > 0) {
        QColor accent = environment.accent;
        // Multiplied with the accent's own alpha: an accent at 0.8 and a dot opacity of 0.5 give
        // 0.4.
        accent.setAlphaF(static_cast<float>(frame.dotOpacity * accent.alphaF()));
        const double radius = 2 * frame.dotScale;
        for (const Point& dot : frame.dots) {
            QPainterPath circle;
            circle.addEllipse(center + QPointF(dot.x, dot.y), radius, radius);
            painter.fillPath(circle, accent);
        }
    }
    if (frame.pictureOpacity > 0) {
        // The picture swells about its centre, blurs and fades as one layer.
        const QRectF area(center.x() - side / 2, center.y() - side / 2, side, side);
        QImage picture = BarPainting::layer(area.size(), BarPainting::pixelRatio(painter));
        {
            QPainter inner(&picture);
            inner.setRenderHint(QPainter::Antialiasing);
            // Puts the origin in the middle of the layer, so the scaling swells the picture about
            // its centre.
            inner.translate(side / 2, side / 2);
            inner.scale(frame.pictureScale, frame.pictureScale);
            drawPicture(inner, QPointF(0, 0), environment, store);
        }
        BarPainting::blur(picture, frame.pictureBlur);
        // Multiplied so that an opacity set by the caller still counts; the restore below brings
        // the caller's value back.
        painter.setOpacity(painter.opacity() * frame.pictureOpacity);
        painter.drawImage(area, picture);
    }
    painter.restore();
}

} // namespace velmo
