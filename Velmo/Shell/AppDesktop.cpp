#include "Velmo/Shell/AppDesktop.h"

#include "Actions/MainQueuePasteboard.h"
#include "Assistant/ChatGPTService.h"
#include "Base/Defaults.h"
#include "Base/Environment.h"
#include "Base/Files.h"
#include "JS/Natives/EngineRuntime.h"
#include "Library/ExtensionLibrary.h"
#include "Locale/Localizer.h"
#include "Maker/StoreSubmission.h"
#include "Platform/Linux/LinuxApplicationFinder.h"
#include "Platform/Linux/LinuxKeySymbols.h"
#include "Run/TemporaryItems.h"
#include "Settings/KeychainVault.h"
#include "Settings/VelmoPaths.h"
#include "Storefront/StoreClient.h"
#include "Sync/CloudFiles.h"
#include "Sync/DevicePrefs.h"
#include "Velmo/Bar/QtFloatingWindow.h"
#include "Velmo/Bar/TipView.h"
#include "Velmo/Settings/QtSettingsDialogs.h"
#include "Velmo/Shell/AccessibilityWait.h"
#include "Velmo/Shell/DesktopRoad.h"
#include "Velmo/Shell/SenseDesktop.h"
#include "Velmo/Shell/SettingsWiring.h"
#include "Velmo/Shell/SyncSwitch.h"
#include "Velmo/Shell/TrayMenu.h"
#include "Velmo/Shell/XdgAutostartItem.h"
#include "Velmo/Shell/XdgDefaultApplications.h"
#include "VelmoLogic/Bar/FloatingHoverTip.h"
#include "VelmoLogic/Controller/LazySenseStore.h"
#include "VelmoLogic/Settings/ShortcutRecorder.h"
#include "VelmoLogic/Settings/UpdateChecker.h"

#include <QFile>
#include <algorithm>

namespace velmo {

namespace {

std::string resourceText(const char* path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// The entry and document types the desktop-files script installs, carried in the program, with
// the running program's path for the entry's Exec line.
std::optional<XdgDefaultApplications::EntryFiles> ownDesktopEntryFiles() {
    XdgDefaultApplications::EntryFiles files{resourceText(":/velmo/velmo.desktop"),
                                             resourceText(":/velmo/velmo-mime.xml"), "velmo"};
    if (files.desktopEntry.empty() || files.mimeTypes.empty()) return std::nullopt;
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) files.program = program;
    return files;
}

} // namespace

AppDesktop::AppDesktop(VelmoLog& log, std::vector<std::string> arguments, std::function<void()> quit)
    : base_(log), arguments_(std::move(arguments)), quit_(std::move(quit)),
      scriptPasteboard_(std::make_shared<MainQueuePasteboard>(base_.desktop.pasteboard, base_.desktop.queue)),
      runtime_(std::make_shared<EngineRuntime>(scriptPasteboard_)),
      monitor_(base_.desktop.input, base_.desktop.pasteboard, base_.desktop.primary, base_.desktop.screens,
               base_.desktop.queue),
      reader_(SelectionReader::make({base_.desktop.accessibility, base_.desktop.front,
                                     base_.desktop.pasteboard, base_.desktop.primary, base_.desktop.screens,
                                     base_.desktop.spellChecker, base_.desktop.sender, base_.desktop.queue,
                                     base_.desktop.clock, std::string("velmo")})),
      senseStore_(LazySenseStore::atFile(VelmoPaths::senseDBURL(), VelmoPaths::senseLearningURL(),
                                         [] { return Time::systemClock().now(); })) {
    auto& desktop = base_.desktop;
    auto temporary = Files::userTemporaryFolder();
    temporaryFolder_ = temporary ? *temporary : Files::systemTemporaryFolder();
    road_ = std::make_unique<DesktopRoad>(desktop, monitor_, reader_, temporaryFolder_);
    tip_ = FloatingHoverTip::create(desktop.queue, desktop.screens, [this](HoverTipModel& model) {
        return std::make_unique<QtFloatingWindow>(std::make_unique<TipView>(model, base_.desktop.preferences),
                                                  true);
    });
    parts_ =
        std::make_unique<DesktopControllerParts>(desktop, base_.probeQueue, base_.icons, base_.sounds, tip_);
    sense_ = SenseDesktop::make(base_.services,
                                {tip_, *parts_, desktop.spellChecker, [this] { return madeController(); },
                                 [this] { return senseStore_.opened(); }, VelmoPaths::defaultDataRoot()});
    road_->services().sense = &sense_->road();
    updates_ = std::make_shared<UpdateChecker>(std::make_unique<NullUpdater>(), nullptr);
    updates_->start();
    language_ = std::make_shared<LanguageModel>(Localizer::shared().choice(),
                                                DevicePrefs(base_.services.defaults), Localizer::shared());
    makeSettings();
    installs_ = std::make_unique<InstallOpener>(InstallOpenerEnvironment{
        desktop.queue, base_.background, desktop.log, parts_->alerts,
        [] { return StoreClient::makeDefault(); }, [this] { return madeController(); },
        [this] { refreshSettings(); }, Files::systemTemporaryFolder()});
    ShortcutRecorder::setOnRecordingChange([this](bool recording) {
        if (launched_.hotKey) launched_.hotKey->setPaused(recording);
    });
    statusItem_.onMenuWillOpen = [this] {
        if (launched_.tray) launched_.tray->menuWillOpen();
    };
    statusItem_.onAppearanceChanged = [this] { updateAppIcon(); };
}

AppController& AppDesktop::controller() {
    if (!launched_.controller) {
        auto& defaults = base_.services.defaults;
        const auto cloud = VelmoPaths::cloudDriveRoot() / "Velmo";
        auto start =
            SyncEditGate::startup(DevicePrefs(defaults).syncEnabled(), VelmoPaths::isCloudDriveAvailable(),
                                  VelmoPaths::defaultDataRoot(), cloud);
        launched_.controller = makeController(start.root, start.gate, cloud);
        settings_.wiring->connect(*launched_.controller);
    }
    return *launched_.controller;
}

bool AppDesktop::hasArgument(const char* argument) const {
    return std::find(arguments_.begin(), arguments_.end(), argument) != arguments_.end();
}

void AppDesktop::launch(const std::vector<std::string>& handed) {
    // The tray view follows the desktop's appearance and calls updateAppIcon on each change.
    updateAppIcon();
    TemporaryItems::removeLeftovers(temporaryFolder_);
    ExtensionLibrary::cleanupStaleStaging(temporaryFolder_, stagingMaxAge, base_.services.clock.now());
    // The menu's first line reads the controller's edit gate: the controller is made here.
    auto& controller = this->controller();
    TrayMenuCommands commands{
        .quit = quit_,
        .showSettings = [this] { settings_.wiring->showSettings(); },
        .refreshSettingsModel = [this] { settings_.wiring->refreshSettingsModel(); },
        .checkForUpdates = {},
    };
    if (updates_->isAvailable()) commands.checkForUpdates = [this] { updates_->checkNow(); };
    launched_.tray = std::make_unique<TrayMenu>(statusItem_, controller, base_.desktop.applications,
                                                base_.desktop.opener, std::move(commands));
    launched_.tray->build();

    launched_.languageChanges = language_->revision.subscribe([this] { languageChanged(); });
    launched_.controllerObservers.push_back(
        controller.state().extensionsChanged.subscribe([this] { refreshSettings(); }));
    launched_.controllerObservers.push_back(controller.state().settingsChanged.subscribe([this] {
        launched_.tray->updateLook();
        refreshSettings();
    }));
    launched_.hotKey =
        std::make_unique<HotKey>(base_.desktop.hotKeys, HotKey::launchKeyCode, HotKey::launchModifiers,
                                 [this] { this->controller().selectionRoad().summonBar(); });

    // Selections are read through the primary selection at least, and through accessibility where
    // its bus answers, which is what the tray tells.
    launched_.accessibility = std::make_unique<AccessibilityWait>(
        base_.desktop.queue,
        [this](bool prompt) {
            return this->controller().selectionRoad().startMonitoring(prompt) &&
                   base_.desktop.accessibility.available();
        },
        *launched_.tray);
    launched_.accessibility->start();
    controller.senseDebug().observe(base_.services.notifications);

    if (hasArgument("--demo-bar")) controller.demos().startBarDemo();
    if (hasArgument("--demo-finder")) controller.demos().startFinderDemo();
    if (hasArgument("--demo-maker")) settings_.wiring->showDemoMaker();
    launched_.greeting = base_.desktop.queue.asyncAfter(greetingDelay, [this] {
        launched_.greeting = {};
        this->controller().senseDebug().showGreeting();
    });
    settings_.syncSwitch->finishPendingSwitch();
    launched_.tray->updateLook();
    // The settings window and its model are built when first asked for: a program at rest in the
    // tray never holds their widgets.
    refreshSettings();

    // The application entry's Settings action starts the program this way when it is not running.
    if (hasArgument("--settings")) settings_.wiring->showSettings();
    installs_->openURLs(handed);
}

void AppDesktop::handOver(const std::vector<std::string>& received) {
    if (received.empty())
        settings_.wiring->showSettings();
    else
        installs_->openURLs(received);
}

void AppDesktop::terminate() {
    (void)KeychainVault::flushAtTermination();
    senseStore_.flush();
}

void AppDesktop::refreshSettings() {
    if (launched_.tray) launched_.tray->refreshNotice();
    settings_.wiring->refreshSettingsModel();
}

void AppDesktop::updateAppIcon() {
    statusItem_.setApplicationIcon(base_.desktop.preferences.prefersDark());
}

// Every text shown is rebuilt in the new language; the bar shows again on the next selection.
void AppDesktop::languageChanged() {
    launched_.tray->build();
    launched_.tray->updateLook();
    controller().panel().dismiss();
    controller().session().loadExtensions();
    refreshSettings();
}

// The one place the controller is made: its environment names the desktop's services and parts.
std::unique_ptr<AppController> AppDesktop::makeController(std::filesystem::path root, SyncEditGate gate,
                                                          std::filesystem::path cloud) {
    auto controller = std::make_unique<AppController>(
        std::move(root), gate, std::move(cloud),
        AppControllerEnvironment{
            .main = base_.desktop.queue,
            .background = base_.background,
            .clock = base_.desktop.clock,
            .defaults = FileDefaults::standard(),
            .log = base_.desktop.log,
            .fileEvents = base_.desktop.fileEvents,
            .parts = *parts_,
            .screens = pointerScreens_,
            .alerts = parts_->alerts,
            .storeIndex = storeIndex_,
            .vault = KeychainVault::shared(),
            .runtime = runtime_,
            .stagingParent = Files::systemTemporaryFolder(),
            .requestVaultFlush = [] { KeychainVault::requestFlush(); },
            .arguments = arguments_,
            .settingsPendingCheck = {},
            .settingsDownloadRequest = {},
            .settingsSetAside = {},
            .senseStore = &senseStore_,
            .road = &road_->services(),
            .upkeep = {&installConfirmation_, &readerClicks_, &ownWindows_, &base_.desktop.screens},
            .demos = {
                .showCircles =
                    [this](const BarAppearance& appearance, const DemoOptions::Circles& options) {
                        sense_->showCirclesDemo(appearance, options);
                    },
                .hover = [this](const DemoOptions::CircleTip& tip) { sense_->hoverCirclesDemo(tip); },
                .showFinder = [this](const DemoOptions::Finder& options,
                                     const Rect& anchor) { sense_->showFinderDemo(options, anchor); },
            },
            .maker = {
                .accountServer = [] { return StoreAccountServer::baseURL(FileDefaults::standard()); },
                .accountToken = [] { return KeychainVault::shared().read(StoreAccountServer::tokenAccount); },
                .sendSubmission = {},
                .chatgpt = &sense_->assistant(),
                .makeFinderStore = {},
                .activateApplication =
                    [this](const Platform::RunningApplication& application) {
                        (void)base_.desktop.front.activate(application);
                    },
            },
        });
    return controller;
}

SyncFlow AppDesktop::syncFlow() {
    return SyncFlow(VelmoPaths::defaultDataRoot(), VelmoPaths::cloudDriveRoot() / "Velmo",
                    DevicePrefs(FileDefaults::standard()), CloudFiles::isDataless, base_.syncWork,
                    base_.desktop.queue);
}

// The settings window's model, window and dialogs, the switch of the data root behind its sync
// page, and their wiring to the controller.
void AppDesktop::makeSettings() {
    SettingsModel::Services model;
    model.keySymbols = [](unsigned long symbol) -> std::optional<SymbolKey> {
        const auto key = Platform::LinuxKeySymbols::key(symbol);
        if (!key) return std::nullopt;
        return SymbolKey{key->keyCode, key->numericPad};
    };
    model.background = [this](std::function<void()> work) { base_.settingsWork.async(std::move(work)); };
    model.readSecret = [](const std::string& account) { return KeychainVault::shared().read(account); };
    model.loginItem = std::make_shared<XdgAutostartItem>(XdgAutostartItem::forThisProgram());
    model.confirmation = std::make_shared<QtDestructiveConfirmation>();
    model.writeSecret = [](const std::string& account, const std::string& text) {
        return KeychainVault::shared().writeNow(text, account);
    };
    model.secretsUsable = [] { return KeychainVault::shared().usable(); };
    model.previewBar = BarModel::create(
        {base_.desktop.queue, base_.desktop.clock, base_.desktop.measurer, base_.desktop.preferences});
    model.defaultApp = DefaultAppModel::create(
        {std::make_shared<XdgDefaultApplications>(std::nullopt, std::nullopt, ownDesktopEntryFiles()),
         &base_.desktop.queue,
         &base_.settingsWork,
         "velmo.desktop",
         {"application/x-velmo-package", "application/x-velmo-snippet"}});
    settings_.surfaces = std::make_unique<QtSettingsSurfaces>(
        base_.services,
        QtSettingsSurfaces::Parts{
            .language = language_,
            .services = std::move(model),
            .applicationPicker = std::make_shared<QtApplicationPicker>(
                Platform::LinuxApplicationFinder::applicationFolders(Environment::variables()),
                std::make_shared<Platform::LinuxApplicationFinder>()),
            .applicationFinder = std::make_shared<Platform::LinuxApplicationFinder>(),
            .urlOpener = &base_.desktop.opener,
            .measurer = &base_.desktop.measurer,
        });
    auto controller = [this]() -> AppController& { return this->controller(); };
    settings_.syncSwitch = std::make_unique<SyncSwitch>(
        base_.services,
        SyncSwitchEnvironment{controller,
                              [this] { return settings_.wiring ? settings_.wiring->model() : nullptr; },
                              [this] { return std::make_unique<MigratorSyncFlow>(syncFlow()); },
                              [this] { refreshSettings(); }});
    settings_.wiring = std::make_unique<SettingsWiring>(
        base_.services, SettingsWiringEnvironment{
                            .surfaces = *settings_.surfaces,
                            .controller = controller,
                            .arguments = arguments_,
                            .chatgpt = &sense_->assistant(),
                            .updates = updates_,
                            .cloudAvailable = [] { return VelmoPaths::isCloudDriveAvailable(); },
                            .sync = settings_.syncSwitch.get(),
                            .scriptRuntime = runtime_,
                        });
    // The tray icon follows a saved record; the application icon, the window coming forward.
    settings_.saved = settings_.wiring->saved.subscribe([this] {
        if (launched_.tray) launched_.tray->updateLook();
    });
    settings_.shown = settings_.wiring->willShow.subscribe([this] { updateAppIcon(); });
}

AppDesktop::~AppDesktop() {
    // A fetch of the store's index holds the background queue, which the end of `base_` waits for.
    storeIndex_.cancelFetches();
    base_.desktop.queue.cancel(launched_.greeting);
    ShortcutRecorder::setOnRecordingChange(nullptr);
    statusItem_.onMenuWillOpen = nullptr;
    statusItem_.onAppearanceChanged = nullptr;
    base_.stopWatching();
    installs_.reset();
    settings_.wiring.reset();
    settings_.syncSwitch.reset();
    // The hot key goes before the controller it summons, the subscriptions before what they observe.
    launched_.hotKey.reset();
    launched_.accessibility.reset();
    launched_.tray.reset();
    launched_.languageChanges.reset();
    launched_.controllerObservers.clear();
    launched_.controller.reset();
}

} // namespace velmo
