#pragma once

// The settings window and its model kept in step with the controller: made once (hidden) and kept
// for the whole run, shown on request with the program listed among the running windows while it
// is open, refreshed from the controller after every change, and its handlers, the maker's and the
// store page's closures connected to the controller. Also the maker window (made on first use, its
// theme following the bar's), the removal question of the store page, the sending of a store
// submission, the version-click series that switches the sense debug mode and the "--demo-maker"
// demonstration.
//
// Thread contract: main thread only. The closures handed to the settings model and to the windows
// call the wiring directly: it owns them, and their own delayed work holds them weakly. The
// controller's hooks and the delayed re-focus hold the wiring weakly and do nothing once it is gone.

#include "Base/Observable.h"
#include "Settings/DebugMode.h"
#include "Velmo/Bar/AppServices.h"
#include "VelmoLogic/Controller/AppController.h"
#include "VelmoLogic/Controller/SettingsPorts.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class ChatGPTService;
class SyncSwitch;

// What only the settings window's wiring takes beside the program's services.
struct SettingsWiringEnvironment {
    SettingsSurfaces& surfaces;
    std::function<AppController&()> controller = {};
    std::vector<std::string> arguments = {};
    ChatGPTService* chatgpt = nullptr;
    std::shared_ptr<UpdateChecker> updates = {};
    // Whether the cloud drive is there.
    std::function<bool()> cloudAvailable = {};
    // The switch of the data root behind the sync page's toggle.
    SyncSwitch* sync = nullptr;
    // Makes the JavaScript hosts of the maker's trial runs; without one a JavaScript snippet
    // cannot be tried.
    std::shared_ptr<const JSRuntime> scriptRuntime = {};
};

class SettingsWiring {
public:
    static constexpr std::chrono::milliseconds refocusDelay{200};
    // The demonstration's made snippet: one action that puts the selection back in capitals. Its
    // header holds the identifier a made extension is given, so that the maker's checks let the
    // trial run it.
    static constexpr const char* demoSnippet = "// #durador\n"
                                               "// name: Uppercase\n"
                                               "// identifier: kr.velmo.made.uppercase-5e1a0c\n"
                                               "// icon: symbol:textformat\n"
                                               "// language: javascript\n"
                                               "durador.pasteText(durador.input.text.toUpperCase());\n";

    SettingsWiring(const AppServices& services, SettingsWiringEnvironment environment);
    ~SettingsWiring();
    SettingsWiring(const SettingsWiring&) = delete;
    SettingsWiring& operator=(const SettingsWiring&) = delete;

    // The controller's callbacks into the settings window (set once, at launch).
    void connect(AppController& controller);

    // Told after the window's model saved a changed record (the tray icon follows the record),
    // and each time the window is about to come forward (the application icon follows the desktop).
    Signal saved;
    Signal willShow;

    SettingsModelPort* model() { return model_.get(); }
    ShellWindowPort* window() { return window_.get(); }
    MakerWindowPort* makerWindow() { return makerWindow_.get(); }

    void makeSettingsWindow();
    void showSettings();
    void settingsWindowWillClose();
    void refreshSettingsModel();
    void versionClicked();
    void needsSettings(const std::string& extensionID);
    void openSettingsPage(const std::string& page);

    // The maker window and the store page.
    void openMakerWindow();
    void applyMakerTheme();
    void confirmStoreRemove(const std::string& identifier);
    void submitToStore(const std::string& identifier, const std::string& configuration,
                       StoreSubmission::Kind kind, const std::optional<std::string>& baseIdentifier);
    void showDemoMaker();
    // The rest of the first argument that begins with "--" + name + "=".
    std::optional<std::string> launchOption(const std::string& name) const;

private:
    struct Life {
        SettingsWiring* wiring;
    };
    void wireHandlers();
    void wireMaker();
    void wireStore();
    // The maker window, made on first use; none when the program has none.
    MakerWindowPort* takeMakerWindow();
    const LoadedExtension* loadedWithID(const std::string& identifier);
    bool hasArgument(const char* argument) const;

    const AppServices& services_;
    SettingsWiringEnvironment env_;
    std::shared_ptr<Life> life_;
    std::unique_ptr<SettingsModelPort> model_;
    std::unique_ptr<ShellWindowPort> window_;
    std::unique_ptr<MakerWindowPort> makerWindow_;
    DebugToggleClicks versionClicks_;
};

} // namespace velmo
