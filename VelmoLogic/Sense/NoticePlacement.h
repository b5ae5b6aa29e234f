#pragma once

// Where a notice of a given size goes: centred just below its anchor, 6 points apart, and kept 4
// points inside the visible frame. A notice larger than the frame keeps to its top edge and to the
// frame's right limit.
//
// Thread contract: any thread (a pure function).

#include "Base/Geometry.h"

namespace velmo::NoticePlacement {

Rect frame(Size size, const Rect& anchor, const Rect& visible);

} // namespace velmo::NoticePlacement
