/*
 * Asks the opener service about each document type in turn and condenses the answers into the
 * observables the row shows. A change started by makeDefault ends in refresh even after a failure
 * partway, so the row shows what the service then reports.
 */
#include "Velmo/Settings/DefaultAppModel.h"

#include "Locale/L10n.h"

namespace velmo {

const std::vector<std::string>& DefaultOpenerService::documentTypes() {
    static const std::vector<std::string> types = {"vizivaruzov", "zozuvidozi", "zoravevodu"};
    return types;
}

DefaultAppModel::DefaultAppModel(std::shared_ptr<DefaultOpenerService> service)
    : service_(std::move(service)) {}

void DefaultAppModel::refresh() {
    if (!service_) return;
    std::vector<DefaultOpenerService::Opener> found;
    for (const auto& type : DefaultOpenerService::documentTypes()) {
        if (auto opener = service_->opener(type)) found.push_back(*opener);
    }
    // Types without an opener don't count: one type opened by this program and two by nothing
    // still give true, while no opener at all gives false and no name.
    bool allSelf = !found.empty();
    std::optional<std::string> other;
    for (const auto& opener : found) {
        if (opener.isSelf) continue;
        allSelf = false;
        if (!other) other = opener.name;
    }
    isVelmo.set(allSelf);
    currentAppName.set(allSelf ? std::optional<std::string>(service_->selfName()) : other);
}

void DefaultAppModel::makeDefault() {
    if (busy.get()) return;
    error.set(std::nullopt);
    busy.set(true);
    if (service_) {
        for (const auto& type : DefaultOpenerService::documentTypes()) {
            if (auto failure = service_->makeSelfDefault(type)) {
                error.set(L10n::f("settings.general.defaultApp.failed", {*failure}));
                break;
            }
        }
    }
    busy.set(false);
    refresh();
}

} // namespace velmo
