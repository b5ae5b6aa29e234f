/*
 * Answers both timing questions from the arguments alone.
 */
#include "Bar/BarTiming.h"

#include <cmath>

namespace velmo {

bool MoreExpand::shouldExpand(bool enabled, Time::Nanoseconds hovered) {
    return enabled && hovered >= dwell;
}

std::optional<double> SheenTiming::progress(double at, double cycle, double sweep) {
    if (!std::isfinite(at) || !std::isfinite(cycle) || !std::isfinite(sweep)) return std::nullopt;
    if (!(sweep > 0) || cycle < sweep) return std::nullopt;
    double phase = std::fmod(at, cycle);
    // fmod keeps the sign of `at`: with a cycle of 4, -1 gives -1, which becomes phase 3.
    if (phase < 0) phase += cycle;
    if (phase < sweep) return phase / sweep;
    return std::nullopt;
}

} // namespace velmo
