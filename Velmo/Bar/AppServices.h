#pragma once

// What every window of the program shares: the main queue, the clock, the log, the user defaults,
// the notification centre, the desktop's preferences and screens, the icon store, the application
// as a whole and its modal questions. The composition root makes it once and hands it down by
// reference; a window's own parts name only what is particular to that window.
//
// It lies beside the bar's views, the lowest of the program's windows, so that every window above
// them can take it.
//
// Thread contract: main thread only, as everything it names. It holds references only: each
// service outlives every window it is handed to.

#include "Base/Defaults.h"
#include "Base/Notifications.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Base/VelmoLog.h"
#include "Platform/DesktopPreferences.h"
#include "Platform/Screens.h"
#include "VelmoLogic/Controller/SettingsPorts.h"

namespace velmo {

class IconImageStore;

struct AppServices {
    TaskQueue& main;
    const Time::Clock& clock;
    VelmoLog& log;
    DefaultsStore& defaults;
    NotificationCenter& notifications;
    const Platform::DesktopPreferences& preferences;
    Platform::Screens& screens;
    IconImageStore& icons;
    ApplicationPort& application;
    ModalQuestions& questions;
};

} // namespace velmo
