#pragma once

// The program's composition root: it makes the desktop's services (backends, queues, icon store,
// questions) once, then the tray item, the selection watch and reader, the selection road, the
// controller's windows, sense mode, the application delegate (which makes the controller over the
// data root its launch chooses), the settings window's wiring and the install opener, and connects
// them. Everything below it is handed the services by reference and its own few parts.
//
// Thread contract: main thread only, after the QApplication and before its event loop runs.

#include "Base/Observable.h"
#include "DataRoot/SyncFlow.h"
#include "Velmo/Shell/AppDelegate.h"
#include "Velmo/Shell/DesktopAppServices.h"
#include "Velmo/Shell/DesktopControllerParts.h"
#include "Velmo/Shell/DesktopPointerScreens.h"
#include "Velmo/Shell/InstallOpener.h"
#include "Velmo/Shell/QtStatusItem.h"
#include "Velmo/Shell/QtUpkeepServices.h"
#include "Velmo/Shell/StoreIndexClient.h"
#include "VelmoLogic/Controller/SelectionMonitor.h"
#include "VelmoLogic/Controller/SelectionReader.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmo {

class DesktopRoad;
class FloatingHoverTip;
class JSRuntime;
class MainQueuePasteboard;
class SenseDesktop;
class SenseStore;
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

    LinuxDesktop& desktop() { return base_.desktop; }
    AppDelegate& delegate() { return *delegate_; }
    // Install links and extension files the program was asked to open.
    void openURLs(const std::vector<std::string>& urls) { installs_->openURLs(urls); }

private:
    LaunchServices launchServices();
    std::unique_ptr<AppController> makeController(std::filesystem::path root, SyncEditGate gate,
                                                  std::filesystem::path cloud,
                                                  const std::vector<std::string>& arguments);
    void makeSettings(const std::vector<std::string>& arguments);
    SyncFlow syncFlow();
    // The controller once the launch made it; none before.
    AppController* madeController();

    DesktopAppServices base_;
    QtStatusItem statusItem_;
    DesktopPointerScreens pointerScreens_{base_.desktop};
    StoreIndexClient storeIndex_;
    // Scripts reach the pasteboard from their own threads; it answers on the main thread only.
    std::shared_ptr<MainQueuePasteboard> scriptPasteboard_;
    std::shared_ptr<JSRuntime> runtime_;
    SelectionMonitor monitor_;
    std::shared_ptr<SelectionReader> reader_;
    // One hover tip for the bar's routed tooltips, the collapse button's and the circles'.
    std::shared_ptr<FloatingHoverTip> tip_;
    // The process's one case store, flushed at termination.
    std::shared_ptr<SenseStore> senseStore_;
    std::unique_ptr<DesktopControllerParts> parts_;
    std::unique_ptr<DesktopRoad> road_;
    // Sense mode's surfaces and road, and the assistant service.
    std::unique_ptr<SenseDesktop> sense_;
    // What installs, the automatic copy and the focus-paste offer ask of the desktop.
    QtInstallConfirmation installConfirmation_;
    QtOwnWindows ownWindows_;
    ReaderClicks readerClicks_{reader_};
    std::shared_ptr<UpdateChecker> updates_;
    // The settings window and what it asks of the desktop; made at once, the window on its first request.
    std::unique_ptr<QtSettingsSurfaces> settingsSurfaces_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<SyncSwitch> syncSwitch_;
    std::unique_ptr<SettingsWiring> settings_;
    Signal::Token settingsSaved_;
    Signal::Token settingsShown_;
    std::unique_ptr<InstallOpener> installs_;
};

} // namespace velmo
