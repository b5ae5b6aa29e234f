#include "Bar/RowExpansion.h"

namespace velmo {

std::optional<std::int64_t> RowExpansion::nextEnd(std::span<const double> widths, std::int64_t start,
                                                  std::int64_t end, double step, double cap, double fixed) {
    const auto count = static_cast<std::int64_t>(widths.size());
    if (start < 0 || start > end || end >= count) return std::nullopt;
    double shown = 0;
    for (std::int64_t item = start; item < end; ++item)
        shown += summable(widths[static_cast<std::size_t>(item)]);
    const double base = fixed + shown;

    double added = 0;
    std::int64_t next = end;
    for (; next < count; ++next) {
        const double width = widths[static_cast<std::size_t>(next)];
        if (next > end && !(added + width <= step)) break;
        if (!(base + added + width <= cap)) break;
        added += width;
    }
    if (next == end) return std::nullopt;
    return next;
}

double RowExpansion::panelMinX(double oldMinX, double oldPanelWidth, double newPanelWidth,
                               const Rect& visible, double margin, bool rtl) {
    const double kept = rtl ? oldMinX + oldPanelWidth - newPanelWidth : oldMinX;
    return clamped(kept, visible.minX() + margin, visible.maxX() - margin - newPanelWidth, ClampWinner::low);
}

} // namespace velmo
