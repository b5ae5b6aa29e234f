#include "Velmo/Shell/AppDelegate.h"

#include "Library/ExtensionLibrary.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Run/TemporaryItems.h"
#include "Settings/VelmoInfo.h"
#include "Sync/DevicePrefs.h"

#include <algorithm>

namespace velmo {

AppDelegate::AppDelegate(const AppServices& services, AppDelegateEnvironment environment)
    : services_(services), env_(std::move(environment)), life_(std::make_shared<Life>(Life{this})) {}

AppDelegate::~AppDelegate() {
    life_->delegate = nullptr;
    hotKey_.reset();
}

void AppDelegate::later(std::chrono::nanoseconds delay, std::function<void(AppDelegate&)> body) {
    std::weak_ptr<Life> weak = life_;
    services_.main.asyncAfter(delay, [weak, body = std::move(body)] {
        auto life = weak.lock();
        if (life && life->delegate) body(*life->delegate);
    });
}

AppController& AppDelegate::controller() {
    if (!controller_) {
        DevicePrefs prefs(services_.defaults);
        bool available = env_.driveAvailable && env_.driveAvailable();
        auto cloud = env_.driveRoot / "Velmo";
        auto start = SyncEditGate::startup(prefs.syncEnabled(), available, env_.localRoot, cloud);
        controller_ = env_.makeController(start.root, start.gate, cloud);
    }
    return *controller_;
}

LanguageModel& AppDelegate::language() {
    if (!language_)
        language_ = std::make_shared<LanguageModel>(Localizer::shared().choice(),
                                                    DevicePrefs(services_.defaults), Localizer::shared());
    return *language_;
}

void AppDelegate::applicationDidFinishLaunching() {
    // The tray view follows the desktop's appearance and calls updateAppIcon on each change.
    updateAppIcon();
    TemporaryItems::removeLeftovers(env_.temporaryFolder);
    ExtensionLibrary::cleanupStaleStaging(env_.temporaryFolder, stagingMaxAge, services_.clock.now());
    env_.view.showStatusItem();
    // The menu's first line reads the controller's edit gate: the controller is made here.
    buildStatusMenu();

    // The controller and the hot key are the delegate's own and end with it; the language model is
    // shared with the settings window, so the delegate's subscription ends with its token.
    auto& controller = this->controller();
    languageChanges_ = language().revision.subscribe([this] { languageChanged(); });
    controllerObservers_.push_back(
        controller.state().extensionsChanged.subscribe([this] { refreshSettingsModel(); }));
    controllerObservers_.push_back(controller.state().settingsChanged.subscribe([this] {
        updateStatusIcon(permissionGranted_);
        refreshSettingsModel();
    }));

    hotKey_ = std::make_unique<HotKey>(env_.hotKeys, HotKey::launchKeyCode, HotKey::launchModifiers,
                                       [this] { hotKeyPressed(); });

    bool trusted = env_.services.startMonitoring && env_.services.startMonitoring(true);
    updateStatusIcon(trusted);
    controller.senseDebug().observe(services_.notifications);
    if (!permissionGranted_)
        later(std::chrono::nanoseconds(0), [](AppDelegate& delegate) { delegate.waitForAccessibility(); });

    auto has = [&](const char* argument) {
        return std::find(env_.arguments.begin(), env_.arguments.end(), argument) != env_.arguments.end();
    };
    if (has("--demo-bar")) controller.demos().startBarDemo();
    if (has("--demo-finder")) controller.demos().startFinderDemo();
    if (has("--demo-maker") && env_.services.showDemoMaker) env_.services.showDemoMaker();

    later(greetingDelay, [](AppDelegate& delegate) { delegate.controller().senseDebug().showGreeting(); });
    finishPendingSync();
    updateStatusIcon(permissionGranted_);
    // The settings window and its model are built when first asked for: a program at rest in the
    // tray never holds their widgets.
    refreshSettingsModel();
}

// Checks once as soon as the launch is done, then every 2 s until selections can be read.
void AppDelegate::waitForAccessibility() {
    if (env_.services.startMonitoring && env_.services.startMonitoring(false)) {
        updateStatusIcon(true);
        return;
    }
    later(permissionRetry, [](AppDelegate& delegate) { delegate.waitForAccessibility(); });
}

// Edits of the data root wait while the switch is finished; the settings window shows why.
void AppDelegate::finishPendingSync() {
    auto& controller = this->controller();
    if (!DevicePrefs(services_.defaults).pendingFinishEnable() ||
        controller.session().editGate().cloudUnavailable || !env_.services.finishPendingSync)
        return;
    const auto activeRoot = controller.session().dataRoot();
    if (controller.session().setEditGateBusy(true)) controller.notifySettingsChanged();
    refreshSettingsModel();
    std::weak_ptr<Life> weak = life_;
    env_.services.finishPendingSync(activeRoot, [weak] {
        auto life = weak.lock();
        if (!life || !life->delegate) return;
        auto& controller = life->delegate->controller();
        if (controller.session().setEditGateBusy(false)) controller.notifySettingsChanged();
        life->delegate->refreshSettingsModel();
    });
}

void AppDelegate::applicationWillTerminate() {
    if (env_.flushVault) (void)env_.flushVault();
    if (env_.flushSenseStore) env_.flushSenseStore();
}

void AppDelegate::buildStatusMenu() {
    std::vector<StatusMenuItem> menu;
    auto command = [this](std::string role, std::string title, void (AppDelegate::*action)()) {
        StatusMenuItem item;
        item.role = std::move(role);
        item.title = std::move(title);
        std::weak_ptr<Life> weak = life_;
        item.action = [weak, action] {
            auto life = weak.lock();
            if (life && life->delegate) (life->delegate->*action)();
        };
        return item;
    };

    StatusMenuItem notice;
    notice.role = "notice";
    notice.title = SyncEditGate::unavailableNotice();
    notice.enabled = false;
    notice.hidden = !controller().session().editGate().cloudUnavailable;
    menu.push_back(std::move(notice));

    auto enabled = command("enabled", L10n::t("menu.enabled"), &AppDelegate::toggleEnabled);
    enabled.checkable = true;
    enabled.checked = controller().settings().enabled;
    menu.push_back(std::move(enabled));
    auto settings = command("settings", L10n::t("menu.settings"), &AppDelegate::openSettings);
    settings.shortcut = "Ctrl+,";
    menu.push_back(std::move(settings));
    menu.push_back(command("snippet", L10n::t("menu.installSnippet"), &AppDelegate::installSnippet));
    auto permission = command("permission", L10n::t("menu.openAccessibility"), &AppDelegate::openPermission);
    permission.hidden = permissionGranted_;
    menu.push_back(std::move(permission));
    StatusMenuItem senseLog;
    senseLog.role = "senseLog";
    senseLog.title = L10n::t("sense.log.menu");
    menu.push_back(std::move(senseLog));
    menu.push_back(StatusMenuItem::separator());

    StatusMenuItem version;
    version.role = "version";
    version.title = "Velmo " + std::string(VelmoInfo::version);
    version.enabled = false;
    menu.push_back(std::move(version));
    if (env_.services.checkForUpdates) {
        menu.push_back(command("updates", L10n::t("menu.checkUpdates"), &AppDelegate::checkForUpdates));
    } else {
        StatusMenuItem updates;
        updates.role = "updates";
        updates.title = L10n::t("menu.updatesFromPackage");
        updates.enabled = false;
        menu.push_back(std::move(updates));
    }
    StatusMenuItem quit;
    quit.role = "quit";
    quit.title = L10n::t("menu.quit");
    quit.shortcut = "Ctrl+Q";
    quit.action = env_.quit;
    menu.push_back(std::move(quit));

    menu_ = std::move(menu);
    publishMenu();
}

StatusMenuItem* AppDelegate::item(const std::string& role) {
    auto found = std::find_if(menu_.begin(), menu_.end(),
                              [&](const StatusMenuItem& item) { return item.role == role; });
    return found == menu_.end() ? nullptr : &*found;
}

void AppDelegate::publishMenu() {
    env_.view.setStatusMenu(menu_);
}

void AppDelegate::updateStatusIcon(bool granted) {
    permissionGranted_ = granted;
    bool enabled = controller().settings().enabled;
    look_ = !granted ? StatusIconLook::warning : enabled ? StatusIconLook::normal : StatusIconLook::dimmed;
    env_.view.setStatusLook(look_);
    if (auto* item = this->item("enabled")) item->checked = enabled;
    if (auto* item = this->item("permission")) item->hidden = granted;
    publishMenu();
}

void AppDelegate::updateAppIcon() {
    env_.view.setApplicationIcon(services_.preferences.prefersDark());
}

void AppDelegate::menuWillOpen() {
    rebuildSenseLogMenu();
    publishMenu();
}

void AppDelegate::rebuildSenseLogMenu() {
    auto* item = this->item("senseLog");
    if (!item) return;
    auto& controller = this->controller();
    item->hidden = !controller.settings().sense.enabled;
    item->submenu.clear();
    const auto& entries = controller.senseLog.entries;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        StatusMenuItem line;
        line.role = "senseLog.entry";
        line.title = entry->line(L10n::locale(), Localizer::shared());
        line.enabled = false;
        item->submenu.push_back(std::move(line));
    }
    if (entries.empty()) {
        StatusMenuItem empty;
        empty.role = "senseLog.empty";
        empty.title = L10n::t("sense.log.empty");
        empty.enabled = false;
        item->submenu.push_back(std::move(empty));
    }
    item->submenu.push_back(StatusMenuItem::separator());
    StatusMenuItem clear;
    clear.role = "senseLog.clear";
    clear.title = L10n::t("sense.log.clear");
    clear.enabled = !entries.empty();
    std::weak_ptr<Life> weak = life_;
    clear.action = [weak] {
        auto life = weak.lock();
        if (life && life->delegate) life->delegate->clearSenseLog();
    };
    item->submenu.push_back(std::move(clear));
}

void AppDelegate::clearSenseLog() {
    controller().senseLog.clear();
}

void AppDelegate::setHotKeyPaused(bool paused) {
    if (hotKey_) hotKey_->setPaused(paused);
}

void AppDelegate::hotKeyPressed() {
    if (env_.services.summonBar) env_.services.summonBar();
}

void AppDelegate::languageChanged() {
    buildStatusMenu();
    updateStatusIcon(permissionGranted_);
    controller().panel().dismiss();
    controller().session().loadExtensions();
    refreshSettingsModel();
}

void AppDelegate::refreshSettingsModel() {
    if (auto* notice = item("notice")) {
        bool hidden = !controller().session().editGate().cloudUnavailable;
        if (notice->hidden != hidden) {
            notice->hidden = hidden;
            publishMenu();
        }
    }
    if (env_.services.refreshSettingsModel) env_.services.refreshSettingsModel();
}

void AppDelegate::toggleEnabled() {
    auto& controller = this->controller();
    auto edited = controller.settings();
    edited.enabled = !edited.enabled;
    (void)controller.saveSettings(edited);
    updateStatusIcon(permissionGranted_);
    refreshSettingsModel();
}

void AppDelegate::openSettings() {
    if (env_.services.showSettings) env_.services.showSettings();
}

void AppDelegate::installSnippet() {
    controller().installs().installSnippetFromClipboard();
    refreshSettingsModel();
}

void AppDelegate::openPermission() {
    if (env_.services.openAccessibilitySettings) env_.services.openAccessibilitySettings();
}

void AppDelegate::checkForUpdates() {
    if (env_.services.checkForUpdates) env_.services.checkForUpdates();
}

} // namespace velmo
