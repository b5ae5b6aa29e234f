// Press, hold, drag and drop of bar items, and the guard that swallows the taps ending them.

#include "Bar/Paginator.h"
#include "Bar/ReorderTarget.h"
#include "Locale/L10n.h"
#include "VelmoLogic/Bar/BarModel.h"
#include "VelmoLogic/Bar/BarModelGeometry.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

using namespace BarModelGeometry;

// Five seconds. This caps how long taps are swallowed after the alternates open when the end of
// the press is not reported; pressEnded normally replaces it with the shorter releaseClickGuard.
constexpr Time::Nanoseconds alternatesGuard = 5'000'000'000;
// After 300 ms a finished drag clears suppressAction even if no tap came to use it up, so a later,
// unrelated tap still works.
constexpr Time::Nanoseconds suppressReset = 300'000'000;

double distance(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

} // namespace

// Takes every report of a press, the first one included. The first report arms a hold or notes a
// ghost; later ones with the same start cancel the hold, lift the ghost or move the drag.
void BarPress::pressChanged(std::int64_t index, Point location, Point start) {
    // The start point is the identity of a press and is compared exactly, so the caller has to
    // repeat it unchanged in each report.
    const bool samePress = start.x == holdStart.x && start.y == holdStart.y;
    // Once the alternates are open, the rest of the press that opened them is ignored. A report
    // with another start is a new press, so the long guard is dropped and its tap can act.
    if (alternatesHeld) {
        if (samePress) return;
        alternatesHeld = false;
        suppressUntil.reset();
    }
    if (holdActive && !samePress) {
        // The end of the previous press never came: drop it without a drop outcome.
        bar_.cancel(holdTask);
        holdActive = false;
        ghostIndex.reset();
        suppressAction = false;
        reorder.set(std::nullopt);
    } else if (holdActive) {
        // With an item lifted, each further report is drag movement and the tolerance no longer
        // matters.
        if (reorder.get()) {
            dragMoved(location);
            return;
        }
        const double moved = distance(holdStart, location);
        if (!ghostIndex) {
            // Moving too far before the hold fires cancels it, but holdActive stays true. Later
            // reports of this press therefore still end up in this branch and cannot arm the hold
            // again.
            if (moved > ReorderTarget::holdTolerance) bar_.cancel(holdTask);
            return;
        }
        // A ghost needs no hold time: it lifts as soon as the pointer passes the tolerance, and
        // the same report already counts as its first drag step.
        if (moved <= ReorderTarget::holdTolerance) return;
        const auto ghost = *ghostIndex;
        ghostIndex.reset();
        lift(ghost);
        dragMoved(location);
        return;
    }

    // From here on it is a new press. holdStart must be set before any lift, since dragMoved
    // measures its delta from it.
    holdActive = true;
    suppressAction = false;
    holdStart = start;
    bar_.cancel(holdTask);

    const auto& shown = bar_.visibleItems.get();
    if (within(index, shown.size()) && shown[static_cast<std::size_t>(index)].isGhost && onGhostDrop) {
        ghostIndex = index;
        return;
    }
    if (reorder.get()) return;
    // Both checks reject an index out of range, which is what allows the next line to read the
    // item without a check of its own.
    if (!canReorder(index) && !hasAlternates(index)) return;
    const std::string id = shown[static_cast<std::size_t>(index)].id;
    // The task keeps the id along with the index because the items may change during the wait. If
    // another item stands at that index when it fires, nothing happens; what the item allows is
    // asked again at that moment too.
    holdTask = bar_.schedule(ReorderTarget::holdDuration, [index, id](BarModel& model) {
        if (!model.press.holdActive) return;
        const auto& now = model.visibleItems.get();
        if (!within(index, now.size()) || now[static_cast<std::size_t>(index)].id != id) return;
        switch (HoldGesture::fire(model.press.canReorder(index), model.press.hasAlternates(index))) {
        case HoldGesture::Fire::lift:
            model.press.lift(index);
            break;
        case HoldGesture::Fire::openAlternates:
            model.press.presentAlternates(index);
            break;
        case HoldGesture::Fire::none:
            break;
        }
    });
}

// Reordering needs a store callback, a bar showing plain items (no Back button, result text or
// feedback), at least two visible items and an enabled one. Without canReorderID every such item
// may move.
bool BarPress::canReorder(std::int64_t index) const {
    if (!onReorder || bar_.hasBack.get() || bar_.resultText.get() || bar_.feedback.get()) return false;
    const auto& shown = bar_.visibleItems.get();
    if (shown.size() < 2 || !within(index, shown.size())) return false;
    const auto& item = shown[static_cast<std::size_t>(index)];
    if (!item.isEnabled) return false;
    if (!canReorderID) return true;
    // The callback and the id are copied, so the call does not depend on the member or the item
    // staying unchanged while it runs.
    const auto ask = canReorderID;
    const std::string id = item.id;
    return ask(id);
}

bool BarPress::hasAlternates(std::int64_t index) const {
    const auto& shown = bar_.visibleItems.get();
    if (!within(index, shown.size())) return false;
    const auto& item = shown[static_cast<std::size_t>(index)];
    return item.isEnabled && static_cast<bool>(item.openAlternates);
}

// Starts a drag with the item at home: from and to are both its index, and every visible item gets
// a zero offset. An index out of range leaves everything as it was.
void BarPress::lift(std::int64_t index) {
    if (!within(index, bar_.visibleItems->size())) return;
    const std::string id = bar_.visibleItems.get()[static_cast<std::size_t>(index)].id;
    const auto count = bar_.visibleItems->size();
    bar_.hover.setHovered(std::nullopt);
    bar_.hover.forgetPointer();
    // Set at the lift so that the tap produced by releasing the drag is swallowed by
    // consumeSuppressedTap.
    suppressAction = true;
    reorder.set(BarReorder{id, index, index, {}, std::vector<Size>(count), false, 0});
}

void BarPress::presentAlternates(std::int64_t index) {
    if (!within(index, bar_.visibleItems->size())) return;
    // A copy: running it may lay the bar out again.
    const auto open = bar_.visibleItems.get()[static_cast<std::size_t>(index)].openAlternates;
    if (!open) return;
    // The held flag and the guard are set before open runs, so they already apply if open itself
    // leads to further press or tap calls.
    alternatesHeld = true;
    suppressUntil = Time::after(bar_.now(), std::chrono::nanoseconds(alternatesGuard));
    bar_.hover.setHovered(std::nullopt);
    open();
}

// Works on a copy of the drag state: finds the dragged item's middle, decides whether it is
// outside, picks the target index, and publishes the result once.
void BarPress::dragMoved(Point location) {
    if (!reorder.get()) return;
    BarReorder next = *reorder.get();
    next.delta = {location.x - holdStart.x, location.y - holdStart.y};
    // Travel is the farthest distance reached, not the current one. A drag of 50 points that
    // returns to its start still reports 50 to HoldGesture::release.
    next.travel = std::max(next.travel, std::hypot(next.delta.width, next.delta.height));
    // Targets are worked out in item order, which runs leftwards in right-to-left layouts, so the
    // horizontal movement is negated. The stored delta keeps its screen direction.
    const double dx = L10n::isRightToLeft() ? -next.delta.width : next.delta.width;
    const auto& widths = bar_.paging.pageWidths.get();
    const auto count = static_cast<std::int64_t>(bar_.visibleItems->size());
    std::int64_t candidate = next.from;
    if (const auto& plan = bar_.grid.get()) {
        const auto columns = std::max<std::int64_t>(plan->columns, 1);
        // With 3 columns of 50 points, item 4 has column 1 and row 1, so its home is at 50, 36 and
        // its middle at 75, 54 before the movement is added.
        const Rect home{static_cast<double>(next.from % columns) * plan->cellWidth,
                        static_cast<double>(next.from / columns) * 36, plan->cellWidth, 36};
        const Point center{home.midX() + dx, home.midY() + next.delta.height};
        next.outside =
            ReorderDrop::isOutside(center, {0, 0, static_cast<double>(plan->columns) * plan->cellWidth,
                                            static_cast<double>(plan->rows) * 36});
        candidate = ReorderTarget::gridIndex(center, plan->columns, plan->cellWidth, count);
    } else {
        double before = 0;
        double total = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            if (static_cast<std::int64_t>(i) < next.from) before += widths[i];
            total += widths[i];
        }
        const double own = within(next.from, widths.size()) ? widths[static_cast<std::size_t>(next.from)] : 0;
        // For widths 40, 60, 50 and item 1 moved by 30, the middle is 40 + 30 + 30 = 100 in a row
        // 150 wide. The 18 is half the row's height of 36.
        const Point center{before + own / 2 + dx, next.delta.height + 18};
        next.outside = ReorderDrop::isOutside(center, {0, 0, total, 36});
        candidate = ReorderTarget::rowIndex(center.x, widths, next.from);
    }
    const auto previous = next.to;
    // Outside the bar the target falls back to the item's own place, so the neighbours close up as
    // if nothing had moved.
    next.to = next.outside ? next.from : candidate;
    // Offsets depend on the target and the item count, not on the exact pointer position, so they
    // are rebuilt just when one of these differs.
    if (next.to != previous || next.offsets.size() != static_cast<std::size_t>(count)) {
        next.offsets.clear();
        if (const auto& plan = bar_.grid.get()) {
            for (const auto& offset :
                 ReorderTarget::gridOffsets(count, plan->columns, plan->cellWidth, next.from, next.to))
                next.offsets.push_back({offset.x, offset.y});
        } else {
            for (const double offset : ReorderTarget::rowOffsets(widths, next.from, next.to))
                next.offsets.push_back({offset, 0});
        }
    }
    // One observed change per report.
    reorder.set(std::move(next));
}

// Ends the press: the pending hold is cancelled first, so it cannot lift an item after release,
// and a running drag is then settled by finishReorder.
void BarPress::pressEnded() {
    holdActive = false;
    ghostIndex.reset();
    bar_.cancel(holdTask);
    if (alternatesHeld) {
        alternatesHeld = false;
        // Replaces the five-second guard with a short one counted from the release, enough for the
        // tap that ends this press.
        suppressUntil = Time::after(bar_.now(), std::chrono::nanoseconds(HoldGesture::releaseClickGuard));
    }
    if (reorder.get()) finishReorder();
}

// Drops the press with no outcome: the drag is cleared without finishReorder, so no drop callback
// runs. The time guard in suppressUntil is left as it is.
void BarPress::abandonPress() {
    bar_.cancel(holdTask);
    holdTask.reset();
    holdActive = false;
    suppressAction = false;
    ghostIndex.reset();
    reorder.set(std::nullopt);
}

// Settles a drag in one of three ways: open the alternates, remove the item, or commit the new
// place. The tap guards are armed before any of these calls out.
void BarPress::finishReorder() {
    if (!reorder.get()) return;
    const BarReorder drop = *reorder.get();
    const auto ended = bar_.now();
    reorderEndedAt = ended;
    suppressUntil = Time::after(ended, std::chrono::nanoseconds(HoldGesture::releaseClickGuard));
    bar_.schedule(suppressReset, [](BarModel& model) { model.press.suppressAction = false; });

    // Copies: the out-calls below may lay the bar out again.
    std::optional<BarItem> item;
    if (const BarItem* found = bar_.firstItem(drop.id)) item = *found;
    const bool alternates = item && static_cast<bool>(item->openAlternates);
    const bool filler = item && item->isFiller;
    const bool ghost = item && item->isGhost;
    const auto release =
        HoldGesture::release(alternates, drop.travel, drop.outside, drop.from != drop.to, filler, ghost);

    if (release.kind == HoldGesture::Release::Kind::openAlternates && item) {
        reorder.set(std::nullopt);
        bar_.hover.setHovered(std::nullopt);
        item->openAlternates();
        return;
    }
    const bool removes = release.kind == HoldGesture::Release::Kind::drop &&
                         (release.outcome == ReorderDropOutcome::disable ||
                          release.outcome == ReorderDropOutcome::removeSpacer);
    if (removes && item) {
        // The drag is cleared before the callback runs, so whatever it triggers sees no lifted
        // item.
        reorder.set(std::nullopt);
        const auto call = release.outcome == ReorderDropOutcome::disable ? onDisable : onRemoveFiller;
        // Both copies: a successful call refreshes the bar.
        if (!call) return;
        // The pointer is read before the callback, so the poof appears where the item was dropped
        // even if the call takes time. Without screenPointer it falls back to the zero point.
        const Point where = screenPointer ? screenPointer() : Point{};
        if (call(drop.id) && onPoof) {
            auto poof = onPoof;
            poof(*item, where);
        }
        return;
    }
    // The lifted item and the gap snap to the final layout.
    bar_.changeAnimation = BarAnimation::snap();
    commitDrop(drop);
    bar_.changeAnimation.reset();
}

// Turns page positions into positions in the whole list by adding the page's lower bound: on a
// page starting at 6, a move from 1 to 3 becomes 7 to 9.
void BarPress::commitDrop(const BarReorder& drop) {
    reorder.set(std::nullopt);
    const auto count = static_cast<std::int64_t>(bar_.items->size());
    const BarItem* item = bar_.firstItem(drop.id);
    // Ghosts are handled before the from-equals-to check, because dropping a ghost where it
    // already stands is still a placement.
    if (item && item->isGhost) {
        if (drop.outside) return;
        const auto range = Paginator::safeRange(bar_.paging.pages.get(), bar_.paging.pageIndex.get(), count);
        if (range && onGhostDrop) {
            auto place = onGhostDrop;
            place(range->lower + drop.to);
        }
        return;
    }
    if (drop.outside || drop.from == drop.to) return;
    const auto range = Paginator::safeRange(bar_.paging.pages.get(), bar_.paging.pageIndex.get(), count);
    if (!range) return;
    auto moved = ReorderTarget::moved(bar_.items.get(), range->lower + drop.from, range->lower + drop.to);
    if (!onReorder) return;
    std::vector<std::string> order;
    order.reserve(moved.size());
    for (const auto& each : moved)
        order.push_back(each.id);
    auto store = onReorder;
    // The new order is shown after the store accepts it. A false result leaves the items and the
    // visible page untouched.
    if (!store(drop.id, order)) return;
    bar_.items.setAlways(std::move(moved));
    bar_.paging.updateVisiblePage();
}

// Answers whether a tap must be ignored. Within the time guard any number of taps is swallowed and
// suppressAction is kept; after it, the flag swallows one tap and is used up.
bool BarPress::consumeSuppressedTap() {
    if (suppressUntil && bar_.now() < *suppressUntil) return true;
    if (suppressAction) {
        suppressAction = false;
        return true;
    }
    return false;
}

} // namespace velmo
