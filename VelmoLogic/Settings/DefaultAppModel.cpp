#include "VelmoLogic/Settings/DefaultAppModel.h"

#include "Locale/L10n.h"

namespace velmo {

std::shared_ptr<DefaultAppModel> DefaultAppModel::create(Environment environment) {
    return std::shared_ptr<DefaultAppModel>(new DefaultAppModel(std::move(environment)));
}

void DefaultAppModel::refresh() {
    if (!env_.applications) return;
    std::vector<std::string> openers;
    for (const auto& type : env_.documentTypes)
        if (auto opener = env_.applications->defaultFor(type)) openers.push_back(*opener);
    bool own = !openers.empty();
    for (const auto& opener : openers)
        own = own && opener == env_.ownEntry;
    isVelmo.set(own);
    if (own) {
        currentAppName.set(std::optional<std::string>("Velmo"));
        return;
    }
    std::optional<std::string> other;
    for (const auto& opener : openers) {
        if (opener != env_.ownEntry) {
            other = env_.applications->displayName(opener);
            break;
        }
    }
    currentAppName.set(other);
}

void DefaultAppModel::makeDefault() {
    if (*busy || !env_.applications || !env_.main || !env_.work) return;
    busy.set(true);
    error.set(std::nullopt);
    std::weak_ptr<DefaultAppModel> weak = weak_from_this();
    auto applications = env_.applications;
    auto types = env_.documentTypes;
    auto entry = env_.ownEntry;
    auto& main = *env_.main;
    env_.work->async([weak, applications, types, entry, &main] {
        // Without its entry nothing is registered. Then one registration at a time; a failure does
        // not stop the others, the last one is told.
        std::optional<std::string> failure = applications->installEntry(entry);
        if (!failure) {
            for (const auto& type : types)
                if (auto failed = applications->setDefault(entry, type)) failure = failed;
        }
        main.async([weak, failure] {
            auto model = weak.lock();
            if (!model) return;
            model->busy.set(false);
            model->refresh();
            if (failure) model->error.set(L10n::f("settings.general.defaultApp.failed", {*failure}));
        });
    });
}

} // namespace velmo
