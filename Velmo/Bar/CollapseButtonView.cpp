#include "Velmo/Bar/CollapseButtonView.h"

#include "Bar/CollapseButton.h"
#include "Locale/L10n.h"
#include "Velmo/Bar/IconView.h"
#include "Velmo/Bar/QtFloatingWindow.h"
#include "Velmo/Sense/SenseCircleFace.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace velmo {

using Theme = BarAppearance::Theme;

CollapseButtonView::CollapseButtonView(CollapseButtonModel& model, std::function<void()> onTap,
                                       const Platform::DesktopPreferences& preferences)
    : model_(model), onTap_(std::move(onTap)), preferences_(preferences) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString::fromStdString(L10n::t("bar.collapse")));
    const auto redraw = [this] { update(); };
    tokens_.push_back(model_.shown.subscribe(redraw));
    tokens_.push_back(model_.hovering.subscribe(redraw));
    tokens_.push_back(model_.theme.subscribe(redraw));
    tokens_.push_back(model_.rtl.subscribe(redraw));
}

QSize CollapseButtonView::sizeHint() const {
    const int side = static_cast<int>(CollapseButton::size + 2 * CollapseButtonFollower::margin);
    return QSize(side, side);
}

CollapseButtonFollower::WindowMaker
CollapseButtonView::windowMaker(const Platform::DesktopPreferences& preferences) {
    return [&preferences](CollapseButtonModel& model,
                          std::function<void()> tapped) -> std::unique_ptr<FloatingWindow> {
        return std::make_unique<QtFloatingWindow>(
            std::make_unique<CollapseButtonView>(model, std::move(tapped), preferences), false);
    };
}

bool CollapseButtonView::onCircle(const QPointF& at) const {
    const QPointF middle(width() / 2.0, height() / 2.0);
    return std::hypot(at.x() - middle.x(), at.y() - middle.y()) <= CollapseButton::size / 2;
}

void CollapseButtonView::setHovering(bool hovering) {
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
    pressed_ = true;
    update();
}

void CollapseButtonView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    update();
    if (onCircle(event->position()) && onTap_) onTap_();
}

void CollapseButtonView::paintEvent(QPaintEvent*) {
    if (!model_.shown.get()) return;
    const bool reduce = preferences_.reduceMotion();
    const bool hovering = model_.hovering.get();
    const bool rtl = model_.rtl.get();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF middle(width() / 2.0, height() / 2.0);
    double scale = hovering && !reduce ? 1.08 : 1;
    if (pressed_ && !reduce) scale *= 0.94;
    painter.translate(middle);
    painter.scale(scale, scale);
    painter.translate(-middle);

    SenseCircleFace face;
    face.theme = model_.theme.get();
    face.hovering = hovering;
    face.side = CollapseButton::size;
    face.glyph = [&](QPainter& inner, const QRectF& square, Theme resolved, const QColor& foreground) {
        QColor color = foreground;
        if (hovering && resolved != Theme::chrome) color = BarEnvironment::read(preferences_).accent;
        const double shift = hovering && !reduce ? (rtl ? 2 : -2) : 0;
        const double glyph = 10.5;
        drawSymbol(
            inner, rtl ? "chevron.right" : "chevron.left",
            QRectF(square.center().x() - glyph / 2 + shift, square.center().y() - glyph / 2, glyph, glyph),
            color);
    };
    face.draw(painter, QRectF(0, 0, width(), height()), preferences_, 0);
}

} // namespace velmo
