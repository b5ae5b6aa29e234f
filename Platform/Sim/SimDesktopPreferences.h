#pragma once

// Desktop preferences a test sets directly. Main thread only, as the real one.

#include "Platform/DesktopPreferences.h"

namespace velmo {

namespace Platform {

class SimDesktopPreferences : public DesktopPreferences {
public:
    bool reduceMotion() const override { return reduce; }
    bool prefersDark() const override { return dark; }
    bool eventSounds() const override { return sounds; }
    bool reduce = false;
    bool dark = false;
    bool sounds = true;
};

} // namespace Platform

} // namespace velmo
