#include "Velmo/Shell/AppDesktop.h"

#include "Actions/MainQueuePasteboard.h"
#include "Assistant/ChatGPTService.h"
#include "Base/Defaults.h"
#include "Base/Environment.h"
#include "Base/Files.h"
#include "JS/Natives/EngineRuntime.h"
#include "Locale/Localizer.h"
#include "Maker/StoreSubmission.h"
#include "Platform/Linux/LinuxApplicationFinder.h"
#include "Platform/Linux/LinuxKeySymbols.h"
#include "Settings/KeychainVault.h"
#include "Settings/VelmoPaths.h"
#include "Storefront/StoreClient.h"
#include "Sync/CloudFiles.h"
#include "Sync/DevicePrefs.h"
#include "Velmo/Bar/QtFloatingWindow.h"
#include "Velmo/Bar/TipView.h"
#include "Velmo/Maker/ExtensionMakerWindow.h"
#include "Velmo/Settings/QtSettingsDialogs.h"
#include "Velmo/Shell/DesktopRoad.h"
#include "Velmo/Shell/SenseDesktop.h"
#include "Velmo/Shell/SettingsWiring.h"
#include "Velmo/Shell/SyncSwitch.h"
#include "Velmo/Shell/XdgAutostartItem.h"
#include "Velmo/Shell/XdgDefaultApplications.h"
#include "VelmoLogic/Bar/FloatingHoverTip.h"
#include "VelmoLogic/Controller/SenseStoreStartup.h"
#include "VelmoLogic/Settings/ShortcutRecorder.h"
#include "VelmoLogic/Settings/UpdateChecker.h"

#include <QFile>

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
    : base_(log),
      scriptPasteboard_(std::make_shared<MainQueuePasteboard>(base_.desktop.pasteboard, base_.desktop.queue)),
      runtime_(std::make_shared<EngineRuntime>(scriptPasteboard_)),
      monitor_(base_.desktop.input, base_.desktop.pasteboard, base_.desktop.primary, base_.desktop.screens,
               base_.desktop.queue),
      reader_(SelectionReader::make({base_.desktop.accessibility, base_.desktop.front,
                                     base_.desktop.pasteboard, base_.desktop.primary, base_.desktop.screens,
                                     base_.desktop.spellChecker, base_.desktop.sender, base_.desktop.queue,
                                     base_.desktop.clock, std::string("velmo")})) {
    auto& desktop = base_.desktop;
    senseStore_ = openSenseStore(VelmoPaths::senseDBURL(), [] { return Time::systemClock().now(); });
    auto temporary = Files::userTemporaryFolder();
    const auto temporaryFolder = temporary ? *temporary : Files::systemTemporaryFolder();
    road_ = std::make_unique<DesktopRoad>(desktop, monitor_, reader_, temporaryFolder);
    tip_ = FloatingHoverTip::create(desktop.queue, desktop.screens, [this](HoverTipModel& model) {
        return std::make_unique<QtFloatingWindow>(std::make_unique<TipView>(model, base_.desktop.preferences),
                                                  true);
    });
    parts_ =
        std::make_unique<DesktopControllerParts>(desktop, base_.probeQueue, base_.icons, base_.sounds, tip_);
    sense_ = SenseDesktop::make(base_.services, {tip_, [this] { return parts_->panel(); },
                                                 desktop.spellChecker, [this] { return madeController(); },
                                                 senseStore_, VelmoPaths::defaultDataRoot()});
    road_->services().sense = &sense_->road();
    updates_ = std::make_shared<UpdateChecker>(std::make_unique<NullUpdater>(), nullptr);
    updates_->start();

    delegate_ = std::make_unique<AppDelegate>(
        base_.services, AppDelegateEnvironment{
                            .hotKeys = desktop.hotKeys,
                            .view = statusItem_,
                            .makeController =
                                [this, arguments](std::filesystem::path root, SyncEditGate gate,
                                                  std::filesystem::path cloud) {
                                    auto controller =
                                        makeController(std::move(root), gate, std::move(cloud), arguments);
                                    settings_->connect(*controller);
                                    return controller;
                                },
                            .localRoot = VelmoPaths::defaultDataRoot(),
                            .driveRoot = VelmoPaths::cloudDriveRoot(),
                            .driveAvailable = [] { return VelmoPaths::isCloudDriveAvailable(); },
                            .temporaryFolder = temporaryFolder,
                            .quit = std::move(quit),
                            .flushVault = [] { return KeychainVault::flushAtTermination(); },
                            .flushSenseStore = [this] { flushSenseStore(*senseStore_); },
                            .arguments = arguments,
                            .services = launchServices(),
                        });
    makeSettings(arguments);
    installs_ = std::make_unique<InstallOpener>(InstallOpenerEnvironment{
        desktop.queue, base_.background, desktop.log, parts_->alerts,
        [] { return StoreClient::makeDefault(); }, [this] { return madeController(); },
        [this] { settings_->refreshSettingsModel(); }, Files::systemTemporaryFolder()});
    ShortcutRecorder::setOnRecordingChange([this](bool recording) { delegate_->setHotKeyPaused(recording); });
    statusItem_.onMenuWillOpen = [this] { delegate_->menuWillOpen(); };
    statusItem_.onAppearanceChanged = [this] { delegate_->updateAppIcon(); };
}

AppController* AppDesktop::madeController() {
    return delegate_ && delegate_->hasController() ? &delegate_->controller() : nullptr;
}

// The launch asks the controller to watch selections; they are read through the primary selection
// at least, and through accessibility where its bus answers, which is what the tray tells.
LaunchServices AppDesktop::launchServices() {
    LaunchServices services;
    services.startMonitoring = [this](bool prompt) {
        return delegate_->controller().selectionRoad().startMonitoring(prompt) &&
               base_.desktop.accessibility.available();
    };
    services.summonBar = [this] { delegate_->controller().summonBar(); };
    if (updates_->isAvailable()) services.checkForUpdates = [this] { updates_->checkNow(); };
    services.showSettings = [this] { settings_->showSettings(); };
    services.refreshSettingsModel = [this] { settings_->refreshSettingsModel(); };
    services.showDemoMaker = [this] { settings_->showDemoMaker(); };
    services.finishPendingSync = [this](const std::filesystem::path& root, std::function<void()> done) {
        syncFlow().recoverOnLaunch(root, std::move(done));
    };
    return services;
}

std::unique_ptr<AppController> AppDesktop::makeController(std::filesystem::path root, SyncEditGate gate,
                                                          std::filesystem::path cloud,
                                                          const std::vector<std::string>& arguments) {
    // The tray item is shown before the controller is made: the case store's rules and
    // learning are put in place only then, off the way to the tray.
    prepareSenseStore(*senseStore_, VelmoPaths::senseLearningURL());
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
            .arguments = arguments,
            .settingsPendingCheck = {},
            .settingsDownloadRequest = {},
            .settingsSetAside = {},
            .senseStore = senseStore_,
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
void AppDesktop::makeSettings(const std::vector<std::string>& arguments) {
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
    settingsSurfaces_ = std::make_unique<QtSettingsSurfaces>(
        base_.services,
        QtSettingsSurfaces::Parts{
            .language = delegate_->languageModel(),
            .services = std::move(model),
            .applicationPicker = std::make_shared<QtApplicationPicker>(
                Platform::LinuxApplicationFinder::applicationFolders(Environment::variables()),
                std::make_shared<Platform::LinuxApplicationFinder>()),
            .applicationFinder = std::make_shared<Platform::LinuxApplicationFinder>(),
            .urlOpener = &base_.desktop.opener,
            .measurer = &base_.desktop.measurer,
            .makeMakerWindow =
                [this](ExtensionMakerModel& maker) {
                    return std::make_unique<QtMakerWindow>(maker, &base_.desktop.preferences);
                },
        });
    auto controller = [this]() -> AppController& { return delegate_->controller(); };
    syncSwitch_ = std::make_unique<SyncSwitch>(
        base_.services,
        SyncSwitchEnvironment{controller, [this] { return settings_ ? settings_->model() : nullptr; },
                              [this] { return std::make_unique<MigratorSyncFlow>(syncFlow()); },
                              [this] { settings_->refreshSettingsModel(); }});
    settings_ = std::make_unique<SettingsWiring>(
        base_.services,
        SettingsWiringEnvironment{
            .surfaces = *settingsSurfaces_,
            .controller = controller,
            .arguments = arguments,
            .senseStore = senseStore_,
            .chatgpt = &sense_->assistant(),
            .updates = updates_,
            .cloudAvailable = [] { return VelmoPaths::isCloudDriveAvailable(); },
            .sync = syncSwitch_.get(),
            .installFile =
                [controller](const std::filesystem::path& file) {
                    (void)controller().installs().installPackage(file, std::nullopt);
                },
            .installFromClipboard = [controller] { controller().installs().installSnippetFromClipboard(); },
            .removeExtension =
                [controller](const std::filesystem::path& folder) {
                    controller().installs().removeExtension(folder);
                },
            .installStorePackage =
                [controller](const std::filesystem::path& file, const StoreEntry& entry) {
                    return controller().installs().installPackage(file, entry);
                },
            .interfaceLanguage = [] { return std::string(rawValue(Localizer::shared().language())); },
            .scriptRuntime = runtime_,
        });
    // The tray icon follows a saved record; the application icon, the window coming forward.
    settingsSaved_ =
        settings_->saved.subscribe([this] { delegate_->updateStatusIcon(delegate_->permissionGranted()); });
    settingsShown_ = settings_->willShow.subscribe([this] { delegate_->updateAppIcon(); });
}

AppDesktop::~AppDesktop() {
    ShortcutRecorder::setOnRecordingChange(nullptr);
    statusItem_.onMenuWillOpen = nullptr;
    statusItem_.onAppearanceChanged = nullptr;
    base_.stopWatching();
    installs_.reset();
    settings_.reset();
    syncSwitch_.reset();
    delegate_.reset();
}

} // namespace velmo
