#pragma once

// How wide each kind of bar item is, which item lies under a horizontal position, and where an
// item's tooltip sits along a row bar. The bar, its previews and its hit tests all measure with
// these numbers so that they agree to the point. Lengths are in points; a list of widths is one
// row's items in display order.
//
// Input that is not finite: a width that is not a number counts as 0; a text size that is not
// finite and positive, or a measurement that is not a finite non-negative number, measures 0; a
// tooltip offset that comes out as not-a-number is 0 (the tooltip stays centred).
//
// textWidth() and itemWidth() run on the measurer's thread (the main thread); the rest is pure and
// safe from any thread.

#include "Platform/TextMeasurer.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velmo {

namespace BarMetrics {

// An item shown as its icon alone.
inline constexpr double iconItemWidth = 36;
inline constexpr double separatorWidth = 11;
// What colour tiles add to the icon allowance of an item with icon and label (26 instead of 22).
inline constexpr double tileExtra = 4;
// Item labels are set at this size.
inline constexpr double labelSize = 13;

// An icon item while labels are off; otherwise the label's width at `labelSize` and 20, plus 22 for
// an icon (26 with colour tiles).
double itemWidth(Platform::TextMeasurer& measurer, std::string_view title, bool hasIcon, bool showLabels,
                 bool colorTiles);

// The width of `text` set as one line in the label font at `size`, rounded up to a whole point; 0
// for the empty text.
double textWidth(Platform::TextMeasurer& measurer, std::string_view text, double size);

// The item whose span [left, right) holds `x`, the first item starting at `leading`; nothing
// before `leading` or at and past the row's end.
std::optional<std::int64_t> index(double x, std::span<const double> widths, double leading);

// The horizontal offset of an item's tooltip centre from the panel's centre (positive to the
// right), for a row centred in the panel with `leading` and `trailingArrows` of controls around
// the items and 4 points of padding at either end; kept small enough that the tooltip stays within
// the panel, and 0 for an index that is not an item.
double tooltipOffset(std::int64_t itemIndex, std::span<const double> widths, double leading,
                     double trailingArrows, double panelWidth, double tooltipWidth);

} // namespace BarMetrics

} // namespace velmo
