// The values the view animates the bar with, the click ripple and shine, the result text, the
// snippet card, and the replay of the entry.

#include "Bar/BarMetrics.h"
#include "Bar/BarMotion.h"
#include "Locale/L10n.h"
#include "VelmoLogic/Bar/BarModel.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

using Motion = BarAppearance::Motion;
using Curve = BarAnimation::Curve;

} // namespace

// Runs the entry again from the middle of the bar. Clearing `dismissing` before `appeared` lets
// `barScale` fall to the entry's start value, 0.6 for a spring, instead of the closing one. The 50
// ms wait keeps the two writes of `appeared` apart, so the view can take up the start state first,
// and cancelling the earlier task leaves one pending step when replays follow quickly.
void BarEntryEffects::replay() {
    bar_.cancel(replayTask);
    dismissing.set(false);
    originX.set(bar_.currentBarWidth.get() / 2);
    originY.set(bar_.barHeight() / 2);
    appeared.set(false);
    replayTask = bar_.schedule(50'000'000, [](BarModel& model) { model.effects.appeared.set(true); });
}

bool BarEntryEffects::staggersEntry() const {
    const auto motion = bar_.appearance->motion;
    return !bar_.reduceMotion() && (motion == Motion::spread || motion == Motion::stagger);
}

bool BarEntryEffects::collapsesToAnchor() const {
    return dismissing.get() && collapseAnchor.get() && !bar_.reduceMotion();
}

// Seconds. Closing into the anchor wins over the plain shrink, and reduced motion falls through
// both to the short fade.
double BarEntryEffects::closeDuration() const {
    const bool reduce = bar_.reduceMotion();
    if (collapseAnchor.get() && !reduce) return 0.18;
    if (bar_.appearance->shrinkOnDismiss && !reduce) return 0.16;
    return 0.08;
}

// The order of the tests matters: `appeared` wins over everything, then the two ways of closing,
// and what remains is the start of the entry, which only a spring scales.
double BarEntryEffects::barScale() const {
    if (appeared.get()) return 1;
    if (collapsesToAnchor()) return 0.06;
    if (dismissing.get()) return bar_.appearance->shrinkOnDismiss && !bar_.reduceMotion() ? 0.9 : 1;
    if (bar_.reduceMotion()) return 1;
    return bar_.appearance->motion == Motion::spring ? 0.6 : 1;
}

double BarEntryEffects::barOffsetY() const {
    if (appeared.get() || collapsesToAnchor() || dismissing.get()) return 0;
    return bar_.appearance->motion == Motion::spring && !bar_.reduceMotion() ? -6 : 0;
}

// While `appeared` is false the change under way counts as a close, whatever the motion style, so
// it takes the length from `closeDuration`.
std::optional<BarAnimation> BarEntryEffects::fadeAnimation() const {
    if (!appeared.get()) return BarAnimation::ease(Curve::easeOut, closeDuration());
    if (bar_.reduceMotion()) return BarAnimation::ease(Curve::easeOut, 0.12);
    switch (bar_.appearance->motion) {
    case Motion::spread:
    case Motion::spring:
        return BarAnimation::ease(Curve::easeOut, 0.1);
    case Motion::stagger:
        return BarAnimation::ease(Curve::easeOut, 0.12);
    case Motion::none:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<BarAnimation> BarEntryEffects::scaleAnimation() const {
    if (!appeared.get()) return BarAnimation::ease(Curve::easeOut, closeDuration());
    if (bar_.reduceMotion()) return std::nullopt;
    if (bar_.appearance->motion == Motion::spring) return BarAnimation::springy(0.24, 0.7);
    return std::nullopt;
}

// Reaches the corner farthest from the origin, plus 30: a 200 by 36 bar with its origin at (100,
// 18) gives about 101.6 + 30 = 131.6. It is 0 only before a spread entry; a closing bar keeps the
// full radius, so it does not shrink to the origin.
double BarEntryEffects::spreadRadius() const {
    const double width = bar_.currentBarWidth.get();
    const double height = bar_.barHeight();
    const double ox = originX.get();
    const double oy = originY.get();
    const double radius = std::hypot(std::max(ox, width - ox), std::max(oy, height - oy)) + 30;
    if (bar_.reduceMotion() || bar_.appearance->motion != Motion::spread || appeared.get() ||
        dismissing.get())
        return radius;
    return 0;
}

std::optional<BarAnimation> BarEntryEffects::itemEntryAnimation(std::int64_t index) const {
    if (!appeared.get() || bar_.reduceMotion()) return std::nullopt;
    switch (bar_.appearance->motion) {
    case Motion::stagger:
        // The delay grows by 0.015 s per item and stops at 0.12: item 0 waits 0.02, item 4 waits
        // 0.08, and from item 7 on all wait 0.12.
        return BarAnimation::springy(0.18, 0.8, std::min(0.02 + 0.015 * static_cast<double>(index), 0.12));
    case Motion::spring:
    case Motion::none:
        return std::nullopt;
    case Motion::spread:
        break;
    }
    const double width = bar_.currentBarWidth.get();
    // Page centres run from the leading edge, so a right-to-left bar needs its origin mirrored
    // before the two are compared.
    const double ox = L10n::isRightToLeft() ? width - originX.get() : originX.get();
    const double dx = std::fabs(bar_.paging.pageCenter(index) - ox);
    double distance = dx;
    double farthest = std::max(ox, width - ox);
    if (const auto& plan = bar_.grid.get()) {
        const double height = bar_.barHeight();
        const double oy = originY.get();
        const auto columns = std::max<std::int64_t>(plan->columns, 1);
        // The vertical centre of the item's row. With 5 columns and 2 rows, item 7 is in the
        // second row: 4 + 1.5 * 36 = 58.
        const double cy = (plan->rows >= 2 ? 4 : 0) + (static_cast<double>(index / columns) + 0.5) * 36;
        distance = std::hypot(dx, cy - oy);
        farthest = std::hypot(farthest, std::max(oy, height - oy));
    }
    return BarAnimation::springy(0.2, 0.72, BarMotion::spreadDelay(distance, farthest, 0.08));
}

// Works out the tile of the clicked item in bar coordinates, then fires the effects the appearance
// asks for. `index` counts within the shown page and `tap` is relative to the tile. Nothing plays
// under reduced motion or while a feedback mark is up.
void BarEntryEffects::playClickEffect(std::int64_t index, Point tap) {
    const auto& look = bar_.appearance.get();
    const bool reduce = bar_.reduceMotion();
    if ((!look.clickRipple && !look.clickShine) || reduce || bar_.feedback.get()) return;
    if (index < 0 || static_cast<std::size_t>(index) >= bar_.paging.pageWidths->size()) return;
    const bool rtl = L10n::isRightToLeft();
    Rect tile;
    if (const auto& plan = bar_.grid.get()) {
        const auto columns = std::max<std::int64_t>(plan->columns, 1);
        const double leading = (bar_.hasBack.get() ? 24 : 0) + (plan->isPaginated() ? 24 : 0);
        // With 5 columns of 40 points and no leading controls, item 7 starts at 2 * 40 + 4 = 84
        // and at y 36 + 4 + 3 = 43. The 30 point tile leaves 3 points free above and below in its
        // 36 point row.
        double x = static_cast<double>(index % columns) * plan->cellWidth + leading + 4;
        if (rtl) x = bar_.currentBarWidth.get() - x - plan->cellWidth;
        const double y = static_cast<double>(index / columns) * 36 + (plan->rows >= 2 ? 4 : 0) + 3;
        tile = {x, y, plan->cellWidth, 30};
    } else {
        const double width = bar_.hover.pushedWidth(index).first;
        // Neighbours pushed aside move the item, so its resting centre is corrected by half the
        // total push and by its own offset. The mirroring below uses the width including that push
        // for the same reason.
        double x = bar_.paging.pageCenter(index) + bar_.hover.pushTotal.get() / 2 +
                   bar_.hover.pushOffset(index) - width / 2;
        if (rtl) x = (bar_.currentBarWidth.get() + bar_.hover.pushTotal.get()) - x - width;
        tile = {x, 3, width, 30};
    }
    rippleRect.set(tile);
    // Only x is clamped, which keeps the centre within the tile's sides when the tile is narrower
    // than the place tapped.
    const double centerX = std::clamp(tile.x + tap.x, tile.x, tile.x + tile.width);
    rippleCenter.set({centerX, tile.y + tap.y});
    // The tokens count up because an equal write notifies nobody: two clicks on the same spot
    // still have to reach the view twice. They come after the rectangle and centre, which are then
    // already right.
    if (look.clickRipple) rippleToken.set(rippleToken.get() + 1);
    if (look.clickShine) shineToken.set(shineToken.get() + 1);
}

void BarModel::showResult(const std::string& text, std::function<void()> tap) {
    resultText.set(text);
    onResultTap = std::move(tap);
    setFeedback(std::nullopt);
    hover.cancelTooltip();
    hover.tooltip.set(std::nullopt);
    if (hover.tipRoute) {
        // Called through a copy, as the route may replace `tipRoute` while it runs. Absent text
        // tells it that the tooltip has ended.
        auto route = hover.tipRoute;
        route(std::nullopt, 0);
    }
    hover.hovered.set(std::nullopt);
    hover.forgetPointer();
    // Text 30 points wide gives 62 and is raised to 80. The cap on the next line is applied last,
    // so `maxWidth` wins even over that minimum.
    const double width =
        std::max(80.0, BarMetrics::textWidth(services_.measurer, text, BarMetrics::labelSize) + 32);
    maxBarWidth.set(std::min(maxWidth.get(), width));
    currentBarWidth.set(maxBarWidth.get());
}

void BarSnippet::showCard(const SnippetPreview& preview) {
    card.set(BarSnippetCard{preview, 0, false});
    cardShown.set(true);
    // Saved before the widening, for `hideCard` to write back: a 240 point bar grows to 320 and
    // returns to 240, while one of 400 keeps its width.
    cardRestoreMax = bar_.maxBarWidth.get();
    bar_.maxBarWidth.set(std::max(320.0, bar_.maxBarWidth.get()));
}

// Ends a slide of the install control. At 0.92 or more it snaps to 1 and starts the install;
// anything less springs back to 0. A card that is already installing ignores further slides.
void BarSnippet::finishCardSlide() {
    const auto& current = card.get();
    if (!current || current->installing) return;
    if (current->progress >= 0.92) {
        card.modify([](auto& value) {
            value->progress = 1;
            value->installing = true;
        });
        // `installing` is already set here, so a slide that ends during the call returns at the
        // first check and cannot start a second install.
        if (onCardInstall) {
            auto install = onCardInstall;
            install();
        }
        return;
    }
    // Set around this one write only; left in place, it would also spring later, unrelated
    // changes.
    bar_.changeAnimation = BarAnimation::springy(0.3, 0.7);
    card.modify([](auto& value) { value->progress = 0; });
    bar_.changeAnimation.reset();
}

// Makes the slider usable again, since `finishCardSlide` refuses while `installing` is set. The
// check comes first because the change dereferences the card.
void BarSnippet::resetCardInstall() {
    if (!card.get()) return;
    card.modify([](auto& value) {
        value->progress = 0;
        value->installing = false;
    });
}

// Needs an earlier `showCard`: the stored width starts at 0 and is written back unchecked.
void BarSnippet::hideCard() {
    card.set(std::nullopt);
    cardShown.set(false);
    cardFlip.set(0);
    bar_.maxBarWidth.set(cardRestoreMax);
}

} // namespace velmo
