#pragma once

// The tray item's menu and icon look over the controller: builds the menu (the cloud notice, the
// enabled switch, the settings, the snippet from the clipboard, the accessibility line, the sense
// log, the version, the updates line and Quit), keeps the icon's look and the menu's check marks in
// step with the permission and the enabled setting, rebuilds the sense log's submenu each time the
// menu opens, and runs the menu's own commands on the controller. What lies beside the controller
// (the settings window, updates, quitting) is reached through `TrayMenuCommands`. The accessibility
// line, shown while selections cannot be read, launches the desktop's accessibility settings,
// looked for each time the menu opens with the line shown; it is greyed while the desktop has none.
//
// Thread contract: main thread only. The menu's commands hold the tray menu weakly: once it is
// gone they do nothing.

#include "Platform/ApplicationFinder.h"
#include "Platform/URLOpener.h"
#include "Velmo/Shell/StatusMenu.h"
#include "VelmoLogic/Controller/AppController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

struct TrayMenuCommands {
    // Ends the application through its event loop.
    std::function<void()> quit;
    std::function<void()> showSettings;
    // Brings the settings window's model up to date after a command changed the controller.
    std::function<void()> refreshSettingsModel;
    // Empty where the program does not update itself: the menu then says where updates come from.
    std::function<void()> checkForUpdates;
};

class TrayMenu {
public:
    // The finder and the opener must outlive the tray menu.
    TrayMenu(ShellView& view, AppController& controller, Platform::ApplicationFinder& applications,
             Platform::URLOpener& opener, TrayMenuCommands commands);
    ~TrayMenu();
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    // Builds the whole menu in the interface language and hands it to the view.
    void build();
    // The icon's look and the permission line follow whether selections can be read, the check
    // mark the enabled setting.
    void updateLook(bool granted);
    void updateLook() { updateLook(permissionGranted_); }
    // Shows or hides the cloud notice as the data root's edit gate says.
    void refreshNotice();
    // Called by the tray view each time the menu opens.
    void menuWillOpen();

    // The menu as built last, and the look the tray icon has.
    const std::vector<StatusMenuItem>& items() const { return menu_; }
    StatusIconLook look() const { return look_; }
    bool permissionGranted() const { return permissionGranted_; }

private:
    struct Life {
        TrayMenu* menu;
    };
    void rebuildSenseLog();
    void publish();
    StatusMenuItem* item(const std::string& role);
    StatusMenuItem command(std::string role, std::string title, void (TrayMenu::*action)());
    void refreshAfterCommand();

    // Menu commands.
    void toggleEnabled();
    void openSettings();
    void installSnippet();
    void checkForUpdates();
    void openAccessibilitySettings();
    void clearSenseLog();

    ShellView& view_;
    AppController& controller_;
    Platform::ApplicationFinder& applications_;
    Platform::URLOpener& opener_;
    TrayMenuCommands commands_;
    // What the accessibility line launches, as found when the menu last opened with it shown.
    std::optional<Platform::Application> accessibilitySettings_;
    std::shared_ptr<Life> life_;
    std::vector<StatusMenuItem> menu_;
    StatusIconLook look_ = StatusIconLook::warning;
    bool permissionGranted_ = false;
};

} // namespace velmo
