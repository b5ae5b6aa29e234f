#pragma once

// What the appearance and layout pages draw and measure with: the clock the live preview moves
// on, the icon images, the label measurer and the main screen's visible frame. The application
// hands in its own; a window made without them gets the defaults of `resolved`.
//
// Thread contract: main thread only.

#include "Base/Geometry.h"
#include "Base/Time.h"
#include "Platform/DesktopPreferences.h"
#include "Platform/TextMeasurer.h"

#include <functional>
#include <optional>

namespace velmo {

class IconImageStore;

struct SettingsLook {
    const Time::Clock* clock = nullptr;
    IconImageStore* icons = nullptr;
    Platform::TextMeasurer* measurer = nullptr;
    // The main screen's visible frame; nothing without a screen.
    std::function<std::optional<Rect>()> mainScreenFrame;

    // Every part present: the system clock, a store that loads images on the Qt main loop, the Qt
    // label measurer and the primary screen of the Qt application.
    SettingsLook resolved() const;
};

// `preferences`, or a light desktop that asks for full motion when there are none.
const Platform::DesktopPreferences& preferencesOrDefault(const Platform::DesktopPreferences* preferences);

} // namespace velmo
