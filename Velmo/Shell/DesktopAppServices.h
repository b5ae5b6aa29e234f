#pragma once

// The program's services on the real desktop, made once by the composition root: the desktop's
// backends over the one X11 connection (served on the event loop), the work queues, the icon store,
// the sound player, the application and its modal questions, and `services`, the face of them every
// window is handed. While it lives, every see-through window is shaped for this desktop and the
// tray menu and the message boxes follow its colour scheme.
//
// Thread contract: main thread only, after the QApplication and before its event loop runs.

#include "Base/ProcessWide.h"
#include "Base/Queue.h"
#include "Platform/Linux/LinuxSoundPlayer.h"
#include "Velmo/Bar/AppServices.h"
#include "Velmo/Bar/IconImageStore.h"
#include "Velmo/Shell/LinuxDesktop.h"
#include "Velmo/Shell/QtSettingsSurfaces.h"
#include "Velmo/Shell/QtShellServices.h"
#include "VelmoLogic/Bar/SurfaceShaper.h"

#include <QMetaObject>
#include <array>
#include <functional>
#include <memory>

namespace velmo {

class DesktopAppServices {
public:
    explicit DesktopAppServices(VelmoLog& log);
    ~DesktopAppServices();
    DesktopAppServices(const DesktopAppServices&) = delete;
    DesktopAppServices& operator=(const DesktopAppServices&) = delete;

    // Stops serving the X11 connection's events; the program is ending.
    void stopWatching();

    LinuxDesktop desktop;

private:
    ProcessWideOverride<std::shared_ptr<SurfaceShaper>> shaper_;
    ProcessWideOverride<std::function<bool()>> look_;
    std::array<SerialQueue, 3> iconWork_;

public:
    SerialQueue background;
    // The probe for other applications' floating bars.
    SerialQueue probeQueue;
    // Blocking reads of the settings window (secrets, the login item, the default opener) and the
    // file work of switching the data root.
    SerialQueue settingsWork;
    SerialQueue syncWork;
    IconImageStore icons;
    Platform::LinuxSoundPlayer sounds;
    QtApplication application;
    QtModalQuestions questions;
    AppServices services;

private:
    std::unique_ptr<DescriptorWatch> x11Watch_;
    QMetaObject::Connection beforeWait_;
};

} // namespace velmo
