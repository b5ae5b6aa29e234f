#include "Bar/BarMotion.h"

#include "Bar/BarMetrics.h"
#include "Base/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace velmo {

namespace {

// The pointer's position along a bar of `length`, or its middle when the pointer is not within
// `slack` of it.
double originAlong(double position, double length, double slack) {
    if (!(position >= -slack && position <= length + slack)) return length * 0.5;
    return clamped(position, 0, length, ClampWinner::low);
}

// 1 for items up to an icon item wide (and for widths of 1 or less), less for wider ones.
double damping(double width) {
    return width > 1 ? std::min(BarMetrics::iconItemWidth / width, 1.0) : 1.0;
}

// One value per width: `hovered`'s for the hovered item, `neighbour`'s for the items beside it,
// `rest` elsewhere and everywhere when nothing valid is hovered; the first two are damped.
std::vector<double> pushValues(std::span<const double> widths, std::optional<std::int64_t> hovered,
                               double rest, double atHovered, double atNeighbour) {
    std::vector<double> values(widths.size(), rest);
    if (!hovered || *hovered < 0 || *hovered >= static_cast<std::int64_t>(widths.size())) return values;
    for (std::size_t index = 0; index < widths.size(); ++index) {
        const std::int64_t distance = std::abs(static_cast<std::int64_t>(index) - *hovered);
        if (distance > 1) continue;
        values[index] = rest + (distance == 0 ? atHovered : atNeighbour) * damping(widths[index]);
    }
    return values;
}

} // namespace

double BarMotion::originX(double mouseX, double panelMinX, double panelWidth, double barWidth, double slack) {
    return originAlong((mouseX - panelMinX) - (panelWidth - barWidth) * 0.5, barWidth, slack);
}

double BarMotion::originY(double mouseY, double panelMaxY, double barHeight, double slack) {
    return originAlong(mouseY - (panelMaxY - barHeight), barHeight, slack);
}

double BarMotion::spreadDelay(double distance, double maxDistance, double maxDelay) {
    if (!(maxDistance > 0)) return 0;
    double share = distance / maxDistance;
    if (!(share > 0)) share = 0;
    return maxDelay * std::min(share, 1.0);
}

double BarMotion::magnifyScale(double distance, double itemWidth, double radius, double maxExtra) {
    double extra = maxExtra * BarMetrics::iconItemWidth;
    if (itemWidth > 1) extra /= itemWidth;
    extra = std::min(extra, maxExtra);
    double nearness = 1 - std::fabs(distance) / radius;
    if (!(nearness > 0)) nearness = 0;
    return 1 + nearness * extra;
}

std::vector<double> BarMotion::pushExtras(std::span<const double> widths,
                                          std::optional<std::int64_t> hovered) {
    return pushValues(widths, hovered, 0, 18, 6);
}

std::vector<double> BarMotion::pushScales(std::span<const double> widths,
                                          std::optional<std::int64_t> hovered) {
    return pushValues(widths, hovered, 1, 0.35, 0.12);
}

double BarMotion::tooltipLift(double inset, double wanted) {
    return inset > 0 ? std::min(inset, wanted) : 0;
}

} // namespace velmo
