#include "Velmo/Shell/AppDesktop.h"

#include "Actions/ActionKindRunner.h"
#include "Actions/BuiltinRunner.h"
#include "Actions/ExtensionRunner.h"
#include "Actions/FindFile.h"
#include "Actions/MainQueuePasteboard.h"
#include "Assistant/ChatGPTService.h"
#include "Base/Defaults.h"
#include "Base/Environment.h"
#include "Base/Files.h"
#include "Extension/IconifyLocal.h"
#include "JS/Natives/EngineRuntime.h"
#include "Locale/Localizer.h"
#include "Maker/StoreSubmission.h"
#include "Platform/Linux/LinuxApplicationFinder.h"
#include "Platform/Linux/LinuxKeySymbols.h"
#include "Platform/Linux/LinuxVaultStore.h"
#include "Run/ShellInvocation.h"
#include "Settings/KeychainVault.h"
#include "Settings/VelmoPaths.h"
#include "Storefront/StoreClient.h"
#include "Sync/CloudFiles.h"
#include "Sync/DevicePrefs.h"
#include "Velmo/Bar/CollapseButtonView.h"
#include "Velmo/Bar/DesktopLook.h"
#include "Velmo/Bar/QtFloatingWindow.h"
#include "Velmo/Bar/QtPanelWindow.h"
#include "Velmo/Bar/QtPoofWindow.h"
#include "Velmo/Bar/TipView.h"
#include "Velmo/Controller/MessageBoxAlertPresenter.h"
#include "Velmo/Maker/ExtensionMakerWindow.h"
#include "Velmo/Sense/QtSenseDebugWindow.h"
#include "Velmo/Sense/QtSenseNoticePanel.h"
#include "Velmo/Settings/QtSettingsDialogs.h"
#include "Velmo/Shell/ControlStyle.h"
#include "Velmo/Shell/DisplayLoss.h"
#include "Velmo/Shell/InstanceChannel.h"
#include "Velmo/Shell/RunApplication.h"
#include "Velmo/Shell/SenseDesktop.h"
#include "Velmo/Shell/SettingsWiring.h"
#include "Velmo/Shell/SyncSwitch.h"
#include "Velmo/Shell/XdgAutostartItem.h"
#include "Velmo/Shell/XdgDefaultApplications.h"
#include "VelmoLogic/Bar/AXObstacleProbe.h"
#include "VelmoLogic/Bar/CollapseButtonFollower.h"
#include "VelmoLogic/Bar/FloatingHoverTip.h"
#include "VelmoLogic/Bar/PoofPresenter.h"
#include "VelmoLogic/Bar/PopupPanel.h"
#include "VelmoLogic/Controller/RoadPorts.h"
#include "VelmoLogic/Controller/SenseStoreStartup.h"
#include "VelmoLogic/Settings/ShortcutRecorder.h"
#include "VelmoLogic/Settings/UpdateChecker.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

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

// The probe for other applications' floating bars asks their accessibility trees from its own
// queue, with time-outs of its own: it has a client of its own, kept alive with it. Nothing where
// no accessibility bus answers.
std::shared_ptr<AXObstacleProbe> obstacleProbe(LinuxDesktop& desktop) {
    if (!desktop.accessibility.available()) return nullptr;
    struct Owned {
        explicit Owned(const Time::Clock& clock) : probe(accessibility, clock) {}
        Platform::LinuxAccessibility accessibility;
        AXObstacleProbe probe;
    };
    auto owned = std::make_shared<Owned>(desktop.clock);
    return {owned, &owned->probe};
}

// The bar's panel as the controller uses it: the real panel, and the poof of items dragged off it.
class BarPanel : public BarPresenter {
public:
    BarPanel(std::shared_ptr<PopupPanel> panel, std::shared_ptr<PoofPresenter> poof,
             const Platform::DesktopPreferences& preferences, CollapseButtonFollower& collapse)
        : panel_(std::move(panel)), poof_(std::move(poof)), preferences_(preferences), collapse_(collapse) {
        panel_->onClosed = [this] {
            if (onClosed_) onClosed_();
        };
    }
    // The composition root keeps the panel too: it must not call into a presenter that is gone.
    ~BarPanel() override { panel_->onClosed = nullptr; }
    BarPanel(const BarPanel&) = delete;
    BarPanel& operator=(const BarPanel&) = delete;
    bool isVisible() const override { return panel_->window().isVisible(); }
    void dismiss() override {
        if (isVisible()) panel_->dismiss();
    }
    void setOnClosed(std::function<void()> onClosed) override { onClosed_ = std::move(onClosed); }
    void show(std::vector<BarItem> items, bool showLabels, const BarAppearance& appearance,
              const Rect& selection) override {
        panel_->show(std::move(items), showLabels, appearance, selection);
    }
    Rect occupiedFrame() const override { return panel_->occupiedFrame(); }
    Rect frame() const override { return panel_->window().frame(); }
    Rect selection() const override { return panel_->selection(); }
    const std::vector<BarItem>& items() const override { return panel_->model()->items.get(); }
    bool hasAppeared() const override { return panel_->model()->appeared.get(); }
    bool isDismissing() const override { return panel_->model()->dismissing.get(); }
    bool showsLabels() const override { return panel_->model()->showLabels.get(); }
    bool reorderRecentlyActive() const override { return panel_->model()->reorderRecentlyActive(); }
    void setHandlers(BarHandlers handlers) override { setBarHandlers(*panel_->model(), std::move(handlers)); }
    void forbidReorder() override {
        panel_->model()->onReorder = nullptr;
        panel_->model()->canReorderID = nullptr;
    }
    void setOnChipExpand(std::function<void()> expand) override {
        panel_->model()->onChipExpand = std::move(expand);
    }
    void resetCardInstall() override { panel_->model()->resetCardInstall(); }
    std::int64_t generation() const override { return panel_->generation(); }
    void showResult(const std::string& text, std::function<void()> tap) override {
        panel_->showResult(text, std::move(tap));
    }
    // The panel shows the mark and ends it in one step; the controller names the end right after.
    void showFeedback(BarFeedback feedback) override { feedback_ = feedback; }
    void finishFeedback(std::int64_t generation, bool dismiss) override {
        if (!feedback_ || generation != panel_->generation()) return;
        panel_->showFeedback(*std::exchange(feedback_, std::nullopt), dismiss);
    }
    void pushItems(std::vector<BarItem> items) override { panel_->pushItems(std::move(items)); }
    void replaceItems(std::vector<BarItem> items, bool back) override {
        panel_->replaceItems(std::move(items), back);
    }
    bool stackEmpty() const override { return panel_->stackDepth() == 0; }
    void updateItems(std::vector<BarItem> items, const std::set<std::string>& newIDs,
                     std::optional<bool> showLabels) override {
        panel_->updateItems(std::move(items), newIDs, showLabels);
    }
    void showSnippetCard(const SnippetPreview& preview) override { panel_->showSnippetCard(preview); }
    void showPoof(const BarItem& item, Point at) override {
        const BarAppearance& appearance = *panel_->model()->appearance;
        poof_->show(item, preferences_.reduceMotion(), appearance.colorTiles, at);
    }
    void collapseToItems(std::vector<BarItem> items, bool showLabels) override {
        panel_->collapseToItems(std::move(items), showLabels);
    }
    void showCollapseButton(bool closesOnHover, std::function<void()> tap, double readySeconds) override {
        collapse_.show(panel_, closesOnHover, std::move(tap), readySeconds);
    }

private:
    std::shared_ptr<PopupPanel> panel_;
    std::shared_ptr<PoofPresenter> poof_;
    const Platform::DesktopPreferences& preferences_;
    CollapseButtonFollower& collapse_;
    std::function<void()> onClosed_;
    std::optional<BarFeedback> feedback_;
};

} // namespace

class AppDesktop::Screens : public PointerScreens {
public:
    explicit Screens(LinuxDesktop& desktop) : desktop_(desktop) {}
    Point mouseLocation() const override { return desktop_.screens.mouseLocation(); }
    Rect visibleFrame(Point at) const override {
        auto screens = desktop_.screens.screens();
        for (const auto& screen : screens)
            if (screen.frame.contains(at)) return screen.visibleFrame;
        const auto main = desktop_.screens.mainScreen();
        return main ? main->visibleFrame : Rect{};
    }
    std::optional<std::string> frontApplicationName() const override {
        auto front = desktop_.front.frontApplication();
        return front ? front->name : std::nullopt;
    }

private:
    LinuxDesktop& desktop_;
};

// The selection road over the X11 desktop: the reader as its source, the runners of actions and the
// desktop services it asks directly.
class AppDesktop::Road : public RoadDesktop {
public:
    Road(LinuxDesktop& desktop, SelectionMonitor& monitor, std::shared_ptr<SelectionReader> reader,
         const std::filesystem::path& temporary)
        : desktop_(desktop), source_(std::move(reader)),
          finder_(std::make_shared<FileFinder>(FileFinder::Environment{
              desktop.revealer, [] { QApplication::beep(); }, desktop.queue, FileFinder::defaultRoots()})),
          builtins_({desktop.sender, desktop.pasteboard, desktop.opener, desktop.revealer,
                     [finder = finder_](const std::string& ref) { finder->find(ref); }}),
          extensions_({desktop.opener, desktop.applications, desktop.sender, {}, {}, temporary}),
          runner_({extensions_, desktop.sender, desktop.queue, desktop.log, desktop.revealer,
                   Environment::variables(), ShellInvocation::userShell(), temporary,
                   std::chrono::seconds(30), ""}),
          services_{monitor,
                    source_,
                    *this,
                    desktop.front,
                    desktop.pasteboard,
                    desktop.applications,
                    desktop.opener,
                    desktop.sender,
                    builtins_,
                    runner_} {}

    SelectionRoadServices& services() { return services_; }

    // Linux asks no permission: the primary selection reads every X11 application's selection even
    // where no accessibility bus answers (the tray's look tells that apart).
    bool accessibilityTrusted(bool) override { return desktop_.connection->connected(); }
    Modifiers heldModifiers() override { return desktop_.input.heldModifiers(); }
    void observeActivation(std::function<void()> activated) override {
        desktop_.front.observeActivation(std::move(activated));
    }

private:
    LinuxDesktop& desktop_;
    ReaderSelectionSource source_;
    std::shared_ptr<FileFinder> finder_;
    BuiltinRunner builtins_;
    ExtensionRunner extensions_;
    ActionKindRunner runner_;
    SelectionRoadServices services_;
};

class AppDesktop::StoreIndex : public StoreIndexSource {
public:
    std::optional<CachedIndex> cachedIndex() override {
        auto index = client_->cachedIndex();
        if (!index) return std::nullopt;
        return CachedIndex{index->fetchedAt, index->entries};
    }
    void fetchIndex() override { (void)client_->index(true, std::nullopt); }

private:
    std::shared_ptr<StoreClient> client_ = StoreClient::makeDefault();
};

class AppDesktop::Parts : public ControllerParts {
public:
    explicit Parts(AppDesktop& owner) : owner_(owner) {}
    std::unique_ptr<BarPresenter> makeBarPanel() override {
        auto& desktop = owner_.desktop_;
        // One hover tip for the bar's routed tooltips and the collapse button's.
        auto collapse = std::make_unique<CollapseButtonFollower>(
            CollapseButtonFollower::Services{desktop.queue, desktop.clock, desktop.screens, *owner_.tip_},
            CollapseButtonView::windowMaker(desktop.preferences));
        auto& follower = *collapse;
        owner_.panel_ = PopupPanel::create(
            {desktop.queue, owner_.probeQueue_, desktop.clock, desktop.measurer, desktop.preferences,
             desktop.screens, desktop.windows, desktop.front, obstacleProbe(desktop), desktop.log,
             static_cast<std::int32_t>(::getpid())},
            [this](const std::shared_ptr<BarModel>& model) {
                return QtPanelWindow::hostingBar(
                    model, {owner_.desktop_.preferences, owner_.icons_, owner_.desktop_.clock});
            },
            std::move(collapse));
        owner_.panel_->setHoverTip(owner_.tip_);
        auto poof = PoofPresenter::create({desktop.queue, desktop.preferences, owner_.sounds_}, [this] {
            return std::make_unique<QtPoofWindow>(owner_.desktop_.preferences, owner_.icons_);
        });
        return std::make_unique<BarPanel>(owner_.panel_, std::move(poof), desktop.preferences, follower);
    }
    std::unique_ptr<SenseNoticePort> makeSenseNotice() override {
        return std::make_unique<QtSenseNoticePanel>();
    }
    std::unique_ptr<SenseDebugWindowPort> makeSenseDebugWindow() override {
        return std::make_unique<QtSenseDebugWindow>();
    }
    MessageBoxAlertPresenter alerts;

private:
    AppDesktop& owner_;
};

namespace {

IconImageStore::Options iconOptions(TaskQueue& main, std::array<SerialQueue, 3>& work) {
    IconImageStore::Options options;
    options.mainQueue = &main;
    for (SerialQueue& queue : work)
        options.workQueues.push_back(&queue);
    options.client = std::make_shared<HTTPClient>();
    options.cacheFolder = VelmoPaths::iconifyCacheFolder();
    options.bundled = [](std::string_view set, std::string_view name) {
        return IconifyLocal::svg(set, name);
    };
    return options;
}

} // namespace

AppDesktop::AppDesktop(VelmoLog& log, std::vector<std::string> arguments, std::function<void()> quit)
    : desktop_(log), shaper_(SurfaceShaper::shared(), std::make_shared<SurfaceShaper>(desktop_.windowShapes)),
      look_(DesktopLook::prefersDark(), [this] { return desktop_.preferences.prefersDark(); }),
      icons_(iconOptions(desktop_.queue, iconWork_)), pointerScreens_(std::make_unique<Screens>(desktop_)),
      storeIndex_(std::make_unique<StoreIndex>()), parts_(std::make_unique<Parts>(*this)),
      scriptPasteboard_(std::make_shared<MainQueuePasteboard>(desktop_.pasteboard, desktop_.queue)),
      runtime_(std::make_shared<EngineRuntime>(scriptPasteboard_)),
      monitor_(desktop_.input, desktop_.pasteboard, desktop_.primary, desktop_.screens, desktop_.queue),
      reader_(SelectionReader::make(
          {desktop_.accessibility, desktop_.front, desktop_.pasteboard, desktop_.primary, desktop_.screens,
           desktop_.spellChecker, desktop_.sender, desktop_.queue, desktop_.clock, std::string("velmo")})) {
    // Events of the shared connection (hot key, windows, pasteboard) and of the input listener are
    // served on the event loop; Xlib may also have read events into its queue during a request, so
    // the queue is emptied each time the loop is about to wait.
    if (desktop_.connection->connected()) {
        auto connection = desktop_.connection;
        x11Watch_ = std::make_unique<DescriptorWatch>(connection->fileDescriptor(),
                                                      [connection] { connection->dispatchPending(); });
        beforeWait_ = QObject::connect(QAbstractEventDispatcher::instance(),
                                       &QAbstractEventDispatcher::aboutToBlock, qApp, [connection] {
                                           if (!connection->lost()) connection->dispatchPending();
                                       });
    }

    senseStore_ = openSenseStore(VelmoPaths::senseDBURL(), [] { return Time::systemClock().now(); });
    auto temporary = Files::userTemporaryFolder();
    const auto temporaryFolder = temporary ? *temporary : Files::systemTemporaryFolder();
    road_ = std::make_unique<Road>(desktop_, monitor_, reader_, temporaryFolder);
    // One hover tip for the bar's routed tooltips, the collapse button's and the circles'.
    tip_ = FloatingHoverTip::create(desktop_.queue, desktop_.screens, [this](HoverTipModel& model) {
        return std::make_unique<QtFloatingWindow>(std::make_unique<TipView>(model, desktop_.preferences),
                                                  true);
    });
    sense_ = SenseDesktop::make({desktop_.queue, desktop_.clock, desktop_.preferences, desktop_.screens,
                                 icons_, tip_, [this] { return panel_; }, desktop_.spellChecker, questions_,
                                 [this]() -> AppController* {
                                     return delegate_ && delegate_->hasController() ? &delegate_->controller()
                                                                                    : nullptr;
                                 },
                                 senseStore_, VelmoPaths::defaultDataRoot(), FileDefaults::standard()});
    road_->services().sense = &sense_->road();
    // The launch asks the controller to watch selections; they are read through the primary
    // selection at least, and through accessibility where its bus answers, which is what the tray
    // tells.
    LaunchServices services;
    services.installSnippetFromClipboard = [this] {
        delegate_->controller().installs().installSnippetFromClipboard();
    };
    services.startMonitoring = [this](bool prompt) {
        return delegate_->controller().selectionRoad().startMonitoring(prompt) &&
               desktop_.accessibility.available();
    };
    services.summonBar = [this] { delegate_->controller().summonBar(); };

    updates_ = std::make_shared<UpdateChecker>(std::make_unique<NullUpdater>(), nullptr);
    updates_->start();
    if (updates_->isAvailable()) services.checkForUpdates = [this] { updates_->checkNow(); };
    services.startBarDemo = [this] { delegate_->controller().demos().startBarDemo(); };
    services.startFinderDemo = [this] { delegate_->controller().demos().startFinderDemo(); };
    services.showSettings = [this] { settings_->showSettings(); };
    services.refreshSettingsModel = [this] { settings_->refreshSettingsModel(); };
    services.showDemoMaker = [this] { settings_->showDemoMaker(); };
    services.finishPendingSync = [this](const std::filesystem::path& root, std::function<void()> done) {
        syncFlow().recoverOnLaunch(root, std::move(done));
    };

    delegate_ = std::make_unique<AppDelegate>(AppDelegateEnvironment{
        .main = desktop_.queue,
        .clock = desktop_.clock,
        .defaults = FileDefaults::standard(),
        .hotKeys = desktop_.hotKeys,
        .desktop = desktop_.preferences,
        .notifications = NotificationCenter::shared(),
        .view = statusItem_,
        .makeController =
            [this, arguments](std::filesystem::path root, SyncEditGate gate, std::filesystem::path cloud) {
                // The tray item is shown before the controller is made: the case store's rules and
                // learning are put in place only then, off the way to the tray.
                prepareSenseStore(*senseStore_, VelmoPaths::senseLearningURL());
                auto controller = std::make_unique<AppController>(
                    std::move(root), gate, std::move(cloud),
                    AppControllerEnvironment{
                        .main = desktop_.queue,
                        .background = background_,
                        .clock = desktop_.clock,
                        .defaults = FileDefaults::standard(),
                        .log = desktop_.log,
                        .fileEvents = desktop_.fileEvents,
                        .parts = *parts_,
                        .screens = *pointerScreens_,
                        .alerts = parts_->alerts,
                        .storeIndex = *storeIndex_,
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
                        .upkeep = {&installConfirmation_, &readerClicks_, &ownWindows_, &desktop_.screens},
                        .demos = {
                            .showCircles =
                                [this](const BarAppearance& appearance, const DemoOptions::Circles& options) {
                                    sense_->showCirclesDemo(appearance, options);
                                },
                            .hover =
                                [this](const DemoOptions::CircleTip& tip) { sense_->hoverCirclesDemo(tip); },
                            .showFinder =
                                [this](const DemoOptions::Finder& options, const Rect& anchor) {
                                    sense_->showFinderDemo(options, anchor);
                                },
                        },
                        .maker = {
                            .accountServer =
                                [] { return StoreAccountServer::baseURL(FileDefaults::standard()); },
                            .accountToken =
                                [] { return KeychainVault::shared().read(StoreAccountServer::tokenAccount); },
                            .sendSubmission = {},
                            .chatgpt = &sense_->assistant(),
                            .makeFinderStore = {},
                            .activateApplication =
                                [this](const Platform::RunningApplication& application) {
                                    (void)desktop_.front.activate(application);
                                },
                        },
                    });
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
        .services = services,
    });
    makeSettings(arguments);
    installs_ = std::make_unique<InstallOpener>(InstallOpenerEnvironment{
        desktop_.queue, background_, desktop_.log, parts_->alerts, [] { return StoreClient::makeDefault(); },
        [this] { return delegate_->hasController() ? &delegate_->controller() : nullptr; },
        [this] { settings_->refreshSettingsModel(); }, Files::systemTemporaryFolder()});
    ShortcutRecorder::setOnRecordingChange([this](bool recording) { delegate_->setHotKeyPaused(recording); });
    statusItem_.onMenuWillOpen = [this] { delegate_->menuWillOpen(); };
    statusItem_.onAppearanceChanged = [this] { delegate_->updateAppIcon(); };
}

SyncFlow AppDesktop::syncFlow() {
    return SyncFlow(VelmoPaths::defaultDataRoot(), VelmoPaths::cloudDriveRoot() / "Velmo",
                    DevicePrefs(FileDefaults::standard()), CloudFiles::isDataless, syncWork_, desktop_.queue);
}

// The settings window's model, window and dialogs, the switch of the data root behind its sync
// page, and their wiring to the controller.
void AppDesktop::makeSettings(const std::vector<std::string>& arguments) {
    SettingsModel::Services model;
    model.main = &desktop_.queue;
    model.keySymbols = [](unsigned long symbol) -> std::optional<SymbolKey> {
        const auto key = Platform::LinuxKeySymbols::key(symbol);
        if (!key) return std::nullopt;
        return SymbolKey{key->keyCode, key->numericPad};
    };
    model.background = [this](std::function<void()> work) { settingsWork_.async(std::move(work)); };
    model.readSecret = [](const std::string& account) { return KeychainVault::shared().read(account); };
    model.loginItem = std::make_shared<XdgAutostartItem>(XdgAutostartItem::forThisProgram());
    model.confirmation = std::make_shared<QtDestructiveConfirmation>();
    model.writeSecret = [](const std::string& account, const std::string& text) {
        return KeychainVault::shared().writeNow(text, account);
    };
    model.secretsUsable = [] { return KeychainVault::shared().usable(); };
    model.previewBar =
        BarModel::create({desktop_.queue, desktop_.clock, desktop_.measurer, desktop_.preferences});
    model.defaultApp = DefaultAppModel::create(
        {std::make_shared<XdgDefaultApplications>(std::nullopt, std::nullopt, ownDesktopEntryFiles()),
         &desktop_.queue,
         &settingsWork_,
         "velmo.desktop",
         {"application/x-velmo-package", "application/x-velmo-snippet"}});
    auto mainVisibleFrame = [this]() -> std::optional<Rect> {
        const auto main = desktop_.screens.mainScreen();
        if (!main) return std::nullopt;
        return main->visibleFrame;
    };
    settingsSurfaces_ = std::make_unique<QtSettingsSurfaces>(QtSettingsSurfaces::Parts{
        .language = delegate_->languageModel(),
        .services = std::move(model),
        .desktop = &desktop_.preferences,
        .applicationPicker = std::make_shared<QtApplicationPicker>(
            Platform::LinuxApplicationFinder::applicationFolders(Environment::variables()),
            std::make_shared<Platform::LinuxApplicationFinder>()),
        .applicationFinder = std::make_shared<Platform::LinuxApplicationFinder>(),
        .icons = &icons_,
        .urlOpener = &desktop_.opener,
        .look = SettingsLook{&desktop_.clock, &icons_, &desktop_.measurer, mainVisibleFrame},
        .makeMakerWindow =
            [this](ExtensionMakerModel& maker) {
                return std::make_unique<QtMakerWindow>(maker, &desktop_.preferences);
            },
        .mainVisibleFrame = mainVisibleFrame,
    });
    auto controller = [this]() -> AppController& { return delegate_->controller(); };
    syncSwitch_ = std::make_unique<SyncSwitch>(
        SyncSwitchEnvironment{FileDefaults::standard(), desktop_.log, questions_, application_, controller,
                              [this] { return settings_ ? settings_->model() : nullptr; },
                              [this] { return std::make_unique<MigratorSyncFlow>(syncFlow()); },
                              [this] { settings_->refreshSettingsModel(); }});
    settings_ = std::make_unique<SettingsWiring>(SettingsWiringEnvironment{
        .main = desktop_.queue,
        .clock = desktop_.clock,
        .defaults = FileDefaults::standard(),
        .notifications = NotificationCenter::shared(),
        .surfaces = *settingsSurfaces_,
        .application = application_,
        .questions = questions_,
        .controller = controller,
        .arguments = arguments,
        .senseStore = senseStore_,
        .chatgpt = &sense_->assistant(),
        .updates = updates_,
        .cloudAvailable = [] { return VelmoPaths::isCloudDriveAvailable(); },
        .sync = syncSwitch_.get(),
        .updateStatusIcon = [this] { delegate_->updateStatusIcon(delegate_->permissionGranted()); },
        .updateAppIcon = [this] { delegate_->updateAppIcon(); },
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
}

AppDesktop::~AppDesktop() {
    ShortcutRecorder::setOnRecordingChange(nullptr);
    statusItem_.onMenuWillOpen = nullptr;
    statusItem_.onAppearanceChanged = nullptr;
    QObject::disconnect(beforeWait_);
    x11Watch_.reset();
    installs_.reset();
    settings_.reset();
    syncSwitch_.reset();
    delegate_.reset();
}

int runApplication(int& argc, char** argv) {
    // Before the toolkit and the backends look for a session bus.
    if (auto address = ProgramEntry::sessionBusAddress(Environment::variables()))
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);
    QApplication application(argc, argv);
    QApplication::setApplicationName("velmo");
    ControlStyle::install();
    std::vector<std::string> arguments(argv, argv + argc);
    // No main window: closing the last window (the settings, an alert) never ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    const std::string display = qEnvironmentVariable("DISPLAY").toStdString();
    const auto socket = InstanceChannel::socketFor(InstanceLock::lockFile(display));
    // The running instance may work in another folder: relative paths are read against ours.
    std::error_code noFolder;
    const auto handed = InstanceChannel::handedArguments(arguments, std::filesystem::current_path(noFolder));
    auto lock = InstanceLock::acquire(display);
    if (!lock) {
        // What this start was asked to open goes to the instance that runs; a start with nothing
        // to open (the desktop's launcher) brings up the running instance's settings.
        if (InstanceChannel::send(socket, handed)) return 0;
        std::fputs("Velmo is already running on this display.\n", stderr);
        return 0;
    }
    auto channel = InstanceChannel::listen(socket);

    VelmoLog& log = VelmoLog::shared();
    auto& defaults = FileDefaults::standard();
    // The vault's one store for the whole run, in place before anything reads the vault.
    ProcessWideOverride<std::shared_ptr<Platform::VaultStore>> vaultStore(
        KeychainVault::sharedStore(), std::make_shared<Platform::LinuxVaultStore>(defaults, log));

    SerialQueue utility;
    {
        QtTaskQueue loopQueue;
        Platform::LinuxProcessLister processes(
            std::map<std::string, std::string>{{ProgramEntry::earlierEditionIdentifier, "zub"}});
        ProgramEntryEnvironment entry{
            .processes = processes,
            .confirm = confirmWithAlert,
            .clock = Time::systemClock(),
            .runLoopUntil =
                [](Time::Nanoseconds until) {
                    auto left = until - Time::systemClock().continuousNow();
                    if (left <= 0) return;
                    QEventLoop slice;
                    QTimer::singleShot(static_cast<int>(left / 1'000'000) + 1, &slice, &QEventLoop::quit);
                    slice.exec();
                },
            .defaults = defaults,
            .targetDomain = std::string(DevicePrefs::applicationDomain),
            .driveRoot = VelmoPaths::cloudDriveRoot(),
            .appSupport = std::nullopt,
            .log = log,
            .utility = utility,
            .preloadVault = [] { KeychainVault::shared().preload(); },
        };
        if (!ProgramEntry::prepare(entry)) return 0;
    }

    // The menu's Quit, the signals and the session's end all quit the same way.
    QuitRequests quitRequests;
    AppDesktop app(log, arguments, quitApplication);
    // From here on a lost X server ends the program in order, whichever connection notices first.
    DisplayLoss displayLoss(app.desktop().connection, log,
                            [&app] { app.delegate().applicationWillTerminate(); });
    TerminationSignal polite(quitApplication);
    std::unique_ptr<DescriptorWatch> channelWatch;
    if (channel) {
        channelWatch = std::make_unique<DescriptorWatch>(channel->descriptor(), [&app, &channel] {
            auto received = channel->receive();
            if (!received) return;
            if (received->empty())
                app.delegate().openSettings();
            else
                app.openURLs(*received);
        });
    }
    app.delegate().applicationDidFinishLaunching();
    // The application entry's Settings action starts the program this way when it is not running.
    if (std::find(arguments.begin(), arguments.end(), "--settings") != arguments.end())
        app.delegate().openSettings();
    app.openURLs(handed);
    QApplication::exec();
    app.delegate().applicationWillTerminate();
    return 0;
}

} // namespace velmo
