#pragma once

// Two timings of the bar's secondary motion: when resting the pointer on an item that expands on
// hover expands the bar, and the phase of the sheen that sweeps periodically over a shining item.
// Pure functions; safe from any thread.

#include "Base/Time.h"

#include <optional>

namespace velmo {

namespace MoreExpand {

// How long the pointer rests on the item before the bar expands.
inline constexpr Time::Nanoseconds dwell = 100'000'000;

// With the setting on, once the pointer has rested for `dwell` (exactly that counts).
bool shouldExpand(bool enabled, Time::Nanoseconds hovered);

} // namespace MoreExpand

namespace SheenTiming {

// The sweep's progress 0 ... 1 at `at` seconds of the animation timeline, for a sheen that sweeps
// for `sweep` seconds at the start of every `cycle`; nothing while it rests, and nothing unless all
// three are finite and 0 < sweep <= cycle. Times before 0 repeat the cycle backwards.
std::optional<double> progress(double at, double cycle, double sweep);

} // namespace SheenTiming

} // namespace velmo
