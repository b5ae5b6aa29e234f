#pragma once

// The real desktop, made once per run: the one X11 connection and every Linux backend over it,
// the main queue on Qt's event loop, the system clock and the log. Its first members have the
// names and jobs of the in-memory desktop the tests compose; the rest are the services the
// selection road and the bar add.
//
// Thread contract: made and used on the main thread, after the QApplication.

#include "Actions/KeySender.h"
#include "Base/Time.h"
#include "Base/VelmoLog.h"
#include "Platform/Linux/LinuxAccessibility.h"
#include "Platform/Linux/LinuxApplicationFinder.h"
#include "Platform/Linux/LinuxDesktopPreferences.h"
#include "Platform/Linux/LinuxFileEvents.h"
#include "Platform/Linux/LinuxFileRevealer.h"
#include "Platform/Linux/LinuxFrontApplication.h"
#include "Platform/Linux/LinuxGlobalHotKeys.h"
#include "Platform/Linux/LinuxInputSource.h"
#include "Platform/Linux/LinuxKeyEventPoster.h"
#include "Platform/Linux/LinuxPasteboard.h"
#include "Platform/Linux/LinuxPrimarySelection.h"
#include "Platform/Linux/LinuxProcessLister.h"
#include "Platform/Linux/LinuxScreens.h"
#include "Platform/Linux/LinuxSpellChecker.h"
#include "Platform/Linux/LinuxTextMeasurer.h"
#include "Platform/Linux/LinuxURLOpener.h"
#include "Platform/Linux/LinuxWindowList.h"
#include "Platform/Linux/LinuxWindowShapes.h"
#include "Platform/Linux/X11Connection.h"
#include "Velmo/Shell/QtTaskQueue.h"

#include <memory>

namespace velmo {

struct LinuxDesktop {
    explicit LinuxDesktop(VelmoLog& log);

    std::shared_ptr<Platform::X11Connection> connection;
    VelmoLog& log;
    const Time::Clock& clock;
    QtTaskQueue queue;
    Platform::LinuxPasteboard pasteboard;
    Platform::LinuxKeyEventPoster poster;
    KeySender sender;
    Platform::LinuxURLOpener opener;
    Platform::LinuxApplicationFinder applications;
    Platform::LinuxFileRevealer revealer;

    Platform::LinuxScreens screens;
    Platform::LinuxInputSource input;
    Platform::LinuxPrimarySelection primary;
    // Made at start: it switches the session's accessibility on, so that toolkits started from now
    // on publish their trees.
    Platform::LinuxAccessibility accessibility;
    Platform::LinuxFrontApplication front;
    Platform::LinuxSpellChecker spellChecker;
    Platform::LinuxTextMeasurer measurer;
    Platform::LinuxDesktopPreferences preferences;
    Platform::LinuxWindowList windows;
    Platform::LinuxGlobalHotKeys hotKeys;
    Platform::LinuxFileEvents fileEvents;
    Platform::LinuxProcessLister processes;
    // Shared with the shaper of the program's see-through windows.
    std::shared_ptr<Platform::LinuxWindowShapes> windowShapes;
};

} // namespace velmo
