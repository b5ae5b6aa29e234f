#pragma once

// The collapse button's view: the sense circle face, 22 points round inside a 10-point margin, with
// a chevron pointing back at the bar (left, or right in right-to-left languages) that turns accent
// and shifts 2 points toward the bar while hovered. The button grows to 1.08 while hovered and
// shrinks to 0.94 while pressed (neither under reduced motion) and is drawn only while shown. Only
// the circle takes the pointer: entering and leaving it write the model's hover and tell its
// `onHover`; a click released on it taps.
//
// Thread contract: main thread only.

#include "Base/Observable.h"
#include "Base/Time.h"
#include "Platform/DesktopPreferences.h"
#include "Velmo/Bar/CollapseButtonFollower.h"

#include <QWidget>
#include <functional>
#include <vector>

namespace velmo {

class CollapseButtonView : public QWidget {
public:
    CollapseButtonView(CollapseButtonModel& model, std::function<void()> onTap,
                       const Platform::DesktopPreferences& preferences);

    QSize sizeHint() const override;
    bool pressed() const { return pressed_; }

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

    CollapseButtonModel& model_;
    std::function<void()> onTap_;
    const Platform::DesktopPreferences& preferences_;
    std::vector<Signal::Token> tokens_;
    bool pressed_ = false;
};

} // namespace velmo
