#pragma once

// How far a row bar grows when it shows further items, and where its panel's left edge goes when
// the panel's width changes. Pure functions; safe from any thread.
//
// Input that is not a number: a width, step, cap or fixed part that is not a number never fits, so
// growth stops there; a left edge that is not a number ends at the left limit.

#include "Base/Geometry.h"

#include <cstdint>
#include <optional>
#include <span>

namespace velmo {

namespace RowExpansion {

// The new end (exclusive) of the items start ..< end that a row bar shows: items from `end` on are
// added while they add at most `step` (the first is always allowed by the step) and the bar, with
// `fixed` for its other parts, stays within `cap`. Nothing when the range is not valid or not even
// the item at `end` fits.
std::optional<std::int64_t> nextEnd(std::span<const double> widths, std::int64_t start, std::int64_t end,
                                    double step, double cap, double fixed);

// The panel keeps its leading edge (left, or right in right-to-left layouts), then stays inside the
// visible frame less `margin`; a panel too wide for it keeps the left limit.
double panelMinX(double oldMinX, double oldPanelWidth, double newPanelWidth, const Rect& visible,
                 double margin, bool rtl);

} // namespace RowExpansion

} // namespace velmo
