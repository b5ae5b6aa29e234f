#pragma once

// The owner of the program's services and of the state they share: the data root's session
// (settings and extensions), the selection road and the bar's clicks, the run director, the
// installs, the upkeep, the maker's flows and the demonstrations, each over the one application
// state (`AppState`) and a narrow port of its own that the controller implements. It is the host of
// the sense road, keeps the sense state of the shown selection and owns sense mode's debug mode.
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
    // The process-wide sense case store, opened and bootstrapped once by the application; without
    // one the controller learns no habits and shows no growth.
    std::shared_ptr<SenseStore> senseStore;
    // The selection road; without it the controller watches no selections.
    SelectionRoadServices* road = nullptr;
    // The desktop services of installs, the automatic copy and the focus-paste offer.
    UpkeepServices upkeep{};
    // The sense surfaces the demonstrations show.
    DemoSurfaces demos{};
    // What the maker's flows reach beyond the controller.
    MakerServices maker{};
};

class AppController : public MakerHost,
                      public InstallHost,
                      public UpkeepHost,
                      public SenseRoadHost,
                      public RunHost,
                      public BarClickHost,
                      public SelectionRoadHost,
                      public DataRootListener {
public:
    AppController(std::filesystem::path dataRoot, SyncEditGate editGate, std::filesystem::path cloudFolder,
                  AppControllerEnvironment environment);
    ~AppController() override;
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // Hooks to the application; each is called only when set.
    std::function<void(const std::optional<std::string>&)> onEditRejected;
    std::function<void(const std::string& extensionID)> onNeedsSettings;

    // The data root, its settings and its extensions.
    DataRootSession& session() { return session_; }
    const DataRootSession& session() const { return session_; }
    // What the services share: the data root, the selection's token, the bar, and the signals of
    // changed settings and extensions.
    AppState& state() { return state_; }
    const AppState& state() const { return state_; }
    // The settings and extensions in effect, and an edit of the settings (the sense road's reads).
    const VelmoSettings& settings() const override { return session_.settings(); }
    const std::vector<LoadedExtension>& extensions() const override { return session_.extensions(); }
    bool saveSettings(const VelmoSettings& edited) override { return session_.saveSettings(edited); }

    const SenseRecents& senseRecents() const override { return senseRecents_; }
    std::int64_t contextToken() const override { return state_.contextToken(); }
    // The habits learned from the user's picks; the flows that record picks change it.
    SenseLearning senseLearning;
    // The latest sense decisions, for the tray menu.
    SenseLog senseLog;
    BarPanelPort& panel() { return *panel_; }
    // Made extensions, store submissions and the sense finder's buttons.
    MakerFlows& maker() override { return maker_; }
    const MakerFlows& maker() const { return maker_; }
    // The made-up bar, circles and finder of the launch options that ask for them.
    Demonstrations& demos() { return demos_; }
    // The runs of extension actions and their effects (context changes are logged while one runs).
    RunDirector& runs() { return runs_; }
    const RunDirector& runs() const { return runs_; }
    // The bar's buttons, clicks, notices and dynamic action lists.
    BarClicks& clicks() { return clicks_; }
    const BarClicks& clicks() const { return clicks_; }
    // The road from a selection gesture to the bar, and the dismissals.
    SelectionRoad& selectionRoad() { return selectionRoad_; }
    const SelectionRoad& selectionRoad() const { return selectionRoad_; }

    // Context and trace.
    void noteContextChange(const std::string& reason) override;
    bool debugEnabled() const override;
    void updateSenseDebugWindow(const std::vector<std::string>& lines) override {
        senseDebug_.updateWindow(lines);
    }
    SenseRecents loadSenseRecents() const;

    // The bar closed: the sense mode learns of it and what dynamic lists left in the scripts is
    // released.
    void barClosed();

    // Sense mode's debug mode, its trace and its window.
    SenseDebugMode& senseDebug() override { return senseDebug_; }
    const SenseDebugMode& senseDebug() const { return senseDebug_; }

    // Sense growth and habits.
    SenseGrowthSnapshot senseGrowthSnapshot() const;
    bool acceptSenseProposal(std::int64_t id);

    void notifySettingsChanged() override { state_.settingsChanged.notify(); }
    void notifyExtensionsChanged() override { state_.extensionsChanged.notify(); }
    std::int64_t inputSerial() const override { return selectionRoad_.inputSerial(); }
    SenseLevel senseDisplay() const override { return senseDisplay_; }
    const std::optional<SelectionContext>& lastContext() const override { return lastContext_; }
    // What the services make and show for the sense road: a bar button, a built-in's run, an
    // extension action's run, the copy notice, the pasteboard holding a text alone.
    BarItem makeBarItem(const ActionItem& item, const ActionMatch& match, const SelectionContext& context,
                        bool fromSense) override {
        return clicks_.makeBarItem(item, match, context, fromSense);
    }
    void runBuiltinAction(BuiltinKind kind, const SelectionContext& context, bool fromSense) override {
        clicks_.runBuiltinAction(kind, context, fromSense);
    }
    void runItem(const ActionItem& item, const ActionMatch& match, const SelectionContext& context,
                 bool fromSense) override {
        runs_.runItem(item, match, context, fromSense);
    }
    void showCopyNotice(bool late) override { clicks_.showCopyNotice(late); }

    // --- The sense road's view of the controller -----------------------------------------------------
    SenseRoadDesk desk() override;
    void setSenseDisplay(SenseLevel level) override { senseDisplay_ = level; }
    const std::vector<BarItem>& senseFullItems() const override { return senseFullItems_; }
    const std::optional<std::pair<Rect, BarAppearance>>& senseSummon() const override { return senseSummon_; }
    BarPresenter& bar() override { return *panel_; }
    void copyText(const std::string& text) override;
    SenseLearning& learning() override { return senseLearning; }
    SenseLog& decisionLog() override { return senseLog; }
    void recordRecent(const std::string& actionID, const std::optional<std::string>& app) override;
    // A spelling guess chosen from the bar: pasted (the pasteboard restored afterwards), the bar
    // closed with success and, for a sense suggestion that changes the selected text, the fixed
    // notice.
    void applySpellingFix(const std::string& guess, bool fromSense, const SelectionContext& context) override;
    // The install road of the maker's flows: the installs below, and a click's run of an action.
    std::optional<std::string> confirmAndCommit(const StagedInstall& staged, bool ask) override;
    StoreInstallResult installStorePackage(const std::filesystem::path& file,
                                           const StoreEntry& entry) override;
    void runAction(const ActionItem& item, const ActionMatch& match,
                   const SelectionContext& context) override;
    std::vector<std::string> extensionActionIDs(const std::string& extensionID) const override;

    // Installs, removals and the bar's snippet offer.
    Installs& installs() { return installs_; }
    const Installs& installs() const { return installs_; }
    // Extension health, the automatic copy and the focus-paste offer.
    Upkeep& upkeep() { return upkeep_; }
    const Upkeep& upkeep() const { return upkeep_; }

    // The upkeep's view of the controller.
    Rect noticeAnchor() const override { return clicks_.barNoticeAnchor(); }
    void showPasteBar(BarItem button, Rect rect) override;

    // The run director's view of the controller.
    void showActionSubmenu(const ActionItem& item, const ActionMatch& match,
                           const SelectionContext& context) override {
        clicks_.showActionSubmenu(item, match, context);
    }
    void showFailureNotice(const std::string& reason) override { clicks_.showFailureNotice(reason); }
    void summonBar() override { selectionRoad_.summonBar(); }
    void needsSettings(const std::string& extensionID) override;
    void runStarted(std::int64_t token, const SelectionContext& context, bool fromSense) override;
    void pasted(std::int64_t token, const std::string& text) override;

    // The clicks' view of the controller.
    void recordPick(const std::string& id, const SelectionContext& context) override;
    void openSearchMaker(const SelectionContext& context) override;
    std::optional<Rect> summonRect() const override;

    // The selection road's view of the controller.
    void selectionDecided(const SelectionContext& context) override { lastContext_ = context; }
    void senseLevelShown(SenseLevel level) override { senseDisplay_ = level; }
    void fullBarKept(std::vector<BarItem> items) override { senseFullItems_ = std::move(items); }
    void summonPlaced(std::optional<std::pair<Rect, BarAppearance>> summon) override {
        senseSummon_ = std::move(summon);
    }

private:
    struct PendingFix {
        std::int64_t token = 0;
        std::string original;
    };
    SelectionRoadServices& road() const { return *env_.road; }
    void writePlainText(const std::string& text) { runs_.writePlainText(text); }
    struct Life {
        AppController* controller;
    };
    // Runs `body` on the main queue after `delay` while the controller exists.
    TaskHandle later(std::chrono::nanoseconds delay, std::function<void(AppController&)> body);
    void cancel(TaskHandle& task);
    // What the data root's session tells the controller.
    void editRejected(const std::optional<std::string>& text) override;
    void switchedOff(const std::string& reason) override;
    void settingsReloaded() override;
    void extensionsReloaded(bool keepHealth) override;
    void leavingDataRoot() override;
    void logLine(const std::string& message, const std::string& source);

    AppControllerEnvironment env_;
    std::shared_ptr<Life> life_;
    DataRootSession session_;

    std::unique_ptr<BarPresenter> panel_;
    AppState state_;
    Demonstrations demos_;
    MakerFlows maker_;
    SenseRecents senseRecents_;
    std::unique_ptr<SenseNoticePort> senseNotice_;
    SenseDebugMode senseDebug_;
    Installs installs_;
    Upkeep upkeep_;
    RunDirector runs_;
    BarClicks clicks_;
    SelectionRoad selectionRoad_;

    std::optional<PendingFix> senseFix_;
    std::optional<SelectionContext> lastContext_;
    SenseLevel senseDisplay_ = SenseLevel::full;
    std::vector<BarItem> senseFullItems_;
    std::optional<std::pair<Rect, BarAppearance>> senseSummon_;
};

} // namespace velmo
