#pragma once

// The look a settings window or page of a test draws with, as the program's own: the desktop's
// label measurer and an icon store that loads its images on Qt's main loop, both kept for the
// process. The clock and the screen's frame are left to the window's defaults.
//
// Thread contract: main thread only, with Qt's application made.

#include "Platform/Linux/LinuxTextMeasurer.h"
#include "Velmo/Bar/IconImageStore.h"
#include "Velmo/Settings/SettingsLook.h"
#include "Velmo/Shell/QtTaskQueue.h"

namespace velmo::testing {

inline SettingsLook desktopLook() {
    static Platform::LinuxTextMeasurer measurer;
    static QtTaskQueue* main = new QtTaskQueue();
    static IconImageStore* icons = new IconImageStore([] {
        IconImageStore::Options options;
        options.mainQueue = main;
        return options;
    }());
    SettingsLook look;
    look.icons = icons;
    look.measurer = &measurer;
    return look;
}

} // namespace velmo::testing
