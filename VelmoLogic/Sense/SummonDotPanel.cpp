#include "VelmoLogic/Sense/SummonDotPanel.h"

#include "Locale/L10n.h"
#include "Sense/Display/SenseDot.h"

namespace velmo {

namespace {

constexpr auto dotHideDelay = std::chrono::seconds(5);

} // namespace

std::shared_ptr<SummonDotPanel> SummonDotPanel::create(TaskQueue& mainQueue,
                                                       std::unique_ptr<SummonDotWindow> window) {
    std::shared_ptr<SummonDotPanel> panel(new SummonDotPanel(mainQueue, std::move(window)));
    std::weak_ptr<SummonDotPanel> weak = panel;
    panel->window_->setAction([weak] {
        auto strong = weak.lock();
        if (!strong || !strong->onSummon) return;
        auto summon = strong->onSummon;
        summon();
    });
    return panel;
}

SummonDotPanel::SummonDotPanel(TaskQueue& mainQueue, std::unique_ptr<SummonDotWindow> window)
    : mainQueue_(mainQueue), window_(std::move(window)) {}

void SummonDotPanel::show(const Rect& selection, const Rect& visible) {
    window_->setFrame(
        SenseDot::frame(selection, L10n::isRightToLeft(), visible, SenseDot::size, gap, margin));
    window_->orderFrontFadingIn(fadeSeconds);
    if (hideTask_) mainQueue_.cancel(*hideTask_);
    std::weak_ptr<SummonDotPanel> weak = weak_from_this();
    hideTask_ = mainQueue_.asyncAfter(dotHideDelay, [weak] {
        if (auto panel = weak.lock()) panel->hide();
    });
}

void SummonDotPanel::hide() {
    if (hideTask_) mainQueue_.cancel(*hideTask_);
    if (window_->isVisible()) window_->orderOut();
}

} // namespace velmo
