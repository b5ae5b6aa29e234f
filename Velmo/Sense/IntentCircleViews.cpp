/*
 * Draws intent circles, alone or gathered in a drawer, and puts either view into a frameless
 * window that stays on top and takes no focus. A view repaints when its model changes; hover goes
 * the other way, from pointer events into the model and its callback, and the model's notice then
 * starts an opacity fade. Fades are read from the clock at paint time, so the timers merely ask
 * for repaints. Taps from the mouse and from assistive technology meet in the view's press. The
 * makers return functions that build a view together with its window.
 */
#include "Velmo/Sense/IntentCircleViews.h"

#include "Sense/Display/IntentCircles.h"
#include "Velmo/Bar/BarBackground.h"
#include "Velmo/Bar/DrawnAccessibleChildren.h"
#include "Velmo/Bar/QtPanelWindow.h"
#include "Velmo/Bar/SenseCircleFace.h"
#include "Velmo/Bar/TileViews.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace velmo {

using Theme = BarAppearance::Theme;

namespace {

constexpr double circleSide = IntentCircles::size;
// Added around the content in both size hints and taken off again in setFrame's mask, so views and
// window have to share this value.
constexpr int margin = static_cast<int>(IntentCirclesPresenter::margin);
constexpr double drawerRadius = 18;
constexpr double drawerStrip = 12;
constexpr double spacing = 8;

// Nanoseconds to seconds. Pulse and fades read the same clock through this, so their times can be
// compared.
double secondsOf(const Time::Clock& clock) {
    return static_cast<double>(clock.continuousNow()) / 1e9;
}

// Repaints `widget` 30 times a second while it glows, is shown and motion is not reduced; a paint
// starts it again after a hidden window is shown.
QTimer* pulseTimer(QWidget* widget) {
    // The widget is the timer's parent and so deletes it. The timer starts stopped; keepPulsing
    // decides when it runs.
    auto* timer = new QTimer(widget);
    timer->setInterval(33);
    QObject::connect(timer, &QTimer::timeout, widget, [widget] { widget->update(); });
    return timer;
}

// Called from every paint, which closes a loop: a tick asks for a paint, and that paint decides
// whether ticks go on. Turning on reduced motion therefore stops the pulse at the next paint.
void keepPulsing(QTimer* timer, bool glow, const Platform::DesktopPreferences& preferences) {
    const bool wanted = glow && !preferences.reduceMotion();
    // Starting an active timer would reset its 33 ms, and repaints from other causes could then
    // keep putting off the tick.
    if (wanted && !timer->isActive()) timer->start();
    if (!wanted && timer->isActive()) timer->stop();
}

// Repaints `widget` at 60 frames a second while `moving` says a fade runs.
QTimer* frameTimer(QWidget* widget, std::function<bool()> moving) {
    auto* timer = new QTimer(widget);
    timer->setInterval(16);
    QObject::connect(timer, &QTimer::timeout, widget, [widget, timer, moving = std::move(moving)] {
        // The repaint comes before the check, so the tick that ends the fade still paints its
        // final value. The timer has to be started again for each new fade.
        widget->update();
        if (!moving()) timer->stop();
    });
    return timer;
}

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// --- What assistive technology finds --------------------------------------------------------------

// A circle as a button: the circle's own name and hint, and a press that taps it.
class CircleAccessibleBase : public QAccessibleActionInterface {
public:
    // An unavailable circle offers no action at all, so a reader does not announce a press that
    // would do nothing.
    QStringList actionNames() const override {
        return available() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        // Availability is asked again because the drawer may have closed since the names were
        // listed. Other action names are ignored.
        if (name == pressAction() && available()) press();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    virtual bool available() const = 0;
    virtual void press() = 0;
};

// The lone circle's window content; a widget's interface already answers actions.
class LoneCircleAccessible : public QAccessibleWidget {
public:
    explicit LoneCircleAccessible(IntentCircleView* view)
        : QAccessibleWidget(view, QAccessible::Button), view_(view) {}

    // Name and description come from the model at the time of asking; any other kind of text is
    // empty.
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return q(view_->model()->spec.name);
        if (kind == QAccessible::Description) return q(view_->model()->spec.hint);
        return {};
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // The window refuses keyboard focus, so its content must not claim to be focusable.
        state.focusable = false;
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // Goes straight to the view's press: the position test in the mouse handler has no meaning
        // for a press without a pointer.
        if (name == pressAction()) view_->press();
    }

private:
    IntentCircleView* view_;
};

// One circle of the drawer, found by its intent identifier among the drawer's circles.
class DrawerCircleAccessible : public DrawnAccessibleButton<IntentDrawerView>, public CircleAccessibleBase {
public:
    using DrawnAccessibleButton::DrawnAccessibleButton;

    // An interface can outlast its circle or even the view. It counts as valid while the view
    // exists and a circle still has its identifier.
    bool isValid() const override { return !view_.isNull() && index() >= 0; }
    QString text(QAccessible::Text kind) const override {
        const IntentCircleModel* circle = model();
        if (!circle) return {};
        if (kind == QAccessible::Name) return q(circle->spec.name);
        if (kind == QAccessible::Description) return q(circle->spec.hint);
        return {};
    }
    QRect rect() const override {
        const auto at = index();
        if (at < 0) return {};
        const auto squares = view_->circleSquares();
        // Rounds outwards to whole pixels so the reported rectangle covers the circle, then moves
        // it to screen coordinates. The index is in range because circleSquares returns one square
        // per circle.
        const QRect local = squares[static_cast<std::size_t>(at)].toAlignedRect();
        return QRect(view_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        // Circles count as invisible until the drawer is open far enough to draw and press them,
        // as circlesShown decides.
        state.invisible = !view_ || !view_->circlesShown();
        state.focusable = false;
        return state;
    }
    // Offers the action interface only; any other request gets null.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

protected:
    bool available() const override { return view_ && view_->circlesShown() && index() >= 0; }
    // doAction calls this only after available() has found an index of 0 or more, so the cast
    // cannot turn -1 into a huge index.
    void press() override { view_->press(static_cast<std::size_t>(index())); }

private:
    // Searches on each call instead of keeping a position, so the interface goes on meaning the
    // same intent when circles are added, removed or reordered. Returns -1 when the view or the
    // circle is gone.
    std::int64_t index() const {
        if (!view_) return -1;
        const auto& circles = view_->model()->circles.get();
        for (std::size_t i = 0; i < circles.size(); ++i)
            if (circles[i]->spec.id == id_) return static_cast<std::int64_t>(i);
        return -1;
    }
    // The pointer belongs to the model's list; use it at once and do not keep it.
    const IntentCircleModel* model() const {
        const auto at = index();
        return at < 0 ? nullptr : view_->model()->circles.get()[static_cast<std::size_t>(at)].get();
    }
};

// Presents the drawer as a group whose children are drawn circles without widgets of their own.
// Child order is the order of the model's list.
class DrawerAccessible : public QAccessibleWidget {
public:
    explicit DrawerAccessible(IntentDrawerView* view)
        : QAccessibleWidget(view, QAccessible::Grouping), view_(view) {}

    int childCount() const override { return static_cast<int>(view_->model()->circles->size()); }
    QAccessibleInterface* child(int index) const override {
        const auto& circles = view_->model()->circles.get();
        if (index < 0 || static_cast<std::size_t>(index) >= circles.size()) return nullptr;
        const std::string& id = circles[static_cast<std::size_t>(index)]->spec.id;
        // Children are asked for by intent identifier, not by index: after a reorder an index
        // leads to another child, while a child keeps to its intent.
        return children_.child(id, [&] { return new DrawerCircleAccessible(view_, id); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // An interface of another class is no child of the drawer and gets -1, as does a circle no
        // longer in the list.
        const auto* circle = dynamic_cast<const DrawerCircleAccessible*>(child);
        if (!circle) return -1;
        const auto& circles = view_->model()->circles.get();
        for (std::size_t i = 0; i < circles.size(); ++i)
            if (circles[i]->spec.id == circle->id()) return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        return DrawnAccessibleChildren::at(*this, x, y);
    }

private:
    IntentDrawerView* view_;
    DrawnAccessibleChildren children_;
};

// Qt asks installed factories about objects of many kinds; null leaves those that are neither view
// to someone else.
QAccessibleInterface* circleFactory(const QString&, QObject* object) {
    if (auto* view = dynamic_cast<IntentCircleView*>(object)) return new LoneCircleAccessible(view);
    if (auto* view = dynamic_cast<IntentDrawerView*>(object)) return new DrawerAccessible(view);
    return nullptr;
}

void installCircleAccessibility() {
    // A static local is initialized once, so the factory is installed a single time however many
    // views are built.
    static const bool installed = [] {
        QAccessible::installFactory(circleFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

// The opacity a circle settles at: the look depends on certainty, on being the top circle and on
// being installed, and hover picks between its two values.
double restingCircleOpacity(const IntentCircleModel& model) {
    const auto look = IntentCircles::look(model.spec.certainty, model.isTop, model.spec.installed);
    return model.hovering.get() ? look.hoverOpacity : look.buttonOpacity;
}

// Begins at the resting opacity, so a new circle appears without a fade.
CircleFade::CircleFade(const IntentCircleModel& model) : value_(restingCircleOpacity(model)) {}

// Call after the model's hover flag has changed, because the target is read from it. `now` must
// come from the same clock as later reads of the value.
void CircleFade::follow(const IntentCircleModel& model, double now) {
    value_.animate(restingCircleOpacity(model), BarAnimation::ease(BarAnimation::Curve::easeOut, 0.12), now);
}

// Shared by the lone view and the drawer. `seconds` drives the face's time-dependent drawing, and
// `opacity` is the faded value from the caller, not the resting one. The painter's transform is
// restored at the end.
void drawIntentCircle(QPainter& painter, const QRectF& square, const IntentCircleModel& model,
                      const CircleViewServices& services, double seconds, double opacity) {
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
    face.opacity = opacity;
    face.plusBadge = look.plusBadge;
    face.side = square.width();
    const bool tiles = model.tiles.get();
    const std::string tileID = "sense.intent." + spec.id;
    face.glyph = [&](QPainter& inner, const QRectF& area, Theme resolved, const QColor& foreground) {
        inner.save();
        // setOpacity replaces the current value, so the two are multiplied: a painter at 0.5 with
        // a glyph opacity of 0.8 draws at 0.4. The save and restore keep this to the glyph.
        inner.setOpacity(inner.opacity() * look.glyphOpacity);
        const IconSpec icon = IconSpec::symbol(spec.symbol);
        if (tiles) {
            // The tile takes 0.66 of the width and the bare icon below 0.47: in an area 40 wide,
            // 26.4 and 18.8.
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
    // A negative scale would draw the circle mirrored, so anything below 0 counts as 0. Scaling is
    // about the middle, so the circle stays centred in its square.
    const double scale = std::max(model.scale.get(), 0.0);
    painter.scale(scale, scale);
    painter.translate(-middle);
    face.draw(painter, square, services.preferences, seconds);
    painter.restore();
}

// --- One circle ---------------------------------------------------------------------------------

IntentCircleView::IntentCircleView(std::shared_ptr<IntentCircleModel> model, std::function<void()> onTap,
                                   CircleViewServices services)
    : model_(std::move(model)), onTap_(std::move(onTap)), services_(services), fade_(*model_) {
    // fade_ is built from *model_, so model_ has to be declared before it in the class, and the
    // model passed in must not be null.
    installCircleAccessibility();
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    // The view has one natural size; setFrame replaces this fixed size when the window is placed.
    setFixedSize(sizeHint());
    setAccessibleName(QString::fromStdString(model_->spec.name));
    setAccessibleDescription(QString::fromStdString(model_->spec.hint));
    pulse_ = pulseTimer(this);
    frames_ = frameTimer(this, [this] { return fade_.moving(secondsOf(services_.clock)); });
    const auto redraw = [this] { update(); };
    tokens_.push_back(model_->scale.subscribe(redraw));
    tokens_.push_back(model_->hovering.subscribe([this] {
        // The fade gets its new target first. The frame timer stops itself once nothing moves, so
        // it would end on its first tick if it ran without one.
        fade_.follow(*model_, secondsOf(services_.clock));
        frames_->start();
        update();
    }));
    tokens_.push_back(model_->theme.subscribe(redraw));
    tokens_.push_back(model_->tiles.subscribe(redraw));
}

double IntentCircleView::faceOpacity() const {
    return fade_.value(secondsOf(services_.clock));
}

void IntentCircleView::press() {
    if (onTap_) {
        // The copy keeps the function alive if the tap destroys this view, which is why nothing
        // follows the call.
        auto tap = onTap_;
        tap();
    }
}

QSize IntentCircleView::sizeHint() const {
    const int side = static_cast<int>(circleSide) + 2 * margin;
    return {side, side};
}

// Only the circle at its unscaled size counts, not the corners of its square or the margin around
// it.
bool IntentCircleView::onCircle(const QPointF& at) const {
    return std::hypot(at.x() - width() / 2.0, at.y() - height() / 2.0) <= circleSide / 2;
}

// The flag is set before the callback, so onHover already finds the new state in the model.
// Repeated values stop at the first line and restart no fade.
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
    // The next paint restarts the pulse if it is still wanted. A fade cut short needs no restart,
    // since its value comes from the clock.
    pulse_->stop();
    frames_->stop();
}

void IntentCircleView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !onCircle(event->position())) return;
    press();
}

void IntentCircleView::paintEvent(QPaintEvent*) {
    keepPulsing(pulse_, model_->isTop, services_.preferences);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square(width() / 2.0 - circleSide / 2, height() / 2.0 - circleSide / 2, circleSide,
                        circleSide);
    // One reading serves both pulse and fade, so a frame shows a single moment.
    const double now = secondsOf(services_.clock);
    drawIntentCircle(painter, square, *model_, services_, now, fade_.value(now));
}

// --- The drawer ---------------------------------------------------------------------------------

IntentDrawerView::IntentDrawerView(std::shared_ptr<IntentDrawerModel> model, CircleViewServices services)
    : model_(std::move(model)), services_(services) {
    installCircleAccessibility();
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    pulse_ = pulseTimer(this);
    // One timer serves all the circles and runs until the last of their fades has ended.
    frames_ = frameTimer(this, [this] {
        const double now = secondsOf(services_.clock);
        return std::any_of(fades_.begin(), fades_.end(),
                           [now](const CircleFade& fade) { return fade.moving(now); });
    });
    const auto redraw = [this] { update(); };
    tokens_.push_back(model_->columns.subscribe(redraw));
    tokens_.push_back(model_->progress.subscribe(redraw));
    tokens_.push_back(model_->flipped.subscribe(redraw));
    tokens_.push_back(model_->theme.subscribe(redraw));
    // Rebuilds what goes with the list of circles. Tokens, fades and the hovered index all refer
    // to positions in the old list, so they are dropped together before new ones are made. Runs on
    // each change of the list and once below for the first.
    const auto follow = [this] {
        circleTokens_.clear();
        fades_.clear();
        hovered_.reset();
        const auto& circles = model_->circles.get();
        for (std::size_t index = 0; index < circles.size(); ++index) {
            fades_.emplace_back(*circles[index]);
            // Captures the index and not a reference to the fade, because fades_ may move its
            // elements as it grows.
            circleTokens_.push_back(circles[index]->hovering.subscribe([this, index] {
                const auto& all = model_->circles.get();
                // Looks the circle up again at call time; a notice whose index no longer fits
                // either list changes no fade.
                if (index < all.size() && index < fades_.size())
                    fades_[index].follow(*all[index], secondsOf(services_.clock));
                frames_->start();
                update();
            }));
            circleTokens_.push_back(circles[index]->tiles.subscribe([this] { update(); }));
        }
        update();
    };
    tokens_.push_back(model_->circles.subscribe(follow));
    follow();
}

QSize IntentDrawerView::sizeHint() const {
    // The strip lies on the side of the box away from the bar, where the background grows when
    // progress passes 1.
    return {static_cast<int>(std::ceil(model_->box.width)) + 2 * margin,
            static_cast<int>(std::ceil(model_->box.height + drawerStrip)) + 2 * margin};
}

// Returns one square per circle, in the order of the model's list and not of the rows, so an index
// means the same circle in painting, hit testing and accessibility. Recomputed on each call, it
// follows changes of size, columns and flip.
std::vector<QRectF> IntentDrawerView::circleSquares() const {
    std::vector<QRectF> squares(model_->circles->size());
    const auto rows = model_->rows();
    const bool flipped = model_->flipped.get();
    // Flipped, the box sits against the bottom margin with the strip above it; otherwise it sits
    // against the top margin. paintEvent works out the same box, and the two must agree or circles
    // leave their background.
    const QRectF box(margin, flipped ? height() - margin - model_->box.height : margin, model_->box.width,
                     model_->box.height);
    // There is one gap fewer than there are rows: three rows take three sides and 16 points. The
    // max keeps an empty list from giving a gap of -8.
    const double blockHeight = static_cast<double>(rows.size()) * circleSide +
                               std::max<double>(0, static_cast<double>(rows.size()) - 1) * spacing;
    double y = box.center().y() - blockHeight / 2;
    const auto& all = model_->circles.get();
    for (const auto& row : rows) {
        const double rowWidth = static_cast<double>(row.size()) * circleSide +
                                std::max<double>(0, static_cast<double>(row.size()) - 1) * spacing;
        // Each row is centred by itself, so a shorter last row stands in the middle of the box.
        double x = box.center().x() - rowWidth / 2;
        for (const auto& circle : row) {
            // Compares shared pointers, so it finds this very circle even when another one looks
            // the same.
            const auto found = std::find(all.begin(), all.end(), circle);
            if (found != all.end())
                squares[static_cast<std::size_t>(found - all.begin())] = QRectF(x, y, circleSide, circleSide);
            x += circleSide + spacing;
        }
        y += circleSide + spacing;
    }
    return squares;
}

// An index without a fade gives 0, which draws nothing visible.
double IntentDrawerView::faceOpacity(std::size_t index) const {
    return index < fades_.size() ? fades_[index].value(secondsOf(services_.clock)) : 0;
}

// The limit is the progress at which paintEvent begins to fade the circles in, so what cannot be
// seen cannot be hovered or pressed.
bool IntentDrawerView::circlesShown() const {
    return model_->progress.get() > 0.7;
}

void IntentDrawerView::press(std::size_t index) {
    const auto& circles = model_->circles.get();
    // Checked here as well as in circleAt, because assistive technology calls press without a
    // pointer position.
    if (!circlesShown() || index >= circles.size()) return;
    // Identifier and callback are copied because the tap may change the list or destroy the drawer
    // while it runs.
    const std::string id = circles[index]->spec.id;
    auto tap = model_->onTap;
    if (tap) tap(id);
}

// Returns the first circle whose round area holds the point. The 8-point gaps and the corners of
// the squares belong to none, so crossing them ends the hover.
std::optional<std::size_t> IntentDrawerView::circleAt(const QPointF& at) const {
    if (!circlesShown()) return std::nullopt;
    const auto squares = circleSquares();
    for (std::size_t index = 0; index < squares.size(); ++index) {
        const QPointF middle = squares[index].center();
        if (std::hypot(at.x() - middle.x(), at.y() - middle.y()) <= circleSide / 2) return index;
    }
    return std::nullopt;
}

// The old circle is told it is left before the new one is told it is entered, so two are not
// hovered at once. Staying on the same circle, or on none, reports nothing.
void IntentDrawerView::setHovered(std::optional<std::size_t> index) {
    if (hovered_ == index) return;
    const auto& circles = model_->circles.get();
    // The index is checked against the list before use, since the list may have become shorter
    // since it was stored.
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
    frames_->stop();
}

void IntentDrawerView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const auto index = circleAt(event->position())) press(*index);
}

void IntentDrawerView::paintEvent(QPaintEvent*) {
    const auto& circles = model_->circles.get();
    // Only the first circle is asked whether it is the top one, and an empty drawer does not
    // pulse.
    keepPulsing(pulse_, !circles.empty() && circles.front()->isTop, services_.preferences);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool flipped = model_->flipped.get();
    const double progress = model_->progress.get();
    const QRectF box(margin, flipped ? height() - margin - model_->box.height : margin, model_->box.width,
                     model_->box.height);
    // The box grows from the edge next to the bar; never quite to nothing.
    const double grow = std::max(progress, 0.001);
    // Overshoot is followed up to 1.5 times the height. A box 40 high is 20 at progress 0.5, 44 at
    // 1.1 and no more than 60.
    const double grownHeight = box.height() * std::min(grow, 1.5);
    // Flipped, the bottom edge stays put and the top moves; otherwise the reverse. QRectF's bottom
    // is exactly top plus height, so no pixel needs correcting.
    const QRectF grown(box.x(), flipped ? box.bottom() - grownHeight : box.top(), box.width(), grownHeight);
    // This face is not drawn. It turns the model's theme and the preferences into the environment
    // the background needs, by the same route as the circles' own faces.
    SenseCircleFace probe;
    probe.theme = model_->theme.get();
    BarEnvironment look = probe.environment(services_.preferences);
    BarBackground background;
    background.paint(painter, grown, BarBackgroundStyle{look.resolvedTheme(), drawerRadius, true}, look, [&] {
        if (look.resolvedTheme() == Theme::glass) {
            QPainterPath shape;
            // Under the glass theme a grey at 65 % is laid over the same rounded shape as the
            // background, dark or light as the environment says.
            shape.addRoundedRect(grown, drawerRadius, drawerRadius);
            painter.fillPath(shape, look.dark ? QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.65f)
                                              : QColor::fromRgbF(0.93f, 0.93f, 0.93f, 0.65f));
        }
    });
    // The circles use the last 30 % of the opening: 0.7 gives 0, 0.85 gives 0.5 and 1 gives 1. The
    // clamp holds overshoot at 1.
    const double circlesOpacity = std::clamp((progress - 0.7) / 0.3, 0.0, 1.0);
    if (circlesOpacity <= 0) return;
    // Set after the background is painted, so that only the circles fade.
    painter.setOpacity(circlesOpacity);
    const auto squares = circleSquares();
    const double seconds = secondsOf(services_.clock);
    for (std::size_t index = 0; index < squares.size() && index < circles.size(); ++index)
        drawIntentCircle(painter, squares[index], *circles[index], services_, seconds, faceOpacity(index));
}

// --- The window ---------------------------------------------------------------------------------

QtCircleWindow::QtCircleWindow(std::unique_ptr<QWidget> content, bool round)
    : window_(std::move(content)), round_(round) {
    // Set before the first show, because changing the flags of a visible window hides it. Together
    // with the attributes below they keep keyboard focus in the application the user is working
    // in; the bypass hint leaves placement to setFrame instead of the window manager.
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
    // Replaces any fixed size the content set for itself; under the old limits setGeometry could
    // not give the window the new size.
    window_->setFixedSize(geometry.size());
    window_->setGeometry(geometry);
    // Only the circle (or the box) takes the pointer; the margin lets clicks through.
    const QRect inner = QRect(QPoint(0, 0), geometry.size()).adjusted(margin, margin, -margin, -margin);
    // With a margin of 10, a window of 60 by 60 leaves an ellipse or rectangle of 40 by 40 at (10,
    // 10). The mask is in window coordinates, so a move alone would not change it, but a new size
    // does.
    window_->setMask(round_ ? QRegion(inner, QRegion::Ellipse) : QRegion(inner));
}

void QtCircleWindow::setAlpha(double alpha) {
    // Skips the call to the window system when the value has not changed.
    if (alpha == alpha_) return;
    alpha_ = alpha;
    window_->setWindowOpacity(alpha);
}

void QtCircleWindow::orderFront() {
    // Shown first, then raised; showing does not activate the window, given the attribute set in
    // the constructor.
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
    // The services are captured by copy, so the returned function does not depend on the
    // argument's lifetime. Each call builds a new view, owned by its window.
    return [services](std::shared_ptr<IntentCircleModel> model, std::function<void()> onTap) {
        return std::make_unique<QtCircleWindow>(
            std::make_unique<IntentCircleView>(std::move(model), std::move(onTap), services), true);
    };
}

std::function<std::unique_ptr<CircleWindow>(std::shared_ptr<IntentDrawerModel>)>
QtCircleWindow::drawerMaker(CircleViewServices services) {
    return [services](std::shared_ptr<IntentDrawerModel> model) {
        // `false` gives a rectangular mask, which lets the whole box and its strip take the
        // pointer.
        return std::make_unique<QtCircleWindow>(
            std::make_unique<IntentDrawerView>(std::move(model), services), false);
    };
}

} // namespace velmo
