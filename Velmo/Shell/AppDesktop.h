#pragma once

// The program's composition root, the one place it is put together. In this order it makes the
// tray item and shows it, then the desktop's services (backends, queues, icon store, questions),
// the selection watch and reader, the selection road, the controller's windows, sense mode, the
// interface-language choice, the settings window's wiring with the sync switch behind it, and the
// install opener. The controller is made at launch, over the data root the device preferences and
// the cloud drive choose, and with it the tray menu, the hot key and the wait for accessibility.
// Everything below is handed the services by reference and only its own few parts.
//
// The tray item asks to dock before anything it does not need is made; its menu is filled at
// launch, before the event loop runs and so before a click can open it. The launch makes the
// controller, then starts watching selections, runs what the command line asks ("--demo-bar",
// "--demo-finder", "--demo-maker", "--settings"), finishes a pending switch of the data root and
// opens what this start was handed. Termination writes the secrets and, once sense mode opened it,
// the case store.
//
// Thread contract: main thread only, after the QApplication and before its event loop runs. The
// delayed greeting is cancelled when the root goes.

#include "Actions/HotKey.h"
#include "Base/Observable.h"
#include "DataRoot/SyncFlow.h"
#include "Sync/SyncEditGate.h"
#include "Velmo/Shell/DesktopAppServices.h"
#include "Velmo/Shell/DesktopControllerParts.h"
#include "Velmo/Shell/DesktopPointerScreens.h"
#include "Velmo/Shell/InstallOpener.h"
#include "Velmo/Shell/QtStatusItem.h"
#include "Velmo/Shell/QtUpkeepServices.h"
#include "Velmo/Shell/StoreIndexClient.h"
#include "VelmoLogic/Controller/AppController.h"
#include "VelmoLogic/Controller/LazySenseStore.h"
#include "VelmoLogic/Controller/SelectionMonitor.h"
#include "VelmoLogic/Controller/SelectionReader.h"
#include "VelmoLogic/Settings/LanguageModel.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmo {

class AccessibilityWait;
class DesktopRoad;
class FloatingHoverTip;
class JSRuntime;
class MainQueuePasteboard;
class SenseDesktop;
class SettingsWiring;
class SyncSwitch;
class TrayMenu;
class UpdateChecker;

class AppDesktop {
public:
    static constexpr std::chrono::milliseconds greetingDelay{1000};
    static constexpr double stagingMaxAge = 3600;

    // `arguments` is the command line; `quit` ends the event loop.
    AppDesktop(VelmoLog& log, std::vector<std::string> arguments, std::function<void()> quit);
    ~AppDesktop();
    AppDesktop(const AppDesktop&) = delete;
    AppDesktop& operator=(const AppDesktop&) = delete;

    LinuxDesktop& desktop() { return base_.desktop; }

    // The launch, once: `handed` are the install links and extension files this start was asked
    // to open.
    void launch(const std::vector<std::string>& handed);
    // What another start of the program handed over: nothing brings up the settings, anything else
    // is opened as links and files.
    void handOver(const std::vector<std::string>& received);
    // Writes the secrets, then the case store once it was opened.
    void terminate();

private:
    // The controller, made on first use over the data root the device preferences choose.
    AppController& controller();
    std::unique_ptr<AppController> makeController(std::filesystem::path root, SyncEditGate gate,
                                                  std::filesystem::path cloud);
    // The controller once the launch made it; none before.
    AppController* madeController() { return launched_.controller.get(); }
    void makeSettings();
    SyncFlow syncFlow();
    bool hasArgument(const char* argument) const;
    // The tray's cloud notice and the settings window's model follow the controller.
    void refreshSettings();
    void updateAppIcon();
    void languageChanged();

    // The tray item, shown as it is made (see above).
    struct ShownStatusItem {
        ShownStatusItem() { item.showStatusItem(); }
        QtStatusItem item;
    };
    ShownStatusItem shownStatusItem_;
    QtStatusItem& statusItem_ = shownStatusItem_.item;
    // Before the queues of `base_`, whose background task fetches through it until they end.
    StoreIndexClient storeIndex_;
    DesktopAppServices base_;
    std::vector<std::string> arguments_;
    std::function<void()> quit_;
    // The folder runs and installs leave their temporary items in.
    std::filesystem::path temporaryFolder_;
    DesktopPointerScreens pointerScreens_{base_.desktop};
    // Scripts reach the pasteboard from their own threads; it answers on the main thread only.
    std::shared_ptr<MainQueuePasteboard> scriptPasteboard_;
    std::shared_ptr<JSRuntime> runtime_;
    SelectionMonitor monitor_;
    std::shared_ptr<SelectionReader> reader_;
    // One hover tip for the bar's routed tooltips, the collapse button's and the circles'.
    std::shared_ptr<FloatingHoverTip> tip_;
    // The process's one case store, opened when sense mode first needs it and flushed at
    // termination once opened.
    LazySenseStore senseStore_;
    std::unique_ptr<DesktopControllerParts> parts_;
    std::unique_ptr<DesktopRoad> road_;
    // Sense mode's surfaces and road, and the assistant service.
    std::unique_ptr<SenseDesktop> sense_;
    // What installs, the automatic copy and the focus-paste offer ask of the desktop.
    QtInstallConfirmation installConfirmation_;
    QtOwnWindows ownWindows_;
    ReaderClicks readerClicks_{reader_};
    std::shared_ptr<UpdateChecker> updates_;
    // The interface-language choice, shared with the settings window; a new choice rebuilds what
    // shows texts.
    std::shared_ptr<LanguageModel> language_;
    // The settings window and what it asks of the desktop; made at once, the window on its first request.
    struct SettingsParts {
        std::unique_ptr<QtSettingsSurfaces> surfaces;
        std::unique_ptr<SyncSwitch> syncSwitch;
        std::unique_ptr<SettingsWiring> wiring;
        Signal::Token saved;
        Signal::Token shown;
    };
    SettingsParts settings_;
    std::unique_ptr<InstallOpener> installs_;

    // What the launch makes: the controller and what follows it.
    struct Launched {
        std::unique_ptr<AppController> controller;
        std::vector<Signal::Token> controllerObservers;
        Signal::Token languageChanges;
        std::unique_ptr<TrayMenu> tray;
        std::unique_ptr<AccessibilityWait> accessibility;
        std::unique_ptr<HotKey> hotKey;
        TaskHandle greeting;
    };
    Launched launched_;
};

} // namespace velmo
