/*
 * Maps the gesture's state to an answer, holding none of it: fire() decides when the hold
 * triggers, release() when it ends, and release() falls back on ReorderDrop::outcome for whatever
 * does not open the alternates.
 */
#include "Bar/HoldGesture.h"

namespace velmo {

bool ReorderDrop::isOutside(Point center, const Rect& bar) {
    // Strict comparisons, each false for not-a-number; with the bar's left edge at 100, x = 76 is
    // still on it.
    return center.x < bar.minX() - slackHorizontal || center.x > bar.maxX() + slackHorizontal ||
           center.y < bar.minY() - slackVertical || center.y > bar.maxY() + slackVertical;
}

ReorderDropOutcome ReorderDrop::outcome(bool outside, bool moved, bool isFiller, bool isGhost) {
    // Tested before `moved`, which a ghost ignores.
    if (isGhost) return outside ? ReorderDropOutcome::cancel : ReorderDropOutcome::reorder;
    if (outside) return isFiller ? ReorderDropOutcome::removeSpacer : ReorderDropOutcome::disable;
    return moved ? ReorderDropOutcome::reorder : ReorderDropOutcome::cancel;
}

HoldGesture::Fire HoldGesture::fire(bool canReorder, bool hasAlternates) {
    if (canReorder) return Fire::lift;
    return hasAlternates ? Fire::openAlternates : Fire::none;
}

HoldGesture::Release HoldGesture::release(bool hasAlternates, double travel, bool outside, bool moved,
                                          bool isFiller, bool isGhost) {
    // A travel of exactly 6 already drops.
    if (hasAlternates && !isGhost && !isFiller && !outside && !moved && travel < reorderTravel)
        return Release::openAlternates();
    return Release::drop(ReorderDrop::outcome(outside, moved, isFiller, isGhost));
}

bool HoldGesture::clickOpensAlternates(bool hasAlternates, bool runnable, bool control, bool option) {
    return hasAlternates && (control || option || !runnable);
}

bool HoldGesture::clickRuns(Time::Nanoseconds elapsedSinceHoldRelease) {
    return elapsedSinceHoldRelease >= releaseClickGuard;
}

} // namespace velmo
