#pragma once

// The program's composition root: it makes the real desktop, the queues, the vault's store, the
// icon store, the tray item, the selection watch and reader, the bar's panel and the application
// delegate (which makes the controller) once, and ties the X11 descriptors to the event loop.
//
// Thread contract: main thread only, after the QApplication and before its event loop runs.

#include "Base/ProcessWide.h"
#include "Base/Queue.h"
#include "DataRoot/SyncFlow.h"
#include "Platform/Linux/LinuxSoundPlayer.h"
#include "Platform/VaultStore.h"
#include "Velmo/Bar/IconImageStore.h"
#include "Velmo/Shell/AppDelegate.h"
#include "Velmo/Shell/InstallOpener.h"
#include "Velmo/Shell/LinuxDesktop.h"
#include "Velmo/Shell/QtSettingsSurfaces.h"
#include "Velmo/Shell/QtShellServices.h"
#include "Velmo/Shell/QtStatusItem.h"
#include "Velmo/Shell/QtUpkeepServices.h"
#include "VelmoLogic/Bar/SurfaceShaper.h"
#include "VelmoLogic/Controller/SelectionMonitor.h"
#include "VelmoLogic/Controller/SelectionReader.h"

#include <QMetaObject>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class SenseDesktop;
class JSRuntime;
class MainQueuePasteboard;
class SenseStore;
class FloatingHoverTip;
class PopupPanel;
class SettingsWiring;
class SyncSwitch;
class UpdateChecker;

class AppDesktop {
public:
    // `quit` ends the event loop.
    AppDesktop(VelmoLog& log, std::vector<std::string> arguments, std::function<void()> quit);
    ~AppDesktop();
    AppDesktop(const AppDesktop&) = delete;
    AppDesktop& operator=(const AppDesktop&) = delete;

    LinuxDesktop& desktop() { return desktop_; }
    AppDelegate& delegate() { return *delegate_; }
    QtStatusItem& statusItem() { return statusItem_; }
    SelectionMonitor& monitor() { return monitor_; }
    const std::shared_ptr<SelectionReader>& reader() const { return reader_; }
    IconImageStore& icons() { return icons_; }
    // The bar's panel, once the controller asked for it.
    const std::shared_ptr<PopupPanel>& panel() const { return panel_; }
    // Install links and extension files the program was asked to open.
    void openURLs(const std::vector<std::string>& urls) { installs_->openURLs(urls); }

private:
    class Parts;
    class Screens;
    class StoreIndex;
    class Road;
    void makeSettings(const std::vector<std::string>& arguments);
    SyncFlow syncFlow();

    LinuxDesktop desktop_;
    // Every see-through window made from here on is shaped for the desktop it is shown on.
    ProcessWideOverride<std::shared_ptr<SurfaceShaper>> shaper_;
    // The tray menu and the message boxes follow the desktop's colour scheme.
    ProcessWideOverride<std::function<bool()>> look_;
    SerialQueue background_;
    SerialQueue probeQueue_;
    // Blocking reads of the settings window (secrets, the login item, the default opener) and the
    // file work of switching the data root.
    SerialQueue settingsWork_;
    SerialQueue syncWork_;
    std::array<SerialQueue, 3> iconWork_;
    IconImageStore icons_;
    Platform::LinuxSoundPlayer sounds_;
    QtStatusItem statusItem_;
    std::unique_ptr<Screens> pointerScreens_;
    std::unique_ptr<StoreIndex> storeIndex_;
    std::unique_ptr<Parts> parts_;
    // Scripts reach the pasteboard from their own threads; it answers on the main thread only.
    std::shared_ptr<MainQueuePasteboard> scriptPasteboard_;
    std::shared_ptr<JSRuntime> runtime_;
    SelectionMonitor monitor_;
    std::shared_ptr<SelectionReader> reader_;
    std::shared_ptr<FloatingHoverTip> tip_;
    // The process's one case store, flushed at termination.
    std::shared_ptr<SenseStore> senseStore_;
    std::shared_ptr<PopupPanel> panel_;
    std::unique_ptr<Road> road_;
    // Sense mode's surfaces and road, and the assistant service.
    std::unique_ptr<SenseDesktop> sense_;
    std::unique_ptr<DescriptorWatch> x11Watch_;
    QMetaObject::Connection beforeWait_;
    // What installs, the automatic copy and the focus-paste offer ask of the desktop.
    QtInstallConfirmation installConfirmation_;
    QtOwnWindows ownWindows_;
    ReaderClicks readerClicks_{reader_};
    std::shared_ptr<UpdateChecker> updates_;
    // The settings window and what it asks of the desktop; made at once, the window on its first request.
    QtApplication application_;
    QtModalQuestions questions_;
    std::unique_ptr<QtSettingsSurfaces> settingsSurfaces_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<SyncSwitch> syncSwitch_;
    std::unique_ptr<SettingsWiring> settings_;
    std::unique_ptr<InstallOpener> installs_;
};

} // namespace velmo
