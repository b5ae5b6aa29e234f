/*
 * Connects the settings window to the controller in both directions. User actions reach the
 * controller through the closures set in makeSettingsWindow and wireHandlers, while
 * refreshSettingsModel copies the controller's current state back into the model. The window and
 * model are made on the first showSettings, so code that may run earlier checks for them. Hooks
 * kept outside this object go through the shared Life record, whose pointer the destructor clears.
 */
#include "Velmo/Shell/SettingsWiring.h"

#include "Assistant/ChatGPTService.h"
#include "Locale/L10n.h"
#include "Sense/Session/SenseRelay.h"
#include "Sense/Store/SenseStore.h"
#include "Settings/VelmoInfo.h"
#include "Velmo/Shell/SyncSwitch.h"

#include <algorithm>

namespace velmo {

// This object holds the one lasting strong reference to life_; hooks keep weak ones and lock them
// for the length of a call.
SettingsWiring::SettingsWiring(const AppServices& services, SettingsWiringEnvironment environment)
    : services_(services), env_(std::move(environment)), life_(std::make_shared<Life>(Life{this})) {}

SettingsWiring::~SettingsWiring() {
    // The window and model members are destroyed before life_, so a hook that fires during their
    // teardown can still lock the record. The null pointer makes it do nothing then.
    life_->wiring = nullptr;
}

void SettingsWiring::connect(AppController& controller) {
    std::weak_ptr<Life> weak = life_;
    controller.runs().onNeedsSettings = [weak](const std::string& extensionID) {
        auto life = weak.lock();
        if (life && life->wiring) life->wiring->needsSettings(extensionID);
    };
    // An edit can be rejected before the settings window was ever made; the message is then
    // dropped, because there is no model to show it. An empty optional is passed on as it is.
    controller.onEditRejected = [weak](const std::optional<std::string>& message) {
        auto life = weak.lock();
        if (life && life->wiring && life->wiring->model_) life->wiring->model_->setEditError(message);
    };
}

void SettingsWiring::makeSettingsWindow() {
    // The window is assigned last, so it also marks that the model and its closures are in place.
    // Later calls return here and keep the same model.
    if (window_) return;
    auto& controller = env_.controller();
    model_ = env_.surfaces.makeModel(controller.session().settings());
    model_->setOnChange([this](const VelmoSettings& settings) {
        (void)env_.controller().session().saveSettings(settings);
        // Told after the save, so that a listener reading the session's settings does not run
        // ahead of it. The maker's theme follows for the same reason.
        saved.notify();
        applyMakerTheme();
    });
    model_->setUpdates(env_.updates);
    model_->setOnVersionClick([this] { versionClicked(); });
    wireHandlers();
    wireMaker();
    wireStore();
    // The model must exist and have its handlers by now, as the window is built on it.
    window_ = env_.surfaces.makeSettingsWindow(*model_, [this] { settingsWindowWillClose(); });
    window_->setTitle(L10n::t("settings.windowTitle"));
}

// The closures ask env_ for the controller at each call instead of keeping a reference. Those that
// change the installed extensions refresh the model afterwards, or the window would go on showing
// the old list.
void SettingsWiring::wireHandlers() {
    SettingsHandlers handlers;
    handlers.install = [this](const std::filesystem::path& file) {
        (void)env_.controller().installs().installPackage(file, std::nullopt);
        refreshSettingsModel();
    };
    handlers.installFromClipboard = [this] {
        env_.controller().installs().installSnippetFromClipboard();
        refreshSettingsModel();
    };
    handlers.remove = [this](const std::filesystem::path& folder) {
        env_.controller().installs().removeExtension(folder);
        refreshSettingsModel();
    };
    handlers.setSync = [this](bool on) {
        // Without a sync switch the toggle changes nothing here.
        if (env_.sync) env_.sync->setSyncEnabled(on);
    };
    // Each of these reads or changes what the case store holds: the first opens it, and with it
    // the habits learned.
    handlers.senseLearned = [this] {
        auto& controller = env_.controller();
        (void)controller.senseStore();
        // Read after the store was opened, since opening it brings in the learned habits; the
        // summary would otherwise miss them.
        return controller.senseLearning.summary(services_.clock.now());
    };
    handlers.senseClear = [this](const std::optional<std::string>& app) {
        auto& controller = env_.controller();
        // Opened before the clearing: if it were opened afterwards, the habits loaded with it
        // could bring back what was just cleared. Without a store the clearing affects memory
        // alone.
        auto* store = controller.senseStore();
        controller.senseLearning.clear(app);
        if (store) {
            store->saveLearning(controller.senseLearning);
            // No app means that everything is forgotten, including what the rules learned. With an
            // app named, the rules keep their learning.
            if (!app) store->rules().resetRuleLearning();
        }
    };
    handlers.senseRelaySet = [this] { return SenseRelay::fromDefaults(services_.defaults).isConfigured(); };
    handlers.senseGrowth = [this] { return env_.controller().senseGrowthSnapshot(); };
    handlers.senseAccept = [this](std::int64_t proposal) {
        return env_.controller().acceptSenseProposal(proposal);
    };
    handlers.senseDismiss = [this](std::int64_t proposal) {
        // When the store cannot be had, the request is dropped silently; the rule switch below
        // does the same.
        if (auto* store = env_.controller().senseStore()) store->dismissProposal(proposal);
    };
    handlers.senseSetRule = [this](const std::string& rule, bool on) {
        if (auto* store = env_.controller().senseStore()) store->rules().setRuleEnabled(rule, on);
    };
    handlers.senseSetIntent = [this](const std::string& intent, bool on) {
        env_.controller().setSenseIntentEnabled(intent, on);
    };
    handlers.chatgptLoad = [this] {
        // The switch is read straight from the user defaults, so it shows even when there is no
        // assistant service. The login state is given as signed out in each case, in keeping with
        // the login handler, which just answers that login is unavailable.
        bool on = services_.defaults.flag(ChatGPTService::senseEnabledKey);
        return std::make_pair(on, ChatGPTLoginState::signedOut());
    };
    handlers.chatgptSetEnabled = [this](bool on) {
        // False tells the model that the switch did not take effect.
        if (!env_.chatgpt) return false;
        return env_.chatgpt->setSenseEnabled(on);
    };
    handlers.chatgptLogin = [] { return L10n::t("settings.sense.chatgptUnavailable"); };
    handlers.chatgptLogout = [this] {
        if (env_.chatgpt) env_.chatgpt->cancelLogin();
    };
    model_->setHandlers(std::move(handlers));
}

void SettingsWiring::showSettings() {
    services_.application.setRegular(true);
    willShow.notify();
    services_.application.activate();
    // Noted before makeSettingsWindow, after which the window exists in either case.
    const bool existed = window_ != nullptr;
    makeSettingsWindow();
    // Closing the window cancels the store page's work, so a window reopened on that page has to
    // load it again.
    if (existed && model_->page() == SettingsPages::store) model_->loadStore(false);
    model_->refreshLaunchAtLogin();
    refreshSettingsModel();
    window_->bringForward();
    std::weak_ptr<Life> weak = life_;
    // Looks again after 200 ms in case the activation above did not take. It acts if the window is
    // still visible and either the program or the window is inactive; a window closed in the
    // meantime stays closed.
    services_.main.asyncAfter(refocusDelay, [weak] {
        auto life = weak.lock();
        if (!life || !life->wiring) return;
        auto& wiring = *life->wiring;
        if (wiring.window_->isVisible() &&
            (!wiring.services_.application.isActive() || !wiring.window_->isActiveWindow())) {
            wiring.services_.application.activate();
            wiring.window_->bringForward();
        }
    });
}

void SettingsWiring::settingsWindowWillClose() {
    // Ends the store page's work with the window; showSettings starts it again if that page is
    // still chosen.
    if (model_) model_->cancelStore();
    services_.application.setRegular(false);
}

void SettingsWiring::refreshSettingsModel() {
    // Lets callers refresh at any time: before the window is made there is nothing to fill, and
    // showSettings refreshes once it is.
    if (!model_) return;
    auto& controller = env_.controller();
    auto& model = *model_;
    model.setSettings(controller.session().settings());
    model.setExtensions(controller.session().extensions());
    model.setPausedExtensions(controller.upkeep().unhealthyExtensions());
    model.setSubmissions(controller.maker().loadStoreSubmissions());
    // Comes after the load, so this pass shows the submissions as they stood before the refresh.
    controller.maker().refreshStoreSubmissions();
    std::vector<std::string> editable;
    for (const auto& extension : controller.maker().editableExtensions())
        editable.push_back(extension.identifier);
    model.setEditableIDs(std::move(editable));
    // A copy of the built-in actions, so that appending leaves the original list alone. The
    // built-ins come first, followed by the extensions' items in session order.
    auto actions = BuiltinActions::all();
    actions.insert(actions.end(), controller.session().extensionItems().begin(),
                   controller.session().extensionItems().end());
    model.setAllActions(std::move(actions));
    // Loaded extensions without a package are left out, since the store page compares packages.
    std::vector<ExtensionPackage> packages;
    for (const auto& loaded : controller.session().extensions())
        if (const auto* package = loaded.package()) packages.push_back(*package);
    model.setStoreInstalled(std::move(packages));
    model.setStoreRecords(controller.session().settings().storeInstalls);
    const auto& gate = controller.session().editGate();
    model.setStoreBlockedReason(gate.blockMessage());
    // A switch in progress keeps what the user chose on the toggle.
    if (!model.syncBusy()) model.setSyncEnabled(DevicePrefs(services_.defaults).syncEnabled());
    // With no check provided, the cloud drive counts as unavailable.
    model.setCloudAvailable(env_.cloudAvailable && env_.cloudAvailable());
    model.setSyncBusy(gate.busy);
    // The notice and its hint are joined into one text with a full stop between them; an empty
    // optional removes a notice shown earlier.
    model.setSyncNotice(gate.cloudUnavailable
                            ? std::optional<std::string>(SyncEditGate::unavailableNotice() + ". " +
                                                         SyncEditGate::unavailableHint())
                            : std::nullopt);
}

void SettingsWiring::versionClicked() {
    const bool debugOn = DebugMode::isEnabled(services_.defaults, env_.arguments);
    // Measured on the monotonic clock, so that setting the system's time between two clicks cannot
    // stretch or shorten the series.
    auto outcome = versionClicks_.click(std::chrono::nanoseconds(services_.clock.monotonicNow()), debugOn);
    auto& controller = env_.controller();
    switch (outcome.kind) {
    case DebugToggleClicks::Outcome::Kind::hint:
        // The hint carries the number of clicks still missing: with 2 remaining, the text is
        // filled with 2.
        controller.senseDebug().showPointerNotice(
            L10n::f("debug.toggle.hint", {static_cast<long>(outcome.remaining)}), "wrench.and.screwdriver");
        break;
    case DebugToggleClicks::Outcome::Kind::toggle:
        controller.senseDebug().toggle(services_.notifications);
        break;
    case DebugToggleClicks::Outcome::Kind::none:
        break;
    }
}

// Gives the first loaded extension whose package has this identifier, or null; one without a
// package never matches. The pointer leads into the session's list, so use it before the
// extensions are loaded again.
const LoadedExtension* SettingsWiring::loadedWithID(const std::string& identifier) {
    for (const auto& loaded : env_.controller().session().extensions())
        if (const auto* package = loaded.package(); package && package->identifier == identifier)
            return &loaded;
    return nullptr;
}

void SettingsWiring::needsSettings(const std::string& extensionID) {
    // Must come first: it makes the model that the lines below use without a check.
    showSettings();
    if (model_->page() != SettingsPages::extensions) model_->setPage(SettingsPages::extensions);
    const auto* loaded = loadedWithID(extensionID);
    // An unknown identifier clears the selection, so the extensions page opens without pointing at
    // an unrelated extension. The directory is copied, so the model does not depend on the
    // session's list.
    model_->setSelectedExtension(loaded ? std::optional<std::filesystem::path>(loaded->directory)
                                        : std::nullopt);
}

void SettingsWiring::openSettingsPage(const std::string& page) {
    showSettings();
    // Set only on a change, so asking for the page already shown does not trigger a page switch in
    // the model.
    if (model_->page() != page) model_->setPage(page);
}

} // namespace velmo
