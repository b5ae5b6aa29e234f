/*
 * Wires the services together and passes events between them. Construction ends by starting the
 * data root's session, which calls back through the listener methods; these bring the bar, the
 * runs, the maker and the search choices into line before observers are told. The panel's close
 * callback reaches the controller through life_. The sense store is opened on first use by
 * senseStore(), and changes to its intents go back to the session as a changed catalogue.
 */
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
#include "VelmoLogic/Controller/LazySenseStore.h"

#include <algorithm>

namespace velmo {

// Members are built in the order the class declares them, not in the order of this list, and many
// take references to earlier ones: state_ needs session_ and panel_, clicks_ needs upkeep_ and
// runs_, and senseHost_ comes last. Moving a declaration can hand a service a member that is not
// yet built. Without a road, the services that use one get nullopt or a null pointer in its place.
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
      senseNotice_(env_.parts.makeSenseNotice()),
      senseDebug_({env_.main, env_.clock, env_.defaults, env_.screens, *senseNotice_, env_.arguments},
                  env_.parts.makeSenseDebugWindow(), state_),
      runs_({env_.main, env_.log, env_.vault, *panel_,
             env_.road ? std::optional<RunDirector::Road>(RunDirector::Road{
                             env_.road->front, env_.road->pasteboard, env_.road->applications,
                             env_.road->opener, env_.road->keySender, env_.road->reader, env_.road->desktop,
                             env_.road->runner, env_.road->sense})
                       : std::nullopt},
            state_),
      upkeep_({env_.main, env_.background, env_.clock, env_.log, env_.screens, *senseNotice_, *panel_,
               env_.road ? std::optional<Upkeep::Road>(
                               Upkeep::Road{env_.road->front, env_.road->pasteboard, env_.road->keySender})
                         : std::nullopt,
               env_.upkeep},
              state_),
      clicks_({env_.main, env_.background, env_.defaults, env_.screens, env_.storeIndex, *panel_,
               *senseNotice_, upkeep_, runs_,
               env_.road ? std::optional<BarClicks::Road>(
                               BarClicks::Road{env_.road->desktop, env_.road->reader, env_.road->builtins,
                                               env_.road->keySender, env_.road->sense, env_.road->population})
                         : std::nullopt},
              state_),
      installs_({env_.main, env_.clock, env_.log, env_.vault, env_.requestVaultFlush, *panel_, clicks_,
                 env_.road ? &env_.road->pasteboard : nullptr, env_.upkeep.confirmation},
                state_),
      selectionRoad_(
          {env_.main, env_.clock, env_.screens, *panel_, upkeep_, installs_, clicks_, runs_, senseDebug_,
           env_.road ? std::optional<SelectionRoad::Road>(
                           SelectionRoad::Road{env_.road->monitor, env_.road->reader, env_.road->desktop,
                                               env_.road->front, env_.road->sense})
                     : std::nullopt},
          state_),
      maker_({env_.main, env_.background, env_.clock, env_.defaults, env_.log, env_.vault,
              env_.requestVaultFlush, env_.maker},
             state_, installs_, clicks_),
      senseHost_{SenseRoadDesk{env_.main, env_.clock, env_.defaults, env_.storeIndex, env_.screens,
                               *senseNotice_, [this] { return senseStore(); },
                               env_.road ? &env_.road->keySender : nullptr,
                               env_.road ? &env_.road->front : nullptr},
                 state_,
                 *panel_,
                 clicks_,
                 runs_,
                 senseLearning,
                 senseLog,
                 maker_,
                 senseDebug_} {
    state_.recents() = SenseTexts::storedRecents(env_.defaults);
    // The classifier lives below the extension layer and learns from it what a snippet is.
    SenseIntentClassifier::setSnippetTest(
        [](std::string_view text) { return SnippetParser::parse(text, true).has_value(); });
    if (env_.road && env_.road->sense) env_.road->sense->attach(senseHost_);
    std::weak_ptr<Life> weak = life_;
    panel_->setOnClosed([weak] {
        auto life = weak.lock();
        if (life && life->controller) life->controller->barClosed();
    });
    // Last, since the session was given *this as its listener while most members were still
    // unbuilt, and its calls use clicks_, maker_ and state_.
    session_.start(cloudFolder);
}

// The road is detached while senseHost_ and the members it refers to still exist. Members go in
// reverse order, so panel_ outlives clicks_ and life_ outlives panel_; the cleared pointer keeps a
// close reported by the dying panel from reaching clicks_.
AppController::~AppController() {
    if (env_.road && env_.road->sense) env_.road->sense->detach(senseHost_);
    life_->controller = nullptr;
}

void AppController::editRejected(const std::optional<std::string>& text) {
    if (onEditRejected) onEditRejected(text);
}

// The token moves before the bar goes away, so a run under way already belongs to an older context
// when the panel is dismissed.
void AppController::switchedOff(const std::string& reason) {
    runs_.noteContextChange(reason);
    panel_->dismiss();
}

// Sense mode on as the data root starts: the store opens before the extensions are read, which
// may name the user's own intents it registers, and before the first selection.
void AppController::settingsRead() {
    if (session_.settings().sense.enabled) (void)senseStore();
}

// The search choices are refreshed before the signal, so observers that read them get the new
// ones.
void AppController::settingsReloaded() {
    clicks_.refreshSearchChoices();
    state_.settingsChanged.notify();
}

// With keepHealth false, the paused extensions are forgotten as well; either way this happens
// before observers hear of the change.
void AppController::extensionsReloaded(bool keepHealth) {
    maker_.forgetEditable();
    if (!keepHealth) upkeep_.forgetPaused();
    clicks_.refreshSearchChoices();
    state_.extensionsChanged.notify();
}

// Drops what belongs to the old data root: the waiting automatic copy, the context token, the bar,
// the health records and what the maker holds as editable, so that none of it carries over to the
// next root.
void AppController::leavingDataRoot() {
    upkeep_.cancelAutoCopy();
    runs_.noteContextChange("dataRoot");
    panel_->dismiss();
    upkeep_.resetHealth();
    maker_.forgetEditable();
}

void AppController::barClosed() {
    if (env_.road && env_.road->sense) env_.road->sense->barClosed();
    clicks_.scheduleDynamicRelease();
}

// MARK: Sense growth and habits

SenseStore* AppController::senseStore() {
    auto* store = env_.senseStore ? env_.senseStore->store() : nullptr;
    if (store && !senseLearningLoaded_) {
        // Set before the calls below, as a changed catalogue can have the extensions read again
        // and lead back here; the flag then keeps the learning from loading twice. While the store
        // is null it stays false, so a later call tries again.
        senseLearningLoaded_ = true;
        senseLearning = store->loadLearning();
        session_.intentCatalogueChanged();
    }
    return store;
}

SenseGrowthSnapshot AppController::senseGrowthSnapshot() {
    auto* store = senseStore();
    if (!store) return {};
    const std::string locale = L10n::locale();
    // Keeps the part before the first separator: "ko_KR" and "ko-KR" give "ko", and "ko" stays
    // whole because find_first_of then returns npos.
    std::string language = locale.substr(0, locale.find_first_of("_-"));
    if (language.empty()) language = "en";
    return store->growthSnapshot(language);
}

// Gives false both without a store and when the store does not accept the proposal.
bool AppController::acceptSenseProposal(std::int64_t id) {
    auto* store = senseStore();
    const bool accepted = store && store->acceptProposal(id);
    env_.log.write("센스 제안 " + std::to_string(id) + " 받아들이기: " + (accepted ? "더함" : "실패"),
                   "Velmo");
    session_.intentCatalogueChanged();
    return accepted;
}

void AppController::setSenseIntentEnabled(const std::string& intent, bool enabled) {
    auto* store = senseStore();
    // The catalogue counts as changed only if setIntentEnabled returns true; without a store the
    // call does nothing.
    if (store && store->rules().setIntentEnabled(intent, enabled)) session_.intentCatalogueChanged();
}

} // namespace velmo
