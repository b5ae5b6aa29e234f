// Extensions whose script environment hung or was thrown away are paused: their actions stay off
// the bar until a background reload brings fresh environments, tried at most once per five
// minutes per extension. Also the input every dynamic list of an extension is asked with.

#include "Actions/DynamicPopulation.h"
#include "Locale/L10n.h"
#include "Run/ScriptVariables.h"
#include "Settings/OptionResolver.h"
#include "VelmoLogic/Controller/Upkeep.h"

namespace velmo {

namespace {

constexpr std::chrono::milliseconds retryMargin{100};

} // namespace

JSInvocation Upkeep::invocationInput(const ExtensionPackage& package, const ActionMatch& match,
                                     const SelectionContext& context) const {
    ScriptInput input(match);
    input.appBundleID = context.appBundleID;
    input.appName = context.appName;
    input.urls = context.detected.webURLs;
    input.extensionIdentifier = package.identifier;
    const auto found = data_.settings().extensionOptions.find(package.identifier);
    const auto stored =
        found != data_.settings().extensionOptions.end() ? found->second : VelmoSettings::OptionMap{};
    // A dynamic list never sees secret option values, whatever the action itself is given.
    return ScriptVariables::invocation(input, context,
                                       OptionResolver::typedValues(package.options, stored, {}, false));
}

void Upkeep::pauseExtension(const std::string& identifier) {
    if (!unhealthyExtensions_.insert(identifier).second) return;
    logLine("JavaScript 환경이 멈추거나 버려져 이 확장을 일시 중지합니다", identifier);
    state_.extensionsChanged.notify();
    scheduleExtensionRecovery(identifier);
}

void Upkeep::pauseHungExtensions() {
    for (const auto& entry : data_.extensions()) {
        const auto* package = entry.package();
        if (!package || unhealthyExtensions_.count(package->identifier) != 0) continue;
        std::optional<std::int64_t> count;
        if (auto found = data_.discardCounts().find(package->identifier);
            found != data_.discardCounts().end()) {
            count = found->second;
        }
        if (!DynamicPopulation::isHealthy(*package, count)) pauseExtension(package->identifier);
    }
}

void Upkeep::scheduleExtensionRecovery(const std::string& identifier) {
    if (!recoveryThrottle_.allow(identifier, env_.clock.continuousNow())) {
        logLine("자동 복구는 5분에 한 번만 시도합니다 — 허용되는 때 다시 시도합니다", identifier);
        scheduleRecoveryRetry(identifier);
        return;
    }
    logLine("백그라운드에서 다시 적재를 시도합니다", identifier);
    auto library = std::make_shared<ExtensionLibrary>(data_.library());
    const auto epoch = data_.loadEpoch();
    const auto languages = L10n::extensionLanguages();
    std::weak_ptr<Life> weak = life_;
    TaskQueue& main = env_.main;
    env_.background.async([library, languages, epoch, weak, &main] {
        auto loaded = std::make_shared<std::vector<LoadedExtension>>(library->loadAll(languages));
        main.async([library, loaded, epoch, weak] {
            auto life = weak.lock();
            if (!life || !life->upkeep) return;
            auto& self = *life->upkeep;
            // A reload of a data root that is no longer ours is dropped without a word.
            if (self.data_.library().root() != library->root()) return;
            if (self.data_.loadEpoch() == epoch) {
                self.data_.applyLoadedExtensions(*loaded, false);
            } else {
                self.pauseHungExtensions();
            }
        });
    });
}

void Upkeep::scheduleRecoveryRetry(const std::string& identifier) {
    if (!retryScheduled_.insert(identifier).second) return;
    const auto delay =
        recoveryThrottle_.remaining(identifier, env_.clock.continuousNow()).value_or(std::chrono::seconds(1));
    (void)later(delay + retryMargin, [identifier](Upkeep& self) {
        self.retryScheduled_.erase(identifier);
        if (self.unhealthyExtensions_.count(identifier) != 0) self.scheduleExtensionRecovery(identifier);
    });
}

} // namespace velmo
