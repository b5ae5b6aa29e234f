/*
 * Draws a round button with a plus that fades and scales with its model's shown flag. A change of
 * that flag starts an animated value; a timer then asks for repaints until the value rests, and
 * each paint reads the value from the clock. Pointer events are tested against the circle and
 * written to the model's hover flag, whose subscription brings the repaint. A left release on the
 * circle runs the tap callback.
 */
#include "Velmo/Sense/FinderDotView.h"

#include "Locale/L10n.h"
#include "Velmo/Bar/IconView.h"
#include "Velmo/Bar/SenseCircleFace.h"
#include "Velmo/Bar/TileViews.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace velmo {

using Theme = BarAppearance::Theme;

namespace {

constexpr int margin = static_cast<int>(FinderDotPanel::margin);

// The clock counts nanoseconds; 1,500,000,000 becomes 1.5, the unit the animation durations use.
double secondsOf(const Time::Clock& clock) {
    return static_cast<double>(clock.continuousNow()) / 1e9;
}

} // namespace

FinderDotView::FinderDotView(std::shared_ptr<FinderDotModel> model, std::function<void()> onTap,
                             CircleViewServices services)
    : model_(std::move(model)), onTap_(std::move(onTap)), services_(services) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setAccessibleName(QString::fromStdString(L10n::t("sense.plus.tooltip")));
    frames_ = new QTimer(this);
    frames_->setInterval(16);
    connect(frames_, &QTimer::timeout, this, [this] {
        // The repaint is asked for before the check, so the tick that finds the animation over
        // still paints its end value.
        update();
        if (!shown_.moving(secondsOf(services_.clock))) frames_->stop();
    });
    // A dot created while already shown appears at once; only later changes animate.
    shown_.jump(model_->shown.get() ? 1 : 0);
    tokens_.push_back(model_->shown.subscribe([this] {
        const BarAnimation animation = services_.preferences.reduceMotion()
                                           ? BarAnimation::ease(BarAnimation::Curve::easeOut, 0.15)
                                           : BarAnimation::springy(0.3, 0.75);
        // The target and the start time are set before the timer starts, so its first tick finds
        // the value moving.
        shown_.animate(model_->shown.get() ? 1 : 0, animation, secondsOf(services_.clock));
        frames_->start();
        update();
    }));
    const auto redraw = [this] { update(); };
    tokens_.push_back(model_->hovering.subscribe(redraw));
    tokens_.push_back(model_->theme.subscribe(redraw));
    tokens_.push_back(model_->tiles.subscribe(redraw));
}

double FinderDotView::shownProgress() const {
    return shown_.value(secondsOf(services_.clock));
}

void FinderDotView::hideEvent(QHideEvent*) {
    // No frames are needed while hidden. Progress depends on the clock, so the next paint after
    // showing is right without them.
    frames_->stop();
}

double FinderDotView::opacity() const {
    // The spring can carry progress past 1, and an opacity cannot follow it there.
    return std::clamp(shownProgress(), 0.0, 1.0);
}

double FinderDotView::scale() const {
    if (services_.preferences.reduceMotion()) return 1;
    // Left unclamped so the overshoot shows: progress 0 gives 0.8, 1 gives 1.0 and 1.1 gives 1.02.
    return 0.8 + 0.2 * shownProgress();
}

// Tests against the circle at rest, not at its animated scale. With a margin of 10, a view of 60
// by 60 has a side of 40, so points up to 20 from the middle count.
bool FinderDotView::onCircle(const QPointF& at) const {
    const double side = std::min(width(), height()) - 2.0 * margin;
    return std::hypot(at.x() - width() / 2.0, at.y() - height() / 2.0) <= side / 2;
}

void FinderDotView::setHovering(bool hovering) {
    // Pointer moves arrive in numbers; the callback must hear only real changes.
    if (model_->hovering.get() == hovering) return;
    model_->hovering.set(hovering);
    if (model_->onHover) model_->onHover(hovering);
}

void FinderDotView::mouseMoveEvent(QMouseEvent* event) {
    setHovering(onCircle(event->position()));
}

void FinderDotView::enterEvent(QEnterEvent* event) {
    setHovering(onCircle(event->position()));
}

void FinderDotView::leaveEvent(QEvent*) {
    setHovering(false);
}

void FinderDotView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !onCircle(event->position())) return;
    if (onTap_) {
        // Calls a copy, so the function stays alive even if the tap destroys this view; nothing
        // here is touched afterwards.
        auto tap = onTap_;
        tap();
    }
}

void FinderDotView::paintEvent(QPaintEvent*) {
    const double alpha = opacity();
    if (alpha <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(alpha);
    const QPointF middle(width() / 2.0, height() / 2.0);
    // Moves the origin to the middle and back around the scaling, so the dot grows from its centre
    // and not from the top-left corner.
    painter.translate(middle);
    painter.scale(scale(), scale());
    painter.translate(-middle);
    const double side = std::min(width(), height()) - 2.0 * margin;
    SenseCircleFace face;
    face.theme = model_->theme.get();
    face.hovering = model_->hovering.get();
    face.side = side;
    const bool tiles = model_->tiles.get();
    // Captures by reference, which is fine only because the face is drawn and dropped within this
    // paint. At a side of 40 the tile measures 26.4 and the bare plus 18.4.
    face.glyph = [&](QPainter& inner, const QRectF& square, Theme resolved, const QColor& foreground) {
        if (tiles) {
            ActionTile tile{IconSpec::symbol("plus"), std::nullopt, "sense.plus", resolved == Theme::midnight,
                            side * 0.66};
            tile.draw(inner, square, foreground, services_.store);
        } else {
            const double glyph = side * 0.46;
            drawSymbol(inner, "plus",
                       QRectF(square.center().x() - glyph / 2, square.center().y() - glyph / 2, glyph, glyph),
                       foreground);
        }
    };
    face.draw(painter, QRectF(0, 0, width(), height()), services_.preferences, 0);
}

std::function<std::unique_ptr<CircleWindow>(std::shared_ptr<FinderDotModel>, std::function<void()>)>
FinderDotView::windowMaker(CircleViewServices services) {
    return [services](std::shared_ptr<FinderDotModel> model, std::function<void()> onTap) {
        // `true` asks for a round pointer mask. The window takes ownership of the view.
        return std::make_unique<QtCircleWindow>(
            std::make_unique<FinderDotView>(std::move(model), std::move(onTap), services), true);
    };
}

} // namespace velmo
