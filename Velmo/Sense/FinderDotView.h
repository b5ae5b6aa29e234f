#pragma once

// The finder dot's view: the sense circle face with a plus (on a colour tile when tiles are on),
// the dot's side being the view's less its 10-point margin. It fades in and grows from 0.8 when
// the model shows it and fades out and shrinks when it does not, on a spring of 0.3 s response and
// 0.75 damping (its size overshoots a little); under reduced motion it only fades, by a 0.15 s
// ease-out. Only the circle takes the pointer: entering and leaving it write the model's
// hover and tell its `onHover`; a click released on it taps. Accessible as a button named by
// "sense.plus.tooltip".
//
// Thread contract: main thread only.

#include "Bar/Animation.h"
#include "Base/Observable.h"
#include "Velmo/Sense/IntentCircleViews.h"
#include "VelmoLogic/Sense/FinderDotPanel.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace velmo {

class FinderDotView : public QWidget {
public:
    FinderDotView(std::shared_ptr<FinderDotModel> model, std::function<void()> onTap,
                  CircleViewServices services);

    // The opacity and scale drawn now.
    double opacity() const;
    double scale() const;

    // The dot's window maker for the desktop.
    static std::function<std::unique_ptr<CircleWindow>(std::shared_ptr<FinderDotModel>,
                                                       std::function<void()>)>
    windowMaker(CircleViewServices services);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool onCircle(const QPointF& at) const;
    void setHovering(bool hovering);
    double shownProgress() const;

    std::shared_ptr<FinderDotModel> model_;
    std::function<void()> onTap_;
    CircleViewServices services_;
    std::vector<Signal::Token> tokens_;
    QTimer* frames_ = nullptr;
    // 0 hidden, 1 shown.
    AnimatedValue shown_;
};

} // namespace velmo
