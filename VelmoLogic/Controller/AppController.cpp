#include "VelmoLogic/Controller/AppController.h"

#include "Actions/ExtensionActions.h"
#include "Base/JSON.h"
#include "Extension/JSHost.h"
#include "Extension/SnippetParser.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Sense/Classifier/SenseSignalScanner.h"
#include "Sense/Store/SenseStore.h"
#include "Settings/DebugMode.h"
#include "Settings/KeychainVault.h"
#include "Settings/LegacyZubMigrator.h"
#include "Settings/SettingsMerge.h"
#include "Settings/VelmoInfo.h"
#include "Settings/VelmoPaths.h"

#include <algorithm>

namespace velmo {

namespace {

constexpr std::chrono::milliseconds watcherDebounce{500};
constexpr double leftoverAge = 3600;

std::vector<ExtensionPackage> packagesOf(const std::vector<LoadedExtension>& list) {
    std::vector<ExtensionPackage> packages;
    for (const auto& entry : list) {
        if (const auto* package = entry.package()) packages.push_back(*package);
    }
    return packages;
}

} // namespace

AppController::AppController(std::filesystem::path dataRoot, SyncEditGate editGate,
                             std::filesystem::path cloudFolder, AppControllerEnvironment environment)
    : env_(std::move(environment)), life_(std::make_shared<Life>(Life{this})),
      cloudFolder_(std::move(cloudFolder)), panel_(env_.parts.makeBarPanel()),
      demos_({env_.main, env_.screens, *panel_, env_.road ? &env_.road->desktop : nullptr, env_.arguments,
              env_.demos}),
      maker_({env_.main, env_.background, env_.clock, env_.defaults, env_.log, env_.vault,
              env_.requestVaultFlush, env_.maker},
             *this),
      senseNotice_(env_.parts.makeSenseNotice()),
      installs_({env_.main, env_.clock, env_.log, env_.vault, env_.requestVaultFlush, *panel_,
                 env_.road ? &env_.road->pasteboard : nullptr, env_.upkeep.confirmation},
                *this),
      upkeep_({env_.main, env_.background, env_.clock, env_.log, env_.screens, *senseNotice_,
               env_.road ? std::optional<Upkeep::Road>(
                               Upkeep::Road{env_.road->front, env_.road->pasteboard, env_.road->keySender})
                         : std::nullopt,
               env_.upkeep},
              *this) {
    senseRecents_ = loadSenseRecents();
    // The classifier lives below the extension layer and learns from it what a snippet is.
    SenseIntentClassifier::setSnippetTest(
        [](std::string_view text) { return SnippetParser::parse(text, true).has_value(); });
    senseDebugWindow_ = env_.parts.makeSenseDebugWindow();
    if (env_.senseStore) senseLearning = env_.senseStore->loadLearning();
    if (env_.road && env_.road->sense) env_.road->sense->attach(handle());
    dataRoot_ = std::move(dataRoot);
    makeRootParts();
    editGate_ = editGate;
    std::weak_ptr<Life> weak = life_;
    panel_->setOnClosed([weak] {
        auto life = weak.lock();
        if (life && life->controller) life->controller->barClosed();
    });
    if (editGate_.cloudUnavailable) {
        logLine(L10n::logText("sync.unavailableNotice"), "iCloud");
        waitForCloudDrive(cloudFolder_);
        return;
    }
    loadSettings();
    loadExtensions();
    startWatchingDataRoot();
}

AppController::~AppController() {
    life_->controller = nullptr;
    for (TaskHandle* task :
         {&watcherRetryTask_, &cloudWaitTask_, &settingsRetryTask_, &extensionRetryTask_}) {
        cancel(*task);
    }
    stopWatcher();
}

void AppController::makeRootParts() {
    store_ = std::make_unique<SettingsStore>(VelmoPaths::settingsURL(dataRoot_), env_.clock);
    if (env_.settingsPendingCheck) store_->pendingCheck = env_.settingsPendingCheck;
    if (env_.settingsDownloadRequest) store_->requestDownload = env_.settingsDownloadRequest;
    if (env_.settingsSetAside) store_->setAsideFile = env_.settingsSetAside;
    library_ = std::make_unique<ExtensionLibrary>(VelmoPaths::extensionsURL(dataRoot_), env_.stagingParent,
                                                  std::nullopt, env_.runtime);
}

TaskHandle AppController::later(std::chrono::nanoseconds delay, std::function<void(AppController&)> body) {
    std::weak_ptr<Life> weak = life_;
    return env_.main.asyncAfter(delay, [weak, body = std::move(body)] {
        auto life = weak.lock();
        if (life && life->controller) body(*life->controller);
    });
}

void AppController::cancel(TaskHandle& task) {
    if (task.valid()) env_.main.cancel(task);
    task = TaskHandle{};
}

void AppController::notifyExtensionsChanged() {
    if (onExtensionsChanged) onExtensionsChanged();
}

std::optional<std::string> AppController::confirmAndCommit(const StagedInstall& staged, bool ask) {
    return installs_.confirmAndCommit(staged, ask);
}

StoreInstallResult AppController::installStorePackage(const std::filesystem::path& file,
                                                      const StoreEntry& entry) {
    return installs_.installPackage(file, entry);
}

std::vector<std::string> AppController::extensionActionIDs(const std::string& extensionID) const {
    return installs_.extensionActionIDs(extensionID);
}

void AppController::showPasteBar(BarItem button, Rect rect) {
    senseSummon_.reset();
    noteContextChange("focus-paste");
    senseDisplay_ = SenseLevel::full;
    senseFullItems_ = {button};
    panel_->show({std::move(button)}, settings_.showLabels, settings_.appearance, rect);
}

void AppController::logLine(const std::string& message, const std::string& source) {
    env_.log.write(message, source);
}

// MARK: Context and trace

void AppController::noteContextChange(const std::string& reason) {
    ++contextToken_;
    if (isRunning) {
        logLine("실행 중 문맥 변경: " + reason + " (token→" + std::to_string(contextToken_) + ")", "Context");
    }
}

bool AppController::debugEnabled() const {
    return DebugMode::isEnabled(env_.defaults, env_.arguments);
}

void AppController::traceSense(const std::string& line) {
    if (debugEnabled()) senseTrace_.push_back(line);
}

SenseRecents AppController::loadSenseRecents() const {
    // Stored as the JSON text of {"byApp": {app: [action, ...]}}; anything else reads as none.
    auto stored = env_.defaults.value("velmo.sense.recents");
    const auto* text = stored ? stored->stringPayload() : nullptr;
    if (!text) return {};
    auto json = JSON::read(*text);
    if (!json || !json->objectPayload()) return {};
    return SenseRecents::fromJSON(*json).value_or(SenseRecents{});
}

// MARK: Data root and the cloud drive

void AppController::stopWatcher() {
    if (watcher_) watcher_->stop();
    watcher_.reset();
}

void AppController::startWatchingDataRoot() {
    stopWatcher();
    cancel(watcherRetryTask_);
    if (!checkCloudDriveRoot()) return;
    (void)VelmoPaths::ensureDirectory(dataRoot_);
    std::weak_ptr<Life> weak = life_;
    auto watcher = std::make_unique<DirectoryWatcher>(
        dataRoot_, watcherDebounce, env_.main,
        [weak](const DirectoryWatcher::Changes& changes) {
            auto life = weak.lock();
            if (life && life->controller) life->controller->watcherChanged(changes);
        },
        env_.fileEvents);
    watcher->onRootLost = [weak] {
        auto life = weak.lock();
        if (!life || !life->controller) return;
        life->controller->logLine("데이터 루트가 이동·삭제되어 감시를 다시 시작합니다", "iCloud");
        life->controller->startWatchingDataRoot();
    };
    if (watcher->start()) {
        watcher_ = std::move(watcher);
        watcherBackoff_.reset();
        return;
    }
    const std::int64_t pause = watcherBackoff_.next();
    logLine("데이터 루트 감시를 시작하지 못했습니다 — " + std::to_string(pause) + "초 뒤 다시 시도합니다",
            "iCloud");
    watcherRetryTask_ = later(std::chrono::seconds(pause), [root = dataRoot_](AppController& self) {
        self.watcherRetryTask_ = TaskHandle{};
        if (self.watcher_ || self.dataRoot_ != root || self.editGate_.cloudUnavailable) return;
        self.startWatchingDataRoot();
    });
}

void AppController::watcherChanged(const DirectoryWatcher::Changes& changes) {
    extensionBackoff_.reset();
    settingsBackoff_.reset();
    if (changes.count(DirectoryWatcher::Change::settings)) reloadSettingsFromDisk();
    if (changes.count(DirectoryWatcher::Change::extensions)) loadExtensions();
}

bool AppController::checkCloudDriveRoot() {
    if (!VelmoPaths::isInsideCloudDrive(dataRoot_)) return true;
    if (editGate_.cloudUnavailable) return false;
    if (VelmoPaths::isCloudDriveAvailable()) return true;
    stopWatcher();
    cancel(watcherRetryTask_);
    logLine("iCloud Drive가 사라졌습니다 — 저장·설치를 막고 돌아오기를 기다립니다", "iCloud");
    editGate_.cloudUnavailable = true;
    if (onSettingsChanged) onSettingsChanged();
    waitForCloudDrive(dataRoot_);
    return false;
}

void AppController::waitForCloudDrive(std::filesystem::path folder) {
    cancel(cloudWaitTask_);
    // Each look schedules the next one with twice the pause, up to a minute.
    auto look = std::make_shared<std::function<void(AppController&, std::int64_t)>>();
    *look = [folder, weakLook = std::weak_ptr(look)](AppController& self, std::int64_t pause) {
        self.cloudWaitTask_ = TaskHandle{};
        if (!self.editGate_.cloudUnavailable) return;
        if (VelmoPaths::isCloudDriveAvailable()) {
            self.logLine("iCloud Drive가 다시 사용 가능합니다 — 동기화 폴더로 전환합니다", "iCloud");
            // The earlier product's folder may have come back with the drive; what the move
            // gives changes nothing here.
            LegacyZubMigrator::migrateCloudDrive(VelmoPaths::cloudDriveRoot());
            self.switchDataRoot(folder);
            return;
        }
        const std::int64_t nextPause = std::min<std::int64_t>(pause * 2, RetryBackoff::maxSeconds);
        auto again = weakLook.lock();
        if (!again) return;
        self.cloudWaitTask_ = self.later(std::chrono::seconds(nextPause),
                                         [again, nextPause](AppController& me) { (*again)(me, nextPause); });
    };
    cloudWaitTask_ = later(std::chrono::seconds(2), [look](AppController& self) { (*look)(self, 2); });
}

void AppController::switchDataRoot(std::filesystem::path root) {
    cancel(cloudWaitTask_);
    const bool wasUnavailable = editGate_.cloudUnavailable;
    editGate_.cloudUnavailable = false;
    if (wasUnavailable && onSettingsChanged) onSettingsChanged();
    upkeep_.cancelAutoCopy();
    noteContextChange("dataRoot");
    panel_->dismiss();
    library_->retireAll();
    dataRoot_ = std::move(root);
    makeRootParts();
    upkeep_.resetHealth();
    cancel(extensionRetryTask_);
    startWatchingDataRoot();
    loadSettings();
    extensions_.clear();
    maker_.forgetEditable();
    extensionItems_.clear();
    loadedDiscardCounts_.clear();
    lastExtensionSignature_.clear();
    if (onExtensionsChanged) onExtensionsChanged();
    if (onSettingsChanged) onSettingsChanged();
    loadExtensions();
}

bool AppController::editsBlocked(bool alert, const std::string& title) {
    (void)checkCloudDriveRoot();
    auto message = editGate_.blockMessage();
    if (!message) return false;
    logLine("편집 차단: " + *message, "iCloud");
    if (alert) presentError(ExtensionLoadError::invalidText(*message), title);
    return true;
}

// MARK: Settings

void AppController::loadSettings() {
    cancel(settingsRetryTask_);
    const bool pending = store_->isPending();
    if (pending) {
        store_->requestDownload(store_->url());
        settings_ = VelmoSettings();
        logLine("settings.json을 iCloud에서 내려받는 중입니다", "iCloud");
        scheduleSettingsRetry();
        return;
    }
    settings_ = store_->load();
}

void AppController::settingsLoadedFromFile(VelmoSettings record) {
    settings_ = std::move(record);
    if (!settings_.enabled) {
        noteContextChange("disabled");
        panel_->dismiss();
    }
    refreshSearchChoices();
    if (onSettingsChanged) onSettingsChanged();
}

void AppController::reloadSettingsFromDisk() {
    if (store_->isOwnWrite()) return;
    auto result = store_->loadExternal();
    if (auto* failed = std::get_if<SettingsStore::Failed>(&result)) {
        logLine(failed->message() + " — 현재 설정을 유지합니다", "iCloud");
    } else if (auto* loaded = std::get_if<SettingsStore::Loaded>(&result)) {
        if (loaded->settings == settings_) return;
        settingsLoadedFromFile(std::move(loaded->settings));
    } else {
        scheduleSettingsRetry();
    }
}

void AppController::scheduleSettingsRetry() {
    cancel(settingsRetryTask_);
    // The wait keeps looking at the same file even when the data root changes meanwhile.
    auto look = std::make_shared<std::function<void(AppController&)>>();
    *look = [store = *store_, weakLook = std::weak_ptr(look)](AppController& self) mutable {
        self.settingsRetryTask_ = TaskHandle{};
        if (!store.isPending()) {
            self.settingsBackoff_.reset();
            self.applySettingsAfterDownload(store.url());
            return;
        }
        store.requestDownload(store.url());
        auto again = weakLook.lock();
        if (!again) return;
        const std::int64_t pause = self.settingsBackoff_.next();
        self.settingsRetryTask_ =
            self.later(std::chrono::seconds(pause), [again](AppController& me) { (*again)(me); });
    };
    if (!store_->isPending()) {
        settingsRetryTask_ =
            later(std::chrono::nanoseconds(0), [look](AppController& self) { (*look)(self); });
        return;
    }
    const std::int64_t pause = settingsBackoff_.next();
    settingsRetryTask_ = later(std::chrono::seconds(pause), [look](AppController& self) { (*look)(self); });
}

void AppController::applySettingsAfterDownload(const std::filesystem::path& url) {
    if (store_->url() != url) return;
    auto result = store_->loadExternal();
    if (auto* failed = std::get_if<SettingsStore::Failed>(&result)) {
        logLine(failed->message() + " — 기본 설정을 유지합니다", "iCloud");
    } else if (auto* loaded = std::get_if<SettingsStore::Loaded>(&result)) {
        settingsLoadedFromFile(std::move(loaded->settings));
    } else {
        scheduleSettingsRetry();
    }
}

bool AppController::saveSettings(const VelmoSettings& edited) {
    if (editsBlocked(false, L10n::t("alert.editsBlocked"))) {
        const std::string text =
            L10n::f("settings.rejected.blocked", {editGate_.blockMessage().value_or("")});
        if (onSettingsChanged) onSettingsChanged();
        if (onEditRejected) onEditRejected(text);
        return false;
    }
    if (edited == settings_) return true;
    VelmoSettings target = edited;
    if (!store_->isOwnWrite()) {
        auto latest = store_->loadExternal();
        if (auto* loaded = std::get_if<SettingsStore::Loaded>(&latest)) {
            target = SettingsMerge::applyEdit(settings_, edited, loaded->settings);
        } else if (auto* failed = std::get_if<SettingsStore::Failed>(&latest);
                   failed && failed->undecodable) {
            // Someone else wrote a file that does not decode: keep it before anything is written
            // over it. When it cannot be kept, the store refuses the save below.
            store_->setAsideUndecodable();
        }
    }
    const VelmoSettings fileRecord = target.removingSecrets(packagesOf(extensions_));
    auto saved = store_->save(fileRecord);
    if (!saved) {
        const std::string message = errorMessage(saved.error());
        logLine("설정 저장 실패: " + message, "iCloud");
        const std::string text = L10n::f("settings.rejected.saveFailed", {message});
        if (onSettingsChanged) onSettingsChanged();
        if (onEditRejected) onEditRejected(text);
        return false;
    }
    settings_ = target;
    if (onEditRejected) onEditRejected(std::nullopt);
    if (!(target == edited)) {
        env_.main.async([weak = std::weak_ptr<Life>(life_)] {
            auto life = weak.lock();
            if (life && life->controller && life->controller->onSettingsChanged)
                life->controller->onSettingsChanged();
        });
    }
    if (!target.enabled) {
        noteContextChange("settings-off");
        panel_->dismiss();
    }
    return true;
}

// MARK: Extensions

void AppController::loadExtensions() {
    cancel(extensionRetryTask_);
    const std::int64_t epoch = ++loadEpoch_;
    struct Result {
        std::vector<std::string> recovered;
        std::vector<LoadedExtension> loaded;
        std::string signature;
    };
    auto library = std::make_shared<ExtensionLibrary>(*library_);
    const auto languages = L10n::extensionLanguages();
    std::weak_ptr<Life> weak = life_;
    TaskQueue& main = env_.main;
    const Time::Clock& clock = env_.clock;
    env_.background.async([library, languages, epoch, weak, &main, &clock] {
        auto result = std::make_shared<Result>();
        result->recovered = library->recoverLeftovers(leftoverAge, clock.now());
        result->loaded = library->loadAll(languages);
        result->signature = ExtensionLibrary::stateSignature(result->loaded);
        main.async([library, result, epoch, weak] {
            auto life = weak.lock();
            if (!life || !life->controller) return;
            AppController& self = *life->controller;
            if (self.library_->root() != library->root() || self.loadEpoch_ != epoch) return;
            if (result->signature != self.lastExtensionSignature_) {
                for (const auto& line : result->recovered)
                    self.logLine(line, "Extensions");
                self.applyLoadedExtensions(result->loaded, true);
                self.lastExtensionSignature_ = result->signature;
            }
            const bool syncing = std::any_of(result->loaded.begin(), result->loaded.end(),
                                             [](const LoadedExtension& entry) { return entry.isSyncing; });
            if (syncing || self.library_->isRootPending(true)) {
                const std::int64_t pause = self.extensionBackoff_.next();
                self.extensionRetryTask_ = self.later(std::chrono::seconds(pause), [](AppController& me) {
                    me.extensionRetryTask_ = TaskHandle{};
                    me.loadExtensions();
                });
            } else {
                self.extensionBackoff_.reset();
            }
        });
    });
}

void AppController::reloadExtensionsNow() {
    for (const auto& line : library_->recoverLeftovers(leftoverAge, env_.clock.now()))
        logLine(line, "Extensions");
    applyLoadedExtensions(library_->loadAll(L10n::extensionLanguages()), false);
}

void AppController::applyLoadedExtensions(const std::vector<LoadedExtension>& loaded, bool keepHealth) {
    ++loadEpoch_;
    rawLoaded_ = loaded;
    extensions_ = localizedExtensions(loaded);
    maker_.forgetEditable();
    std::vector<std::shared_ptr<const ExtensionPackage>> packages;
    std::vector<std::string> identifiers;
    for (const auto& entry : extensions_) {
        if (const auto* package = entry.package()) {
            packages.push_back(std::make_shared<const ExtensionPackage>(*package));
            identifiers.push_back(package->identifier);
        }
    }
    extensionItems_ = ExtensionActions::items(packages);
    std::sort(identifiers.begin(), identifiers.end());
    if (identifiers != lastLoggedExtensionIDs_) {
        lastLoggedExtensionIDs_ = identifiers;
        std::string joined;
        for (const auto& identifier : identifiers)
            joined += (joined.empty() ? "" : ", ") + identifier;
        logLine("적재한 확장 " + std::to_string(identifiers.size()) + "개, 액션 " +
                    std::to_string(extensionItems_.size()) + "개: " + joined,
                "Extensions");
    }
    if (!extensionsLoadedOnce_) {
        startStoreNamesWarmUp();
        KeychainVault* vault = &env_.vault;
        DefaultsStore* defaults = &env_.defaults;
        env_.background.async(
            [vault, defaults, secrets = packagesOf(extensions_), flush = env_.requestVaultFlush] {
                vault->migrateExtensionSecrets(
                    secrets, *defaults, flush ? flush : [] {});
            });
    }
    extensionsLoadedOnce_ = true;
    loadedDiscardCounts_.clear();
    for (const auto& entry : extensions_) {
        if (const auto* package = entry.package(); package && package->jsHost) {
            loadedDiscardCounts_.emplace(package->identifier, entry.discardCountAtLoad);
        }
    }
    if (!keepHealth) upkeep_.forgetPaused();
    for (const auto& entry : extensions_) {
        if (entry.isSyncing || entry.package()) continue;
        logLine("로딩 실패: " + entry.result().error().description(), entry.directory.filename().string());
    }
    refreshSearchChoices();
    if (onExtensionsChanged) onExtensionsChanged();
}

std::vector<LoadedExtension> AppController::localizedExtensions(const std::vector<LoadedExtension>& loaded) {
    const ExtensionNames& names = cachedStoreNames();
    const std::string language(rawValue(Localizer::shared().language()));
    std::vector<LoadedExtension> result;
    result.reserve(loaded.size());
    for (const auto& entry : loaded) {
        const auto* package = entry.package();
        if (!package) {
            result.push_back(entry);
            continue;
        }
        std::optional<std::string> shortcode;
        if (auto install = settings_.storeInstalls.find(package->identifier);
            install != settings_.storeInstalls.end()) {
            shortcode = install->second.shortcode;
        }
        result.emplace_back(entry.directory,
                            LoadedExtension::Result(names.localized(*package, shortcode, language)),
                            entry.discardCountAtLoad, entry.isSyncing);
    }
    return result;
}

void AppController::barClosed() {
    if (env_.road && road().sense) road().sense->barClosed();
    scheduleDynamicRelease();
}

void AppController::scheduleDynamicRelease() {
    if (!releasePolicy.shouldReleaseOnClose()) return;
    std::vector<std::pair<std::shared_ptr<JSHost>, std::int64_t>> hosts;
    for (const auto& entry : extensions_) {
        const auto* package = entry.package();
        if (package && package->jsHost && hasDynamicEntitlement(*package))
            hosts.emplace_back(package->jsHost, package->jsHost->populationMark());
    }
    if (hosts.empty()) return;
    auto done = std::make_shared<TaskCompletion>();
    std::shared_ptr<TaskCompletion> previous = std::exchange(releaseTask_, done);
    TaskQueue& background = env_.background;
    auto release = [&background, hosts = std::move(hosts), done] {
        background.async([hosts, done] {
            // A host that populated again since the marks were read keeps its lists.
            for (const auto& [host, mark] : hosts)
                host->releaseDynamic(mark);
            done->finish();
        });
    };
    // Each release starts once the one before it has finished.
    if (previous)
        previous->whenFinished(std::move(release));
    else
        release();
}

// MARK: Sense growth and habits

SenseGrowthSnapshot AppController::senseGrowthSnapshot() const {
    if (!env_.senseStore) return {};
    const std::string locale = L10n::locale();
    std::string language = locale.substr(0, locale.find_first_of("_-"));
    if (language.empty()) language = "en";
    return env_.senseStore->growthSnapshot(language);
}

bool AppController::acceptSenseProposal(std::int64_t id) {
    const bool accepted = env_.senseStore && env_.senseStore->acceptProposal(id);
    logLine("센스 제안 " + std::to_string(id) + " 받아들이기: " + (accepted ? "더함" : "실패"), "Velmo");
    return accepted;
}

std::optional<AppController::HabitLookup>
AppController::habitLookup(bool learn, const SenseSignature& signature, Time::SystemTime now) const {
    if (!learn) return std::nullopt;
    return HabitLookup([learning = senseLearning, signature, now](const std::string& actionID) {
        return learning.habit(signature, actionID, now);
    });
}

} // namespace velmo
