// The bar once it is up: new items, nested lists, the collapse, the card, results, feedback, the
// routed tooltip and the close.

#include "Bar/BarMetrics.h"
#include "Bar/CollapseButton.h"
#include "Bar/TipPlacement.h"
#include "VelmoLogic/Bar/PanelAvoidPass.h"
#include "VelmoLogic/Bar/PopupPanel.h"

#include <cmath>

namespace velmo {

namespace {

// Slightly longer than the 0.35 s flip back, so the card is taken away only after it has turned;
// with reduced motion the wait equals the 0.15 s ease.
constexpr auto cardCloseDelay = std::chrono::milliseconds(360);
constexpr auto cardCloseDelayReduced = std::chrono::milliseconds(150);
constexpr auto collapseWait = std::chrono::milliseconds(20);
constexpr auto collapseFrameInterval = std::chrono::milliseconds(16);
constexpr auto feedbackShown = std::chrono::milliseconds(300);
constexpr auto resultWithTap = std::chrono::seconds(5);
constexpr auto resultWithoutTap = std::chrono::milliseconds(2500);
constexpr double tipTextSize = 11.5;
constexpr double tipHeight = 22;
constexpr double tipAnchorWidth = 36;
constexpr const char* barTipOwner = "bar";

using Curve = BarAnimation::Curve;

} // namespace

// Guards only against a panel that is gone. A step that belongs to one bar has to compare the
// generation itself, as the callers below do.
void PopupPanel::later(std::chrono::nanoseconds delay, std::function<void(PopupPanel&)> step) {
    std::weak_ptr<PopupPanel> weak = weak_from_this();
    services_.mainQueue.asyncAfter(delay, [weak, step = std::move(step)] {
        if (auto panel = weak.lock()) step(*panel);
    });
}

Rect PopupPanel::currentVisibleFrame() {
    return visibleFrameFor(window_->frame()).value_or(Rect{});
}

// Lays out with the appearance of the latest `show` and the same limits as there, so a bar changed
// in place obeys the same bounds as a new one.
void PopupPanel::layoutItems(std::vector<BarItem> items, bool showLabels, bool hasBack, const Rect& vf) {
    model_->layout(std::move(items), showLabels, model_->appearance.get(), hasBack, vf.width - 52,
                   0.6 * vf.width, 0.6 * vf.height);
}

// A second call during the close does nothing, so `onClosed` is not called twice for one close.
void PopupPanel::dismiss() {
    if (!window_->isVisible() || model_->effects.dismissing.get()) return;
    model_->press.abandonPress();
    collapseButton_->hide();
    tips.route(std::nullopt, 0);
    const std::int64_t generation = generation_;
    // The model gives seconds; they are rounded to whole milliseconds, so 0.18 becomes 180 ms.
    const auto wait = std::chrono::milliseconds(std::llround(model_->effects.closeDuration() * 1000));
    model_->effects.dismissing.set(true);
    // With `appeared` off, `pushItems`, `back` and `showResult` refuse to run. None of them can
    // raise the generation during the close and so strand it with the window still up.
    model_->effects.appeared.set(false);
    later(wait, [generation](PopupPanel& panel) {
        if (panel.generation_ != generation) return;
        panel.model_->effects.dismissing.set(false);
        panel.window_->orderOut();
        if (panel.onClosed) {
            // Called through a copy, so the handler may replace or clear `onClosed` while it runs.
            auto closed = panel.onClosed;
            closed();
        }
    });
}

void PopupPanel::updateItems(std::vector<BarItem> items, const std::set<std::string>& newIDs,
                             std::optional<bool> showLabels) {
    // A result on display is left alone; the new items are dropped, not kept for later.
    if (!window_->isVisible() || model_->resultText.get()) return;
    const std::int64_t generation = generation_;
    const Rect vf = currentVisibleFrame();
    // Settled now, before the wait for the card, so the delayed step uses the labels in force at
    // the call.
    const bool labels = showLabels.value_or(model_->showLabels.get());
    if (!model_->snippet.card.get()) {
        applyItems(std::move(items), newIDs, labels, vf);
        return;
    }
    const bool reduce = model_->reduceMotion();
    // `changeAnimation` is set just before a change and reset right after it, here and in the
    // methods below, so that later changes do not inherit it.
    model_->changeAnimation =
        reduce ? BarAnimation::ease(Curve::easeOut, 0.15) : BarAnimation::ease(Curve::easeInOut, 0.35);
    model_->snippet.cardFlip.set(0);
    model_->changeAnimation.reset();
    later(reduce ? cardCloseDelayReduced : cardCloseDelay,
          [generation, items = std::move(items), newIDs, labels, vf](PopupPanel& panel) mutable {
              // The window may have closed, or another bar come, while the card was turning; the
              // items then no longer belong here.
              if (panel.generation_ != generation || !panel.window_->isVisible()) return;
              panel.model_->snippet.hideCard();
              panel.applyItems(std::move(items), newIDs, labels, vf);
          });
}

void PopupPanel::applyItems(std::vector<BarItem> items, const std::set<std::string>& newIDs, bool showLabels,
                            const Rect& vf) {
    // The index of the first item named in `newIDs`: with items a, b, c and the new ids b and c it
    // is 1. It stays 0 when none matches or the list is empty.
    std::int64_t firstNew = 0;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (newIDs.count(items[index].id)) {
            firstNew = static_cast<std::int64_t>(index);
            break;
        }
    }
    model_->changeAnimation =
        model_->reduceMotion() ? BarAnimation::ease(Curve::easeOut, 0.15) : BarAnimation::springy(0.42, 0.7);
    layoutItems(std::move(items), showLabels, false, vf);
    model_->expansion.expandFirstNew.set(firstNew);
    model_->changeAnimation.reset();
    // Comes after the layout, which sets the width read here, and always places anew.
    refit(true, model_->maxBarWidth.get(), vf);
}

void PopupPanel::replaceItems(std::vector<BarItem> items, bool hasBack) {
    const Rect vf = currentVisibleFrame();
    // Read before the layout, as it concerns the outgoing list: a bar that was expanded is placed
    // anew, not merely re-centred.
    const bool wasExpanded = model_->expansion.expanded.get();
    model_->changeAnimation = BarAnimation::ease(Curve::easeOut, 0.12);
    layoutItems(std::move(items), model_->showLabels.get(), hasBack, vf);
    model_->pageGeneration.setAlways(model_->pageGeneration.get() + 1);
    model_->changeAnimation.reset();
    refit(wasExpanded, model_->maxBarWidth.get(), vf);
}

void PopupPanel::pushItems(std::vector<BarItem> items) {
    // Before the entry has begun a push must not raise the generation: the step that sets
    // `appeared` would be dropped and the bar would never come in.
    if (!model_->effects.appeared.get()) return;
    generation_ += 1;
    // Saved before `replaceItems` overwrites the model's list.
    stack_.push_back(model_->items.get());
    replaceItems(std::move(items), true);
}

void PopupPanel::back() {
    if (!model_->effects.appeared.get() || stack_.empty()) return;
    std::vector<BarItem> list = std::move(stack_.back());
    stack_.pop_back();
    generation_ += 1;
    // The Back button stays while lists remain below. After two pushes the first `back` shows the
    // middle list with the button, the second the original list without it.
    replaceItems(std::move(list), !stack_.empty());
}

// The run number is needed beside the generation because `collapseToItems` does not raise the
// generation: a newer collapse of the same bar ends the older one through it.
bool PopupPanel::collapseValid(std::int64_t run, std::int64_t generation) const {
    return collapseRun_ == run && generation_ == generation && window_->isVisible() &&
           !model_->effects.dismissing.get();
}

void PopupPanel::collapseToItems(std::vector<BarItem> items, bool showLabels) {
    if (!window_->isVisible() || model_->effects.dismissing.get() || model_->resultText.get() ||
        model_->snippet.card.get())
        return;
    collapseButton_->hide();
    collapseRun_ += 1;
    const std::int64_t run = collapseRun_;
    const std::int64_t generation = generation_;
    // The task starts on the main queue, as every other step of the panel.
    services_.mainQueue.async(
        [weak = weak_from_this(), run, generation, items = std::move(items), showLabels]() mutable {
            auto panel = weak.lock();
            // Nothing has been set yet at this point, so a stale run just returns. Once
            // `collapseMotion` is on, each step that ends the run has to switch it off.
            if (!panel || !panel->collapseValid(run, generation)) return;
            panel->model_->expansion.collapseMotion.set(true);
            panel->later(collapseWait, [run, generation, items = std::move(items),
                                        showLabels](PopupPanel& later) mutable {
                if (!later.collapseValid(run, generation)) {
                    later.model_->expansion.collapseMotion.set(false);
                    return;
                }
                const Rect vf = later.currentVisibleFrame();
                // The old frame is kept as the start of the motion; the target can be computed
                // only after the new items are laid out.
                const Rect start = later.window_->frame();
                later.model_->changeAnimation = later.model_->reduceMotion()
                                                    ? BarAnimation::ease(Curve::easeOut, 0.15)
                                                    : BarAnimation::ease(Curve::easeIn, 0.15);
                later.layoutItems(std::move(items), showLabels, false, vf);
                later.model_->changeAnimation.reset();
                // Uses `place` and not `refit`, which would put the window at the target at once
                // and leave nothing to animate.
                const Rect target = later.place(vf, later.avoid_->refresh()).frame;
                later.model_->topInset.set(PanelGeometry::topInset(target.height, later.bar()));
                later.collapseStep(run, generation, start, target, later.services_.clock.monotonicNow());
            });
        });
}

void PopupPanel::collapseStep(std::int64_t run, std::int64_t generation, Rect start, Rect target,
                              Time::Nanoseconds began) {
    if (!collapseValid(run, generation)) {
        model_->expansion.collapseMotion.set(false);
        return;
    }
    // Progress follows the clock, not the number of steps, so a busy queue makes the motion
    // coarser but not longer.
    const Time::Nanoseconds elapsed = services_.clock.monotonicNow() - began;
    const double progress = CollapseMotion::progress(elapsed, model_->reduceMotion());
    window_->setFrame(CollapseMotion::interpolate(start, target, progress));
    // The last step sets the exact target whatever the interpolation gave. With steps every 16 ms
    // and a duration of 150 ms, that is at about 160 ms.
    if (elapsed >= CollapseMotion::duration) {
        window_->setFrame(target);
        model_->expansion.collapseMotion.set(false);
        return;
    }
    later(collapseFrameInterval, [run, generation, start, target, began](PopupPanel& panel) {
        panel.collapseStep(run, generation, start, target, began);
    });
}

void PopupPanel::showSnippetCard(const SnippetPreview& preview) {
    if (!window_->isVisible() || model_->snippet.card.get() || model_->resultText.get()) return;
    model_->snippet.showCard(preview);
    // The panel is fitted to the card before the turn starts. The flip alone runs under the
    // animation set below; `updateItems` later turns the card back to 0.
    refit(true, model_->maxBarWidth.get(), currentVisibleFrame());
    model_->changeAnimation = model_->reduceMotion() ? BarAnimation::ease(Curve::easeOut, 0.15)
                                                     : BarAnimation::ease(Curve::easeInOut, 0.35);
    model_->snippet.cardFlip.set(180);
    model_->changeAnimation.reset();
}

void PopupPanel::showResult(const std::string& text, std::function<void()> onTap) {
    // Requires `appeared` for the same reason as `pushItems`: raising the generation earlier would
    // cancel the entry.
    if (!window_->isVisible() || !model_->effects.appeared.get()) return;
    // Also ends the timer of an earlier result: one shown 2 s after another still gets its full
    // time, as the first timer finds a different generation.
    generation_ += 1;
    const std::int64_t generation = generation_;
    // Asked before `onTap` is moved into the model, after which it could no longer be relied on.
    const bool tappable = static_cast<bool>(onTap);
    model_->showResult(text, std::move(onTap));
    refit(false, model_->maxBarWidth.get(), currentVisibleFrame());
    const std::chrono::nanoseconds wait =
        tappable ? std::chrono::nanoseconds(resultWithTap) : resultWithoutTap;
    later(wait, [generation](PopupPanel& panel) {
        if (panel.generation_ == generation) panel.dismiss();
    });
}

void PopupPanel::showFeedback(BarFeedback kind, bool thenDismiss) {
    // The generation is noted but not raised, so feedback does not stop the bar's other pending
    // steps.
    const std::int64_t generation = generation_;
    model_->changeAnimation = BarAnimation::ease(Curve::easeOut, 0.1);
    model_->setFeedback(kind);
    model_->changeAnimation.reset();
    later(feedbackShown, [generation, thenDismiss](PopupPanel& panel) {
        if (panel.generation_ != generation) return;
        if (thenDismiss) {
            // The feedback is not cleared first, so it stays in the model while the bar closes.
            panel.dismiss();
            return;
        }
        panel.model_->changeAnimation = BarAnimation::ease(Curve::easeOut, 0.1);
        panel.model_->setFeedback(std::nullopt);
        panel.model_->changeAnimation.reset();
    });
}

// True only when the shared tip has been shown; with false the bar keeps its own tooltip. Absent
// text hides the shared tip under the bar's owner name, which is how `dismiss` ends it.
bool PanelTipRoute::route(const std::optional<std::string>& text, double offsetX) {
    if (!text) {
        if (hoverTip_) hoverTip_->hide(std::string(barTipOwner));
        return false;
    }
    if (!hoverTip_ || !circleTips) return false;
    const auto circles = circleTips();
    if (!circles || !circles->above) return false;
    const Rect bar = panel_.barRect();
    // `offsetX` counts from the middle of the window. With the middle at 500 and an offset of 40,
    // the 36 wide anchor starts at 522 and is centred on 540.
    const double x = offsetX + panel_.window().frame().midX() - tipAnchorWidth / 2;
    const double width = BarMetrics::textWidth(services_.measurer, *text, tipTextSize) + 18;
    const auto screens = services_.screens.screens();
    std::optional<Rect> visible;
    for (const ScreenGeometry& screen : screens) {
        if (screen.frame.overlaps(bar)) {
            visible = screen.visibleFrame;
            break;
        }
    }
    // A bar that meets no screen is measured against the main one and, failing that, against the
    // zero rectangle.
    if (!visible) {
        if (const auto main = services_.screens.mainScreen()) visible = main->visibleFrame;
    }
    const Rect anchor{x, bar.minY(), tipAnchorWidth, bar.height};
    const auto placed =
        TipPlacement::place({width, tipHeight}, anchor, false, circles->frames, visible.value_or(Rect{}));
    // Below was asked for, so a place above means the tip did not go there; the tooltip then stays
    // in the bar. This trial placement serves only that decision: the shared tip is given the
    // anchor and the circles, not the placed frame.
    if (placed.above) return false;
    hoverTip_->show({.text = *text,
                     .symbol = std::nullopt,
                     .owner = std::string(barTipOwner),
                     .near = anchor,
                     .preferAbove = false,
                     .avoid = circles->frames,
                     .theme = panel_.model()->appearance->theme,
                     .delayMs = 0});
    return true;
}

} // namespace velmo
