#pragma once

// Where the summon dot goes: beside the selection's last line, on its trailing side, inside the
// screen.

#include "Base/Geometry.h"

namespace velmo {

namespace SenseDot {

inline constexpr Size size{14, 14};

// x: the selection's trailing edge plus `gap` (right to left: its leading edge minus `gap` and the
// width); y: centred on the lowest 18 points of the selection. Then kept `margin` inside
// `visible`, the right and top bounds winning when the frame is too small.
Rect frame(const Rect& selection, bool rtl, const Rect& visible, Size size, double gap, double margin);

} // namespace SenseDot

} // namespace velmo
