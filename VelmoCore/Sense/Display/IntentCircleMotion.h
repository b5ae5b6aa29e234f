#pragma once

// How intent circles spring open and close. Times are seconds since the animation started, read
// from the panels' clock; every curve is closed-form, allocates nothing and is safe from any
// thread. A time that is not a number gives progress 0.

#include "Sense/Display/IntentCircleLayout.h"

namespace velmo {

namespace IntentCircleMotion {

inline constexpr double openDuration = 0.34;
inline constexpr double closeDuration = 0.16;

// The delay between the starts of neighbouring circles.
double stagger(IntentCircleLayout kind);
// Opening progress of the circle at `index` (counted from 0 in the order of the placement's
// frames): 0 before its start, 1 from its end on; cascades ease out, the other layouts spring
// past 1 and settle.
double open(double elapsed, int index, IntentCircleLayout kind);
// Closing progress, the same for every circle: 1 when closing starts, 0 once it is over.
double close(double elapsed);
// A plain fade from 0 to 1, used in place of `open` when the system asks for reduced motion.
double fade(double elapsed);
// When all of `count` circles have finished opening.
double openTotal(int count, IntentCircleLayout kind);

} // namespace IntentCircleMotion

} // namespace velmo
