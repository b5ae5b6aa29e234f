#pragma once

// What the appearance and layout pages draw and measure with: the clock the live preview moves
// on, the icon images, the label measurer and the main screen's visible frame. The application
// hands in its own; the icons and the measurer are the desktop's and always given, the clock and
// the frame fall back to the defaults of `resolved`.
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

    // The clock and the frame present: the system clock and the primary screen of the Qt
    // application where none was given.
    SettingsLook resolved() const;
};

// `preferences`, or a light desktop that asks for full motion when there are none.
const Platform::DesktopPreferences& preferencesOrDefault(const Platform::DesktopPreferences* preferences);

} // namespace velmo
