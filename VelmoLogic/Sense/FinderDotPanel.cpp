#include "VelmoLogic/Sense/FinderDotPanel.h"

#include "Locale/L10n.h"
#include "Sense/Display/SenseDisplay.h"

#include <algorithm>

namespace velmo {

std::shared_ptr<FinderDotPanel> FinderDotPanel::create(Services services) {
    auto panel = std::shared_ptr<FinderDotPanel>(new FinderDotPanel(std::move(services)));
    std::weak_ptr<FinderDotPanel> weak = panel;
    panel->model_->onHover = [weak](bool hovering) {
        if (const auto self = weak.lock()) self->hoverChanged(hovering);
    };
    panel->window_ = panel->services_.makeWindow(panel->model_, [weak] {
        if (const auto self = weak.lock()) self->tap();
    });
    return panel;
}

FinderDotPanel::FinderDotPanel(Services services)
    : services_(std::move(services)), model_(std::make_shared<FinderDotModel>()) {}

FinderDotPanel::~FinderDotPanel() {
    stopFollow();
}

void FinderDotPanel::show(FinderDotPlacement placement) {
    onTap_ = std::move(placement.onTap);
    tipContext_ = std::move(placement.tipContext);
    standaloneAppearance_ = placement.appearance;
    follow_ = placement.followBar && services_.bar ? services_.bar() : nullptr;
    standalone_ = placement.standalone.value_or(Rect{});
    model_->shown.set(false);
    scheduleFollow();
    reposition();
}

void FinderDotPanel::scheduleFollow() {
    stopFollow();
    std::weak_ptr<FinderDotPanel> weak = weak_from_this();
    timer_ = services_.mainQueue.asyncAfter(followInterval, [weak] {
        const auto self = weak.lock();
        if (!self) return;
        self->timer_ = {};
        self->scheduleFollow();
        self->reposition();
    });
}

void FinderDotPanel::stopFollow() {
    if (timer_.valid()) services_.mainQueue.cancel(timer_);
    timer_ = {};
}

void FinderDotPanel::reposition() {
    Rect rect = standalone_;
    const auto bar = follow_.lock();
    const BarAppearance appearance = bar ? bar->model()->appearance.get() : standaloneAppearance_;
    model_->theme.set(appearance.theme);
    model_->tiles.set(appearance.colorTiles);
    bool show = true;
    if (bar) {
        const BarModel& barModel = *bar->model();
        if (!bar->window().isVisible() || barModel.effects.dismissing.get()) {
            hide();
            return;
        }
        rect = bar->barRect();
        show = barModel.effects.appeared.get() && !barModel.snippet.cardShown.get() &&
               !barModel.resultText.get();
    }
    const auto screens = services_.screens.screens();
    // Without any screen the dot stays where it is.
    if (screens.empty()) return;
    const auto meeting = std::find_if(screens.begin(), screens.end(), [&](const ScreenGeometry& screen) {
        return screen.frame.overlaps(rect);
    });
    const Rect visible = meeting != screens.end()
                             ? meeting->visibleFrame
                             : services_.screens.mainScreen().value_or(screens.front()).visibleFrame;
    const bool rtl = services_.rightToLeft();
    const Rect dot = badge_ && bar ? FinderDot::badgeFrame(rect, rtl, visible, 2)
                                   : FinderDot::frame(rect, rtl, visible, 6, 2);
    const Rect frame = dot.grownBy(margin);
    if (!(window_->frame() == frame)) window_->setFrame(frame);
    if (show) {
        if (!window_->isVisible()) window_->orderFront();
        model_->shown.set(true);
    } else {
        model_->shown.set(false);
    }
}

void FinderDotPanel::hide() {
    if (services_.tip) services_.tip->hide(std::string(tipOwner));
    stopFollow();
    follow_.reset();
    model_->shown.set(false);
    if (window_->isVisible()) window_->orderOut();
}

std::optional<Rect> FinderDotPanel::avoidFrame() const {
    if (!window_->isVisible() || !model_->shown.get()) return std::nullopt;
    return window_->frame().insetBy(margin, margin);
}

void FinderDotPanel::tap() {
    if (services_.tip) services_.tip->hide();
    if (onTap_) {
        auto action = onTap_;
        action();
    }
}

void FinderDotPanel::hoverChanged(bool hovering) {
    if (!services_.tip) return;
    if (!hovering) {
        services_.tip->hide(std::string(tipOwner));
        return;
    }
    const CircleTipContext context = tipContext_ ? tipContext_() : CircleTipContext{};
    std::vector<Rect> avoid;
    if (const auto bar = follow_.lock()) avoid.push_back(bar->barRect());
    avoid.insert(avoid.end(), context.frames.begin(), context.frames.end());
    services_.tip->show(HoverTip::Request{.text = L10n::t("sense.circle.find"),
                                          .symbol = std::string("plus"),
                                          .owner = tipOwner,
                                          .near = window_->frame().insetBy(margin, margin),
                                          .preferAbove = true,
                                          .avoid = std::move(avoid),
                                          .theme = model_->theme.get(),
                                          .delayMs = 300});
}

} // namespace velmo
