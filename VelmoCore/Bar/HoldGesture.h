#pragma once

// What pressing, holding, dragging and releasing a bar item does: whether a dragged item has left
// the bar, what dropping it does, what a hold does when it fires, and when a click runs its action
// or opens the item's alternates. The bar model carries the gesture and applies these answers.
// Pure functions; safe from any thread.

#include "Base/Geometry.h"
#include "Base/Time.h"

namespace velmo {

enum class ReorderDropOutcome {
    // Apply the new order.
    reorder,
    // The item was dragged off the bar and is taken off it.
    disable,
    // A filler (spacer or separator) dragged off the bar is deleted.
    removeSpacer,
    // Nothing changes; the item returns to its place.
    cancel,
};

namespace ReorderDrop {

// How far beside and above or below the bar a dragged item's centre may go and still be on it.
inline constexpr double slackHorizontal = 24;
inline constexpr double slackVertical = 12;

// The centre lies beyond the bar widened by the slack; a centre exactly on the widened edge, or one
// that is not a number, is still on the bar (so a bad reading never takes an item away).
bool isOutside(Point center, const Rect& bar);

// A ghost item is placed when dropped on the bar (even where it began) and cancelled off it; any
// other item dragged off the bar is disabled, or deleted when it is a filler; on the bar it is
// reordered when it moved, else cancelled.
ReorderDropOutcome outcome(bool outside, bool moved, bool isFiller, bool isGhost);

} // namespace ReorderDrop

namespace HoldGesture {

// Below this travel, releasing a lifted item that has alternates opens them instead of dropping.
inline constexpr double reorderTravel = 6;
// After a hold is released, clicks do nothing for this long.
inline constexpr Time::Nanoseconds releaseClickGuard = 400'000'000;

enum class Fire { lift, openAlternates, none };

// Either a drop with its outcome, or the item's alternates open.
struct Release {
    enum class Kind { drop, openAlternates };
    Kind kind = Kind::drop;
    // Meaningful for a drop.
    ReorderDropOutcome outcome = ReorderDropOutcome::cancel;

    static Release drop(ReorderDropOutcome outcome) { return {Kind::drop, outcome}; }
    static Release openAlternates() { return {Kind::openAlternates, ReorderDropOutcome::cancel}; }
    friend bool operator==(const Release&, const Release&) = default;
};

// Lift what can be reordered, else open the alternates, else nothing.
Fire fire(bool canReorder, bool hasAlternates);

// A short hold-and-release of an item with alternates (not a ghost, not a filler, on the bar, not
// moved, travel below reorderTravel) opens them, even when the item could be reordered; every other
// release drops with ReorderDrop::outcome(). A travel that is not a number is not short.
Release release(bool hasAlternates, double travel, bool outside, bool moved, bool isFiller, bool isGhost);

// A click opens the alternates, rather than running the item, when it has some and Control or
// Option is held or it cannot run.
bool clickOpensAlternates(bool hasAlternates, bool runnable, bool control, bool option);

// Clicks run again once releaseClickGuard has passed since the last hold release (exactly that
// counts).
bool clickRuns(Time::Nanoseconds elapsedSinceHoldRelease);

} // namespace HoldGesture

} // namespace velmo
