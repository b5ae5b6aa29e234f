#pragma once

// The kind of gesture that ended a selection, and the rule that tells it from a press, a movement
// and a release. No gesture is an absent value, never a case of its own. Pure; safe from any thread.

#include <optional>

namespace velmo {

enum class SelectionGesture { drag, multiClick, shiftClick, selectAll, focusClick, optionClick };

namespace SelectionGestures {

// Points the pointer must travel from the press, strictly more, before a press becomes a drag.
inline constexpr double dragThreshold = 5.0;

bool isDrag(double dx, double dy);

// The gesture a release ends, first matching rule first: two or more clicks are a multi-click
// (Shift and movement notwithstanding), then Shift makes a Shift-click, then movement a drag (also
// with no click counted), then a single click is an Option-click or a focus click. A release with
// no click counted, no Shift and no movement ends nothing. Select-all comes from a key press, never
// from here.
std::optional<SelectionGesture> classify(int clickCount, bool shift, bool dragged, bool option);

} // namespace SelectionGestures

} // namespace velmo
