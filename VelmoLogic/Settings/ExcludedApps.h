#pragma once

// The excluded-applications list: the applications in which the bar never shows, kept by their
// identifiers (on Linux the name of the application's desktop entry without ".desktop").
//
// Thread contract: main thread only, like the settings model.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmo {

class SettingsModel;

namespace ExcludedApps {

// Ascending by code point of the NFC form: upper-case letters before lower-case ones.
std::vector<std::string> sorted(const std::set<std::string>& identifiers);
// The identifier of a chosen desktop entry: its file name without ".desktop", for a readable
// regular file only; nothing otherwise.
std::optional<std::string> identifierOfEntry(const std::filesystem::path& entry);
// Adds each chosen entry's identifier with a write of its own; unreadable entries are skipped.
void add(SettingsModel& model, const std::vector<std::filesystem::path>& entries);
// Removes the selected identifier, then selects nothing.
void removeSelected(SettingsModel& model);

} // namespace ExcludedApps

} // namespace velmo
