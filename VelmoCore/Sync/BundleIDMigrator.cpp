#include "Sync/BundleIDMigrator.h"

#include <algorithm>

namespace velmo {

namespace BundleIDMigrator {

std::vector<std::string> run(const std::string& legacySuite, DefaultsStore& target,
                             const std::optional<std::string>& targetDomain) {
    std::vector<std::string> copied;
    if (!targetDomain || *targetDomain == legacySuite) return copied;
    auto current = target.persistentDomain(*targetDomain).value_or(JSONValue::Object{});
    if (!current.empty()) {
        if (current.count(flagKey)) return copied;
    } else if (auto legacy = target.persistentDomain(legacySuite)) {
        for (const auto& [key, value] : *legacy) {
            if (key == flagKey) continue;
            if (target.set(key, value)) copied.push_back(key);
        }
    }
    (void)target.set(flagKey, JSONValue(true));
    std::sort(copied.begin(), copied.end());
    return copied;
}

} // namespace BundleIDMigrator

} // namespace velmo
