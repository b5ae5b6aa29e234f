/*
 * Derives item widths from measured text, and walks a row's widths from the left to find the item
 * under a position or to centre a tooltip over one. Both walks pass widths through summable(), so
 * one bad width does not spoil the sums for the items after it.
 */
#include "Bar/BarMetrics.h"

#include "Base/Geometry.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// Room around the label of an item.
constexpr double labelPadding = 20;
// What an icon beside a label takes.
constexpr double iconAllowance = 22;
// The row's inner padding at either end.
constexpr double rowPadding = 4;

} // namespace

double BarMetrics::itemWidth(Platform::TextMeasurer& measurer, std::string_view title, bool hasIcon,
                             bool showLabels, bool colorTiles) {
    // An item without an icon keeps its label even when labels are off. A label measured at 30.2
    // gives 31 + 20 = 51, or 73 with an icon.
    if (hasIcon && !showLabels) return iconItemWidth;
    double width = textWidth(measurer, title, labelSize) + labelPadding;
    if (hasIcon) width += iconAllowance + (colorTiles ? tileExtra : 0);
    return width;
}

double BarMetrics::textWidth(Platform::TextMeasurer& measurer, std::string_view text, double size) {
    if (text.empty() || !std::isfinite(size) || !(size > 0)) return 0;
    const double measured = measurer.lineWidth(text, size);
    if (!std::isfinite(measured) || !(measured > 0)) return 0;
    return std::ceil(measured);
}

std::optional<std::int64_t> BarMetrics::index(double x, std::span<const double> widths, double leading) {
    if (x < leading) return std::nullopt;
    double right = leading;
    for (std::size_t item = 0; item < widths.size(); ++item) {
        // With widths 36 and 11 and leading 10, x = 46 falls to the second item and x = 57 to
        // none. An item of width 0 is never hit.
        right += summable(widths[item]);
        if (right > x) return static_cast<std::int64_t>(item);
    }
    return std::nullopt;
}

double BarMetrics::tooltipOffset(std::int64_t itemIndex, std::span<const double> widths, double leading,
                                 double trailingArrows, double panelWidth, double tooltipWidth) {
    if (itemIndex < 0 || itemIndex >= static_cast<std::int64_t>(widths.size())) return 0;
    double total = 0, before = 0;
    for (std::size_t item = 0; item < widths.size(); ++item) {
        if (static_cast<std::int64_t>(item) < itemIndex) before += summable(widths[item]);
        total += summable(widths[item]);
    }
    const double content = leading + total + trailingArrows + 2 * rowPadding;
    // Widths 36, 36, 36 without controls in a panel of 200: content 116, inset 42, first item's
    // centre 64, offset -36. A tooltip of 150 limits that to -25.
    const double inset = (panelWidth - content) / 2;
    const double left = inset + rowPadding + leading + before;
    const double centre = left + summable(widths[static_cast<std::size_t>(itemIndex)]) / 2;
    const double offset = centre - panelWidth / 2;
    double limit = (panelWidth - tooltipWidth) / 2;
    // A tooltip wider than the panel stays centred; std::clamp also needs its low bound not above
    // the high one.
    if (!(limit > 0)) limit = 0;
    if (std::isnan(offset)) return 0;
    return std::clamp(offset, -limit, limit);
}

} // namespace velmo
