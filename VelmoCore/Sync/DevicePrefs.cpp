#include "Sync/DevicePrefs.h"

namespace velmo {

namespace {

constexpr const char* syncKey = "zub.syncToICloud";
constexpr const char* pendingFinishKey = "zub.syncPendingFinishEnable";
constexpr const char* appLanguageKey = "zub.appLanguage";
constexpr const char* wroteAppleLanguagesKey = "zub.wroteAppleLanguages";
constexpr const char* preAppleLanguagesKey = "zub.preAppleLanguages";
constexpr const char* appleLanguagesKey = "AppleLanguages";

bool isStringArray(const JSONValue& value) {
    const auto* array = value.arrayPayload();
    if (!array) return false;
    for (const auto& element : *array)
        if (!element.stringPayload()) return false;
    return true;
}

} // namespace

DevicePrefs::DevicePrefs(DefaultsStore& defaults) : DevicePrefs(defaults, std::string(applicationDomain)) {}

DevicePrefs::DevicePrefs(DefaultsStore& defaults, std::optional<std::string> domain)
    : defaults_(&defaults), domain_(std::move(domain)) {}

bool DevicePrefs::syncEnabled() const {
    return defaults_->flag(syncKey);
}
Expected<void, FileError> DevicePrefs::setSyncEnabled(bool enabled) {
    return defaults_->set(syncKey, enabled);
}

bool DevicePrefs::pendingFinishEnable() const {
    return defaults_->flag(pendingFinishKey);
}
Expected<void, FileError> DevicePrefs::setPendingFinishEnable(bool pending) {
    return defaults_->set(pendingFinishKey, pending);
}

AppLanguage DevicePrefs::appLanguage() const {
    auto raw = defaults_->stringValue(appLanguageKey);
    if (!raw) return AppLanguage::system;
    return appLanguageFromRaw(*raw).value_or(AppLanguage::system);
}

Expected<void, FileError> DevicePrefs::storeAppLanguage(AppLanguage language) {
    return defaults_->set(appLanguageKey, std::string(rawValue(language)));
}

bool DevicePrefs::wroteAppleLanguages() const {
    return defaults_->flag(wroteAppleLanguagesKey);
}

Expected<void, FileError> DevicePrefs::setAppLanguage(AppLanguage language) {
    if (auto stored = storeAppLanguage(language); !stored) return stored;
    const bool wrote = wroteAppleLanguages();

    if (language != AppLanguage::system) {
        // Only before the first override: a second one must keep the list captured by the first.
        // The list is read from the application's own domain, never from what the system supplies.
        if (!wrote) {
            std::optional<JSONValue> earlier;
            if (domain_) {
                if (auto values = defaults_->persistentDomain(*domain_); values && !values->empty()) {
                    auto found = values->find(appleLanguagesKey);
                    if (found != values->end() && isStringArray(found->second)) earlier = found->second;
                }
            }
            auto captured = earlier ? defaults_->set(preAppleLanguagesKey, *earlier)
                                    : defaults_->remove(preAppleLanguagesKey);
            if (!captured) return captured;
        }
        if (auto overridden = defaults_->set(appleLanguagesKey,
                                             JSONValue::Array{JSONValue(std::string(rawValue(language)))});
            !overridden)
            return overridden;
        return defaults_->set(wroteAppleLanguagesKey, true);
    }

    if (!wrote) return {};
    // A restore list with anything but texts would be a partial list: drop it instead.
    auto earlier = defaults_->value(preAppleLanguagesKey);
    auto restored = earlier && isStringArray(*earlier) ? defaults_->set(appleLanguagesKey, *earlier)
                                                       : defaults_->remove(appleLanguagesKey);
    if (!restored) return restored;
    if (auto dropped = defaults_->remove(preAppleLanguagesKey); !dropped) return dropped;
    return defaults_->set(wroteAppleLanguagesKey, false);
}

} // namespace velmo
