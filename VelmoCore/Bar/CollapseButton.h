#pragma once

// The small collapse button that floats beside the bar, and the timing and frames of the bar's
// collapse and expand animation. Pure functions; safe from any thread.

#include "Base/Geometry.h"
#include "Base/Time.h"

namespace velmo {

namespace CollapseButton {

// The button is a square this wide.
inline constexpr double size = 22;
// Between the bar and the button.
inline constexpr double gap = 2;

// Beside the bar on its trailing side (right, or left in right-to-left layouts), centred on its
// height and kept `margin` from the visible frame's sides (the left one where both cannot be
// kept). When keeping it inside pushes it over the bar, it moves up to stand `gap` above the bar,
// but never closer than `gap` to the visible frame's top.
Rect frame(const Rect& bar, bool rtl, const Rect& visible, double margin);

} // namespace CollapseButton

namespace CollapseMotion {

inline constexpr Time::Nanoseconds duration = 150'000'000;

// Progress 0 ... 1 of the animation `elapsed` after it began: cubic (slow start, fast finish), or
// with reduce motion a jump from 0 to 1 at the end.
double progress(Time::Nanoseconds elapsed, bool reduceMotion);

// The rectangle between `from` and `to` at `progress`, which is not clamped.
Rect interpolate(const Rect& from, const Rect& to, double progress);

} // namespace CollapseMotion

} // namespace velmo
