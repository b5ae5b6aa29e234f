/*
 * Lays out and paints the card that previews a snippet, and turns pointer drags on its slider into
 * progress. Drawing reads the view's own card value, while drags read and write the card in the
 * shared model, so a drag shows once the view is given the new value. The frame methods hold the
 * geometry of the slider, handle and close button that drawing uses. Right-to-left layouts flip
 * positions across the card's width.
 */
#include "Velmo/Bar/SnippetCardView.h"

#include "Locale/L10n.h"
#include "Velmo/Bar/BarBackground.h"
#include "Velmo/Bar/BarFonts.h"
#include "Velmo/Bar/IconView.h"
#include "Velmo/Bar/TileViews.h"

#include <QFontMetricsF>
#include <algorithm>

namespace velmo {

namespace {

QString cardText(const std::string& value) {
    return QString::fromStdString(value);
}

QRectF cardRect(const Rect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

} // namespace

// Maps a pointer position, measured from the track's left edge, to 0 to 1 so that the handle's
// centre sits under the pointer. With a track of 260 and a handle of 40 the travel is 220: x 130
// gives (130 - 20) / 220 = 0.5, and anything up to 20 gives 0. Right to left measures from the
// other end, so x 20 gives 1.
double SnippetCardView::progress(double x, double handle, bool rightToLeft) {
    const double travel = trackWidth - handle;
    // Written as a negation so that a NaN travel is caught along with zero and negative ones,
    // before the division.
    if (!(travel > 0)) return 0;
    const double along = rightToLeft ? trackWidth - x : x;
    const double value = (along - handle / 2) / travel;
    // Needed because clamp would pass a NaN through.
    if (std::isnan(value)) return 0;
    return std::clamp(value, 0.0, 1.0);
}

Rect SnippetCardView::sliderFrame() const {
    return {margin, height - margin - handle, trackWidth, handle};
}

// This is the left-to-right position; drawing mirrors it, and hit testing against it has to do the
// same.
Rect SnippetCardView::closeFrame() const {
    return {width - margin - 20, margin, 20, 20};
}

Rect SnippetCardView::handleFrame(bool rightToLeft) const {
    const Rect slider = sliderFrame();
    const double offset = travel() * card.progress;
    // Already handles direction: at progress 0 the handle rests at the right end in right-to-left
    // layouts, and it moves left as progress grows.
    const double x = rightToLeft ? slider.maxX() - handle - offset : slider.x + offset;
    return Rect{x, slider.y, handle, handle}.insetBy(2, 2);
}

void SnippetCardView::dragChanged(double x, bool rightToLeft) const {
    const auto& current = model.snippet.card.get();
    // Without a card there is nothing to move, and once installing has begun the slider no longer
    // follows the pointer.
    if (!current || current->installing) return;
    const double next = progress(x, handle, rightToLeft);
    // Set only around the write, so this change carries the snap animation and later ones do not
    // inherit it.
    model.changeAnimation = BarAnimation::snap();
    // The handle follows the pointer: every write reaches the view.
    auto value = current;
    // Edits a copy, because current is a reference into the model and the changed card has to go
    // in through the setter.
    value->progress = next;
    model.snippet.card.setAlways(std::move(value));
    model.changeAnimation.reset();
}

void SnippetCardView::dragEnded() const {
    model.snippet.finishCardSlide();
}

void SnippetCardView::closeTapped() const {
    if (model.snippet.onCardClose) {
        // Called through a copy, so a handler that clears or replaces onCardClose while it runs
        // does not destroy the function being executed.
        auto close = model.snippet.onCardClose;
        close();
    }
}

void SnippetCardView::draw(QPainter& painter, const BarEnvironment& environment,
                           const IconImageStore& store) const {
    const bool rtl = L10n::isRightToLeft();
    const SnippetPreview& preview = card.preview;
    // Coordinates start at the card's own corner, so the painter must already be translated there.
    const QRectF bounds(0, 0, width, height);
    // A card of its own: the background keeps no glass between draws.
    BarBackground background;
    const BarBackgroundStyle style{theme, radius, false};
    const QColor primary = environment.primary();
    const QColor secondary = environment.primary(0.55);
    // Flips a rectangle across the card and keeps its size: on a card 300 wide, one spanning 12 to
    // 52 moves to 248 to 288. Left-to-right layouts get it back unchanged.
    const auto mirrored = [&](QRectF rect) {
        if (rtl) rect.moveLeft(width - rect.right());
        return rect;
    };

    background.paint(painter, bounds, style, environment, [&] {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);

        // Header: tile, texts, close button.
        const QRectF tileRect = mirrored({margin, margin, 40, 40});
        ActionTile{extensionIcon(preview.icon), std::nullopt, preview.identifier, false, 40}.draw(
            painter, tileRect, primary, store);
        const double textX = margin + 40 + 10;
        // Stops the texts at the close button's left edge; the 20 is that button's width in
        // closeFrame.
        const double textWidth = width - margin - 20 - textX;
        const QFont nameFont = BarFonts::systemFont(14, QFont::DemiBold);
        const QFont smallFont = BarFonts::systemFont(11, QFont::Normal);
        const double nameHeight = QFontMetricsF(nameFont).height();
        const double smallHeight = QFontMetricsF(smallFont).height();
        double y = margin;
        BarFonts::drawLine(painter, mirrored({textX, y, textWidth, nameHeight}), nameFont,
                           cardText(preview.name), primary, true);
        y += nameHeight + 2;
        const std::string description =
            preview.description ? *preview.description : L10n::t("snippet.card.noDescription");
        BarFonts::drawLine(painter, mirrored({textX, y, textWidth, smallHeight}), smallFont,
                           cardText(description), secondary, true);
        y += smallHeight + 2;
        BarFonts::drawLine(painter, mirrored({textX, y, textWidth, smallHeight}), smallFont,
                           cardText(L10n::f("snippet.card.actionCount", {FormatArg(preview.actionCount)})),
                           secondary, true);
        y += smallHeight;
        const QRectF close = mirrored(cardRect(closeFrame()));
        drawSymbol(painter, "xmark", close.adjusted(5, 5, -5, -5), secondary);

        // Permissions row.
        const double rowY = std::max(margin + 40, y) + 8;
        double x = margin;
        const QFont chipFont = BarFonts::systemFont(10, QFont::DemiBold);
        for (const auto permission : preview.permissions) {
            const QString label =
                cardText(L10n::t("snippet.permission." + std::string(SnippetPreview::rawValue(permission))));
            // The label gets 7 points of padding on each side, and the chip is cut to the space
            // left before the margin. The row does not wrap: once no width remains, the loop ends.
            const double chipWidth = std::min(BarFonts::textWidth(chipFont, label) + 14, width - margin - x);
            if (chipWidth <= 0) break;
            const QRectF chip = mirrored({x, rowY + 2, chipWidth, 16});
            painter.fillPath(BarPainting::capsule(chip), QColor::fromRgbF(1, 0, 0, 0.85f));
            BarFonts::drawLine(painter, chip.adjusted(7, 0, -7, 0), chipFont, label, Qt::white);
            x += chipWidth + 6;
        }
        if (preview.permissions.empty()) {
            const QFont labelFont = BarFonts::systemFont(10.5, QFont::Normal);
            drawSymbol(painter, "checkmark.shield", mirrored({x, rowY + 3, 14, 14}), secondary);
            const QString label = cardText(L10n::t("snippet.card.noPermissions"));
            const double labelWidth = BarFonts::textWidth(labelFont, label);
            BarFonts::drawLine(painter, mirrored({x + 18, rowY, labelWidth + 1, 20}), labelFont, label,
                               secondary, true);
            // Moves past the label, so the replacement note below starts after it just as it does
            // after chips.
            x += 18 + labelWidth + 6;
        }
        if (preview.replacesExisting) {
            const QFont noteFont = BarFonts::systemFont(10, QFont::Medium);
            const QString note = cardText(L10n::t("snippet.card.replaces"));
            // The lower bound keeps the width from going negative when the row is already full.
            BarFonts::drawLine(painter, mirrored({x, rowY, std::max(0.0, width - margin - x), 20}), noteFont,
                               note, QColor(255, 149, 0), true);
        }

        // Slider: track, fill, hint, handle.
        const QRectF slider = cardRect(sliderFrame());
        painter.fillPath(BarPainting::capsule(slider), environment.primary(0.1));
        const double offset = travel() * card.progress;
        // One handle wide at progress 0 and growing with the offset, so the fill's leading end
        // keeps pace with the knob.
        const QRectF fill = mirrored({slider.x(), slider.y(), handle + offset, handle});
        QColor accentFill = environment.accent;
        accentFill.setAlphaF(0.25f);
        painter.fillPath(BarPainting::capsule(fill), accentFill);
        QColor hint = secondary;
        // Scales the colour's own alpha, so the hint fades as the handle advances: at progress
        // 0.25 three quarters of it is left, at 1 nothing.
        hint.setAlphaF(static_cast<float>(hint.alphaF() * std::clamp(1 - card.progress, 0.0, 1.0)));
        BarFonts::drawLine(painter, slider, BarFonts::systemFont(12, QFont::Medium),
                           cardText(L10n::t("snippet.card.slide")), hint);
        // Not passed through mirrored, since handleFrame has already taken the direction into
        // account.
        const QRectF knob = cardRect(handleFrame(rtl));
        painter.setPen(Qt::NoPen);
        painter.setBrush(environment.accent);
        painter.drawEllipse(knob);
        const double glyph = 13;
        // Installing takes precedence over direction, so the checkmark is the same in both
        // layouts.
        drawSymbol(painter,
                   card.installing ? "checkmark"
                   : rtl           ? "chevron.backward"
                                   : "chevron.forward",
                   QRectF(knob.center().x() - glyph / 2, knob.center().y() - glyph / 2, glyph, glyph),
                   Qt::white);
        painter.restore();
    });
}

} // namespace velmo
