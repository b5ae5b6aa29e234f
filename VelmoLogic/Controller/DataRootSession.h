#pragma once

// The data root the program works in, and what it holds: the settings and the extensions. The
// session loads both, follows changes made by hand or on another device, waits for the cloud drive
// when the data root lives there and the drive is gone (refusing edits meanwhile), retries what is
// still downloading, and merges every settings edit onto the newest file with secrets kept out.
//
// Thread contract: main thread only. Work that waits runs on the main queue and does nothing once
// the session is gone. Loading extensions runs on the background queue and comes back to the main
// queue with its result.

#include "Actions/ActionItem.h"
#include "Base/Defaults.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Base/VelmoLog.h"
#include "Extension/ExtensionLoadError.h"
#include "Extension/ExtensionNames.h"
#include "Library/ExtensionLibrary.h"
#include "Library/LoadedExtension.h"
#include "Platform/FileEvents.h"
#include "Settings/SettingsStore.h"
#include "Settings/VelmoSettings.h"
#include "Sync/DirectoryWatcher.h"
#include "Sync/RetryBackoff.h"
#include "Sync/SyncEditGate.h"
#include "VelmoLogic/Controller/ControllerPorts.h"
#include "VelmoLogic/Controller/DataRootPort.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmo {

class JSRuntime;
class KeychainVault;

// What the session tells the rest of the program. Called on the main thread, never during
// construction.
class DataRootListener {
public:
    virtual ~DataRootListener() = default;
    virtual void notifySettingsChanged() = 0;
    virtual void notifyExtensionsChanged() = 0;
    // An edit was refused (the text says why) or went through (none).
    virtual void editRejected(const std::optional<std::string>& text) = 0;
    // The settings switched the program off (`reason` names how): the bar goes.
    virtual void switchedOff(const std::string& reason) = 0;
    // The data root's settings were read and its extensions are read next: what the settings
    // switch on that the extensions' reading depends on is made ready now.
    virtual void settingsRead() = 0;
    // Settings read from the file replaced the ones in effect.
    virtual void settingsReloaded() = 0;
    // A new list of extensions is in effect; `keepHealth`: paused extensions stay paused.
    virtual void extensionsReloaded(bool keepHealth) = 0;
    // The session is about to leave its data root for another: what belongs to the old one goes.
    virtual void leavingDataRoot() = 0;
};

// An error of the data root: a package that failed to load, install or go, or a settings file
// that could not be written.
using DataRootError = std::variant<ExtensionLoadError, SettingsSaveError>;
// The error as a log line gives it.
std::string dataRootErrorMessage(const DataRootError& error);

class DataRootSession : public DataRootPort {
public:
    // Every reference must outlive the session.
    struct Environment {
        TaskQueue& main;
        TaskQueue& background;
        const Time::Clock& clock;
        DefaultsStore& defaults;
        VelmoLog& log;
        Platform::FileEvents& fileEvents;
        AlertPresenter& alerts;
        StoreIndexSource& storeIndex;
        KeychainVault& vault;
        // Makes the hosts of JavaScript packages; without one such packages do not load.
        std::shared_ptr<const JSRuntime> runtime;
        // Where installs are staged.
        std::filesystem::path stagingParent;
        // Asks for the vault to be written after secrets moved into it.
        std::function<void()> requestVaultFlush;
        // Whether the settings file is still only in the cloud drive, and the request to download
        // it; empty means the settings store's own.
        SettingsStore::PendingCheck settingsPendingCheck;
        SettingsStore::DownloadRequest settingsDownloadRequest;
        // How an undecodable settings file is kept aside; empty means the settings store's own.
        SettingsStore::SetAsideFile settingsSetAside;
    };
    DataRootSession(std::filesystem::path dataRoot, SyncEditGate editGate, Environment environment,
                    DataRootListener& listener);
    ~DataRootSession() override;
    DataRootSession(const DataRootSession&) = delete;
    DataRootSession& operator=(const DataRootSession&) = delete;

    // Loads and watches the data root, or, when the gate says the cloud drive is gone, waits for it
    // and then switches to `cloudFolder`.
    void start(const std::filesystem::path& cloudFolder);

    const std::filesystem::path& dataRoot() const { return dataRoot_; }
    const VelmoSettings& settings() const override { return settings_; }
    const SyncEditGate& editGate() const override { return editGate_; }
    const std::vector<LoadedExtension>& extensions() const override { return extensions_; }
    const std::vector<ActionItem>& extensionItems() const override { return extensionItems_; }
    const ExtensionLibrary& library() const override { return *library_; }
    // The environments thrown away per extension identifier when the current load was made.
    const std::map<std::string, std::int64_t>& discardCounts() const override { return loadedDiscardCounts_; }
    bool isWatching() const { return watcher_ != nullptr; }
    std::int64_t loadEpoch() const override { return loadEpoch_; }
    const RetryBackoff& watcherBackoff() const { return watcherBackoff_; }
    const RetryBackoff& settingsBackoff() const { return settingsBackoff_; }

    // Data root and the cloud drive.
    void startWatchingDataRoot();
    bool checkCloudDriveRoot();
    void waitForCloudDrive(std::filesystem::path folder);
    void switchDataRoot(std::filesystem::path root);
    bool editsBlocked(bool alert, const std::string& title) override;
    // The switch of the data root marks the gate busy while it runs; whether the flag changed.
    bool setEditGateBusy(bool busy) {
        const bool changed = editGate_.busy != busy;
        editGate_.busy = busy;
        return changed;
    }

    // Settings.
    void reloadSettingsFromDisk();
    bool saveSettings(const VelmoSettings& edited) override;

    // Extensions.
    void loadExtensions();
    void reloadExtensionsNow() override;
    // Reads the extensions again when the intent catalogue changed since they were last read: a
    // package keeps only the intents the catalogue knew as it was read. Nothing before the first
    // read.
    void intentCatalogueChanged();
    void applyLoadedExtensions(const std::vector<LoadedExtension>& loaded, bool keepHealth) override;
    const ExtensionNames& cachedStoreNames() override;
    void refreshStoreNames();

    // Shows the error in an alert under `title`.
    void presentError(const ExtensionLoadError& error, const std::string& title) override;
    std::string errorText(const ExtensionLoadError& error) const override {
        return dataRootErrorMessage(error);
    }

private:
    struct Life {
        DataRootSession* session;
    };
    // Runs `body` on the main queue after `delay` while the session exists.
    TaskHandle later(std::chrono::nanoseconds delay, std::function<void(DataRootSession&)> body);
    void cancel(TaskHandle& task);
    void logLine(const std::string& message, const std::string& source);
    void makeRootParts();
    void stopWatcher();
    void loadSettings();
    void scheduleSettingsRetry();
    void applySettingsAfterDownload(const std::filesystem::path& url);
    void settingsLoadedFromFile(VelmoSettings record);

    Environment env_;
    DataRootListener& listener_;
    std::shared_ptr<Life> life_;

    std::filesystem::path dataRoot_;
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<ExtensionLibrary> library_;
    VelmoSettings settings_;
    SyncEditGate editGate_;

    std::vector<LoadedExtension> extensions_;
    std::vector<LoadedExtension> rawLoaded_;
    std::vector<ActionItem> extensionItems_;
    std::optional<ExtensionNames> storeNames_;
    std::int64_t loadEpoch_ = 0;
    bool extensionsLoadedOnce_ = false;
    std::string lastExtensionSignature_;
    // The catalogue's generation as the extensions were last read.
    std::optional<std::uint64_t> intentsReadUnder_;
    std::vector<std::string> lastLoggedExtensionIDs_;
    std::map<std::string, std::int64_t> loadedDiscardCounts_;

    std::unique_ptr<DirectoryWatcher> watcher_;
    RetryBackoff watcherBackoff_;
    TaskHandle watcherRetryTask_;
    TaskHandle cloudWaitTask_;
    RetryBackoff settingsBackoff_;
    TaskHandle settingsRetryTask_;
    RetryBackoff extensionBackoff_;
    TaskHandle extensionRetryTask_;
};

} // namespace velmo
