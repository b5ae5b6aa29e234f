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
void DevicePrefs::setSyncEnabled(bool enabled) {
    defaults_->set(syncKey, enabled);
}

bool DevicePrefs::pendingFinishEnable() const {
    return defaults_->flag(pendingFinishKey);
}
void DevicePrefs::setPendingFinishEnable(bool pending) {
    defaults_->set(pendingFinishKey, pending);
}

AppLanguage DevicePrefs::appLanguage() const {
    auto raw = defaults_->stringValue(appLanguageKey);
    if (!raw) return AppLanguage::system;
    return appLanguageFromRaw(*raw).value_or(AppLanguage::system);
}

void DevicePrefs::storeAppLanguage(AppLanguage language) {
    defaults_->set(appLanguageKey, std::string(rawValue(language)));
}

bool DevicePrefs::wroteAppleLanguages() const {
    return defaults_->flag(wroteAppleLanguagesKey);
}

void DevicePrefs::setAppLanguage(AppLanguage language) {
    storeAppLanguage(language);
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
            if (earlier) {
                defaults_->set(preAppleLanguagesKey, *earlier);
            } else {
                defaults_->remove(preAppleLanguagesKey);
            }
        }
        defaults_->set(appleLanguagesKey, JSONValue::Array{JSONValue(std::string(rawValue(language)))});
        defaults_->set(wroteAppleLanguagesKey, true);
        return;
    }

    if (!wrote) return;
    // A restore list with anything but texts would be a partial list: drop it instead.
    auto earlier = defaults_->value(preAppleLanguagesKey);
    if (earlier && isStringArray(*earlier)) {
        defaults_->set(appleLanguagesKey, *earlier);
    } else {
        defaults_->remove(appleLanguagesKey);
    }
    defaults_->remove(preAppleLanguagesKey);
    defaults_->set(wroteAppleLanguagesKey, false);
}

} // namespace velmo
