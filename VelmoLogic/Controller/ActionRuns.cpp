// Starting the run of an extension action: the click is ignored while this bar's run is under
// way, opens the action's submenu, asks for a missing application or starts the run with what the
// button was made with.

#include "Base/URL.h"
#include "Extension/HTMLText.h"
#include "Extension/KeyCombo.h"
#include "Locale/L10n.h"
#include "Settings/KeychainVault.h"
#include "Settings/OptionResolver.h"
#include "VelmoLogic/Controller/AppController.h"

#include <algorithm>

namespace velmo {

std::int32_t AppController::frontPID() const {
    const auto front = road().front.frontApplication();
    return front ? front->processIdentifier : 0;
}

void AppController::runItem(const ActionItem& item, const ActionMatch& match, const SelectionContext& context,
                            bool fromSense) {
    // An action started from this same bar is still running.
    if (isRunning && runningToken_ == contextToken_) return;
    const auto* extension = item.kind.get<ActionKind::Extension>();
    if (!extension || !env_.road) return;
    auto& r = road();
    const Modifiers held = r.desktop.heldModifiers();
    const auto& action = extension->action;
    const bool hasSubmenu = !action.submenu.empty() || action.submenuFunction.has_value();
    if (hasSubmenu && (held.contains(Modifier::Super) || held.contains(Modifier::Alt) ||
                       action.kind.is<ExtensionActionKind::NoOp>())) {
        showActionSubmenu(item, match, context);
        return;
    }
    for (const auto& app : action.apps) {
        if (!app.checkInstalled || app.bundleIdentifiers.empty()) continue;
        const bool installed =
            std::any_of(app.bundleIdentifiers.begin(), app.bundleIdentifiers.end(),
                        [&r](const std::string& id) { return r.applications.application(id).has_value(); });
        if (installed) continue;
        std::function<void()> tap;
        if (app.link && URLText::isWebLink(*app.link)) {
            std::weak_ptr<Life> weak = life_;
            tap = [weak, link = *app.link] {
                auto life = weak.lock();
                if (!life || !life->controller) return;
                auto& self = *life->controller;
                if (auto opened = self.road().opener.open(link, true); !opened)
                    self.showFailureNotice(opened.error().reason);
                self.panel_->dismiss();
            };
        }
        panel_->showResult(L10n::f("bar.appRequired", {app.name}), std::move(tap));
        return;
    }
    startRun(item, *extension->package, action, match, context, KeyComboParser::scriptFlags(held));
    if (fromSense) {
        senseFix_ = PendingFix{contextToken_, context.text};
    } else {
        senseFix_.reset();
    }
}

void AppController::startRun(const ActionItem& item, const ExtensionPackage& package,
                             const ExtensionAction& action, const ActionMatch& match,
                             const SelectionContext& context, std::uint64_t modifiers) {
    const auto token = contextToken_;
    const auto pid = frontPID();
    logLine("액션 클릭: " + action.title + " (token=" + std::to_string(token) +
                ", 앞 앱 pid=" + std::to_string(pid) + ")",
            package.identifier);
    isRunning = true;
    runningToken_ = token;
    runFailure_.reset();

    const auto packagePtr = item.kind.get<ActionKind::Extension>()->package;
    RunStart run{token, pid, action, package.identifier, match, context};
    std::weak_ptr<Life> weak = life_;
    auto body = [weak, run, packagePtr, modifiers] {
        auto life = weak.lock();
        if (!life || !life->controller) return;
        auto& self = *life->controller;
        auto& r = self.road();
        const auto& package = *packagePtr;
        const auto stored = self.settings().extensionOptions.count(package.identifier) != 0
                                ? self.settings().extensionOptions.at(package.identifier)
                                : VelmoSettings::OptionMap{};
        const auto secrets = self.env_.vault.secretOptionValues(package);
        ScriptInput input(run.match);
        if (run.action.captureHtml) {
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
            if (!again || !again->controller) return done(false);
            again->controller->deliverBridgeEffects(std::move(effects), std::move(shouldStop), token, stay,
                                                    pid, std::move(done));
        };
        r.runner.runAction(run.action, packagePtr, std::move(input), run.context, std::move(typed),
                           std::move(deliver), [weak, run](ActionOutcome outcome) {
                               auto again = weak.lock();
                               if (again && again->controller)
                                   again->controller->deliverOutcome(outcome, run, [] {});
                           });
    };
    if (action.before) {
        env_.main.async([weak, step = *action.before, body] {
            auto life = weak.lock();
            if (life && life->controller) life->controller->performBeforeStep(step, body);
        });
    } else {
        env_.main.async(std::move(body));
    }
}

} // namespace velmo
