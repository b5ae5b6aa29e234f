#pragma once

// The delay of one JavaScript timer fire as the host schedules it.

#include <chrono>

namespace velmo {

namespace EngineTimerDelay {

inline constexpr double longestMilliseconds = 2147483647.0;

// Not a number or infinite: at once; otherwise limited to 0 … 2,147,483,647 ms.
std::chrono::nanoseconds clamped(double milliseconds);

} // namespace EngineTimerDelay

} // namespace velmo
