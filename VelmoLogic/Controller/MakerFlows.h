#pragma once

// The maker's flows: extensions the maker makes or fixes (their identifiers, their install, their
// place on the bar right after the search button, the in-place save of a fix), the user's
// submissions to the store's review queue and their status, and the work behind the sense finder's
// buttons (the assistant steps, the install of a store entry or of the finder's snippet, closing
// the finder and running the new action on the finder's selection).
//
// Thread contract: main thread only. Requests run on the background queue; their answers and the
// delayed steps come back to the main queue and do nothing once the flows are gone.

#include "Actions/ActionItem.h"
#include "Base/Defaults.h"
#include "Base/Expected.h"
#include "Base/HTTP.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Base/VelmoLog.h"
#include "Extension/ExtensionLoadError.h"
#include "Library/ExtensionLibrary.h"
#include "Library/LoadedExtension.h"
#include "Maker/ExtensionEditing.h"
#include "Maker/StoreSubmission.h"
#include "Platform/FrontApplication.h"
#include "Selection/SelectionContext.h"
#include "Settings/VelmoSettings.h"
#include "Storefront/StoreGallery.h"
#include "VelmoLogic/Controller/AppState.h"
#include "VelmoLogic/Controller/BarClicks.h"
#include "VelmoLogic/Controller/DataRootPort.h"
#include "VelmoLogic/Controller/StoreSubmissions.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

class ChatGPTService;
class KeychainVault;
class SenseFinderModel;
class SenseFinderPort;
class StoreService;
struct SenseFinderFlows;

// The install road the maker's flows end in; the installs give it.
class MakerInstalls {
public:
    virtual ~MakerInstalls() = default;
    // Confirms (a modal question only when `ask`) and commits a staged install; the installed
    // package identifier, or none when it failed (already reported) or was cancelled.
    virtual std::optional<std::string> confirmAndCommit(const StagedInstall& staged, bool ask) = 0;
    // The whole install of a package file (a downloaded store package with its entry).
    virtual StoreInstallResult installPackage(const std::filesystem::path& file,
                                              const std::optional<StoreEntry>& entry) = 0;
    // The action identifiers of one loaded extension, in the extension's order.
    virtual std::vector<std::string> extensionActionIDs(const std::string& extensionID) const = 0;
};

// What the maker's flows reach beyond the controller; each may be unset.
struct MakerServices {
    // Account server of the store's review queue and the user's token there (none without one).
    std::function<std::optional<std::string>()> accountServer;
    std::function<std::optional<std::string>()> accountToken;
    // Sends one submission request and reads its reply (blocking; run on the background queue);
    // an HTTP client over the shared session when unset.
    std::function<Expected<HTTPResponse, HTTPError>(const HTTPRequest& request)> sendSubmission;
    // The assistant service whose sense consent the finder's steps ask for; none: never asked.
    ChatGPTService* chatgpt = nullptr;
    // Makes the store client of a finder install; unset: the program's default client.
    std::function<std::shared_ptr<StoreService>()> makeFinderStore;
    // Brings an application to the front again; unset: nothing is activated.
    std::function<void(const Platform::RunningApplication& app)> activateApplication;
};

class MakerFlows {
public:
    // Every reference must outlive the flows.
    struct Environment {
        TaskQueue& main;
        TaskQueue& background;
        const Time::Clock& clock;
        DefaultsStore& defaults;
        VelmoLog& log;
        KeychainVault& vault;
        // Asks for the vault to be written after a submission's token moved into it.
        std::function<void()> requestVaultFlush;
        MakerServices services;
    };
    // A new action runs as a click on its bar button does, through `clicks`.
    MakerFlows(Environment environment, AppState& state, MakerInstalls& installs, BarClicks& clicks);
    ~MakerFlows();
    MakerFlows(const MakerFlows&) = delete;
    MakerFlows& operator=(const MakerFlows&) = delete;

    // --- Made and fixed extensions (MadeExtensions.cpp) ---------------------------------------------
    std::string identifierForMadeSnippet(const std::string& snippet) const;
    std::optional<std::string> installMadeSnippet(const std::string& snippet,
                                                  const std::vector<std::string>& intents);
    void placeMadeAfterSearch(const std::string& extensionID);
    std::vector<EditableExtension> editableExtensions() const;
    // A new load of extensions (or none): the editable ones are read again when next asked for.
    void forgetEditable() { editableOfLoad_.reset(); }
    std::optional<std::string> saveFixedExtension(const std::string& snippet,
                                                  const EditableExtension& editable,
                                                  const std::vector<std::string>& intents);
    void recordMadeIntents(const std::string& extensionID, const std::vector<std::string>& intents);

    // --- Store submissions, kept on this device (StoreSubmissionTasks.cpp) --------------------------
    StoreSubmissions::Collection loadStoreSubmissions() const;
    void saveStoreSubmissions(const StoreSubmissions::Collection& submissions);
    void sendStoreSubmissionTask(HTTPRequest request, const std::string& extensionID,
                                 StoreSubmission::Kind kind);
    void refreshStoreSubmissions();
    static bool submissionNeedsStatusCheck(const StoreSubmissionRecord& record, Time::SystemTime now);
    bool submissionsRefreshing() const { return submissionsRefreshing_; }
    const MakerServices& services() const { return env_.services; }
    static constexpr std::size_t maxSubmissionReply = 64 * 1024;

    // --- Sense finder actions (SenseFinderActions.cpp) ----------------------------------------------
    // The finder's buttons bound to the flows that `flows` gives; each does nothing once it gives
    // none.
    static SenseFinderFlows senseFinderFlows(std::function<MakerFlows*()> flows);
    // What the sense session keeps of the open finder: its panel, the selection and the application
    // in front when it opened, and the intent the user wants ("custom" for a typed wish).
    struct FinderState {
        SenseFinderPort* panel = nullptr;
        std::optional<SelectionContext> context;
        std::optional<Platform::RunningApplication> app;
        std::string wantID;
    };
    const FinderState& finderState() const { return finder_; }
    FinderState& finderState() { return finder_; }
    // How long after a finder install the new action runs on the finder's selection.
    static constexpr std::chrono::milliseconds madeActionDelay{350};

    // The assistant's consent (asked at most once in a run), then the finder's assistant state
    // set to unavailable; `clearBusy` ends the finder's busy state too.
    void finderConsentStep(SenseFinderModel& model, bool clearBusy);
    void searchFinderConsentTask(SenseFinderModel& model);
    void finderMakeConsentTask(SenseFinderModel& model);
    void finderUnavailableTask(SenseFinderModel& model);
    void finderAskChatGPT(SenseFinderModel& model);
    void finderMakeSearch(SenseFinderModel& model);
    void finderStoreInstallTask(const StoreEntry& entry, SenseFinderModel& model);
    void finderInstallSnippet(SenseFinderModel& model);
    void finishFinderInstall(const std::optional<std::string>& extensionID,
                             const std::optional<std::string>& intentID);
    void runMadeActionSoon(const std::string& extensionID, SelectionContext context);
    void closeFinderAndReactivate();

private:
    struct Life {
        MakerFlows* flows;
    };
    // Runs `body` on the main queue after `delay` while the flows exist.
    TaskHandle later(std::chrono::nanoseconds delay, std::function<void(MakerFlows&)> body);
    void storeSubmissionStatusTask(std::vector<std::pair<std::string, StoreSubmissionRecord>> due,
                                   std::string base, std::optional<std::string> bearer,
                                   Time::SystemTime started);
    void logLine(const std::string& message, const std::string& source);
    std::optional<std::string> accountServer() const;
    std::optional<std::string> accountToken() const;

    Environment env_;
    AppState& state_;
    DataRootPort& data_;
    MakerInstalls& installs_;
    BarClicks& clicks_;
    std::shared_ptr<Life> life_;
    // The editable extensions of the current load, read once, in name order; whether each saves as a
    // copy is decided at every call, as it follows the settings.
    mutable std::optional<std::vector<EditableExtension>> editableOfLoad_;
    bool submissionsRefreshing_ = false;
    FinderState finder_;
};

} // namespace velmo
