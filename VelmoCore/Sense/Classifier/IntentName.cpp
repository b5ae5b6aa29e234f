#include "Sense/Classifier/IntentName.h"

#include "Locale/AppLanguage.h"
#include "Locale/Localizer.h"
#include "Sense/Classifier/SenseIntentCatalog.h"

#include <algorithm>

namespace velmo {

std::string displayName(SenseIntent intent) {
    const auto info = SenseIntentCatalog::info(rawValue(intent));
    return info ? info->ko : std::string(rawValue(intent));
}

std::string englishDescription(SenseIntent intent) {
    const auto info = SenseIntentCatalog::info(rawValue(intent));
    return info ? info->en : std::string(rawValue(intent));
}

namespace IntentName {

std::string sentence(std::string_view identifier) {
    if (auto text = Localizer::shared().stringIfPresent("sense.intent." + std::string(identifier)))
        return *text;
    if (auto info = SenseIntentCatalog::info(identifier)) return info->en;
    return std::string(identifier);
}

std::string shortName(std::string_view identifier) {
    if (auto text = Localizer::shared().stringIfPresent("sense.intent.short." + std::string(identifier)))
        return *text;
    return sentence(identifier);
}

std::string debug(std::string_view identifier) {
    const auto info = SenseIntentCatalog::info(identifier);
    const std::string base = info ? info->ko : std::string(identifier);
    const auto korean =
        Localizer::shared().string("sense.intent.short." + std::string(identifier), AppLanguage::ko);
    return korean ? *korean + "(" + base + ")" : base;
}

std::vector<std::string> searchNames(std::string_view identifier) {
    const std::string id(identifier);
    std::vector<std::string> names;
    auto& localizer = Localizer::shared();
    for (const auto language : AppLanguages::supported()) {
        for (const auto& key : {"sense.intent.short." + id, "sense.intent." + id}) {
            const auto text = localizer.string(key, language);
            if (text && std::find(names.begin(), names.end(), *text) == names.end()) names.push_back(*text);
        }
    }
    return names;
}

} // namespace IntentName

} // namespace velmo
