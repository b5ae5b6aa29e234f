#pragma once

// The program's widget style: the desktop's own, with control boundaries that stand out at least
// 3:1 from what they stand on in every scheme. Qt's own style on this desktop (Fusion) draws the
// edges of check boxes, radio buttons, text fields, spin boxes and buttons a shade darker than the
// window, which on a dark window all but disappears, and no palette can change that shade. Over
// Fusion this style draws those edges again in `boundary(palette)`, a checked button (a selected
// segment) in the palette's highlight with its highlighted text, and a focus ring on a framed list;
// over a desktop's own style plugin it draws nothing of its own.
//
// Install it once for the application with `install`; the application owns it from then on.
//
// Thread contract: main thread only.

#include <QColor>
#include <QPalette>
#include <QProxyStyle>

namespace velmo {

class ControlStyle : public QProxyStyle {
public:
    ControlStyle();

    // The colour of a control's edge on `palette`: the first mix of the window colour towards the
    // window text that reads 4:1 against both the window and the base colour, which keeps 3:1 on
    // the chrome theme's gradient as well.
    static QColor boundary(const QPalette& palette);
    // Makes the application's style a ControlStyle over the desktop's, once.
    static void install();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    bool fusion_;
};

} // namespace velmo
