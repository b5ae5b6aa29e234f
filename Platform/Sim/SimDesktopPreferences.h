#pragma once

// Desktop preferences a test sets directly. Main thread only, as the real one.

#include "Platform/DesktopPreferences.h"

namespace velmo {

namespace Platform {

class SimDesktopPreferences : public DesktopPreferences {
public:
    bool reduceMotion() const override { return reduce; }
    bool reduce = false;
};

} // namespace Platform

} // namespace velmo
