#pragma once

// The collapse button's view: the sense circle face, 22 points round inside a 10-point margin, with
// a chevron pointing back at the bar (left, or right in right-to-left languages) that turns accent
// and shifts 2 points toward the bar while hovered. The button grows to 1.08 while hovered and
// shrinks to 0.94 while pressed (neither under reduced motion). Showing fades it in from 0.8 of its
// size in 0.15 s and hiding fades it out the same way (only the fade under reduced motion); the
// hover's growth and shift take 0.12 s and the press 0.08 s, on the clock handed in. Only the
// circle takes the pointer: entering and leaving it write the model's hover and tell its
// `onHover`; a click released on it taps.
//
// Thread contract: main thread only.

#include "Bar/Animation.h"
#include "Base/Observable.h"
#include "Base/Time.h"
#include "Platform/DesktopPreferences.h"
#include "VelmoLogic/Bar/CollapseButtonFollower.h"

#include <QWidget>
#include <functional>
#include <vector>

class QTimer;

namespace velmo {

class CollapseButtonView : public QWidget {
public:
    CollapseButtonView(CollapseButtonModel& model, std::function<void()> onTap,
                       const Platform::DesktopPreferences& preferences,
                       const Time::Clock& clock = Time::systemClock());

    QSize sizeHint() const override;
    bool pressed() const { return pressed_; }

    // How the button is drawn at this moment of its motion.
    struct Pose {
        double opacity = 0;
        double scale = 1;
        // The chevron's shift toward the bar, in points (negative: leftwards).
        double glyphShift = 0;
    };
    Pose pose() const;
    bool animating() const;

    // The collapse button's window maker for the desktop.
    static CollapseButtonFollower::WindowMaker windowMaker(const Platform::DesktopPreferences& preferences);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool onCircle(const QPointF& at) const;
    void setHovering(bool hovering);
    double now() const;
    void setPressed(bool pressed);

    CollapseButtonModel& model_;
    std::function<void()> onTap_;
    const Platform::DesktopPreferences& preferences_;
    const Time::Clock& clock_;
    std::vector<Signal::Token> tokens_;
    bool pressed_ = false;
    AnimatedValue shown_{0};
    AnimatedValue hover_{0};
    AnimatedValue press_{0};
    QTimer* frameTimer_ = nullptr;
};

} // namespace velmo
