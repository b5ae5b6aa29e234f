#pragma once

// The intent circles' views: one 30-point circle button drawn with the sense circle face (ring,
// glow, faded and badged without an installed action, its symbol plain or on a colour tile, scaled
// by the model), and the drawer, a rounded box that grows from the bar's side holding the circles
// in rows, which fade in over the last 30 % of its growth. Both leave a 10-point margin around the
// circle or box, which takes no pointer. `QtCircleWindow` is the floating tool window hosting
// either: above others, never focused, see-through, with an input mask of the circle or box so
// clicks on the margin reach the window below. A circle's opacity eases out over 0.12 s to its
// look's value whenever its hover changes it (a fade, kept under reduced motion). Assistive
// technology finds the lone circle as a button and each of the drawer's circles as a button of
// its own, named and described by its spec, that presses the circle.
//
// Thread contract: main thread only.

#include "Bar/Animation.h"
#include "Base/Observable.h"
#include "Base/Time.h"
#include "Platform/DesktopPreferences.h"
#include "VelmoLogic/Sense/IntentCircleModels.h"
#include "VelmoLogic/Sense/IntentCirclesPresenter.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace velmo {
class IconImageStore;
}

namespace velmo {

struct CircleViewServices {
    const Platform::DesktopPreferences& preferences;
    const IconImageStore& store;
    const Time::Clock& clock;
};

// Draws one circle of `model` centred in `square` (its side is the circle's), for the drawer and
// the single circle alike, the whole at `opacity`. `seconds` drives the glow.
void drawIntentCircle(QPainter& painter, const QRectF& square, const IntentCircleModel& model,
                      const CircleViewServices& services, double seconds, double opacity);

// The opacity a circle's face rests at: its look's, raised while hovered.
double restingCircleOpacity(const IntentCircleModel& model);

// A circle face's opacity on its way to the resting one, eased out over 0.12 s.
class CircleFade {
public:
    explicit CircleFade(const IntentCircleModel& model);
    // Starts towards the model's resting opacity at `now`.
    void follow(const IntentCircleModel& model, double now);
    double value(double now) const { return value_.value(now); }
    bool moving(double now) const { return value_.moving(now); }

private:
    AnimatedValue value_;
};

class IntentCircleView : public QWidget {
public:
    IntentCircleView(std::shared_ptr<IntentCircleModel> model, std::function<void()> onTap,
                     CircleViewServices services);
    QSize sizeHint() const override;

    const std::shared_ptr<IntentCircleModel>& model() const { return model_; }
    // The face's opacity drawn now.
    double faceOpacity() const;
    // What a press by assistive technology does: the tap.
    void press();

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

    std::shared_ptr<IntentCircleModel> model_;
    std::function<void()> onTap_;
    CircleViewServices services_;
    std::vector<Signal::Token> tokens_;
    QTimer* pulse_ = nullptr;
    QTimer* frames_ = nullptr;
    CircleFade fade_;
};

class IntentDrawerView : public QWidget {
public:
    IntentDrawerView(std::shared_ptr<IntentDrawerModel> model, CircleViewServices services);
    QSize sizeHint() const override;

    // The circle's square under `at` (widget coordinates), by index into the model's circles.
    std::optional<std::size_t> circleAt(const QPointF& at) const;
    // The squares of the circles as drawn now, in the order of the model's circles.
    std::vector<QRectF> circleSquares() const;
    const std::shared_ptr<IntentDrawerModel>& model() const { return model_; }
    // The face's opacity of circle `index` drawn now.
    double faceOpacity(std::size_t index) const;
    // Whether circle `index` shows enough to be pressed: the circles appear over the box's last
    // growth.
    bool circlesShown() const;
    // What a press by assistive technology on circle `index` does: the tap.
    void press(std::size_t index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void setHovered(std::optional<std::size_t> index);

    std::shared_ptr<IntentDrawerModel> model_;
    CircleViewServices services_;
    std::vector<Signal::Token> tokens_;
    std::vector<Signal::Token> circleTokens_;
    std::optional<std::size_t> hovered_;
    QTimer* pulse_ = nullptr;
    QTimer* frames_ = nullptr;
    // One fade per circle, in the order of the model's circles.
    std::vector<CircleFade> fades_;
};

// The floating window of one circle or of the drawer on the desktop.
class QtCircleWindow : public CircleWindow {
public:
    // `round`: the input mask is the circle inside the margin; else the whole inner box.
    QtCircleWindow(std::unique_ptr<QWidget> content, bool round);
    ~QtCircleWindow() override;

    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override;
    void setAlpha(double alpha) override;
    double alpha() const override { return alpha_; }
    void orderFront() override;
    void orderOut() override;
    bool isVisible() const override;

    QWidget* widget() const { return window_.get(); }

    // The presenter's window makers over these views.
    static std::function<std::unique_ptr<CircleWindow>(std::shared_ptr<IntentCircleModel>,
                                                       std::function<void()>)>
    circleMaker(CircleViewServices services);
    static std::function<std::unique_ptr<CircleWindow>(std::shared_ptr<IntentDrawerModel>)>
    drawerMaker(CircleViewServices services);

private:
    std::unique_ptr<QWidget> window_;
    bool round_;
    Rect frame_;
    double alpha_ = 1;
};

} // namespace velmo
