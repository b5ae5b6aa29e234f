/*
 * Keeps the collapse button's window beside a bar by polling: `show` stores the bar weakly and
 * arms a timer, and each tick rearms it and runs `track`, which places the window and decides
 * whether the button shows. `hide` stops the timer and forgets the bar. `hideToken_` links the two
 * sides: `show`, `hide` and a `track` step that shows the button raise it, so an older delayed
 * order-out finds a different number and does nothing. Hover and click reports come back from the
 * window through `model_` and end in the stored `onTap_`.
 */
#include "VelmoLogic/Bar/CollapseButtonFollower.h"

#include "Bar/CollapseButton.h"
#include "Locale/L10n.h"

#include <cmath>

namespace velmo {

// The step runs only if the token still exists and is true. The task holds the token weakly, so a
// queued step never keeps it alive.
template <typename Step> Task CollapseButtonFollower::guarded(Step step) {
    return [alive = std::weak_ptr<bool>(alive_), step = std::move(step)]() mutable {
        if (const auto live = alive.lock(); live && *live) step();
    };
}

CollapseButtonFollower::CollapseButtonFollower(Services services, const WindowMaker& makeWindow)
    : services_(services), alive_(std::make_shared<bool>(true)) {
    readyAt_ = services_.clock.monotonicNow();
    window_ = makeWindow(model_, [alive = std::weak_ptr<bool>(alive_), this] {
        if (const auto live = alive.lock(); live && *live) tapped();
    });
    model_.onHover = [alive = std::weak_ptr<bool>(alive_), this](bool hovering) {
        if (const auto live = alive.lock(); live && *live) hoverChanged(hovering);
    };
}

// The token turns false before anything else is torn down, so a window callback or queued step
// that comes later does nothing.
CollapseButtonFollower::~CollapseButtonFollower() {
    *alive_ = false;
    if (timer_) services_.mainQueue.cancel(*timer_);
    if (hoverTask_) services_.mainQueue.cancel(*hoverTask_);
}

void CollapseButtonFollower::show(const std::shared_ptr<PopupPanel>& bar, bool closesOnHover,
                                  std::function<void()> onTap, double delay) {
    onTap_ = std::move(onTap);
    closesOnHover_ = closesOnHover;
    if (hoverTask_) services_.mainQueue.cancel(*hoverTask_);
    hoverTask_.reset();
    follow_ = bar;
    // Voids the order-out of an earlier `hide`, which would otherwise take the window away under
    // the new bar.
    ++hideToken_;
    // Whole milliseconds, truncated.
    const double milliseconds = std::isfinite(delay) ? std::clamp(delay * 1000, -1e12, 1e12) : 0;
    // A delay of 0.2505 s gives 250 ms, so 250,000,000 ns. The clamp keeps the product within
    // 1e18, which fits a signed 64-bit count; a negative delay is ready at once.
    readyAt_ =
        services_.clock.monotonicNow() + static_cast<Time::Nanoseconds>(std::trunc(milliseconds)) * 1'000'000;
    model_.shown.set(false);
    if (timer_) services_.mainQueue.cancel(*timer_);
    // The first step comes one interval later, not inside this call.
    scheduleTrack();
}

void CollapseButtonFollower::scheduleTrack() {
    timer_ = services_.mainQueue.asyncAfter(followInterval, guarded([this] {
                                                timer_.reset();
                                                // Rearming must come before `track`: when `track`
                                                // calls `hide`, the new timer is there to be
                                                // cancelled. The other way round, following would go
                                                // on after the hide.
                                                scheduleTrack();
                                                track();
                                            }));
}

void CollapseButtonFollower::track() {
    const auto bar = follow_.lock();
    if (!bar || !bar->window().isVisible() || bar->model()->effects.dismissing.get()) {
        hide();
        return;
    }
    const BarModel& barModel = *bar->model();
    model_.theme.set(barModel.appearance->theme);
    const bool rtl = L10n::isRightToLeft();
    model_.rtl.set(rtl);
    const bool dark = barModel.appearance->theme == BarAppearance::Theme::midnight;
    if (window_->darkAppearance() != dark) window_->setDarkAppearance(dark);

    const Rect barRect = bar->barRect();
    const auto screens = services_.screens.screens();
    // Only the button is hidden here. The timer keeps running, so the button can return once a
    // screen exists.
    if (screens.empty()) {
        model_.shown.set(false);
        return;
    }
    std::optional<ScreenGeometry> screen;
    // The first overlapping screen in list order wins, even if more of the bar lies on another.
    for (const ScreenGeometry& each : screens)
        if (each.frame.overlaps(barRect)) {
            screen = each;
            break;
        }
    if (!screen) screen = services_.screens.mainScreen().value_or(screens.front());
    const Rect square = CollapseButton::frame(barRect, rtl, screen->visibleFrame, screenMargin);
    // Negative insets grow the rectangle: a 30 by 30 square gives a 50 by 50 window.
    const Rect frame = square.insetBy(-margin, -margin);
    if (!(window_->frame() == frame)) window_->setFrame(frame);

    const bool due = services_.clock.monotonicNow() >= readyAt_ && barModel.effects.appeared.get() &&
                     !barModel.snippet.cardShown.get() && !barModel.resultText.get();
    // The window stays in front and following goes on, so the button returns by itself at a later
    // step when the conditions hold again.
    if (!due) {
        model_.shown.set(false);
        return;
    }
    ++hideToken_;
    if (!window_->isVisible()) {
        window_->orderFront();
        // Drawn hidden first, then brought in on the next turn.
        services_.mainQueue.async(guarded([this] { model_.shown.set(true); }));
    } else {
        model_.shown.set(true);
    }
}

void CollapseButtonFollower::hide() {
    if (timer_) services_.mainQueue.cancel(*timer_);
    timer_.reset();
    if (hoverTask_) services_.mainQueue.cancel(*hoverTask_);
    hoverTask_.reset();
    follow_.reset();
    services_.tip.hide("collapse");
    model_.shown.set(false);
    // If this hide takes number 5 and a `show` follows, the counter is 6 when the delayed step
    // runs, and the window stays. After two hides in a row only the later one's step acts.
    const std::int64_t token = ++hideToken_;
    if (window_->isVisible())
        services_.mainQueue.asyncAfter(orderOutDelay, guarded([this, token] {
                                           if (hideToken_ == token) window_->orderOut();
                                       }));
}

std::optional<Rect> CollapseButtonFollower::visibleFrame() const {
    // `shown` is already false while the window waits to be ordered out, so a fading button
    // reports no frame.
    if (!window_->isVisible() || !model_.shown.get()) return std::nullopt;
    return window_->frame().insetBy(margin, margin);
}

void CollapseButtonFollower::hoverChanged(bool hovering) {
    if (hoverTask_) services_.mainQueue.cancel(*hoverTask_);
    hoverTask_.reset();
    if (!hovering) {
        services_.tip.hide("collapse");
        return;
    }
    // This rest ends after 100 ms, before the tip's 300 ms are over, so the tip request made below
    // is withdrawn before the tip is due.
    if (closesOnHover_ && model_.shown.get())
        hoverTask_ = services_.mainQueue.asyncAfter(hoverTapDelay, guarded([this] {
                                                        hoverTask_.reset();
                                                        // The button can be hidden during the rest without a
                                                        // hover change, for instance when a card opens, so
                                                        // both values are read again.
                                                        if (!model_.hovering.get() || !model_.shown.get())
                                                            return;
                                                        services_.tip.hide("collapse");
                                                        if (onTap_) {
                                                            // Runs a copy, because the callback may call `show`,
                                                            // which replaces `onTap_` while it would still be
                                                            // executing.
                                                            auto tap = onTap_;
                                                            tap();
                                                        }
                                                    }));
    HoverTip::Request request;
    request.text = L10n::t("bar.collapse");
    request.owner = "collapse";
    request.near = window_->frame().insetBy(margin, margin);
    request.preferAbove = true;
    // Clear of the bar and of the intent circles' tips beside it.
    if (const auto bar = follow_.lock()) {
        request.avoid.push_back(bar->barRect());
        if (bar->tips.circleTips)
            if (const auto circles = bar->tips.circleTips())
                request.avoid.insert(request.avoid.end(), circles->frames.begin(), circles->frames.end());
    }
    request.theme = model_.theme.get();
    request.delayMs = tipDelayMs;
    services_.tip.show(std::move(request));
}

void CollapseButtonFollower::tapped() {
    services_.tip.hide("collapse");
    if (onTap_) {
        // Copied for the same reason as in the hover step.
        auto tap = onTap_;
        tap();
    }
}

} // namespace velmo
