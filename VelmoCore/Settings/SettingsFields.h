#pragma once

// The one table of the settings record's fields. Each row names a field's key in settings.json,
// its member, its default and the check a stored value must pass; the default record, reading and
// writing settings.json and both merges of `SettingsMerge` walk these rows, so a new setting is a
// new member and one row. How a field is written and merged follows from its type.
//
// Built on first use and never changed; safe from any thread.

#include "Settings/VelmoSettings.h"

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmo {

// `check` answers the value read from a stored one, or nothing when the stored value cannot be
// read (the reader then keeps the raw value). The two maps whose entries are read one by one
// (`extensionOptions`, `storeInstalls`) check each stored entry value: `Checked` is their element.
template <typename T, typename Checked = T> struct SettingsField {
    std::string_view key;
    T VelmoSettings::*member;
    T defaultValue;
    std::optional<Checked> (*check)(const JSONValue& stored);
};

using ExtensionOptionsField = SettingsField<std::map<std::string, VelmoSettings::OptionMap>, OptionValue>;
using StoreInstallsField = SettingsField<std::map<std::string, StoreInstallRecord>, StoreInstallRecord>;

using AnySettingsField =
    std::variant<SettingsField<bool>, SettingsField<SearchEngine>, SettingsField<SnippetInstallMode>,
                 SettingsField<std::set<std::string>>, SettingsField<std::vector<std::string>>,
                 SettingsField<BarAppearance>, SettingsField<SenseSettings>, ExtensionOptionsField,
                 StoreInstallsField>;

// Every field of the record, in member order.
std::span<const AnySettingsField> settingsFields();

} // namespace velmo
