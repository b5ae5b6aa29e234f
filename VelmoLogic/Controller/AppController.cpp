#include "VelmoLogic/Controller/AppController.h"

#include "Base/JSON.h"
#include "Extension/JSHost.h"
#include "Extension/SnippetParser.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Sense/Classifier/SenseSignalScanner.h"
#include "Sense/Store/SenseStore.h"
#include "Settings/DebugMode.h"
#include "Settings/KeychainVault.h"
#include "Settings/VelmoInfo.h"
#include "Settings/VelmoPaths.h"

#include <algorithm>

namespace velmo {

AppController::AppController(std::filesystem::path dataRoot, SyncEditGate editGate,
                             std::filesystem::path cloudFolder, AppControllerEnvironment environment)
    : env_(std::move(environment)), life_(std::make_shared<Life>(Life{this})),
      session_(std::move(dataRoot), editGate,
               {env_.main, env_.background, env_.clock, env_.defaults, env_.log, env_.fileEvents, env_.alerts,
                env_.storeIndex, env_.vault, env_.runtime, env_.stagingParent, env_.requestVaultFlush,
                env_.settingsPendingCheck, env_.settingsDownloadRequest, env_.settingsSetAside},
               *this),
      panel_(env_.parts.makeBarPanel()), state_(session_, *panel_),
      demos_({env_.main, env_.screens, *panel_, env_.road ? &env_.road->desktop : nullptr, env_.arguments,
              env_.demos}),
      maker_({env_.main, env_.background, env_.clock, env_.defaults, env_.log, env_.vault,
              env_.requestVaultFlush, env_.maker},
             state_, *this),
      senseNotice_(env_.parts.makeSenseNotice()),
      senseDebug_({env_.main, env_.clock, env_.defaults, env_.screens, *senseNotice_, env_.arguments},
                  env_.parts.makeSenseDebugWindow(), *this),
      installs_({env_.main, env_.clock, env_.log, env_.vault, env_.requestVaultFlush, *panel_,
                 env_.road ? &env_.road->pasteboard : nullptr, env_.upkeep.confirmation},
                state_, *this),
      upkeep_({env_.main, env_.background, env_.clock, env_.log, env_.screens, *senseNotice_,
               env_.road ? std::optional<Upkeep::Road>(
                               Upkeep::Road{env_.road->front, env_.road->pasteboard, env_.road->keySender})
                         : std::nullopt,
               env_.upkeep},
              state_, *this),
      runs_({env_.main, env_.log, env_.vault, *panel_,
             env_.road
                 ? std::optional<RunDirector::Road>(RunDirector::Road{
                       env_.road->front, env_.road->pasteboard, env_.road->applications, env_.road->opener,
                       env_.road->keySender, env_.road->reader, env_.road->desktop, env_.road->runner})
                 : std::nullopt},
            state_, *this),
      clicks_({env_.main, env_.background, env_.defaults, env_.screens, env_.storeIndex, *panel_,
               *senseNotice_, upkeep_, runs_,
               env_.road
                   ? std::optional<BarClicks::Road>(BarClicks::Road{
                         env_.road->desktop, env_.road->reader, env_.road->builtins, env_.road->population})
                   : std::nullopt},
              state_, *this),
      selectionRoad_({env_.main, env_.clock, env_.screens, *panel_, upkeep_, installs_, clicks_,
                      env_.road ? std::optional<SelectionRoad::Road>(SelectionRoad::Road{
                                      env_.road->monitor, env_.road->reader, env_.road->desktop,
                                      env_.road->front, env_.road->sense})
                                : std::nullopt},
                     state_, *this) {
    senseRecents_ = loadSenseRecents();
    // The classifier lives below the extension layer and learns from it what a snippet is.
    SenseIntentClassifier::setSnippetTest(
        [](std::string_view text) { return SnippetParser::parse(text, true).has_value(); });
    if (env_.senseStore) senseLearning = env_.senseStore->loadLearning();
    if (env_.road && env_.road->sense) env_.road->sense->attach(*this);
    std::weak_ptr<Life> weak = life_;
    panel_->setOnClosed([weak] {
        auto life = weak.lock();
        if (life && life->controller) life->controller->barClosed();
    });
    session_.start(cloudFolder);
}

AppController::~AppController() {
    if (env_.road && env_.road->sense) env_.road->sense->detach(*this);
    life_->controller = nullptr;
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

std::optional<std::string> AppController::confirmAndCommit(const StagedInstall& staged, bool ask) {
    return installs_.confirmAndCommit(staged, ask);
}

StoreInstallResult AppController::installStorePackage(const std::filesystem::path& file,
                                                      const StoreEntry& entry) {
    return installs_.installPackage(file, entry);
}

void AppController::runAction(const ActionItem& item, const ActionMatch& match,
                              const SelectionContext& context) {
    clicks_.itemClicked(item, match, context, false);
}

std::vector<std::string> AppController::extensionActionIDs(const std::string& extensionID) const {
    return installs_.extensionActionIDs(extensionID);
}

void AppController::showPasteBar(BarItem button, Rect rect) {
    senseSummon_.reset();
    noteContextChange("focus-paste");
    senseDisplay_ = SenseLevel::full;
    senseFullItems_ = {button};
    panel_->show({std::move(button)}, settings().showLabels, settings().appearance, rect);
}

void AppController::needsSettings(const std::string& extensionID) {
    if (onNeedsSettings) onNeedsSettings(extensionID);
}

void AppController::runStarted(std::int64_t token, const SelectionContext& context, bool fromSense) {
    if (fromSense) {
        senseFix_ = PendingFix{token, context.text};
    } else {
        senseFix_.reset();
    }
}

void AppController::pasted(std::int64_t token, const std::string& text) {
    if (!senseFix_ || senseFix_->token != token || senseFix_->original == text) return;
    senseFix_.reset();
    if (env_.road && road().sense) road().sense->showFixedNotice();
}

void AppController::recordPick(const std::string& id, const SelectionContext& context) {
    if (env_.road && road().sense) road().sense->chose(id);
    if (!context.appBundleID || id.empty()) return;
    senseRecents_.record(id, context.appBundleID);
    const auto text = JSON::write(senseRecents_.json());
    (void)env_.defaults.set("velmo.sense.recents", JSONValue(text));
}

void AppController::openSearchMaker(const SelectionContext& context) {
    if (env_.road && road().sense) road().sense->openSearchMaker(context);
}

void AppController::applySpellingFix(const std::string& guess, bool fromSense,
                                     const SelectionContext& context) {
    if (!env_.road) return;
    road().keySender.pasteText(guess, true);
    const auto generation = panel_->generation();
    panel_->showFeedback(BarFeedback::success);
    std::weak_ptr<Life> weak = life_;
    env_.main.async([weak, generation] {
        auto life = weak.lock();
        if (life && life->controller) life->controller->panel_->finishFeedback(generation, true);
    });
    if (fromSense && guess != context.text && road().sense) road().sense->showFixedNotice();
}

std::optional<Rect> AppController::summonRect() const {
    if (!senseSummon_) return std::nullopt;
    return senseSummon_->first;
}

void AppController::editRejected(const std::optional<std::string>& text) {
    if (onEditRejected) onEditRejected(text);
}

void AppController::switchedOff(const std::string& reason) {
    noteContextChange(reason);
    panel_->dismiss();
}

void AppController::settingsReloaded() {
    clicks_.refreshSearchChoices();
    state_.settingsChanged.notify();
}

void AppController::extensionsReloaded(bool keepHealth) {
    maker_.forgetEditable();
    if (!keepHealth) upkeep_.forgetPaused();
    clicks_.refreshSearchChoices();
    state_.extensionsChanged.notify();
}

void AppController::leavingDataRoot() {
    upkeep_.cancelAutoCopy();
    noteContextChange("dataRoot");
    panel_->dismiss();
    upkeep_.resetHealth();
    maker_.forgetEditable();
}

void AppController::logLine(const std::string& message, const std::string& source) {
    env_.log.write(message, source);
}

// MARK: The sense road's view

SenseRoadDesk AppController::desk() {
    return SenseRoadDesk{env_.main,
                         env_.clock,
                         env_.defaults,
                         env_.storeIndex,
                         env_.screens,
                         *senseNotice_,
                         env_.senseStore.get(),
                         env_.road ? &env_.road->keySender : nullptr,
                         env_.road ? &env_.road->front : nullptr};
}

void AppController::copyText(const std::string& text) {
    writePlainText(text);
    showCopyNotice(false);
}

void AppController::recordRecent(const std::string& actionID, const std::optional<std::string>& app) {
    senseRecents_.record(actionID, app);
    (void)env_.defaults.set("velmo.sense.recents", JSONValue(JSON::write(senseRecents_.json())));
}

// MARK: Context and trace

void AppController::noteContextChange(const std::string& reason) {
    const auto token = state_.advanceContext();
    if (runs_.isRunning()) {
        logLine("실행 중 문맥 변경: " + reason + " (token→" + std::to_string(token) + ")", "Context");
    }
}

bool AppController::debugEnabled() const {
    return DebugMode::isEnabled(env_.defaults, env_.arguments);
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

void AppController::barClosed() {
    if (env_.road && road().sense) road().sense->barClosed();
    clicks_.scheduleDynamicRelease();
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

} // namespace velmo
