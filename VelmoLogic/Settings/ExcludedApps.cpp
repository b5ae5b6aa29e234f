/*
 * Edits the excluded set by copying the whole settings record, changing the copy and setting it
 * back; `removeSelected` takes its identifier from the selection, which the model holds apart from
 * the record.
 */
#include "VelmoLogic/Settings/ExcludedApps.h"

#include "Base/Text.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <algorithm>
#include <fstream>

namespace velmo {

namespace ExcludedApps {

std::vector<std::string> sorted(const std::set<std::string>& identifiers) {
    std::vector<std::string> list(identifiers.begin(), identifiers.end());
    std::stable_sort(list.begin(), list.end(),
                     [](const std::string& a, const std::string& b) { return Text::compare(a, b) < 0; });
    return list;
}

std::optional<std::string> identifierOfEntry(const std::filesystem::path& entry) {
    constexpr std::string_view suffix = ".desktop";
    const std::string name = entry.filename().string();
    // At least one character must precede the suffix: "a.desktop" gives "a", while ".desktop"
    // alone is refused.
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) return std::nullopt;
    // With an error code passed in, a failed status query counts as "not a regular file" instead
    // of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(entry, error)) return std::nullopt;
    if (!std::ifstream(entry).good()) return std::nullopt;
    return name.substr(0, name.size() - suffix.size());
}

void add(SettingsModel& model, const std::vector<std::filesystem::path>& entries) {
    for (const auto& entry : entries) {
        const auto identifier = identifierOfEntry(entry);
        if (!identifier) continue;
        // The copy is taken afresh for each entry, so every insertion builds on the previous
        // write; an identifier already present leaves the set as it was.
        VelmoSettings next = model.settings.get();
        next.excludedApps.insert(*identifier);
        model.settings.set(std::move(next));
    }
}

void removeSelected(SettingsModel& model) {
    if (const auto selected = model.excludedAppsSelection.get()) {
        VelmoSettings next = model.settings.get();
        next.excludedApps.erase(*selected);
        model.settings.set(std::move(next));
    }
    model.excludedAppsSelection.set(std::nullopt);
}

} // namespace ExcludedApps

} // namespace velmo
