#include "VelmoLogic/Sense/IntentCirclesPresenter.h"

#include "Sense/Display/IntentCircleMotion.h"
#include "VelmoLogic/Bar/PanelAvoidPass.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace velmo {

namespace {

constexpr auto tickInterval = std::chrono::nanoseconds(1'000'000'000 / 60);
constexpr double reduceFadeSeconds = 0.15;
constexpr double openingAlphaFactor = 1.6;
constexpr double lift = 14;
// The strip the drawer's window keeps on the side away from the bar.
constexpr double drawerStrip = 12;

double clamp01(double value) {
    return std::clamp(std::isfinite(value) ? value : 0.0, 0.0, 1.0);
}

bool sameFrame(const Rect& a, const Rect& b) {
    return a == b;
}

} // namespace

std::shared_ptr<IntentCirclesPresenter> IntentCirclesPresenter::create(Services services) {
    return std::shared_ptr<IntentCirclesPresenter>(new IntentCirclesPresenter(std::move(services)));
}

IntentCirclesPresenter::IntentCirclesPresenter(Services services)
    : services_(std::move(services)), drawerModel_(std::make_shared<IntentDrawerModel>()) {}

IntentCirclesPresenter::~IntentCirclesPresenter() {
    stopTimer();
}

double IntentCirclesPresenter::seconds() const {
    return static_cast<double>(services_.clock.continuousNow()) / 1e9;
}

void IntentCirclesPresenter::show(std::vector<IntentCircleSpec> specs, IntentCircleLayout layout,
                                  BarAppearance::Theme theme, bool colorTiles,
                                  std::function<void(const std::string&)> onTap) {
    show(std::move(specs), layout, services_.bar ? services_.bar() : nullptr, theme, colorTiles,
         std::move(onTap));
}

void IntentCirclesPresenter::show(std::vector<IntentCircleSpec> specs, IntentCircleLayout layout,
                                  const std::shared_ptr<PopupPanel>& bar, BarAppearance::Theme theme,
                                  bool colorTiles, std::function<void(const std::string&)> onTap) {
    wanted_ = false;
    hide();
    if (specs.empty()) return;
    specs_ = std::move(specs);
    layout_ = layout;
    bar_ = bar;
    onTap_ = onTap ? std::move(onTap) : [](const std::string&) {};
    theme_ = theme;
    tiles_ = colorTiles;
    wanted_ = true;
    current_.assign(specs_.size(), 0.0);
    std::weak_ptr<IntentCirclesPresenter> weak = weak_from_this();
    if (bar) {
        bar->tips.circleTips = [weak]() -> std::optional<PopupPanel::CircleTips> {
            const auto self = weak.lock();
            return self ? self->circleTips() : std::nullopt;
        };
    }

    models_.clear();
    for (std::size_t index = 0; index < specs_.size(); ++index) {
        auto model = std::make_shared<IntentCircleModel>(specs_[index], index == 0);
        model->theme.set(theme_);
        model->tiles.set(tiles_);
        model->onHover = [weak, index](bool hovering) {
            if (const auto self = weak.lock()) self->hoverChanged(hovering, static_cast<int>(index));
        };
        models_.push_back(std::move(model));
    }

    windows_.clear();
    if (layout_ == IntentCircleLayout::drawer) {
        drawerModel_->circles.set(models_);
        drawerModel_->rtl = services_.rightToLeft();
        drawerModel_->theme.set(theme_);
        drawerModel_->onTap = [weak](const std::string& id) {
            if (const auto self = weak.lock()) {
                if (self->services_.tip) self->services_.tip->hide();
                self->onTap_(id);
            }
        };
        if (!drawerWindow_ && services_.makeDrawerWindow)
            drawerWindow_ = services_.makeDrawerWindow(drawerModel_);
    } else if (services_.makeCircleWindow) {
        for (std::size_t index = 0; index < models_.size(); ++index) {
            auto window = services_.makeCircleWindow(models_[index], [weak, index] {
                if (const auto self = weak.lock()) self->tapCircle(static_cast<int>(index));
            });
            windows_.push_back(std::move(window));
        }
    }
    scheduleTick();
    tick();
}

void IntentCirclesPresenter::scheduleTick() {
    stopTimer();
    std::weak_ptr<IntentCirclesPresenter> weak = weak_from_this();
    timer_ = services_.mainQueue.asyncAfter(tickInterval, [weak] {
        const auto self = weak.lock();
        if (!self) return;
        self->timer_ = {};
        self->scheduleTick();
        self->tick();
    });
}

void IntentCirclesPresenter::stopTimer() {
    if (timer_.valid()) services_.mainQueue.cancel(timer_);
    timer_ = {};
}

void IntentCirclesPresenter::tapCircle(int index) {
    if (services_.tip) services_.tip->hide();
    if (index >= 0 && static_cast<std::size_t>(index) < specs_.size()) {
        const auto id = specs_[static_cast<std::size_t>(index)].id;
        onTap_(id);
    }
}

IntentCircles::BarState IntentCirclesPresenter::barState() const {
    const auto bar = bar_.lock();
    if (!bar) return IntentCircles::BarState::gone;
    const BarModel& model = *bar->model();
    std::vector<bool> chips;
    for (const auto& item : model.items.get())
        chips.push_back(item.isChip);
    const auto content =
        IntentCircles::content(model.resultText.get().has_value(), model.snippet.cardShown.get(), chips);
    return IntentCircles::barState(wanted_, bar->window().isVisible(), model.effects.dismissing.get(),
                                   model.effects.appeared.get(), content);
}

// A closed bar never shows these circles again (the next bar is asked for circles of its own), so
// waiting for it would only keep the tick running.
bool IntentCirclesPresenter::barClosed() const {
    const auto bar = bar_.lock();
    return !bar || !bar->window().isVisible();
}

void IntentCirclesPresenter::tick() {
    const auto state = barState();
    const double now = seconds();
    const double openTotal = IntentCircleMotion::openTotal(static_cast<int>(specs_.size()), layout_);
    switch (phase_) {
    case Phase::hidden:
        if (state != IntentCircles::BarState::live) {
            if (!wanted_ || barClosed()) hide();
            return;
        }
        for (std::size_t index = 0; index < windows_.size() && index < specs_.size(); ++index) {
            windows_[index]->setAlpha(0);
            windows_[index]->orderFront();
        }
        if (layout_ == IntentCircleLayout::drawer && drawerWindow_) {
            drawerWindow_->setAlpha(0);
            drawerWindow_->orderFront();
        }
        phase_ = Phase::opening;
        phaseStart_ = now;
        applyOpening(0);
        return;
    case Phase::opening:
    case Phase::shown:
        if (state == IntentCircles::BarState::gone) {
            hideTip();
            phase_ = Phase::closing;
            phaseStart_ = now;
            closingFrom_ = current_;
            return;
        }
        if (phase_ == Phase::shown) {
            applyOpening(openTotal);
        } else {
            const double elapsed = now - phaseStart_;
            applyOpening(elapsed);
            if (elapsed >= openTotal) phase_ = Phase::shown;
        }
        return;
    case Phase::closing: {
        const double elapsed = now - phaseStart_;
        if (elapsed >= IntentCircleMotion::closeDuration) {
            orderAllOut();
            phase_ = Phase::hidden;
            if (!wanted_ || barClosed()) hide();
            return;
        }
        applyClosing(std::max(0.0, 1 - elapsed / IntentCircleMotion::closeDuration), closingFrom_);
        return;
    }
    }
}

std::optional<IntentCirclesPresenter::Placed> IntentCirclesPresenter::currentPlacement() const {
    const auto bar = bar_.lock();
    if (!bar) return std::nullopt;
    const Rect barRect = bar->barRect();
    const auto screens = services_.screens.screens();
    Rect visible;
    const auto meeting = std::find_if(screens.begin(), screens.end(), [&](const ScreenGeometry& screen) {
        return screen.frame.overlaps(barRect);
    });
    if (meeting != screens.end())
        visible = meeting->visibleFrame;
    else if (const auto main = services_.screens.mainScreen())
        visible = main->visibleFrame;
    const bool rtl = services_.rightToLeft();
    const std::optional<Rect> plus = plusFrame ? plusFrame() : std::nullopt;
    const auto& obstacles = bar->avoidPass().obstacles();
    // The circles' windows, not only the circles, stay off the selection: their margin and, for the
    // drawer, the strip its window keeps beside the box.
    const double windowRoom = layout_ == IntentCircleLayout::drawer ? margin + drawerStrip : margin;
    const Rect keepOff = bar->selection().grownBy(windowRoom);
    constexpr double inf = std::numeric_limits<double>::infinity();
    std::vector<Rect> key = {barRect, visible, plus.value_or(Rect{inf, inf, 0, 0}),
                             rtl ? Rect{-inf, -inf, inf, inf} : Rect{}, keepOff};
    key.insert(key.end(), obstacles.begin(), obstacles.end());
    const int count = static_cast<int>(specs_.size());
    if (!cache_ || cache_->count != count || cache_->layout != layout_ || cache_->key != key) {
        cache_ =
            Cache{std::move(key), count, layout_,
                  IntentCircles::layout(layout_, count, barRect, rtl, visible, plus, obstacles, keepOff)};
    }
    return Placed{cache_->placement, barRect};
}

void IntentCirclesPresenter::applyOpening(double elapsed) {
    const auto placed = currentPlacement();
    if (!placed) return;
    const bool reduce = services_.preferences.reduceMotion();
    for (std::size_t index = 0; index < specs_.size() && index < current_.size(); ++index) {
        current_[index] = reduce ? clamp01(elapsed / reduceFadeSeconds)
                                 : IntentCircleMotion::open(elapsed, static_cast<int>(index), layout_);
    }
    render(*placed, openingAlphaFactor, reduce);
}

void IntentCirclesPresenter::applyClosing(double factor, const std::vector<double>& from) {
    const auto placed = currentPlacement();
    if (!placed) return;
    for (std::size_t index = 0; index < specs_.size() && index < current_.size(); ++index)
        current_[index] = (index < from.size() ? std::min(from[index], 1.0) : 1.0) * factor;
    render(*placed, 1, services_.preferences.reduceMotion());
}

void IntentCirclesPresenter::render(const Placed& placed, double alphaFactor, bool reduce) {
    const auto& placement = placed.placement;
    if (layout_ != IntentCircleLayout::drawer) {
        // The circles start `lift` nearer the bar than where they come to rest.
        const double rise = placement.flipped ? lift : -lift;
        const bool cascade = layout_ == IntentCircleLayout::cascade;
        for (std::size_t index = 0; index < placement.frames.size() && index < windows_.size() &&
                                    index < current_.size() && index < models_.size();
             ++index) {
            const double p = current_[index];
            const Rect& target = placement.frames[index];
            Point origin{target.x, target.y};
            double scale = 1;
            if (!reduce) {
                const Point start = cascade ? Point{target.x, target.y + rise}
                                            : Point{placed.bar.midX() - 15, placed.bar.midY() - 15};
                origin = {start.x + p * (target.x - start.x), start.y + p * (target.y - start.y)};
                scale = cascade ? 0.6 + 0.4 * std::min(p, 1.0) : 0.3 + 0.7 * std::min(p, 1.1);
            }
            const Rect frame = Rect{origin.x, origin.y, target.width, target.height}.grownBy(margin);
            auto& window = *windows_[index];
            if (!sameFrame(window.frame(), frame)) window.setFrame(frame);
            models_[index]->scale.set(scale);
            window.setAlpha(clamp01(p * alphaFactor));
        }
        return;
    }
    if (!placement.drawer || !drawerWindow_) return;
    const Rect& drawer = *placement.drawer;
    auto& model = *drawerModel_;
    model.box = Size{drawer.width, drawer.height};
    model.flipped.set(placement.flipped);
    int columns = 0;
    for (const auto& frame : placement.frames) {
        if (std::abs(frame.minY() - placement.frames.front().minY()) >= 1) break;
        ++columns;
    }
    model.columns.set(std::max(columns, 1));
    const double first = current_.empty() ? 0 : current_.front();
    model.progress.set(reduce ? 1 : first);
    const Rect frame = Rect{drawer.minX(), placement.flipped ? drawer.minY() - drawerStrip : drawer.minY(),
                            drawer.width, drawer.height + drawerStrip}
                           .grownBy(margin);
    if (!sameFrame(drawerWindow_->frame(), frame)) drawerWindow_->setFrame(frame);
    drawerWindow_->setAlpha(clamp01(first * (reduce ? 1 : alphaFactor)));
}

bool IntentCirclesPresenter::hitTest(Point point) const {
    if (phase_ == Phase::hidden) return false;
    if (layout_ == IntentCircleLayout::drawer)
        return drawerWindow_ && drawerWindow_->isVisible() &&
               drawerWindow_->frame().insetBy(margin, margin).contains(point);
    for (std::size_t index = 0; index < windows_.size() && index < specs_.size(); ++index) {
        const auto& window = *windows_[index];
        if (window.isVisible() && window.frame().insetBy(margin, margin).contains(point)) return true;
    }
    return false;
}

std::optional<PopupPanel::CircleTips> IntentCirclesPresenter::circleTips() const {
    if (phase_ == Phase::hidden) return std::nullopt;
    const auto placed = currentPlacement();
    if (!placed) return std::nullopt;
    PopupPanel::CircleTips tips;
    tips.frames =
        placed->placement.drawer ? std::vector<Rect>{*placed->placement.drawer} : placed->placement.frames;
    if (plusFrame)
        if (const auto plus = plusFrame()) tips.frames.push_back(*plus);
    tips.above = placed->placement.flipped;
    return tips;
}

std::vector<Rect> IntentCirclesPresenter::visibleFrames() const {
    const auto tips = circleTips();
    return tips ? tips->frames : std::vector<Rect>{};
}

std::vector<Rect> IntentCirclesPresenter::occupiedFrames(const std::vector<Rect>& frames,
                                                         const std::optional<Rect>& drawer) const {
    std::vector<Rect> result;
    if (const auto bar = bar_.lock()) result.push_back(bar->barRect());
    result.insert(result.end(), frames.begin(), frames.end());
    if (drawer) result.push_back(*drawer);
    return result;
}

std::vector<Rect> IntentCirclesPresenter::avoidFrames() const {
    if (phase_ != Phase::hidden)
        if (const auto placed = currentPlacement())
            return occupiedFrames(placed->placement.frames, placed->placement.drawer);
    return occupiedFrames({}, std::nullopt);
}

bool IntentCirclesPresenter::avoidAbove() const {
    if (phase_ != Phase::hidden)
        if (const auto placed = currentPlacement()) return !placed->placement.flipped;
    return true;
}

void IntentCirclesPresenter::hoverChanged(bool hovering, int index) {
    const std::string owner = "intent." + std::to_string(index);
    if (!services_.tip) return;
    if (hovering && index >= 0 && static_cast<std::size_t>(index) < specs_.size()) {
        if (const auto placed = currentPlacement();
            placed && static_cast<std::size_t>(index) < placed->placement.frames.size()) {
            auto others = placed->placement.frames;
            const Rect near = others[static_cast<std::size_t>(index)];
            others.erase(others.begin() + index);
            auto avoid = occupiedFrames(others, placed->placement.drawer);
            if (plusFrame)
                if (const auto plus = plusFrame()) avoid.push_back(*plus);
            const auto& spec = specs_[static_cast<std::size_t>(index)];
            services_.tip->show(HoverTip::Request{.text = spec.tip,
                                                  .symbol = spec.symbol,
                                                  .owner = owner,
                                                  .near = near,
                                                  .preferAbove = placed->placement.flipped,
                                                  .avoid = std::move(avoid),
                                                  .theme = theme_,
                                                  .delayMs = tipDelayMs});
            return;
        }
    }
    services_.tip->hide(owner);
}

void IntentCirclesPresenter::hideTip() {
    if (services_.tip) services_.tip->hide();
}

void IntentCirclesPresenter::dismiss(bool animated) {
    wanted_ = false;
    if (animated && (phase_ == Phase::opening || phase_ == Phase::shown)) {
        hideTip();
        phase_ = Phase::closing;
        phaseStart_ = seconds();
        closingFrom_ = current_;
        return;
    }
    if (animated && phase_ == Phase::closing) return;
    hide();
}

void IntentCirclesPresenter::orderAllOut() {
    for (auto& window : windows_)
        window->orderOut();
    if (drawerWindow_) drawerWindow_->orderOut();
}

void IntentCirclesPresenter::hide() {
    hideTip();
    stopTimer();
    orderAllOut();
    phase_ = Phase::hidden;
    specs_.clear();
    bar_.reset();
    cache_.reset();
}

} // namespace velmo
