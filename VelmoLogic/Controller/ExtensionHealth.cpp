// Extensions whose script environment hung or was thrown away are paused: their actions stay off
// the bar until a background reload brings fresh environments, tried at most once per five
// minutes per extension. Also the input every dynamic list of an extension is asked with.

#include "Locale/L10n.h"
#include "Run/ScriptVariables.h"
#include "Settings/OptionResolver.h"
#include "VelmoLogic/Controller/AppController.h"

namespace velmo {

namespace {

constexpr std::chrono::milliseconds retryMargin{100};

} // namespace

JSInvocation AppController::invocationInput(const ExtensionPackage& package, const ActionMatch& match,
                                            const SelectionContext& context) const {
    ScriptInput input(match);
    input.appBundleID = context.appBundleID;
    input.appName = context.appName;
    input.urls = context.detected.webURLs;
    input.extensionIdentifier = package.identifier;
    const auto found = settings_.extensionOptions.find(package.identifier);
    const auto stored =
        found != settings_.extensionOptions.end() ? found->second : VelmoSettings::OptionMap{};
    // A dynamic list never sees secret option values, whatever the action itself is given.
    return ScriptVariables::invocation(input, context,
                                       OptionResolver::typedValues(package.options, stored, {}, false));
}

void AppController::pauseExtension(const std::string& identifier) {
    if (!unhealthyExtensions_.insert(identifier).second) return;
    logLine("JavaScript 환경이 멈추거나 버려져 이 확장을 일시 중지합니다", identifier);
    if (onExtensionsChanged) onExtensionsChanged();
    scheduleExtensionRecovery(identifier);
}

void AppController::pauseHungExtensions() {
    for (const auto& entry : extensions_) {
        const auto* package = entry.package();
        if (!package || unhealthyExtensions_.count(package->identifier) != 0) continue;
        std::optional<std::int64_t> count;
        if (auto found = loadedDiscardCounts_.find(package->identifier);
            found != loadedDiscardCounts_.end()) {
            count = found->second;
        }
        if (!DynamicPopulation::isHealthy(*package, count)) pauseExtension(package->identifier);
    }
}

void AppController::scheduleExtensionRecovery(const std::string& identifier) {
    if (!recoveryThrottle_.allow(identifier, env_.clock.continuousNow())) {
        logLine("자동 복구는 5분에 한 번만 시도합니다 — 허용되는 때 다시 시도합니다", identifier);
        scheduleRecoveryRetry(identifier);
        return;
    }
    logLine("백그라운드에서 다시 적재를 시도합니다", identifier);
    auto library = std::make_shared<ExtensionLibrary>(*library_);
    const auto epoch = loadEpoch_;
    const auto languages = L10n::extensionLanguages();
    std::weak_ptr<Life> weak = life_;
    TaskQueue& main = env_.main;
    env_.background.async([library, languages, epoch, weak, &main] {
        auto loaded = std::make_shared<std::vector<LoadedExtension>>(library->loadAll(languages));
        main.async([library, loaded, epoch, weak] {
            auto life = weak.lock();
            if (!life || !life->controller) return;
            auto& self = *life->controller;
            // A reload of a data root that is no longer ours is dropped without a word.
            if (self.library_->root() != library->root()) return;
            if (self.loadEpoch_ == epoch) {
                self.applyLoadedExtensions(*loaded, false);
            } else {
                self.pauseHungExtensions();
            }
        });
    });
}

void AppController::scheduleRecoveryRetry(const std::string& identifier) {
    if (!retryScheduled_.insert(identifier).second) return;
    const auto delay =
        recoveryThrottle_.remaining(identifier, env_.clock.continuousNow()).value_or(std::chrono::seconds(1));
    (void)later(delay + retryMargin, [identifier](AppController& self) {
        self.retryScheduled_.erase(identifier);
        if (self.unhealthyExtensions_.count(identifier) != 0) self.scheduleExtensionRecovery(identifier);
    });
}

} // namespace velmo
