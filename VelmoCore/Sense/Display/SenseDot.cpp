#include "Sense/Display/SenseDot.h"

#include <algorithm>

namespace velmo {

namespace {

// Raised to `low`, then lowered to `high`: the upper bound wins when they cross.
double keptWithin(double value, double low, double high) {
    return std::min(std::max(value, low), high);
}

// Lowered to `high`, then raised to `low`: the lower bound wins when they cross.
double keptWithinLowWins(double value, double low, double high) {
    return std::max(std::min(value, high), low);
}

} // namespace

Rect SenseDot::frame(const Rect& selection, bool rtl, const Rect& visible, Size size, double gap,
                     double margin) {
    const double lastLine = std::min(selection.height, 18.0);
    const double x = rtl ? selection.minX() - gap - size.width : selection.maxX() + gap;
    const double y = selection.maxY() - (lastLine + size.height) / 2;
    return {keptWithin(x, visible.minX() + margin, visible.maxX() - size.width - margin),
            keptWithinLowWins(y, visible.minY() + margin, visible.maxY() - size.height - margin), size.width,
            size.height};
}

} // namespace velmo
