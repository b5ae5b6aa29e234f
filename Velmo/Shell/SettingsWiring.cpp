#include "Velmo/Shell/SettingsWiring.h"

#include "Assistant/ChatGPTService.h"
#include "Locale/L10n.h"
#include "Sense/Session/SenseRelay.h"
#include "Sense/Store/SenseStore.h"
#include "Settings/VelmoInfo.h"
#include "Velmo/Shell/SyncSwitch.h"

#include <algorithm>

namespace velmo {

SettingsWiring::SettingsWiring(SettingsWiringEnvironment environment)
    : env_(std::move(environment)), life_(std::make_shared<Life>(Life{this})) {}

SettingsWiring::~SettingsWiring() {
    life_->wiring = nullptr;
}

void SettingsWiring::connect(AppController& controller) {
    std::weak_ptr<Life> weak = life_;
    controller.onNeedsSettings = [weak](const std::string& extensionID) {
        auto life = weak.lock();
        if (life && life->wiring) life->wiring->needsSettings(extensionID);
    };
    controller.onEditRejected = [weak](const std::optional<std::string>& message) {
        auto life = weak.lock();
        if (life && life->wiring && life->wiring->model_) life->wiring->model_->setEditError(message);
    };
}

void SettingsWiring::makeSettingsWindow() {
    if (window_) return;
    auto& controller = env_.controller();
    model_ = env_.surfaces.makeModel(controller.settings());
    std::weak_ptr<Life> weak = life_;
    auto withWiring = [weak](auto body) {
        return [weak, body](auto&&... args) {
            auto life = weak.lock();
            if (life && life->wiring) body(*life->wiring, args...);
        };
    };
    model_->setOnChange(withWiring([](SettingsWiring& wiring, const VelmoSettings& settings) {
        (void)wiring.env_.controller().saveSettings(settings);
        if (wiring.env_.updateStatusIcon) wiring.env_.updateStatusIcon();
        wiring.applyMakerTheme();
    }));
    model_->setUpdates(env_.updates);
    model_->setOnVersionClick(withWiring([](SettingsWiring& wiring) { wiring.versionClicked(); }));
    wireHandlers();
    wireMaker();
    wireStore();
    window_ = env_.surfaces.makeSettingsWindow(
        *model_, withWiring([](SettingsWiring& wiring) { wiring.settingsWindowWillClose(); }));
    window_->setTitle(L10n::t("settings.windowTitle"));
}

void SettingsWiring::wireHandlers() {
    std::weak_ptr<Life> weak = life_;
    auto wiringOf = [weak]() -> SettingsWiring* {
        auto life = weak.lock();
        return life ? life->wiring : nullptr;
    };
    SettingsHandlers handlers;
    handlers.install = [wiringOf](const std::filesystem::path& file) {
        auto* wiring = wiringOf();
        if (!wiring) return;
        if (wiring->env_.installFile) wiring->env_.installFile(file);
        wiring->refreshSettingsModel();
    };
    handlers.installFromClipboard = [wiringOf] {
        auto* wiring = wiringOf();
        if (!wiring) return;
        if (wiring->env_.installFromClipboard) wiring->env_.installFromClipboard();
        wiring->refreshSettingsModel();
    };
    handlers.remove = [wiringOf](const std::filesystem::path& folder) {
        auto* wiring = wiringOf();
        if (!wiring) return;
        if (wiring->env_.removeExtension) wiring->env_.removeExtension(folder);
        wiring->refreshSettingsModel();
    };
    handlers.setSync = [wiringOf](bool on) {
        auto* wiring = wiringOf();
        if (wiring && wiring->env_.sync) wiring->env_.sync->setSyncEnabled(on);
    };
    handlers.senseLearned = [wiringOf] {
        auto* wiring = wiringOf();
        if (!wiring) return std::vector<SenseLearning::AppSummary>();
        return wiring->env_.controller().senseLearning.summary(wiring->env_.clock.now());
    };
    handlers.senseClear = [wiringOf](const std::optional<std::string>& app) {
        auto* wiring = wiringOf();
        if (!wiring) return;
        auto& learning = wiring->env_.controller().senseLearning;
        learning.clear(app);
        if (auto& store = wiring->env_.senseStore) {
            store->saveLearning(learning);
            if (!app) store->resetRuleLearning();
        }
    };
    handlers.senseRelaySet = [wiringOf] {
        auto* wiring = wiringOf();
        return wiring && SenseRelay::fromDefaults(wiring->env_.defaults).isConfigured();
    };
    handlers.senseGrowth = [wiringOf] {
        auto* wiring = wiringOf();
        return wiring ? wiring->env_.controller().senseGrowthSnapshot() : SenseGrowthSnapshot();
    };
    handlers.senseAccept = [wiringOf](std::int64_t proposal) {
        auto* wiring = wiringOf();
        return wiring ? wiring->env_.controller().acceptSenseProposal(proposal) : false;
    };
    handlers.senseDismiss = [wiringOf](std::int64_t proposal) {
        auto* wiring = wiringOf();
        if (wiring && wiring->env_.senseStore) wiring->env_.senseStore->dismissProposal(proposal);
    };
    handlers.senseSetRule = [wiringOf](const std::string& rule, bool on) {
        auto* wiring = wiringOf();
        if (wiring && wiring->env_.senseStore) wiring->env_.senseStore->setRuleEnabled(rule, on);
    };
    handlers.senseSetIntent = [wiringOf](const std::string& intent, bool on) {
        auto* wiring = wiringOf();
        if (wiring && wiring->env_.senseStore) (void)wiring->env_.senseStore->setIntentEnabled(intent, on);
    };
    handlers.chatgptLoad = [wiringOf] {
        auto* wiring = wiringOf();
        bool on = wiring && wiring->env_.defaults.flag(ChatGPTService::senseEnabledKey);
        return std::make_pair(on, ChatGPTLoginState::signedOut());
    };
    handlers.chatgptSetEnabled = [wiringOf](bool on) {
        auto* wiring = wiringOf();
        if (!wiring || !wiring->env_.chatgpt) return false;
        return wiring->env_.chatgpt->setSenseEnabled(on);
    };
    handlers.chatgptLogin = [wiringOf] {
        return wiringOf() ? L10n::t("settings.sense.chatgptUnavailable") : std::string();
    };
    handlers.chatgptLogout = [wiringOf] {
        auto* wiring = wiringOf();
        if (wiring && wiring->env_.chatgpt) wiring->env_.chatgpt->cancelLogin();
    };
    model_->setHandlers(std::move(handlers));
}

void SettingsWiring::showSettings() {
    env_.application.setRegular(true);
    if (env_.updateAppIcon) env_.updateAppIcon();
    env_.application.activate();
    const bool existed = window_ != nullptr;
    makeSettingsWindow();
    if (existed && model_->page() == SettingsPages::store) model_->loadStore(false);
    model_->refreshLaunchAtLogin();
    refreshSettingsModel();
    window_->bringForward();
    std::weak_ptr<Life> weak = life_;
    env_.main.asyncAfter(refocusDelay, [weak] {
        auto life = weak.lock();
        if (!life || !life->wiring) return;
        auto& wiring = *life->wiring;
        if (wiring.window_->isVisible() &&
            (!wiring.env_.application.isActive() || !wiring.window_->isActiveWindow())) {
            wiring.env_.application.activate();
            wiring.window_->bringForward();
        }
    });
}

void SettingsWiring::settingsWindowWillClose() {
    if (model_) model_->cancelStore();
    env_.application.setRegular(false);
}

void SettingsWiring::refreshSettingsModel() {
    if (!model_) return;
    auto& controller = env_.controller();
    auto& model = *model_;
    model.setSettings(controller.settings());
    model.setExtensions(controller.extensions());
    model.setPausedExtensions(controller.upkeep().unhealthyExtensions());
    model.setSubmissions(controller.maker().loadStoreSubmissions());
    controller.maker().refreshStoreSubmissions();
    std::vector<std::string> editable;
    for (const auto& extension : controller.maker().editableExtensions())
        editable.push_back(extension.identifier);
    model.setEditableIDs(std::move(editable));
    auto actions = BuiltinActions::all();
    actions.insert(actions.end(), controller.session().extensionItems().begin(),
                   controller.session().extensionItems().end());
    model.setAllActions(std::move(actions));
    std::vector<ExtensionPackage> packages;
    for (const auto& loaded : controller.extensions())
        if (const auto* package = loaded.package()) packages.push_back(*package);
    model.setStoreInstalled(std::move(packages));
    model.setStoreRecords(controller.settings().storeInstalls);
    const auto& gate = controller.session().editGate();
    model.setStoreBlockedReason(gate.blockMessage());
    // A switch in progress keeps what the user chose on the toggle.
    if (!model.syncBusy()) model.setSyncEnabled(DevicePrefs(env_.defaults).syncEnabled());
    model.setCloudAvailable(env_.cloudAvailable && env_.cloudAvailable());
    model.setSyncBusy(gate.busy);
    model.setSyncNotice(gate.cloudUnavailable
                            ? std::optional<std::string>(SyncEditGate::unavailableNotice() + ". " +
                                                         SyncEditGate::unavailableHint())
                            : std::nullopt);
}

void SettingsWiring::versionClicked() {
    const bool debugOn = DebugMode::isEnabled(env_.defaults, env_.arguments);
    auto outcome = versionClicks_.click(std::chrono::nanoseconds(env_.clock.monotonicNow()), debugOn);
    auto& controller = env_.controller();
    switch (outcome.kind) {
    case DebugToggleClicks::Outcome::Kind::hint:
        controller.showPointerNotice(L10n::f("debug.toggle.hint", {static_cast<long>(outcome.remaining)}),
                                     "wrench.and.screwdriver");
        break;
    case DebugToggleClicks::Outcome::Kind::toggle:
        controller.toggleDebugMode(env_.notifications);
        break;
    case DebugToggleClicks::Outcome::Kind::none:
        break;
    }
}

const LoadedExtension* SettingsWiring::loadedWithID(const std::string& identifier) {
    for (const auto& loaded : env_.controller().extensions())
        if (const auto* package = loaded.package(); package && package->identifier == identifier)
            return &loaded;
    return nullptr;
}

void SettingsWiring::needsSettings(const std::string& extensionID) {
    showSettings();
    if (model_->page() != SettingsPages::extensions) model_->setPage(SettingsPages::extensions);
    const auto* loaded = loadedWithID(extensionID);
    model_->setSelectedExtension(loaded ? std::optional<std::filesystem::path>(loaded->directory)
                                        : std::nullopt);
}

void SettingsWiring::openSettingsPage(const std::string& page) {
    showSettings();
    if (model_->page() != page) model_->setPage(page);
}

} // namespace velmo
