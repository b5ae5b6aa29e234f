/*
 * Collects an intent's names by asking the shared localizer for two keys in each supported
 * language, building the list in lookup order.
 */
#include "Sense/IntentName.h"

#include "Locale/AppLanguage.h"
#include "Locale/Localizer.h"

#include <algorithm>

namespace velmo {

namespace IntentName {

std::vector<std::string> searchNames(std::string_view identifier) {
    const std::string id(identifier);
    std::vector<std::string> names;
    auto& localizer = Localizer::shared();
    for (const auto language : AppLanguages::supported()) {
        for (const auto& key : {"sense.intent.short." + id, "sense.intent." + id}) {
            const auto text = localizer.string(key, language);
            // A missing text is skipped; a linear search drops repeats while keeping the order,
            // which a set would lose.
            if (text && std::find(names.begin(), names.end(), *text) == names.end()) names.push_back(*text);
        }
    }
    return names;
}

} // namespace IntentName

} // namespace velmo
