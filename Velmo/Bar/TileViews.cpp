/*
 * Draws icons as rounded colour tiles, as small plates in the bar's look and as round colour
 * buttons, centred in the rectangle the caller passes. An extension's icon is first resolved, with
 * a puzzle piece as the fallback, and then goes to an action tile or straight to `IconView`,
 * depending on `environment.colorTiles`. Nothing is kept between draws: tile and plate measures
 * are derived from one side length, and painter settings changed here are saved and restored.
 */
#include "Velmo/Bar/TileViews.h"

#include "Bar/BarPalette.h"
#include "Velmo/Bar/BarBackground.h"

#include <QLinearGradient>
#include <cmath>

namespace velmo {

namespace {

QPainterPath circle(const QRectF& rect) {
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

// The square may be larger than `rect` and then sticks out evenly. A side of 24 in a 32 x 24
// rectangle at the origin starts at (4, 0).
QRectF centred(const QRectF& rect, double side) {
    return {rect.center().x() - side / 2, rect.center().y() - side / 2, side, side};
}

} // namespace

// Text is neutral when it is an emoji, a symbol never is, and the remaining kinds follow
// `preserveColor`, where an unset value counts as false.
bool ActionTile::isNeutral() const {
    using Kind = IconSpec::Base::Kind;
    if (icon.base.kind == Kind::text) return icon.isEmoji();
    if (icon.base.kind == Kind::symbol) return false;
    return icon.preserveColor.value_or(false);
}

// Both measures follow `side`, so the glyph grows with its tile; the default 24 gives 13.92 and
// 20.
IconView ActionTile::glyph() const {
    return IconView{icon, directory, 0.58 * side, side - 4};
}

void ActionTile::draw(QPainter& painter, const QRectF& rect, const QColor& foreground,
                      const IconImageStore& store) const {
    const QRectF tile = centred(rect, side);
    const QPainterPath shape = BarPainting::continuousRect(tile, cornerRadius());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps a clip the caller has already set. The glyph drawn later is cut to the
    // tile's outline as well.
    painter.setClipPath(shape, Qt::IntersectClip);
    QColor glyphColor = Qt::white;
    if (isNeutral()) {
        painter.fillPath(shape,
                         darkNeutral ? QColor::fromRgbF(0.3f, 0.3f, 0.3f) : QColor::fromRgbF(1, 1, 1, 0.85f));
        BarPainting::strokeInside(painter, BarShape{cornerRadius(), 0}, tile, 0.5,
                                  QColor::fromRgbF(0, 0, 0, 0.12f));
        // A white glyph would be lost on the light neutral fill, so the caller's colour replaces
        // it.
        glyphColor = foreground;
    } else {
        const BarColor color = BarPalette::tileColor(id);
        QLinearGradient gradient(tile.topLeft(), tile.bottomLeft());
        gradient.setColorAt(0, BarPainting::color(color.withAlpha(0.85)));
        gradient.setColorAt(1, BarPainting::color(color));
        painter.fillPath(shape, gradient);
    }
    const IconView view = glyph();
    view.draw(painter, centred(rect, side).adjusted(0, 0, 0, 0), glyphColor, store);
    painter.restore();
}

IconSpec extensionIcon(const std::optional<IconSpec>& icon) {
    return icon.value_or(IconSpec::symbol("puzzlepiece.extension"));
}

// A missing string and one that does not parse both reach the other overload as an empty optional,
// and so give the puzzle piece.
IconSpec extensionIcon(const std::optional<std::string>& iconString) {
    return extensionIcon(iconString ? IconSpec::parse(*iconString) : std::nullopt);
}

IconView ExtensionTile::plainIcon() const {
    return IconView{extensionIcon(icon), directory, 0.8 * side, side};
}

void ExtensionTile::draw(QPainter& painter, const QRectF& rect, const BarEnvironment& environment,
                         const IconImageStore& store) const {
    if (environment.colorTiles) {
        // `darkNeutral` is false here, so an emoji gets the light tile under any theme, unlike on
        // `ExtensionPlate`, which picks the dark one under midnight.
        ActionTile{extensionIcon(icon), directory, id, false, side}.draw(painter, rect, environment.primary(),
                                                                         store);
        return;
    }
    plainIcon().draw(painter, centred(rect, side), environment.primary(), store);
}

// Rounded to whole points: the default plate of 32 gives 9.92, so 10.
double ExtensionPlate::plateRadius() const {
    return std::round(0.31 * plate);
}

double ExtensionPlate::innerSide() const {
    return std::round(0.875 * plate);
}

// Taken from the inner side after its own rounding: a plate of 30 has an inner side of 26 (from
// 26.25), and 16.64 becomes 17.
double ExtensionPlate::plainIconSize() const {
    return std::round(0.64 * innerSide());
}

void ExtensionPlate::draw(QPainter& painter, const QRectF& rect, const BarEnvironment& environment,
                          const IconImageStore& store) const {
    const BarAppearance::Theme theme = environment.resolvedTheme();
    const QRectF frame = centred(rect, plate);
    // The plate goes down first and the icon over it. On a default plate the inner side is 28,
    // which leaves a rim of 2 points around a colour tile.
    drawBarPlate(painter, frame, theme, plateRadius(), environment.dark);
    const IconSpec icon = extensionIcon(iconString);
    if (environment.colorTiles) {
        ActionTile{icon, directory, id, theme == BarAppearance::Theme::midnight, innerSide()}.draw(
            painter, frame, environment.primary(), store);
        return;
    }
    IconView{icon, directory, plainIconSize(), innerSide()}.draw(painter, centred(frame, innerSide()),
                                                                 environment.primary(), store);
}

BarColor ColorDot::badgeColor(const SearchBadge& badge) {
    return BarColor::rgb(badge.rgb);
}

void ColorDot::draw(QPainter& painter, const QRectF& rect, const BarEnvironment& environment,
                    const IconImageStore& store) const {
    const bool dark = darkBar || environment.dark;
    const QRectF dot = centred(rect, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (button.badge) {
        const SearchBadge& badge = *button.badge;
        painter.fillPath(circle(dot), BarPainting::color(badgeColor(badge)));
        // The ring sets the dot off from a dark bar; on a light one it is left out even when the
        // badge asks for it.
        if (dark && badge.needsRing) {
            painter.setPen(BarPainting::borderPen(QColor::fromRgbF(1, 1, 1, 0.85f), 1));
            painter.setBrush(Qt::NoBrush);
            // Inset by half the 1-point pen, so that the stroke stays within the dot's edge.
            painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        if (std::optional<std::string> symbol = badge.symbolName()) {
            IconView{IconSpec::symbol(*symbol), std::nullopt, 0.5 * side, side}.draw(painter, dot, Qt::white,
                                                                                     store);
        } else {
            drawIconText(painter, QString::fromStdString(badge.glyph), dot.center(), 0.56 * side, side - 4,
                         false, true, Qt::white, 0.5);
        }
    } else {
        QPen dashed = BarPainting::borderPen(environment.primary(0.55), 1.2);
        // Qt counts dashes in pen widths, so dividing by the pen's 1.2 gives dashes of 2.5 points
        // and gaps of 2.
        dashed.setDashPattern({2.5 / 1.2, 2 / 1.2});
        dashed.setDashOffset(0);
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(dot.adjusted(0.6, 0.6, -0.6, -0.6));
        IconView{IconSpec::symbol("plus"), std::nullopt, 0.5 * side, side}.draw(
            painter, dot, environment.primary(0.5), store);
    }
    if (button.checked) {
        // The disc hangs 3 points over the dot's lower right corner: a dot from 0 to 20 puts it at
        // 13 to 23. It comes last, so it lies over a badge and over the dashed empty ring alike.
        const QRectF check(dot.right() - 10 + 3, dot.bottom() - 10 + 3, 10, 10);
        painter.fillPath(circle(check), QColor::fromRgbF(0.20f, 0.78f, 0.35f));
        painter.setPen(BarPainting::borderPen(QColor::fromRgbF(1, 1, 1, 0.9f), 0.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(check.adjusted(0.4, 0.4, -0.4, -0.4));
        IconView{IconSpec::symbol("checkmark"), std::nullopt, 6, 10}.draw(painter, check, Qt::white, store);
    }
    painter.restore();
}

} // namespace velmo
