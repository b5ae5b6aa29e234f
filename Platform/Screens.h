#pragma once

// The pointer and the screens in the bar's screen space: origin at the bottom left of the primary
// screen, y growing upwards, logical pixels. Main thread only.

#include "Base/Geometry.h"

#include <vector>

namespace velmo {

namespace Platform {

class Screens {
public:
    virtual ~Screens() = default;
    virtual Point mouseLocation() = 0;
    // Primary first; empty when there is no screen.
    virtual std::vector<ScreenGeometry> screens() = 0;
};

} // namespace Platform

} // namespace velmo
