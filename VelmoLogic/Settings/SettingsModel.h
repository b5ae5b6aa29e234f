#pragma once

// The one observable model behind the settings window. Every page reads its fields, writes an
// edited copy of the settings record back into `settings`, and asks for every other effect
// (install, remove, sync, sense learning) through `handlers`. The application makes it once with
// the window, installs the handlers and pushes the controller's state into it.
//
// Writing `settings`: a record equal to the stored one is dropped silently; a different one is
// stored, observers are told, and `onChange` is called with it. `onChange` may put another record
// back (the application does when it refuses a save); that write follows the same rule, so the
// exchange ends as soon as the records agree. Editing in place (`modifySettings`) always tells
// observers and calls `onChange` only when the record changed.
//
// Thread contract: main thread only. The keychain read of `loadSecret` and the login-item read of
// `refreshLaunchAtLogin` run on the background runner and come back through the main queue; a
// step that comes back holds the model weakly.

#include "Actions/ActionItem.h"
#include "Assistant/ChatGPTTypes.h"
#include "Base/Observable.h"
#include "Base/Queue.h"
#include "Library/LoadedExtension.h"
#include "Maker/StoreSubmission.h"
#include "Sense/Store/SenseGrowthSnapshot.h"
#include "Sense/Store/SenseLearning.h"
#include "Settings/VelmoSettings.h"
#include "VelmoLogic/Settings/AlwaysObservable.h"
#include "VelmoLogic/Settings/DefaultAppModel.h"
#include "VelmoLogic/Settings/DesignerModel.h"
#include "VelmoLogic/Settings/LanguageModel.h"
#include "VelmoLogic/Settings/SettingsModelStates.h"
#include "VelmoLogic/Settings/SettingsServices.h"
#include "VelmoLogic/Settings/ShortcutRecorder.h"
#include "VelmoLogic/Settings/UpdateChecker.h"

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo {

class BarModel;
class ExtensionMakerModel;
class StoreModel;

enum class SettingsPage { general, appearance, actions, sense, extensions, store, excluded, sync };
inline constexpr std::array<SettingsPage, 8> allSettingsPages = {
    SettingsPage::general,    SettingsPage::appearance, SettingsPage::actions,  SettingsPage::sense,
    SettingsPage::extensions, SettingsPage::store,      SettingsPage::excluded, SettingsPage::sync};

// The outcome of a sign-in attempt of the assistant service.
struct ChatGPTLoginOutcome {
    enum class Kind { failed, signedIn, portInUse };
    Kind kind = Kind::failed;
    std::string message; // for `failed`
    friend bool operator==(const ChatGPTLoginOutcome&, const ChatGPTLoginOutcome&) = default;
};

// The settings record, observed. Writes follow the rule in the header comment of SettingsModel.
class SettingsRecord {
public:
    using OnChange = std::function<void(const VelmoSettings&)>;

    SettingsRecord(VelmoSettings initial, OnChange onChange)
        : value_(std::move(initial)), onChange_(std::move(onChange)) {}

    const VelmoSettings& get() const { return value_; }
    const VelmoSettings* operator->() const { return &value_; }
    // True when the record changed.
    bool set(VelmoSettings next);
    template <typename F> bool modify(F&& change) {
        VelmoSettings next = value_;
        std::forward<F>(change)(next);
        return store(std::move(next), true);
    }
    [[nodiscard]] Signal::Token subscribe(std::function<void()> callback) {
        return signal_.subscribe(std::move(callback));
    }

private:
    bool store(VelmoSettings next, bool notifyAlways);
    VelmoSettings value_;
    OnChange onChange_;
    Signal signal_;
};

class SettingsModel : public std::enable_shared_from_this<SettingsModel> {
public:
    // The effects pages may ask for; each defaults to doing nothing.
    struct Handlers {
        std::function<void(const std::filesystem::path&)> install = [](const std::filesystem::path&) {};
        std::function<void()> installFromClipboard = [] {};
        std::function<void(const std::filesystem::path&)> remove = [](const std::filesystem::path&) {};
        std::function<void(bool)> setSync = [](bool) {};
        std::function<std::vector<SenseLearning::AppSummary>()> senseLearned = [] {
            return std::vector<SenseLearning::AppSummary>{};
        };
        std::function<void(std::optional<std::string>)> senseClear = [](std::optional<std::string>) {};
        std::function<SenseGrowthSnapshot()> senseGrowth = [] { return SenseGrowthSnapshot{}; };
        std::function<bool(std::int64_t)> senseAccept = [](std::int64_t) { return false; };
        std::function<void(std::int64_t)> senseDismiss = [](std::int64_t) {};
        std::function<void(const std::string&, bool)> senseSetRule = [](const std::string&, bool) {};
        std::function<void(const std::string&, bool)> senseSetIntent = [](const std::string&, bool) {};
        // Whether a relay host for the remote judge is set; without one nothing can be sent.
        std::function<bool()> senseRelaySet = [] { return false; };
        // The asynchronous handlers answer through their completion, on the main thread.
        std::function<void(std::function<void(bool, ChatGPTLoginState)>)> chatgptLoad =
            [](std::function<void(bool, ChatGPTLoginState)> done) {
                done(false, ChatGPTLoginState::signedOut());
            };
        std::function<bool(bool)> chatgptSetEnabled = [](bool) { return false; };
        std::function<void(std::function<void(ChatGPTLoginOutcome)>)> chatgptLogin =
            [](std::function<void(ChatGPTLoginOutcome)> done) { done(ChatGPTLoginOutcome{}); };
        std::function<void(std::function<void()>)> chatgptLogout = [](std::function<void()> done) { done(); };
    };

    // What the model works with; the parts it shows (preview bar, store, maker, default-app row)
    // are made by the caller, which knows their environments.
    struct Services {
        TaskQueue* main = nullptr;                             // the model's thread
        KeySymbolReader keySymbols;                            // the keys of pressed key symbols
        std::function<void(std::function<void()>)> background; // runs blocking reads elsewhere
        // The secret under a keychain account; called on the background runner.
        std::function<std::optional<std::string>(const std::string&)> readSecret;
        std::shared_ptr<LoginItemService> loginItem;
        std::shared_ptr<DestructiveConfirmation> confirmation;
        std::shared_ptr<BarModel> previewBar;
        std::shared_ptr<StoreModel> store;
        std::shared_ptr<ExtensionMakerModel> maker;
        std::shared_ptr<DefaultAppModel> defaultApp;
        // Stores a secret under a keychain account (the empty text removes it) and writes it to the
        // keychain; false when it is not kept there. Called on the background runner.
        std::function<bool(const std::string&, const std::string&)> writeSecret;
        // Whether the vault can keep secrets at all (a keyring answered and let the program in);
        // called on the background runner. Taken as usable without one.
        std::function<bool()> secretsUsable;
    };

    static std::shared_ptr<SettingsModel> make(VelmoSettings settings,
                                               std::shared_ptr<LanguageModel> language,
                                               SettingsRecord::OnChange onChange, Services services);

    // --- Observed state, in the order the window's views meet it ------------------------------
    SettingsRecord settings;
    SenseLearningState sense;
    AssistantSignInState assistant;
    LoginItemState login;
    Observable<std::optional<std::string>> excludedAppsSelection;
    Observable<SettingsPage> page{SettingsPage::general};
    // Called when the sidebar's version line is clicked.
    std::function<void()> onVersionClick;
    Observable<std::shared_ptr<UpdateChecker>> updates;
    Observable<double> previewMaxWidth{520.0};
    AlwaysObservable<std::vector<ActionItem>> allActions;
    ExtensionListingState listing;
    SecretFieldsState secrets;
    SyncState sync;
    Observable<std::optional<std::string>> editError;
    Handlers handlers;

    // --- Constant parts --------------------------------------------------------------------------
    const std::shared_ptr<LanguageModel>& language() const { return language_; }
    DesignerModel& designer() { return designer_; }
    const std::shared_ptr<BarModel>& previewBar() const { return services_.previewBar; }
    const std::shared_ptr<StoreModel>& store() const { return services_.store; }
    const std::shared_ptr<ExtensionMakerModel>& maker() const { return services_.maker; }
    const std::shared_ptr<DefaultAppModel>& defaultApp() const { return services_.defaultApp; }
    const std::set<std::string>& secretLoading() const { return secretLoading_; }
    TaskQueue* mainQueue() const { return services_.main; }
    const KeySymbolReader& keySymbols() const { return services_.keySymbols; }

    // --- Operations ------------------------------------------------------------------------------
    // The entry of `listing.extensions` whose folder is `listing.selected`.
    const LoadedExtension* selectedEntry() const;
    // Stores one option value of one extension, making its dictionary when it has none.
    void setOptionValue(const std::string& extension, const std::string& option, OptionValue value);
    // Makes sure `secrets.cache` holds the account's secret (absent reads as empty); one read at a
    // time per account, and a value stored meanwhile wins.
    void loadSecret(const std::string& account);
    // Built-ins stay; a filler leaves `actionOrder` wherever it stands; an extension action asks
    // to remove its whole extension, after a confirmation.
    void deleteItem(const ActionItem& item);
    // Reads the login item's state off the main thread and shows it.
    void refreshLaunchAtLogin();
    // The user turned the start-at-login switch to `on`: registers or unregisters the login item unless
    // it already is in that state; on failure shows why and puts the switch to the real state.
    void changeLaunchAtLogin(bool on);
    // Return in a secret field: writes the account's draft to the keychain on the background
    // runner. Kept there, the draft moves into `secrets.cache` (unless typing changed it meanwhile);
    // refused, the draft and the cache stay and `secrets.errors` says why, so the field never shows
    // a secret the keychain does not hold. Nothing without a draft.
    void commitSecret(const std::string& account);
    // Asks before removing the selected extension folder; once confirmed, removes it and clears
    // the selection. Nothing without a listed selection.
    void confirmRemoval();

    SettingsModel(VelmoSettings settings, std::shared_ptr<LanguageModel> language,
                  SettingsRecord::OnChange onChange, Services services);

private:
    std::shared_ptr<LanguageModel> language_;
    Services services_;
    DesignerModel designer_;
    std::set<std::string> secretLoading_;
};

// The key of the sidebar row and the page title of each page.
std::string_view titleKey(SettingsPage page);

} // namespace velmo
