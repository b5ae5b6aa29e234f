#include "VelmoLogic/Controller/DataRootSession.h"

#include "Actions/ExtensionActions.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Sense/Classifier/SenseIntentCatalog.h"
#include "Settings/KeychainVault.h"
#include "Settings/LegacyZubMigrator.h"
#include "Settings/SettingsMerge.h"
#include "Settings/VelmoPaths.h"

#include <algorithm>

namespace velmo {

namespace {

constexpr std::chrono::milliseconds watcherDebounce{500};
constexpr double leftoverAge = 3600;
constexpr std::chrono::hours storeNamesFreshness{24};

std::vector<ExtensionPackage> packagesOf(const std::vector<LoadedExtension>& list) {
    std::vector<ExtensionPackage> packages;
    for (const auto& entry : list) {
        if (const auto* package = entry.package()) packages.push_back(*package);
    }
    return packages;
}

void titlesOf(const ExtensionAction& action, std::vector<std::string>& into) {
    into.push_back(action.title);
    for (const auto& child : action.submenu)
        titlesOf(child, into);
}

// Per entry: the package's name and its action titles depth first; nothing for a failed entry.
std::vector<std::vector<std::string>> titleLists(const std::vector<LoadedExtension>& list) {
    std::vector<std::vector<std::string>> lists;
    for (const auto& entry : list) {
        std::vector<std::string> titles;
        if (const auto* package = entry.package()) {
            titles.push_back(package->name);
            for (const auto& action : package->actions)
                titlesOf(action, titles);
        }
        lists.push_back(std::move(titles));
    }
    return lists;
}

// The loaded extensions with their names and titles in the interface language, from the store's
// names where the package came from the store.
std::vector<LoadedExtension> localizedExtensions(const std::vector<LoadedExtension>& loaded,
                                                 const ExtensionNames& names, const VelmoSettings& settings) {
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
        if (auto install = settings.storeInstalls.find(package->identifier);
            install != settings.storeInstalls.end()) {
            shortcode = install->second.shortcode;
        }
        result.emplace_back(entry.directory,
                            LoadedExtension::Result(names.localized(*package, shortcode, language)),
                            entry.discardCountAtLoad, entry.isSyncing);
    }
    return result;
}

// Fetches the store's index in the background unless the cached one is fresh and carries names;
// `fetched` runs on the main queue after a fetch.
void warmUpStoreNames(StoreIndexSource& source, const Time::Clock& clock, TaskQueue& main,
                      TaskQueue& background, std::function<void()> fetched) {
    background.async([&source, &clock, &main, fetched = std::move(fetched)] {
        if (auto cached = source.cachedIndex()) {
            const bool fresh = clock.now() - cached->fetchedAt < storeNamesFreshness;
            const bool named =
                std::any_of(cached->entries.begin(), cached->entries.end(),
                            [](const StoreEntry& entry) { return entry.names && !entry.names->empty(); });
            if (fresh && named) return;
        }
        source.fetchIndex();
        main.async(fetched);
    });
}

} // namespace

DataRootSession::DataRootSession(std::filesystem::path dataRoot, SyncEditGate editGate,
                                 Environment environment, DataRootListener& listener)
    : env_(std::move(environment)), listener_(listener), life_(std::make_shared<Life>(Life{this})),
      dataRoot_(std::move(dataRoot)), editGate_(editGate) {
    makeRootParts();
}

DataRootSession::~DataRootSession() {
    life_->session = nullptr;
    for (TaskHandle* task :
         {&watcherRetryTask_, &cloudWaitTask_, &settingsRetryTask_, &extensionRetryTask_}) {
        cancel(*task);
    }
    stopWatcher();
}

void DataRootSession::start(const std::filesystem::path& cloudFolder) {
    if (editGate_.cloudUnavailable) {
        logLine(L10n::logText("sync.unavailableNotice"), "iCloud");
        waitForCloudDrive(cloudFolder);
        return;
    }
    loadSettings();
    listener_.settingsRead();
    loadExtensions();
    startWatchingDataRoot();
}

void DataRootSession::makeRootParts() {
    store_ = std::make_unique<SettingsStore>(VelmoPaths::settingsURL(dataRoot_), env_.clock);
    if (env_.settingsPendingCheck) store_->pendingCheck = env_.settingsPendingCheck;
    if (env_.settingsDownloadRequest) store_->requestDownload = env_.settingsDownloadRequest;
    if (env_.settingsSetAside) store_->setAsideFile = env_.settingsSetAside;
    library_ = std::make_unique<ExtensionLibrary>(VelmoPaths::extensionsURL(dataRoot_), env_.stagingParent,
                                                  std::nullopt, env_.runtime);
}

TaskHandle DataRootSession::later(std::chrono::nanoseconds delay,
                                  std::function<void(DataRootSession&)> body) {
    std::weak_ptr<Life> weak = life_;
    return env_.main.asyncAfter(delay, [weak, body = std::move(body)] {
        auto life = weak.lock();
        if (life && life->session) body(*life->session);
    });
}

void DataRootSession::cancel(TaskHandle& task) {
    if (task.valid()) env_.main.cancel(task);
    task = TaskHandle{};
}

void DataRootSession::logLine(const std::string& message, const std::string& source) {
    env_.log.write(message, source);
}

// MARK: Data root and the cloud drive

void DataRootSession::stopWatcher() {
    if (watcher_) watcher_->stop();
    watcher_.reset();
}

void DataRootSession::startWatchingDataRoot() {
    stopWatcher();
    cancel(watcherRetryTask_);
    if (!checkCloudDriveRoot()) return;
    (void)VelmoPaths::ensureDirectory(dataRoot_);
    std::weak_ptr<Life> weak = life_;
    auto watcher = std::make_unique<DirectoryWatcher>(
        dataRoot_, watcherDebounce, env_.main,
        [weak](const DirectoryWatcher::Changes& changes) {
            auto life = weak.lock();
            if (!life || !life->session) return;
            auto& self = *life->session;
            self.extensionBackoff_.reset();
            self.settingsBackoff_.reset();
            if (changes.count(DirectoryWatcher::Change::settings)) self.reloadSettingsFromDisk();
            if (changes.count(DirectoryWatcher::Change::extensions)) self.loadExtensions();
        },
        env_.fileEvents);
    watcher->onRootLost = [weak] {
        auto life = weak.lock();
        if (!life || !life->session) return;
        life->session->logLine("데이터 루트가 이동·삭제되어 감시를 다시 시작합니다", "iCloud");
        life->session->startWatchingDataRoot();
    };
    if (watcher->start()) {
        watcher_ = std::move(watcher);
        watcherBackoff_.reset();
        return;
    }
    const std::int64_t pause = watcherBackoff_.next();
    logLine("데이터 루트 감시를 시작하지 못했습니다 — " + std::to_string(pause) + "초 뒤 다시 시도합니다",
            "iCloud");
    watcherRetryTask_ = later(std::chrono::seconds(pause), [root = dataRoot_](DataRootSession& self) {
        self.watcherRetryTask_ = TaskHandle{};
        if (self.watcher_ || self.dataRoot_ != root || self.editGate_.cloudUnavailable) return;
        self.startWatchingDataRoot();
    });
}

bool DataRootSession::checkCloudDriveRoot() {
    if (!VelmoPaths::isInsideCloudDrive(dataRoot_)) return true;
    if (editGate_.cloudUnavailable) return false;
    if (VelmoPaths::isCloudDriveAvailable()) return true;
    stopWatcher();
    cancel(watcherRetryTask_);
    logLine("iCloud Drive가 사라졌습니다 — 저장·설치를 막고 돌아오기를 기다립니다", "iCloud");
    editGate_.cloudUnavailable = true;
    listener_.notifySettingsChanged();
    waitForCloudDrive(dataRoot_);
    return false;
}

void DataRootSession::waitForCloudDrive(std::filesystem::path folder) {
    cancel(cloudWaitTask_);
    // Each look schedules the next one with twice the pause, up to a minute.
    auto look = std::make_shared<std::function<void(DataRootSession&, std::int64_t)>>();
    *look = [folder, weakLook = std::weak_ptr(look)](DataRootSession& self, std::int64_t pause) {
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
        self.cloudWaitTask_ =
            self.later(std::chrono::seconds(nextPause),
                       [again, nextPause](DataRootSession& me) { (*again)(me, nextPause); });
    };
    cloudWaitTask_ = later(std::chrono::seconds(2), [look](DataRootSession& self) { (*look)(self, 2); });
}

void DataRootSession::switchDataRoot(std::filesystem::path root) {
    cancel(cloudWaitTask_);
    const bool wasUnavailable = editGate_.cloudUnavailable;
    editGate_.cloudUnavailable = false;
    if (wasUnavailable) listener_.notifySettingsChanged();
    listener_.leavingDataRoot();
    library_->retireAll();
    dataRoot_ = std::move(root);
    makeRootParts();
    cancel(extensionRetryTask_);
    startWatchingDataRoot();
    loadSettings();
    extensions_.clear();
    extensionItems_.clear();
    loadedDiscardCounts_.clear();
    lastExtensionSignature_.clear();
    listener_.notifyExtensionsChanged();
    listener_.notifySettingsChanged();
    listener_.settingsRead();
    loadExtensions();
}

bool DataRootSession::editsBlocked(bool alert, const std::string& title) {
    (void)checkCloudDriveRoot();
    auto message = editGate_.blockMessage();
    if (!message) return false;
    logLine("편집 차단: " + *message, "iCloud");
    if (alert) presentError(ExtensionLoadError::invalidText(*message), title);
    return true;
}

// MARK: Settings

void DataRootSession::loadSettings() {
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

void DataRootSession::settingsLoadedFromFile(VelmoSettings record) {
    settings_ = std::move(record);
    if (!settings_.enabled) listener_.switchedOff("disabled");
    listener_.settingsReloaded();
}

void DataRootSession::reloadSettingsFromDisk() {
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

void DataRootSession::scheduleSettingsRetry() {
    cancel(settingsRetryTask_);
    // The wait keeps looking at the same file even when the data root changes meanwhile.
    auto look = std::make_shared<std::function<void(DataRootSession&)>>();
    *look = [store = *store_, weakLook = std::weak_ptr(look)](DataRootSession& self) mutable {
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
            self.later(std::chrono::seconds(pause), [again](DataRootSession& me) { (*again)(me); });
    };
    if (!store_->isPending()) {
        settingsRetryTask_ =
            later(std::chrono::nanoseconds(0), [look](DataRootSession& self) { (*look)(self); });
        return;
    }
    const std::int64_t pause = settingsBackoff_.next();
    settingsRetryTask_ = later(std::chrono::seconds(pause), [look](DataRootSession& self) { (*look)(self); });
}

void DataRootSession::applySettingsAfterDownload(const std::filesystem::path& url) {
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

bool DataRootSession::saveSettings(const VelmoSettings& edited) {
    if (editsBlocked(false, L10n::t("alert.editsBlocked"))) {
        const std::string text =
            L10n::f("settings.rejected.blocked", {editGate_.blockMessage().value_or("")});
        listener_.notifySettingsChanged();
        listener_.editRejected(text);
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
        const std::string message = dataRootErrorMessage(saved.error());
        logLine("설정 저장 실패: " + message, "iCloud");
        const std::string text = L10n::f("settings.rejected.saveFailed", {message});
        listener_.notifySettingsChanged();
        listener_.editRejected(text);
        return false;
    }
    settings_ = target;
    listener_.editRejected(std::nullopt);
    if (!(target == edited)) {
        env_.main.async([weak = std::weak_ptr<Life>(life_)] {
            auto life = weak.lock();
            if (life && life->session) life->session->listener_.notifySettingsChanged();
        });
    }
    if (!target.enabled) listener_.switchedOff("settings-off");
    return true;
}

// MARK: Extensions

void DataRootSession::loadExtensions() {
    cancel(extensionRetryTask_);
    intentsReadUnder_ = SenseIntentCatalog::generation();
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
            if (!life || !life->session) return;
            DataRootSession& self = *life->session;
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
                self.extensionRetryTask_ = self.later(std::chrono::seconds(pause), [](DataRootSession& me) {
                    me.extensionRetryTask_ = TaskHandle{};
                    me.loadExtensions();
                });
            } else {
                self.extensionBackoff_.reset();
            }
        });
    });
}

void DataRootSession::intentCatalogueChanged() {
    if (intentsReadUnder_ && *intentsReadUnder_ != SenseIntentCatalog::generation()) loadExtensions();
}

void DataRootSession::reloadExtensionsNow() {
    intentsReadUnder_ = SenseIntentCatalog::generation();
    for (const auto& line : library_->recoverLeftovers(leftoverAge, env_.clock.now()))
        logLine(line, "Extensions");
    applyLoadedExtensions(library_->loadAll(L10n::extensionLanguages()), false);
}

void DataRootSession::applyLoadedExtensions(const std::vector<LoadedExtension>& loaded, bool keepHealth) {
    ++loadEpoch_;
    rawLoaded_ = loaded;
    extensions_ = localizedExtensions(loaded, cachedStoreNames(), settings_);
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
        warmUpStoreNames(env_.storeIndex, env_.clock, env_.main, env_.background,
                         [weak = std::weak_ptr<Life>(life_)] {
                             auto life = weak.lock();
                             if (life && life->session) life->session->refreshStoreNames();
                         });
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
    for (const auto& entry : extensions_) {
        if (entry.isSyncing || entry.package()) continue;
        logLine("로딩 실패: " + entry.result().error().description(), entry.directory.filename().string());
    }
    listener_.extensionsReloaded(keepHealth);
}

// MARK: Store names

const ExtensionNames& DataRootSession::cachedStoreNames() {
    if (!storeNames_) {
        auto index = env_.storeIndex.cachedIndex();
        storeNames_.emplace(index ? index->entries : std::vector<StoreEntry>{});
    }
    return *storeNames_;
}

void DataRootSession::refreshStoreNames() {
    storeNames_.reset();
    if (!extensionsLoadedOnce_) return;
    const auto before = titleLists(extensions_);
    const auto after = titleLists(localizedExtensions(rawLoaded_, cachedStoreNames(), settings_));
    if (before != after) applyLoadedExtensions(rawLoaded_, true);
}

// MARK: Errors

std::string dataRootErrorMessage(const DataRootError& error) {
    if (const auto* load = std::get_if<ExtensionLoadError>(&error)) {
        if (load->kind == ExtensionLoadError::Kind::noConfig)
            return L10n::logText("error.extension.noConfig");
        return load->description();
    }
    const auto& save = std::get<SettingsSaveError>(error);
    if (const auto* file = std::get_if<FileError>(&save)) return file->description;
    switch (std::get<SettingsStoreError>(save)) {
    case SettingsStoreError::pendingCloudDownload:
        return L10n::t("error.settings.pendingDownload");
    case SettingsStoreError::corruptOriginalPreserved:
        return L10n::t("error.settings.corruptPreserved");
    case SettingsStoreError::unreadableOriginal:
        return L10n::t("error.settings.unreadable");
    }
    return {};
}

void DataRootSession::presentError(const ExtensionLoadError& error, const std::string& title) {
    env_.alerts.present(title, error.description());
}

} // namespace velmo
