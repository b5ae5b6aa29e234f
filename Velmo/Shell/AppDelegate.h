#pragma once

// The application's delegate: it makes the controller over the right data root, carries out the
// launch sequence (tray item and menu, hot key, monitoring, the wait for accessibility), runs the
// tray menu's commands, keeps the tray icon's look and the application icon in step, and writes
// the secrets and the case store at termination.
//
// It gives the controller's own commands (the demonstrations, a snippet from the clipboard) to
// the controller it made; what the selection road, the settings window and other later pieces do
// is reached through `LaunchServices`: each call is made only when it is set.
//
// Thread contract: main thread only. Delayed steps and the tray menu's commands hold the delegate
// weakly: once it is gone they do nothing. The controller and the hot key it makes end with it.

#include "Actions/HotKey.h"
#include "Base/Observable.h"
#include "Platform/GlobalHotKeys.h"
#include "Sync/SyncEditGate.h"
#include "Velmo/Bar/AppServices.h"
#include "Velmo/Shell/StatusMenu.h"
#include "VelmoLogic/Controller/AppController.h"
#include "VelmoLogic/Settings/LanguageModel.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// The calls into pieces beside the controller that the delegate starts or hands commands to.
struct LaunchServices {
    // Starts watching selections (asking for accessibility when `prompt`); whether selections can
    // be read.
    std::function<bool(bool prompt)> startMonitoring;
    std::function<void()> summonBar;
    std::function<void()> showSettings;
    std::function<void()> refreshSettingsModel;
    // Empty where the program does not update itself: the menu then says where updates come from.
    std::function<void()> checkForUpdates;
    std::function<void()> openAccessibilitySettings;
    std::function<void()> showDemoMaker;
    // Finishes a switch to the cloud drive that an earlier run left unfinished, from the data root
    // the controller stands on; `done` runs on the main queue afterwards.
    std::function<void(const std::filesystem::path& activeRoot, std::function<void()> done)>
        finishPendingSync;
};

// What only the delegate takes beside the program's services.
struct AppDelegateEnvironment {
    Platform::GlobalHotKeys& hotKeys;
    ShellView& view;
    // Makes the one controller over the data root with the edit gate and the cloud folder.
    std::function<std::unique_ptr<AppController>(std::filesystem::path root, SyncEditGate gate,
                                                 std::filesystem::path cloudFolder)>
        makeController;
    // The local data root, the cloud drive's root and whether the drive is there.
    std::filesystem::path localRoot;
    std::filesystem::path driveRoot;
    std::function<bool()> driveAvailable;
    // The folder runs and installs leave their temporary items in.
    std::filesystem::path temporaryFolder;
    // Ends the application through its event loop.
    std::function<void()> quit;
    // Termination: drops the pending vault write and writes the vault now; writes the case store.
    std::function<bool()> flushVault;
    std::function<void()> flushSenseStore;
    std::vector<std::string> arguments;
    LaunchServices services;
};

class AppDelegate {
public:
    static constexpr std::chrono::seconds permissionRetry{2};
    static constexpr std::chrono::milliseconds greetingDelay{1000};
    static constexpr double stagingMaxAge = 3600;

    AppDelegate(const AppServices& services, AppDelegateEnvironment environment);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The controller, made on first use over the data root the device preferences choose.
    AppController& controller();
    bool hasController() const { return controller_ != nullptr; }

    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    // The menu as built last, and the look the tray icon has.
    const std::vector<StatusMenuItem>& statusMenu() const { return menu_; }
    StatusIconLook statusLook() const { return look_; }
    bool permissionGranted() const { return permissionGranted_; }
    HotKey* hotKey() { return hotKey_.get(); }
    // The interface-language choice, made on first use; a new choice rebuilds what shows texts.
    LanguageModel& language();
    // The same model, for the settings window that shares it.
    std::shared_ptr<LanguageModel> languageModel() {
        language();
        return language_;
    }

    void buildStatusMenu();
    void updateStatusIcon(bool granted);
    void updateAppIcon();
    // Called by the tray view each time the menu opens.
    void menuWillOpen();
    void rebuildSenseLogMenu();
    void setHotKeyPaused(bool paused);
    void hotKeyPressed();
    void languageChanged();

    // Menu commands.
    void toggleEnabled();
    void openSettings();
    void installSnippet();
    void openPermission();
    void checkForUpdates();
    void clearSenseLog();

private:
    struct Life {
        AppDelegate* delegate;
    };
    void waitForAccessibility();
    void finishPendingSync();
    void refreshSettingsModel();
    void publishMenu();
    StatusMenuItem* item(const std::string& role);
    // Runs `body` on the main queue after `delay` while the delegate exists.
    void later(std::chrono::nanoseconds delay, std::function<void(AppDelegate&)> body);

    const AppServices& services_;
    AppDelegateEnvironment env_;
    std::shared_ptr<Life> life_;
    std::unique_ptr<AppController> controller_;
    // The delegate's subscriptions to the controller's changed settings and extensions.
    std::vector<Signal::Token> controllerObservers_;
    std::unique_ptr<HotKey> hotKey_;
    std::shared_ptr<LanguageModel> language_;
    Signal::Token languageChanges_;
    std::vector<StatusMenuItem> menu_;
    StatusIconLook look_ = StatusIconLook::warning;
    bool permissionGranted_ = false;
};

} // namespace velmo
