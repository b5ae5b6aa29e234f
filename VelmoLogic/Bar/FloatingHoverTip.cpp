/*
 * Carries out tip requests one at a time: `show` records the owner and queues a task, and that
 * task calls `present`, which fills the model, places the window and brings it in. A newer `show`
 * cancels the waiting task and takes over ownership at once. A tip already on screen stays until
 * the new one is presented or a `hide` is accepted.
 */
#include "VelmoLogic/Bar/FloatingHoverTip.h"

#include "Bar/TipPlacement.h"
#include "Sense/Display/IntentCircles.h"

#include <chrono>

namespace velmo {

std::shared_ptr<FloatingHoverTip> FloatingHoverTip::create(TaskQueue& mainQueue, Platform::Screens& screens,
                                                           WindowMaker makeWindow) {
    // The constructor is private, so `std::make_shared` can't reach it; `weak_from_this` needs the
    // object to be held by a shared pointer.
    return std::shared_ptr<FloatingHoverTip>(new FloatingHoverTip(mainQueue, screens, std::move(makeWindow)));
}

FloatingHoverTip::FloatingHoverTip(TaskQueue& mainQueue, Platform::Screens& screens, WindowMaker makeWindow)
    : mainQueue_(mainQueue), screens_(screens), makeWindow_(std::move(makeWindow)) {}

void FloatingHoverTip::show(Request request) {
    if (pending_) mainQueue_.cancel(*pending_);
    owner_ = request.owner;
    // Read before the request is moved into the task.
    const auto delay = request.delayMs;
    auto step = [weak = weak_from_this(), request = std::move(request)] {
        const auto tip = weak.lock();
        if (!tip || tip->owner_ != request.owner) return;
        tip->pending_.reset();
        tip->present(request);
    };
    // Even without a delay the tip comes on a later turn, never inside this call.
    pending_ = delay >= 1 ? mainQueue_.asyncAfter(std::chrono::milliseconds(delay), std::move(step))
                          : mainQueue_.async(std::move(step));
}

void FloatingHoverTip::hide(const std::optional<std::string>& owner) {
    // After `show` for "a" and then for "b", a late hide from "a" changes nothing. A hide without
    // an owner applies to whichever tip is current.
    if (owner && owner_ != owner) return;
    if (pending_) mainQueue_.cancel(*pending_);
    pending_.reset();
    owner_.reset();
    model_.shown.set(false);
    if (window_) window_->orderOut();
}

void FloatingHoverTip::present(const Request& request) {
    // Reset even when the window is already up, so each presentation starts from the hidden state.
    model_.shown.set(false);
    model_.text.set(IntentCircles::clipped(request.text, textLimit));
    model_.symbol.set(request.symbol);
    model_.theme.set(request.theme);

    const auto screens = screens_.screens();
    if (screens.empty()) return;
    std::optional<ScreenGeometry> screen;
    for (const ScreenGeometry& each : screens)
        if (each.frame.overlaps(request.near)) {
            screen = each;
            break;
        }
    if (!screen) screen = screens_.mainScreen().value_or(screens.front());

    if (!window_) window_ = makeWindow_(model_);
    const bool dark = request.theme == BarAppearance::Theme::midnight;
    if (window_->darkAppearance() != dark) window_->setDarkAppearance(dark);
    // Measured after the text and symbol are set, since the size depends on them. A fitting width
    // of 112 leaves a capsule 100 wide; a capsule origin of (200, 300) puts the window at (194,
    // 291).
    const Size size = window_->fittingSize();
    const auto placement = TipPlacement::place({size.width - 2 * marginX, capsuleHeight}, request.near,
                                               request.preferAbove, request.avoid, screen->visibleFrame);
    model_.above.set(placement.above);
    window_->setFrame({placement.origin.x - marginX, placement.origin.y - marginY, size.width, size.height});
    window_->orderFront();
    mainQueue_.async([weak = weak_from_this()] {
        const auto tip = weak.lock();
        // A hide in between has ordered the window out, and the tip then stays hidden.
        if (tip && tip->window_ && tip->window_->isVisible()) tip->model_.shown.set(true);
    });
}

} // namespace velmo
