#include "Velmo/Sense/IntentCircleViews.h"

#include "Sense/Display/IntentCircles.h"
#include "Velmo/Bar/BarBackground.h"
#include "Velmo/Bar/QtPanelWindow.h"
#include "Velmo/Bar/SenseCircleFace.h"
#include "Velmo/Bar/TileViews.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace velmo {

using Theme = BarAppearance::Theme;

namespace {

constexpr double circleSide = IntentCircles::size;
constexpr int margin = static_cast<int>(IntentCirclesPresenter::margin);
constexpr double drawerRadius = 18;
constexpr double drawerStrip = 12;
constexpr double spacing = 8;

double secondsOf(const Time::Clock& clock) {
    return static_cast<double>(clock.continuousNow()) / 1e9;
}

// Repaints `widget` 30 times a second while it glows, is shown and motion is not reduced; a paint
// starts it again after a hidden window is shown.
QTimer* pulseTimer(QWidget* widget) {
    auto* timer = new QTimer(widget);
    timer->setInterval(33);
    QObject::connect(timer, &QTimer::timeout, widget, [widget] { widget->update(); });
    return timer;
}

void keepPulsing(QTimer* timer, bool glow, const Platform::DesktopPreferences& preferences) {
    const bool wanted = glow && !preferences.reduceMotion();
    if (wanted && !timer->isActive()) timer->start();
    if (!wanted && timer->isActive()) timer->stop();
}

} // namespace

void drawIntentCircle(QPainter& painter, const QRectF& square, const IntentCircleModel& model,
                      const CircleViewServices& services, double seconds) {
    const auto& spec = model.spec;
    const auto look = IntentCircles::look(spec.certainty, model.isTop, spec.installed);
    const bool hovering = model.hovering.get();
    SenseCircleFace face;
    face.theme = model.theme.get();
    face.hovering = hovering;
    face.dashed = look.ring == IntentCircles::Ring::dashed;
    face.solidRing = look.ring == IntentCircles::Ring::solid;
    face.thinDash = !spec.installed;
    face.glow = model.isTop;
    face.opacity = hovering ? look.hoverOpacity : look.buttonOpacity;
    face.plusBadge = look.plusBadge;
    face.side = square.width();
    const bool tiles = model.tiles.get();
    const std::string tileID = "sense.intent." + spec.id;
    face.glyph = [&](QPainter& inner, const QRectF& area, Theme resolved, const QColor& foreground) {
        inner.save();
        inner.setOpacity(inner.opacity() * look.glyphOpacity);
        const IconSpec icon = IconSpec::symbol(spec.symbol);
        if (tiles) {
            ActionTile tile{icon, std::nullopt, tileID, resolved == Theme::midnight, area.width() * 0.66};
            tile.draw(inner, area, foreground, services.store);
        } else {
            IconView view{icon, std::nullopt, area.width() * 0.47, std::nullopt};
            view.draw(inner, area, foreground, services.store);
        }
        inner.restore();
    };
    const QPointF middle = square.center();
    painter.save();
    painter.translate(middle);
    const double scale = std::max(model.scale.get(), 0.0);
    painter.scale(scale, scale);
    painter.translate(-middle);
    face.draw(painter, square, services.preferences, seconds);
    painter.restore();
}

// --- One circle ---------------------------------------------------------------------------------

IntentCircleView::IntentCircleView(std::shared_ptr<IntentCircleModel> model, std::function<void()> onTap,
                                   CircleViewServices services)
    : model_(std::move(model)), onTap_(std::move(onTap)), services_(services) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setFixedSize(sizeHint());
    setAccessibleName(QString::fromStdString(model_->spec.name));
    setAccessibleDescription(QString::fromStdString(model_->spec.hint));
    pulse_ = pulseTimer(this);
    const auto redraw = [this] { update(); };
    tokens_.push_back(model_->scale.subscribe(redraw));
    tokens_.push_back(model_->hovering.subscribe(redraw));
    tokens_.push_back(model_->theme.subscribe(redraw));
    tokens_.push_back(model_->tiles.subscribe(redraw));
}

QSize IntentCircleView::sizeHint() const {
    const int side = static_cast<int>(circleSide) + 2 * margin;
    return {side, side};
}

bool IntentCircleView::onCircle(const QPointF& at) const {
    return std::hypot(at.x() - width() / 2.0, at.y() - height() / 2.0) <= circleSide / 2;
}

void IntentCircleView::setHovering(bool hovering) {
    if (model_->hovering.get() == hovering) return;
    model_->hovering.set(hovering);
    if (model_->onHover) model_->onHover(hovering);
}

void IntentCircleView::mouseMoveEvent(QMouseEvent* event) {
    setHovering(onCircle(event->position()));
}

void IntentCircleView::enterEvent(QEnterEvent* event) {
    setHovering(onCircle(event->position()));
}

void IntentCircleView::leaveEvent(QEvent*) {
    setHovering(false);
}

void IntentCircleView::hideEvent(QHideEvent*) {
    pulse_->stop();
}

void IntentCircleView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !onCircle(event->position())) return;
    if (onTap_) {
        auto tap = onTap_;
        tap();
    }
}

void IntentCircleView::paintEvent(QPaintEvent*) {
    keepPulsing(pulse_, model_->isTop, services_.preferences);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(width() / 2.0 - circleSide / 2, height() / 2.0 - circleSide / 2, circleSide,
                        circleSide);
    drawIntentCircle(painter, square, *model_, services_, secondsOf(services_.clock));
}

// --- The drawer ---------------------------------------------------------------------------------

IntentDrawerView::IntentDrawerView(std::shared_ptr<IntentDrawerModel> model, CircleViewServices services)
    : model_(std::move(model)), services_(services) {
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    pulse_ = pulseTimer(this);
    const auto redraw = [this] { update(); };
    tokens_.push_back(model_->columns.subscribe(redraw));
    tokens_.push_back(model_->progress.subscribe(redraw));
    tokens_.push_back(model_->flipped.subscribe(redraw));
    tokens_.push_back(model_->theme.subscribe(redraw));
    const auto follow = [this] {
        circleTokens_.clear();
        hovered_.reset();
        for (const auto& circle : model_->circles.get()) {
            circleTokens_.push_back(circle->hovering.subscribe([this] { update(); }));
            circleTokens_.push_back(circle->tiles.subscribe([this] { update(); }));
        }
        update();
    };
    tokens_.push_back(model_->circles.subscribe(follow));
    follow();
}

QSize IntentDrawerView::sizeHint() const {
    return {static_cast<int>(std::ceil(model_->box.width)) + 2 * margin,
            static_cast<int>(std::ceil(model_->box.height + drawerStrip)) + 2 * margin};
}

std::vector<QRectF> IntentDrawerView::circleSquares() const {
    std::vector<QRectF> squares(model_->circles->size());
    const auto rows = model_->rows();
    const bool flipped = model_->flipped.get();
    const QRectF box(margin, flipped ? height() - margin - model_->box.height : margin, model_->box.width,
                     model_->box.height);
    const double blockHeight = static_cast<double>(rows.size()) * circleSide +
                               std::max<double>(0, static_cast<double>(rows.size()) - 1) * spacing;
    double y = box.center().y() - blockHeight / 2;
    const auto& all = model_->circles.get();
    for (const auto& row : rows) {
        const double rowWidth = static_cast<double>(row.size()) * circleSide +
                                std::max<double>(0, static_cast<double>(row.size()) - 1) * spacing;
        double x = box.center().x() - rowWidth / 2;
        for (const auto& circle : row) {
            const auto found = std::find(all.begin(), all.end(), circle);
            if (found != all.end())
                squares[static_cast<std::size_t>(found - all.begin())] = QRectF(x, y, circleSide, circleSide);
            x += circleSide + spacing;
        }
        y += circleSide + spacing;
    }
    return squares;
}

std::optional<std::size_t> IntentDrawerView::circleAt(const QPointF& at) const {
    if (model_->progress.get() <= 0.7) return std::nullopt;
    const auto squares = circleSquares();
    for (std::size_t index = 0; index < squares.size(); ++index) {
        const QPointF middle = squares[index].center();
        if (std::hypot(at.x() - middle.x(), at.y() - middle.y()) <= circleSide / 2) return index;
    }
    return std::nullopt;
}

void IntentDrawerView::setHovered(std::optional<std::size_t> index) {
    if (hovered_ == index) return;
    const auto& circles = model_->circles.get();
    if (hovered_ && *hovered_ < circles.size()) {
        circles[*hovered_]->hovering.set(false);
        circles[*hovered_]->onHover(false);
    }
    hovered_ = index;
    if (hovered_ && *hovered_ < circles.size()) {
        circles[*hovered_]->hovering.set(true);
        circles[*hovered_]->onHover(true);
    }
}

void IntentDrawerView::mouseMoveEvent(QMouseEvent* event) {
    setHovered(circleAt(event->position()));
}

void IntentDrawerView::leaveEvent(QEvent*) {
    setHovered(std::nullopt);
}

void IntentDrawerView::hideEvent(QHideEvent*) {
    pulse_->stop();
}

void IntentDrawerView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const auto index = circleAt(event->position());
    const auto& circles = model_->circles.get();
    if (!index || *index >= circles.size()) return;
    const std::string id = circles[*index]->spec.id;
    auto tap = model_->onTap;
    if (tap) tap(id);
}

void IntentDrawerView::paintEvent(QPaintEvent*) {
    const auto& circles = model_->circles.get();
    keepPulsing(pulse_, !circles.empty() && circles.front()->isTop, services_.preferences);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool flipped = model_->flipped.get();
    const double progress = model_->progress.get();
    const QRectF box(margin, flipped ? height() - margin - model_->box.height : margin, model_->box.width,
                     model_->box.height);
    // The box grows from the edge next to the bar; never quite to nothing.
    const double grow = std::max(progress, 0.001);
    const double grownHeight = box.height() * std::min(grow, 1.5);
    const QRectF grown(box.x(), flipped ? box.bottom() - grownHeight : box.top(), box.width(), grownHeight);
    SenseCircleFace probe;
    probe.theme = model_->theme.get();
    BarEnvironment look = probe.environment(services_.preferences);
    BarBackground background;
    background.paint(painter, grown, BarBackgroundStyle{look.resolvedTheme(), drawerRadius, true}, look, [&] {
        if (look.resolvedTheme() == Theme::glass) {
            QPainterPath shape;
            shape.addRoundedRect(grown, drawerRadius, drawerRadius);
            painter.fillPath(shape, look.dark ? QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.65f)
                                              : QColor::fromRgbF(0.93f, 0.93f, 0.93f, 0.65f));
        }
    });
    const double circlesOpacity = std::clamp((progress - 0.7) / 0.3, 0.0, 1.0);
    if (circlesOpacity <= 0) return;
    painter.setOpacity(circlesOpacity);
    const auto squares = circleSquares();
    const double seconds = secondsOf(services_.clock);
    for (std::size_t index = 0; index < squares.size() && index < circles.size(); ++index)
        drawIntentCircle(painter, squares[index], *circles[index], services_, seconds);
}

// --- The window ---------------------------------------------------------------------------------

QtCircleWindow::QtCircleWindow(std::unique_ptr<QWidget> content, bool round)
    : window_(std::move(content)), round_(round) {
    window_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                            Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
    window_->setAttribute(Qt::WA_ShowWithoutActivating);
    window_->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    window_->setAttribute(Qt::WA_TranslucentBackground);
    window_->setFocusPolicy(Qt::NoFocus);
}

QtCircleWindow::~QtCircleWindow() = default;

void QtCircleWindow::setFrame(const Rect& frame) {
    frame_ = frame;
    const QRect geometry = qtRectFromScreen(frame);
    window_->setFixedSize(geometry.size());
    window_->setGeometry(geometry);
    // Only the circle (or the box) takes the pointer; the margin lets clicks through.
    const QRect inner = QRect(QPoint(0, 0), geometry.size()).adjusted(margin, margin, -margin, -margin);
    window_->setMask(round_ ? QRegion(inner, QRegion::Ellipse) : QRegion(inner));
}

void QtCircleWindow::setAlpha(double alpha) {
    if (alpha == alpha_) return;
    alpha_ = alpha;
    window_->setWindowOpacity(alpha);
}

void QtCircleWindow::orderFront() {
    window_->show();
    window_->raise();
}

void QtCircleWindow::orderOut() {
    window_->hide();
}

bool QtCircleWindow::isVisible() const {
    return window_->isVisible();
}

std::function<std::unique_ptr<CircleWindow>(std::shared_ptr<IntentCircleModel>, std::function<void()>)>
QtCircleWindow::circleMaker(CircleViewServices services) {
    return [services](std::shared_ptr<IntentCircleModel> model, std::function<void()> onTap) {
        return std::make_unique<QtCircleWindow>(
            std::make_unique<IntentCircleView>(std::move(model), std::move(onTap), services), true);
    };
}

std::function<std::unique_ptr<CircleWindow>(std::shared_ptr<IntentDrawerModel>)>
QtCircleWindow::drawerMaker(CircleViewServices services) {
    return [services](std::shared_ptr<IntentDrawerModel> model) {
        return std::make_unique<QtCircleWindow>(
            std::make_unique<IntentDrawerView>(std::move(model), services), false);
    };
}

} // namespace velmo
