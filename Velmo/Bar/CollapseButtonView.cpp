/*
 * Draws the button and turns the pointer into hover, press and tap. Pointer events write the
 * model's hover or the view's press; the model's signals and `setPressed` then aim three animated
 * values at 0 or 1 and ask for a repaint. `pose` reads those values at the current time, and
 * `paintEvent` draws that pose and keeps a one-shot timer going while anything moves. The model,
 * the preferences and the clock are held by reference, so they must outlive the view.
 */
#include "Velmo/Bar/CollapseButtonView.h"

#include "Bar/CollapseButton.h"
#include "Bar/Keyframes.h"
#include "Locale/L10n.h"
#include "Velmo/Bar/IconView.h"
#include "Velmo/Bar/QtFloatingWindow.h"
#include "Velmo/Bar/SenseCircleFace.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace velmo {

using Theme = BarAppearance::Theme;
using Curve = BarAnimation::Curve;

namespace {

const BarAnimation showing = BarAnimation::ease(Curve::easeOut, 0.15);
const BarAnimation hovered = BarAnimation::ease(Curve::easeOut, 0.12);
const BarAnimation pressing = BarAnimation::ease(Curve::easeOut, 0.08);

} // namespace

CollapseButtonView::CollapseButtonView(CollapseButtonModel& model, std::function<void()> onTap,
                                       const Platform::DesktopPreferences& preferences,
                                       const Time::Clock& clock)
    : model_(model), onTap_(std::move(onTap)), preferences_(preferences), clock_(clock) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString::fromStdString(L10n::t("bar.collapse")));
    frameTimer_ = new QTimer(this);
    frameTimer_->setSingleShot(true);
    QObject::connect(frameTimer_, &QTimer::timeout, this, [this] { update(); });
    // The first values are set without motion: a view made for a model that is already shown
    // starts at 1 instead of fading in.
    shown_.jump(model_.shown.get() ? 1 : 0);
    hover_.jump(model_.hovering.get() ? 1 : 0);
    const auto redraw = [this] { update(); };
    tokens_.push_back(model_.shown.subscribe([this] {
        shown_.animate(model_.shown.get() ? 1 : 0, showing, now());
        update();
    }));
    tokens_.push_back(model_.hovering.subscribe([this] {
        hover_.animate(model_.hovering.get() ? 1 : 0, hovered, now());
        update();
    }));
    // Theme and direction have no motion of their own, so a change takes effect at the next paint.
    tokens_.push_back(model_.theme.subscribe(redraw));
    tokens_.push_back(model_.rtl.subscribe(redraw));
}

QSize CollapseButtonView::sizeHint() const {
    // 22 + 2 * 10 = 42 points a side; the margin leaves room for the circle to grow under the
    // pointer without being cut off.
    const int side = static_cast<int>(CollapseButton::size + 2 * CollapseButtonFollower::margin);
    return QSize(side, side);
}

CollapseButtonFollower::WindowMaker
CollapseButtonView::windowMaker(const Platform::DesktopPreferences& preferences) {
    // The maker captures the preferences by reference, so they must outlive both the maker and
    // every view it makes.
    return [&preferences](CollapseButtonModel& model,
                          std::function<void()> tapped) -> std::unique_ptr<FloatingWindow> {
        return std::make_unique<QtFloatingWindow>(
            std::make_unique<CollapseButtonView>(model, std::move(tapped), preferences), false);
    };
}

double CollapseButtonView::now() const {
    return motionSeconds(clock_);
}

CollapseButtonView::Pose CollapseButtonView::pose() const {
    const double t = now();
    const bool calm = preferences_.reduceMotion();
    const double shown = shown_.value(t);
    Pose pose;
    pose.opacity = std::clamp(shown, 0.0, 1.0);
    // Under reduced motion only the opacity is taken; scale and shift keep their resting 1 and 0,
    // though hover and press still run on the clock.
    if (calm) return pose;
    const double hover = hover_.value(t);
    // The three factors multiply. Half shown and untouched gives 0.9; fully shown, hovered and
    // pressed gives 1.08 * 0.94, about 1.015.
    pose.scale = (0.8 + 0.2 * shown) * (1 + 0.08 * hover) * (1 - 0.06 * press_.value(t));
    pose.glyphShift = (model_.rtl.get() ? 2 : -2) * hover;
    return pose;
}

bool CollapseButtonView::animating() const {
    const double t = now();
    return shown_.moving(t) || hover_.moving(t) || press_.moving(t);
}

void CollapseButtonView::setPressed(bool pressed) {
    pressed_ = pressed;
    press_.animate(pressed ? 1 : 0, pressing, now());
    update();
}

bool CollapseButtonView::onCircle(const QPointF& at) const {
    const QPointF middle(width() / 2.0, height() / 2.0);
    // Measured against the circle at rest, not the drawn scale, so the hover cannot flicker at the
    // edge as the button grows or shrinks.
    return std::hypot(at.x() - middle.x(), at.y() - middle.y()) <= CollapseButton::size / 2;
}

void CollapseButtonView::setHovering(bool hovering) {
    // Every pointer move ends up here, so only a real change may pass; otherwise `onHover` would
    // be told the same state again and again. The model is written first, so `onHover` already
    // finds the new value there.
    if (model_.hovering.get() == hovering) return;
    model_.hovering.set(hovering);
    if (model_.onHover) model_.onHover(hovering);
}

void CollapseButtonView::mouseMoveEvent(QMouseEvent* event) {
    setHovering(onCircle(event->position()));
}

void CollapseButtonView::enterEvent(QEnterEvent* event) {
    setHovering(onCircle(event->position()));
}

void CollapseButtonView::leaveEvent(QEvent*) {
    setHovering(false);
}

void CollapseButtonView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !onCircle(event->position())) return;
    setPressed(true);
}

void CollapseButtonView::mouseReleaseEvent(QMouseEvent* event) {
    // Only a press that began on the circle counts. Qt sends the release to this widget even when
    // the pointer has left it, so the press always eases back, while the tap needs the release on
    // the circle too.
    if (event->button() != Qt::LeftButton || !pressed_) return;
    setPressed(false);
    if (onCircle(event->position()) && onTap_) onTap_();
}

void CollapseButtonView::paintEvent(QPaintEvent*) {
    // This must come before the return for zero opacity: the first frame of a fade-in is still
    // invisible, and without a timer the fade would stop there. A timer already running is left
    // alone, so extra paints don't put off the next frame.
    if (animating() && !frameTimer_->isActive()) frameTimer_->start(33);
    const Pose pose = this->pose();
    if (pose.opacity <= 0) return;
    const bool hovering = model_.hovering.get();
    const bool rtl = model_.rtl.get();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(pose.opacity);
    const QPointF middle(width() / 2.0, height() / 2.0);
    // Moving the middle to the origin and back makes the scale work about the button's centre
    // instead of its top left corner.
    painter.translate(middle);
    painter.scale(pose.scale, pose.scale);
    painter.translate(-middle);

    SenseCircleFace face;
    face.theme = model_.theme.get();
    face.hovering = hovering;
    face.side = CollapseButton::size;
    face.glyph = [&](QPainter& inner, const QRectF& square, Theme resolved, const QColor& foreground) {
        QColor color = foreground;
        // The accent marks the hover except on chrome, where the chevron keeps the face's own
        // foreground.
        if (hovering && resolved != Theme::chrome) color = BarEnvironment::read(preferences_).accent;
        const double shift = pose.glyphShift;
        const double glyph = 10.5;
        drawSymbol(
            inner, rtl ? "chevron.right" : "chevron.left",
            QRectF(square.center().x() - glyph / 2 + shift, square.center().y() - glyph / 2, glyph, glyph),
            color);
    };
    face.draw(painter, QRectF(0, 0, width(), height()), preferences_, 0);
}

} // namespace velmo
