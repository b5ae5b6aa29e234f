#pragma once

// The owner of the program's services and of the state they share: the data root's session
// (settings and extensions), the selection road and the bar's clicks, the run director, the
// installs, the upkeep, the maker's flows and the demonstrations, each over the one application
// state (`AppState`). The controller makes them in the order they depend on each other, handing
// each its siblings; the runs and the bar's clicks need each other, and the clicks attach
// themselves to the runs as their bar. It listens to the data root's session, owns sense mode's
// debug mode, learning and log, and attaches the sense road to what it drives.
//
// Thread contract: main thread only. Work that waits runs on the main queue given at construction
// and holds the controller (or its service) weakly: once it is gone it does nothing. Loading
// extensions runs on the background queue and comes back to the main queue with its result.

#include "Actions/ActionItem.h"
#include "Actions/ActionKindRunner.h"
#include "Actions/BuiltinRunner.h"
#include "Actions/DynamicPopulation.h"
#include "Actions/DynamicReleasePolicy.h"
#include "Actions/SearchChoices.h"
#include "Base/Defaults.h"
#include "Base/Notifications.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Base/VelmoLog.h"
#include "Extension/ExtensionLoadError.h"
#include "Extension/ExtensionNames.h"
#include "Extension/JSInvocation.h"
#include "Library/ExtensionLibrary.h"
#include "Library/InstallSummary.h"
#include "Library/LoadedExtension.h"
#include "Maker/ExtensionEditing.h"
#include "Platform/FileEvents.h"
#include "Platform/FrontApplication.h"
#include "Sense/Classifier/SenseSignature.h"
#include "Sense/Session/SenseLog.h"
#include "Sense/Session/SenseRelay.h"
#include "Sense/Store/SenseGrowthSnapshot.h"
#include "Sense/Store/SenseLearning.h"
#include "Settings/SettingsStore.h"
#include "Settings/VelmoSettings.h"
#include "Storefront/StoreGallery.h"
#include "Sync/DirectoryWatcher.h"
#include "Sync/RetryBackoff.h"
#include "Sync/SyncEditGate.h"
#include "VelmoLogic/Controller/AppState.h"
#include "VelmoLogic/Controller/BarClicks.h"
#include "VelmoLogic/Controller/ControllerPorts.h"
#include "VelmoLogic/Controller/DataRootSession.h"
#include "VelmoLogic/Controller/Demonstrations.h"
#include "VelmoLogic/Controller/Installs.h"
#include "VelmoLogic/Controller/MakerFlows.h"
#include "VelmoLogic/Controller/RoadPorts.h"
#include "VelmoLogic/Controller/RunDirector.h"
#include "VelmoLogic/Controller/SelectionMonitor.h"
#include "VelmoLogic/Controller/SelectionRoad.h"
#include "VelmoLogic/Controller/SenseDebugMode.h"
#include "VelmoLogic/Controller/SenseRoadHost.h"
#include "VelmoLogic/Controller/SenseTexts.h"
#include "VelmoLogic/Controller/StoreSubmissions.h"
#include "VelmoLogic/Controller/Upkeep.h"
#include "VelmoLogic/Controller/UpkeepPorts.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace velmo {

class ChatGPTService;
class JSRuntime;
class KeychainVault;
class LazySenseStore;
class SenseStore;
class StoreService;
class SenseFinderPort;
struct SenseFinderFlows;
class SenseFinderModel;

// What the selection road runs on: the watch and the reader of selections, the desktop, the
// runners of actions and, when sense mode is built in, its parts.
struct SelectionRoadServices {
    SelectionMonitor& monitor;
    SelectionSource& reader;
    RoadDesktop& desktop;
    Platform::FrontApplication& front;
    Platform::Pasteboard& pasteboard;
    Platform::ApplicationFinder& applications;
    Platform::URLOpener& opener;
    KeySender& keySender;
    BuiltinRunner& builtins;
    ActionKindRunner& runner;
    // Without it every selection takes the road of sense mode switched off.
    SenseRoad* sense = nullptr;
    // Where dynamic action lists are gathered; none means the standard machinery.
    const PopulationMachinery* population = nullptr;
};

// What the controller runs on and talks to; every reference must outlive the controller.
struct AppControllerEnvironment {
    TaskQueue& main;
    TaskQueue& background;
    const Time::Clock& clock;
    DefaultsStore& defaults;
    VelmoLog& log;
    Platform::FileEvents& fileEvents;
    ControllerParts& parts;
    PointerScreens& screens;
    AlertPresenter& alerts;
    StoreIndexSource& storeIndex;
    KeychainVault& vault;
    // Makes the hosts of JavaScript packages; without one such packages do not load.
    std::shared_ptr<const JSRuntime> runtime;
    // Where installs are staged.
    std::filesystem::path stagingParent;
    // Asks for the vault to be written after secrets moved into it.
    std::function<void()> requestVaultFlush;
    // The process's launch arguments (for "--debug-sense").
    std::vector<std::string> arguments;
    // Whether the settings file is still only in the cloud drive, and the request to download it;
    // empty means the settings store's own.
    SettingsStore::PendingCheck settingsPendingCheck;
    SettingsStore::DownloadRequest settingsDownloadRequest;
    // How an undecodable settings file is kept aside; empty means the settings store's own.
    SettingsStore::SetAsideFile settingsSetAside;
    // The process-wide sense case store, opened the first time sense mode needs it; without one the
    // controller learns no habits and shows no growth.
    LazySenseStore* senseStore = nullptr;
    // The selection road; without it the controller watches no selections.
    SelectionRoadServices* road = nullptr;
    // The desktop services of installs, the automatic copy and the focus-paste offer.
    UpkeepServices upkeep{};
    // The sense surfaces the demonstrations show.
    DemoSurfaces demos{};
    // What the maker's flows reach beyond the controller.
    MakerServices maker{};
};

class AppController : public DataRootListener {
public:
    AppController(std::filesystem::path dataRoot, SyncEditGate editGate, std::filesystem::path cloudFolder,
                  AppControllerEnvironment environment);
    ~AppController() override;
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // Called when an edit was refused (with the reason) or went through (none); only when set.
    std::function<void(const std::optional<std::string>&)> onEditRejected;

    // The data root, its settings and its extensions.
    DataRootSession& session() { return session_; }
    const DataRootSession& session() const { return session_; }
    // What the services share: the data root, the selection's token and record, the recents, the
    // bar, and the signals of changed settings and extensions.
    AppState& state() { return state_; }
    const AppState& state() const { return state_; }
    BarPanelPort& panel() { return *panel_; }
    // The habits learned from the user's picks; the flows that record picks change it.
    SenseLearning senseLearning;
    // The latest sense decisions, for the tray menu.
    SenseLog senseLog;

    // Made extensions, store submissions and the sense finder's buttons.
    MakerFlows& maker() { return maker_; }
    const MakerFlows& maker() const { return maker_; }
    // The made-up bar, circles and finder of the launch options that ask for them.
    Demonstrations& demos() { return demos_; }
    // The runs of extension actions and their effects, and the changes of context.
    RunDirector& runs() { return runs_; }
    const RunDirector& runs() const { return runs_; }
    // The bar's buttons, clicks, notices and dynamic action lists.
    BarClicks& clicks() { return clicks_; }
    const BarClicks& clicks() const { return clicks_; }
    // The road from a selection gesture to the bar, and the dismissals.
    SelectionRoad& selectionRoad() { return selectionRoad_; }
    const SelectionRoad& selectionRoad() const { return selectionRoad_; }
    // Installs, removals and the bar's snippet offer.
    Installs& installs() { return installs_; }
    const Installs& installs() const { return installs_; }
    // Extension health, the automatic copy and the focus-paste offer.
    Upkeep& upkeep() { return upkeep_; }
    const Upkeep& upkeep() const { return upkeep_; }
    // Sense mode's debug mode, its trace and its window.
    SenseDebugMode& senseDebug() { return senseDebug_; }
    const SenseDebugMode& senseDebug() const { return senseDebug_; }

    // The bar closed: the sense mode learns of it and what dynamic lists left in the scripts is
    // released.
    void barClosed();

    // The case store, opened when sense mode first needs it: at the start with sense mode on,
    // otherwise at the first sense selection or the first settings request that reads or changes
    // what it holds. The first call reads the habits learned into `senseLearning`; opening registers
    // the user's own intents, and extensions read before that are read again, as they may name
    // them. Null without a store.
    SenseStore* senseStore();

    // Sense growth and habits. Accepting an intent or switching one reads the extensions again.
    SenseGrowthSnapshot senseGrowthSnapshot();
    bool acceptSenseProposal(std::int64_t id);
    void setSenseIntentEnabled(const std::string& intent, bool enabled);

private:
    struct Life {
        AppController* controller;
    };
    // What the data root's session tells the controller.
    void notifySettingsChanged() override { state_.settingsChanged.notify(); }
    void notifyExtensionsChanged() override { state_.extensionsChanged.notify(); }
    void editRejected(const std::optional<std::string>& text) override;
    void switchedOff(const std::string& reason) override;
    void settingsRead() override;
    void settingsReloaded() override;
    void extensionsReloaded(bool keepHealth) override;
    void leavingDataRoot() override;

    AppControllerEnvironment env_;
    bool senseLearningLoaded_ = false;
    std::shared_ptr<Life> life_;
    DataRootSession session_;

    std::unique_ptr<BarPresenter> panel_;
    AppState state_;
    Demonstrations demos_;
    std::unique_ptr<SenseNoticePort> senseNotice_;
    SenseDebugMode senseDebug_;
    RunDirector runs_;
    Upkeep upkeep_;
    BarClicks clicks_;
    Installs installs_;
    SelectionRoad selectionRoad_;
    MakerFlows maker_;
    SenseRoadHost senseHost_;
};

} // namespace velmo
