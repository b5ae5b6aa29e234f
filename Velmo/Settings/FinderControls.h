#pragma once

// The small kit of controls with one look shared by the sense finder, the maker window and the
// extension pages: a capsule button of four kinds painted here (with its own hover flag), a capsule
// text field, a button label carrying a symbol or a busy spinner, and a drag area that moves the
// frameless window it lies on.
//
// A button keeps tracking the pointer while disabled (its colours follow the hover) and is then
// drawn whole at opacity 0.45. Pressing scales it to 0.97 about its centre unless reduce motion is
// on; hover and press changes ease out over 0.12 s, and are not animated with reduce motion.
//
// Thread contract: main thread only.

#include "Base/Observable.h"

#include <QAbstractButton>
#include <QColor>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <string>

class QVariantAnimation;

namespace velmo {

// Whether the pointer is over the control or row that owns the flag.
class HoverFlag {
public:
    Observable<bool> on{false};
};

// What a finder button shows: the title as given (already localised), optionally a catalogued
// symbol before it, or a small spinner in place of the symbol while busy. `onFill` marks a label on
// the accent-filled primary button, where the spinner is drawn light.
struct FinderLabel {
    QString title;
    std::string symbol;
    bool busy = false;
    bool onFill = false;
};

// The colours the controls are drawn with; the desktop's by default.
struct FinderLook {
    QColor accent{0, 122, 255};
    QColor primaryText{0, 0, 0};
    bool reduceMotion = false;
    // A destructive action: its text is red, a red that reads on the scheme it is drawn in.
    bool destructive = false;
    // Takes the accent from the scheme it is drawn in instead of `accent`: the highlight behind
    // white text and the link colour for text, each readable on that scheme.
    bool followScheme = false;

    // The application palette's highlight and text colours.
    static FinderLook fromPalette(bool reduceMotion = false);
};

class FinderButton : public QAbstractButton {
public:
    enum class Kind { primary, secondary, quiet, link };

    explicit FinderButton(Kind kind, FinderLabel label = {}, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    void setLabel(FinderLabel label);
    const FinderLabel& label() const { return label_; }
    void setLook(const FinderLook& look);
    const FinderLook& look() const { return look_; }
    HoverFlag& hover() { return hover_; }

    // The fill, border (alpha 0 when none) and text colours for a hover state, as drawn now.
    QColor fillColor(bool hovered) const;
    QColor borderColor(bool hovered) const;
    QColor textColor(bool hovered) const;
    QColor quietInk() const;
    QColor accentFill() const;
    QColor accentText() const;
    // The scale drawn for the current pressed state and motion setting.
    double pressScale() const;
    // The spinner's turn while busy, in degrees; moved on by the spinner's timer.
    void setSpinnerAngle(double degrees);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void timerEvent(QTimerEvent* event) override;

private:
    void animateTo(double& value, double target);
    void updateSpinnerTimer();

    Kind kind_;
    FinderLabel label_;
    FinderLook look_;
    HoverFlag hover_;
    Signal::Token hoverToken_;
    // Drawn amounts between their two states, eased over 0.12 s unless motion is reduced.
    double hoverAmount_ = 0;
    double pressAmount_ = 0;
    QVariantAnimation* hoverAnimation_ = nullptr;
    QVariantAnimation* pressAnimation_ = nullptr;
    double spinnerAngle_ = 0;
    int spinnerTimer_ = 0;
};

// A one-line text field on a capsule of the primary text colour, bordered inside.
class FinderField : public QLineEdit {
public:
    explicit FinderField(QWidget* parent = nullptr);
    void setLook(const FinderLook& look);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FinderLook look_;
};

// Lies behind a frameless window's title: a press on it starts a move of its window.
class WindowDragArea : public QWidget {
public:
    explicit WindowDragArea(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint pressOffset_;
    bool dragging_ = false;
};

} // namespace velmo
