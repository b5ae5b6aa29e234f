/*
 * Paints an icon spec as an optional badge with a glyph on or cut out of it. `IconView::draw`
 * prepares the badge and hands over to `drawGlyph`, which applies the spec's move, scale, turn and
 * mirroring and then draws a symbol, a text or an image from the store. Vector and raster art goes
 * through `drawArt`, while texts and fallback letters go through `drawIconText`. Drawing does not
 * start a load: `load` has to be called for the key first, or the place of an image stays empty.
 */
#include "Velmo/Bar/IconView.h"

#include "Extension/IconifyLocal.h"
#include "Velmo/Bar/BarPainting.h"
#include "VelmoLogic/Bar/IconContent.h"

#include <QFont>
#include <QFontMetricsF>
#include <QSvgRenderer>
#include <algorithm>
#include <map>
#include <memory>

namespace velmo {

namespace {

// Fonts are laid out at this pixel size and scaled by the painter, so that any point size draws
// exactly, whatever the device.
constexpr double layoutPixels = 100;

QFont iconFont(bool monospaced, bool bold) {
    QFont font(monospaced ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("Comfortaa"));
    font.setPixelSize(static_cast<int>(layoutPixels));
    font.setWeight(bold ? QFont::Bold : QFont::DemiBold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// The renderer of a catalogued symbol, made once per name; nothing for a name without a drawing.
const QSvgRenderer* symbolRenderer(const std::string& name) {
    // Names without a usable drawing are kept as null, so the catalogue is asked once per name.
    // Entries are not erased, so the returned pointers stay valid. The map has no lock, which is
    // why this must stay on the main thread.
    static std::map<std::string, std::unique_ptr<QSvgRenderer>> renderers;
    const auto found = renderers.find(name);
    if (found != renderers.end()) return found->second.get();
    std::unique_ptr<QSvgRenderer> renderer;
    if (auto icon = IconContent::symbolIcon(name))
        if (auto svg = IconifyLocal::svg(icon->first, icon->second)) {
            renderer =
                std::make_unique<QSvgRenderer>(QByteArray(svg->data(), static_cast<qsizetype>(svg->size())));
            if (!renderer->isValid()) renderer.reset();
        }
    return renderers.emplace(name, std::move(renderer)).first->second.get();
}

// Draws vector or raster art stretched over `rect`, in `tint` unless none is given.
void drawArt(QPainter& painter, const QRectF& rect, const QSvgRenderer* svg, const QImage* raster,
             const std::optional<QColor>& tint) {
    // The art is drawn on a layer of its own so that the tint colours the art alone and not what
    // the painter already holds.
    QImage art = BarPainting::layer(rect.size(), BarPainting::pixelRatio(painter));
    {
        // The inner painter must end before `art` is tinted and drawn, hence the block.
        QPainter inner(&art);
        inner.setRenderHint(QPainter::Antialiasing);
        inner.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF target(QPointF(0, 0), rect.size());
        if (svg != nullptr)
            const_cast<QSvgRenderer*>(svg)->render(&inner, target);
        else if (raster != nullptr)
            inner.drawImage(target, *raster);
    }
    if (tint) BarPainting::tint(art, *tint);
    painter.drawImage(rect, art);
}

} // namespace

void drawIconText(QPainter& painter, const QString& text, const QPointF& center, double pointSize,
                  double maxWidth, bool monospaced, bool bold, const QColor& color, double minimumScale) {
    // Written as a negation so that a NaN size is turned away along with zero and negative ones.
    if (text.isEmpty() || !(pointSize > 0)) return;
    const QFont font = iconFont(monospaced, bold);
    const QFontMetricsF metrics(font);
    double scale = pointSize / layoutPixels;
    QString shown = text;
    double natural = metrics.horizontalAdvance(shown);
    // For 16 points, a limit of 20 and a minimum scale of 0.4, a text 200 wide at layout size
    // would take 32, so the scale drops from 0.16 to 0.1 and it fits. One 400 wide would need 0.05
    // but stops at 0.064, still takes 25.6, and is shortened below to 20 / 0.064 = 312.5 layout
    // units.
    if (natural * scale > maxWidth && natural > 0)
        scale = std::max(pointSize * minimumScale / layoutPixels, maxWidth / natural);
    // Still too long at the least size: its end gives way to an ellipsis, so that it is not cut
    // through on both sides.
    if (natural * scale > maxWidth && scale > 0) {
        shown = metrics.elidedText(text, Qt::ElideRight, maxWidth / scale);
        natural = metrics.horizontalAdvance(shown);
    }
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Set before the translation and scaling, so it is in the caller's coordinates. It is tight
    // across and generous in height, four point sizes, so that tall glyphs are not cut.
    painter.setClipRect(
        QRectF(center.x() - maxWidth / 2, center.y() - pointSize * 2, maxWidth, pointSize * 4),
        Qt::IntersectClip);
    painter.translate(center);
    painter.scale(scale, scale);
    painter.setFont(font);
    painter.setPen(color);
    const double height = metrics.ascent() + metrics.descent();
    // `drawText` takes the baseline, not the top. With an ascent of 80 and a descent of 20 the
    // baseline lies 30 below the centre, which centres the line box.
    painter.drawText(QPointF(-natural / 2, -height / 2 + metrics.ascent()), shown);
    painter.restore();
}

QSizeF IconView::frameSize() const {
    return {width.value_or(size + 4), size + 4};
}

std::string IconView::cacheKey() const {
    return IconContent::cacheKey(spec, directory);
}

void IconView::load(IconImageStore& store) const {
    store.ensureLoaded(spec, directory);
}

void IconView::draw(QPainter& painter, const QRectF& frame, const QColor& foreground,
                    const IconImageStore& store) const {
    const QPointF center = frame.center();
    const QRectF box(center.x() - size / 2, center.y() - size / 2, size, size);
    // `filled` has no effect without one of these three. A spec with only `search` set gets the
    // round badge, and `square` wins over the others.
    const bool shaped = spec.square || spec.circle || spec.search;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!shaped) {
        drawGlyph(painter, center, foreground, store);
        painter.restore();
        return;
    }
    QPainterPath shape;
    if (spec.square)
        shape = BarPainting::continuousRect(box, 0.22 * size);
    else
        shape.addEllipse(box);
    if (spec.filled) {
        // The badge and its glyph are one group, so the glyph cuts a hole through the badge only.
        const double margin = 2;
        const QRectF area = box.adjusted(-margin, -margin, margin, margin);
        QImage group = BarPainting::layer(area.size(), BarPainting::pixelRatio(painter));
        {
            QPainter inner(&group);
            inner.setRenderHint(QPainter::Antialiasing);
            // Lets the shape and the glyph keep the coordinates of the outer painter inside the
            // layer.
            inner.translate(-area.topLeft());
            inner.fillPath(shape, foreground);
            // This mode erases by the alpha of what is drawn, so the black below is never seen,
            // and an image that keeps its colours also cuts by its alpha. `drawGlyph` must not
            // reset the mode; the strike line is cut out through it as well.
            inner.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            drawGlyph(inner, center, Qt::black, store);
        }
        painter.drawImage(area, group);
    } else {
        painter.setPen(BarPainting::borderPen(foreground, 1.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
        drawGlyph(painter, center, foreground, store);
    }
    painter.restore();
}

bool drawSymbol(QPainter& painter, const std::string& name, const QRectF& rect, const QColor& color) {
    const QSvgRenderer* renderer = symbolRenderer(name);
    if (renderer == nullptr) return false;
    drawArt(painter, rect, renderer, nullptr, color);
    return true;
}

void IconView::drawGlyph(QPainter& painter, const QPointF& center, const QColor& foreground,
                         const IconImageStore& store) const {
    using Kind = IconSpec::Base::Kind;
    const double g = IconContent::glyphBox(spec, size);
    // The untransformed box, used for the strike line; `local` below is the same square around the
    // moved origin.
    const QRectF glyph(center.x() - g / 2, center.y() - g / 2, g, g);
    const double frameWidth = width.value_or(size + 4);
    auto letter = [&](const std::string& text) {
        // The minimum scale of 1 keeps the letter at its size; one that is too wide gets an
        // ellipsis instead of shrinking.
        drawIconText(painter, QString::fromStdString(text), QPointF(0, 0), 0.8 * g, frameWidth, false, false,
                     foreground, 1);
    };

    painter.save();
    // Painter transforms reach the glyph in reverse order: it is mirrored, turned, scaled and
    // finally moved, so the move is neither turned nor scaled. Moves are percentages of `size`,
    // with positive `moveY` going up: at size 16, a `moveY` of 25 lifts the glyph by 4. The turn
    // is negated because Qt turns clockwise for positive angles.
    painter.translate(center.x() + size * spec.moveX / 100, center.y() - size * spec.moveY / 100);
    painter.scale(spec.scale / 100, spec.scale / 100);
    painter.rotate(-spec.rotate);
    painter.scale(spec.flipX ? -1 : 1, spec.flipY ? -1 : 1);
    const QRectF local(-g / 2, -g / 2, g, g);
    switch (spec.base.kind) {
    case Kind::symbol:
        if (!drawSymbol(painter, spec.base.value, local, foreground))
            letter(IconContent::initialLetter(spec.base.value));
        break;
    case Kind::text: {
        const double point = IconContent::textScale(spec.base.value) * g;
        drawIconText(painter, QString::fromStdString(spec.base.value), QPointF(0, 0), point, frameWidth,
                     spec.monospaced, false, foreground);
        break;
    }
    default: {
        const std::string key = cacheKey();
        if (const IconImageStore::Entry* entry = store.image(key)) {
            std::optional<QColor> tint;
            // An unset `preserveColor` counts as a template image and takes the foreground colour.
            if (!spec.preserveColor.value_or(false)) tint = foreground;
            drawArt(painter, local, entry->svg.get(), entry->svg ? nullptr : &entry->raster, tint);
        } else if (store.hasFailed(key)) {
            letter(IconContent::fallbackLetter(spec));
        }
        break;
    }
    }
    painter.restore();

    // Drawn after the restore, so the line ignores the glyph's move, scale, turn and mirroring.
    // For a 16-point glyph centred on (10, 10) it runs from (4, 16) to (16, 4).
    if (spec.strike) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(BarPainting::borderPen(foreground, 1.5));
        painter.drawLine(QPointF(glyph.left() + 2, glyph.bottom() - 2),
                         QPointF(glyph.right() - 2, glyph.top() + 2));
        painter.restore();
    }
}

} // namespace velmo
