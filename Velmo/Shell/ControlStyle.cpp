/*
 * Draws over Fusion's controls in up to three layers: Fusion paints first, then a stronger edge or
 * focus ring goes on top, in a colour computed from the option's palette. Checked buttons are the
 * exception, as their panel is painted here entirely and their label is drawn by Fusion with a
 * changed palette. Each drawing override consults the flag set at construction and leaves other
 * base styles as they are. Painter changes are wrapped in save and restore, so later drawing does
 * not inherit them.
 */
#include "Velmo/Shell/ControlStyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// Relative luminance as WCAG defines it, from 0 for black to 1 for white: each channel is made
// linear before weighting, because stored sRGB values are not proportional to light.
double luminance(const QColor& color) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

// The WCAG contrast ratio, the same whichever colour comes first. Black and white give (1 + 0.05)
// / (0 + 0.05) = 21, equal colours give 1.
double contrast(const QColor& one, const QColor& other) {
    const double a = luminance(one), b = luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Linear mix per channel: share 0 gives `from`, 1 gives `to`. Alpha is not carried over, so the
// result is opaque.
QColor mixed(const QColor& from, const QColor& to, double share) {
    return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * share),
                            static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * share),
                            static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * share));
}

// Needs both flags: a control focused by a mouse click has State_HasFocus but does not count here.
bool keyboardFocused(const QStyleOption& option) {
    return (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange);
}

// The desktop's style marks a control that has the keyboard with its own highlighted edge; that
// edge stays, the others are drawn again.
bool redrawEdge(const QStyleOption& option) {
    return (option.state & QStyle::State_Enabled) && !keyboardFocused(option);
}

// The pen is one unit wide and centred on the path, so callers inset the rectangle by half a unit
// to keep the line on whole pixels.
void strokeRoundedRect(QPainter* painter, const QRectF& rect, const QColor& color) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(color, 1));
    painter->drawRoundedRect(rect, 2, 2);
    painter->restore();
}

} // namespace

// The base style is judged once, here; the name is compared without regard to case.
ControlStyle::ControlStyle()
    : fusion_(baseStyle()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) == 0) {}

QColor ControlStyle::boundary(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::WindowText);
    // With black window and base and white text, step 8 (grey 0.40) reaches about 3.7:1 and is
    // passed over; step 9 (grey 0.45) reaches about 4.4:1 and is returned. If no step reaches 4:1
    // against both, the text colour is the strongest edge on offer.
    for (int step = 1; step <= 20; ++step) {
        const QColor candidate = mixed(window, text, step / 20.0);
        if (contrast(candidate, window) >= 4 && contrast(candidate, base) >= 4) return candidate;
    }
    return text;
}

// QApplication takes ownership of the style and deletes the one it replaces, hence the bare new
// and the early return when a ControlStyle is already in place.
void ControlStyle::install() {
    if (dynamic_cast<ControlStyle*>(QApplication::style())) return;
    QApplication::setStyle(new ControlStyle);
}

void ControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
    if (!fusion_) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    switch (element) {
    case PE_PanelButtonCommand:
        // A checked button is the selected one of its segments: it takes the highlight.
        if ((option->state & State_On) && (option->state & State_Enabled)) {
            // Replaces Fusion's panel, so the base is not called. A checked but disabled button
            // goes to the base below and gets no new edge either.
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(Qt::NoPen);
            painter->setBrush(option->palette.color(QPalette::Highlight));
            painter->drawRoundedRect(QRectF(option->rect).adjusted(0, 0.5, -0.5, 0), 2, 2);
            // The keyboard's focus shows as a ring inside the highlight.
            if (keyboardFocused(*option)) {
                painter->setBrush(Qt::NoBrush);
                painter->setPen(QPen(option->palette.color(QPalette::HighlightedText), 1));
                painter->drawRoundedRect(QRectF(option->rect).adjusted(2.5, 3, -3, -2.5), 1.5, 1.5);
            }
            painter->restore();
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (redrawEdge(*option))
            strokeRoundedRect(painter, QRectF(option->rect).adjusted(0.5, 1, -0.5, -0.5),
                              boundary(option->palette));
        return;
    case PE_FrameLineEdit:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // Fusion highlights a focused field's edge after a mouse click too, so any focus leaves it
        // alone, not just the keyboard focus redrawEdge checks.
        if (redrawEdge(*option) && !(option->state & State_HasFocus))
            strokeRoundedRect(painter, QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5),
                              boundary(option->palette));
        return;
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (redrawEdge(*option)) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(boundary(option->palette), 1));
            painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
            painter->restore();
        }
        return;
    case PE_IndicatorRadioButton:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (redrawEdge(*option)) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(boundary(option->palette), 1));
            // A 14 by 14 indicator gives a path from 0.5 to 13.5, so the one-unit line fills 0 to
            // 14 without spilling over.
            const QRectF circle = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
            painter->drawEllipse(circle);
            painter->restore();
        }
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void ControlStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    if (!fusion_) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // A framed list shows the keyboard's focus as a ring on its frame: it may have no current row
    // to mark.
    if (element == CE_ShapedFrame && qobject_cast<const QAbstractItemView*>(widget) &&
        keyboardFocused(*option)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(option->palette.color(QPalette::Highlight), 2));
        // Inset by 1 because the pen is 2 wide: the ring covers the outermost two units of the
        // frame and is not clipped.
        painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 2, 2);
        painter->restore();
        return;
    }
    // The label of a selected segment reads in the highlight's text colour.
    if (element == CE_PushButtonLabel && (option->state & State_On) && (option->state & State_Enabled)) {
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            // The option is const and belongs to the caller, so the text colour is changed on a
            // copy used for this one draw. If the cast fails, the label is drawn unchanged below.
            QStyleOptionButton selected(*button);
            selected.palette.setColor(QPalette::ButtonText, option->palette.color(QPalette::HighlightedText));
            QProxyStyle::drawControl(element, &selected, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ControlStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                      QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    // The base has already drawn the whole spin box, so returning here only skips the extra edge.
    // As with text fields, any focus keeps Fusion's own edge.
    if (!fusion_ || control != CC_SpinBox || !redrawEdge(*option) || (option->state & State_HasFocus)) return;
    const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
    // A spin box without a frame has no edge to strengthen.
    if (!spin || !spin->frame) return;
    strokeRoundedRect(painter, QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5),
                      boundary(option->palette));
}

} // namespace velmo
