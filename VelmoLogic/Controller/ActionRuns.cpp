// Starting the run of an extension action: the click is ignored while this bar's run is under
// way, opens the action's submenu, asks for a missing application or starts the run with what the
// button was made with.

#include "Base/URL.h"
#include "Extension/HTMLText.h"
#include "Extension/KeyCombo.h"
#include "Locale/L10n.h"
#include "Settings/KeychainVault.h"
#include "Settings/OptionResolver.h"
#include "VelmoLogic/Controller/RunDirector.h"

#include <algorithm>

namespace velmo {

RunDirector::RunDirector(Environment environment, AppState& state)
    : env_(std::move(environment)), state_(state), data_(state.dataRoot()),
      life_(std::make_shared<Life>(Life{this})) {}

RunDirector::~RunDirector() {
    // Queued closures hold only a weak reference to life_; clearing the pointer also stops one
    // that has it locked when the director goes.
    life_->director = nullptr;
}

void RunDirector::logLine(const std::string& message, const std::string& source) {
    env_.log.write(message, source);
}

// Moving the token is also what lets a new run start while an older one is still going: a run
// started at token 7 no longer matches the guard in runItem once the token is 8. The change is
// logged only during a run.
void RunDirector::noteContextChange(const std::string& reason) {
    const auto token = state_.advanceContext();
    if (running_) {
        logLine("실행 중 문맥 변경: " + reason + " (token→" + std::to_string(token) + ")", "Context");
    }
}

void RunDirector::needsSettings(const std::string& extensionID) {
    if (onNeedsSettings) onNeedsSettings(extensionID);
}

// Gives 0 when no application is in front. It reads env_.road unchecked, so the caller must know
// there is a road; runItem returns early without one.
std::int32_t RunDirector::frontPID() const {
    const auto front = env_.road->front.frontApplication();
    return front ? front->processIdentifier : 0;
}

void RunDirector::runItem(const ActionItem& item, const ActionMatch& match, const SelectionContext& context,
                          bool fromSense) {
    // An action started from this same bar is still running.
    if (running_ && runningToken_ == state_.contextToken()) return;
    const auto* extension = item.kind.get<ActionKind::Extension>();
    if (!extension || !env_.road) return;
    auto& r = road();
    // Read once at the click, so the submenu choice and the flags handed to the script rest on the
    // same keys.
    const Modifiers held = r.desktop.heldModifiers();
    const auto& action = extension->action;
    const bool hasSubmenu = !action.submenu.empty() || action.submenuFunction.has_value();
    // A plain click on an action with a submenu runs the action itself, unless its kind is NoOp;
    // with Super or Alt held the submenu opens instead.
    if (hasSubmenu && (held.contains(Modifier::Super) || held.contains(Modifier::Alt) ||
                       action.kind.is<ExtensionActionKind::NoOp>())) {
        if (bar_) bar_->showActionSubmenu(item, match, context);
        return;
    }
    // One installed identifier is enough for an entry. The first entry with none ends the click
    // here, before running_ is set, so the same bar can be clicked again.
    for (const auto& app : action.apps) {
        if (!app.checkInstalled || app.bundleIdentifiers.empty()) continue;
        const bool installed =
            std::any_of(app.bundleIdentifiers.begin(), app.bundleIdentifiers.end(),
                        [&r](const std::string& id) { return r.applications.application(id).has_value(); });
        if (installed) continue;
        // Stays empty without a web link, and the notice then has nothing to open.
        std::function<void()> tap;
        if (app.link && URLText::isWebLink(*app.link)) {
            std::weak_ptr<Life> weak = life_;
            tap = [weak, link = *app.link] {
                auto life = weak.lock();
                if (!life || !life->director) return;
                auto& self = *life->director;
                if (auto opened = self.road().opener.open(link, true); !opened)
                    if (self.bar_) self.bar_->showFailureNotice(opened.error().reason);
                self.env_.panel.dismiss();
            };
        }
        env_.panel.showResult(L10n::f("bar.appRequired", {app.name}), std::move(tap));
        return;
    }
    startRun(item, *extension->package, action, match, context, KeyComboParser::scriptFlags(held));
    // A run from a sense suggestion may fix the selected text; any other run ends the wait for one.
    if (fromSense) {
        state_.shown().fix = ShownSelection::PendingFix{state_.contextToken(), context.text};
    } else {
        state_.shown().fix.reset();
    }
}

// Records the run at once and queues its work on the main queue. Results come back through
// deliverBridgeEffects and deliverOutcome, which get the token and front process as they were at
// the click.
void RunDirector::startRun(const ActionItem& item, const ExtensionPackage& package,
                           const ExtensionAction& action, const ActionMatch& match,
                           const SelectionContext& context, std::uint64_t modifiers) {
    const auto token = state_.contextToken();
    const auto pid = frontPID();
    logLine("액션 클릭: " + action.title + " (token=" + std::to_string(token) +
                ", 앞 앱 pid=" + std::to_string(pid) + ")",
            package.identifier);
    // Set before anything is queued, so runItem turns away a second click on the same bar even
    // while the work still waits.
    running_ = true;
    runningToken_ = token;
    runFailure_.reset();

    // The body keeps its own handle on the package, as the item and the package reference belong
    // to the caller and may be gone when it runs.
    const auto packagePtr = item.kind.get<ActionKind::Extension>()->package;
    RunStart run{token, pid, action, package.identifier, match, context};
    std::weak_ptr<Life> weak = life_;
    auto body = [weak, run, packagePtr, modifiers] {
        auto life = weak.lock();
        if (!life || !life->director) return;
        auto& self = *life->director;
        auto& r = self.road();
        const auto& package = *packagePtr;
        // Options and secrets are read when the body runs, not at the click, so a change made
        // during a before step counts.
        const auto& settings = self.data_.settings();
        const auto stored = settings.extensionOptions.count(package.identifier) != 0
                                ? settings.extensionOptions.at(package.identifier)
                                : VelmoSettings::OptionMap{};
        const auto secrets = self.env_.vault.secretOptionValues(package);
        ScriptInput input(run.match);
        if (run.action.captureHtml) {
            // When the reader has no HTML, the script gets the matched text turned into HTML
            // instead.
            input.html = r.reader.selectedHTML();
            if (!input.html) input.html = HTMLText::fromPlainText(run.match.fullText());
        }
        input.appBundleID = run.context.appBundleID;
        input.appName = run.context.appName;
        input.modifierFlags = modifiers;
        input.urls = run.context.detected.webURLs;
        input.extensionIdentifier = package.identifier;
        input.actionIdentifier = run.action.identifier;
        input.options = OptionResolver::resolve(package.options, stored, secrets);
        auto typed = OptionResolver::typedValues(package.options, stored, secrets, true);
        AppJSBridge::Deliver deliver = [weak, token = run.token, stay = run.action.stayVisible,
                                        pid = run.frontPID](std::vector<AfterEffect> effects,
                                                            std::function<bool()> shouldStop,
                                                            std::function<void(bool)> done) {
            auto again = weak.lock();
            // The bridge is answered even when the director is gone, so its done callback does not
            // stay uncalled.
            if (!again || !again->director) return done(false);
            again->director->deliverBridgeEffects(std::move(effects), std::move(shouldStop), token, stay, pid,
                                                  std::move(done));
        };
        r.runner.runAction(run.action, packagePtr, std::move(input), run.context, std::move(typed),
                           std::move(deliver), [weak, run](ActionOutcome outcome) {
                               auto again = weak.lock();
                               if (again && again->director)
                                   again->director->deliverOutcome(outcome, run, [] {});
                           });
    };
    // Both ways go through the queue. With a before step the body is not queued itself but handed
    // to performBeforeStep as its continuation.
    if (action.before) {
        env_.main.async([weak, step = *action.before, body] {
            auto life = weak.lock();
            if (life && life->director) life->director->performBeforeStep(step, body);
        });
    } else {
        env_.main.async(std::move(body));
    }
}

} // namespace velmo
