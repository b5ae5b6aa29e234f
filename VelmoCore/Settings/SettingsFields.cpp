/*
 * Holds the table that ties each settings key to its member, default and check, together with the
 * small checks the rows use. The checks turn JSON into a typed value or answer nothing, and they
 * never repair or partly accept a value. Code that walks the rows visits each variant and gets the
 * field's type from it.
 */
#include "Settings/SettingsFields.h"

#include <array>

namespace velmo {

namespace {

std::optional<bool> flagOf(const JSONValue& json) {
    const bool* flag = json.boolPayload();
    return flag ? std::optional<bool>(*flag) : std::nullopt;
}

// All or nothing: ["a", 1] is refused as a whole instead of being read as ["a"], so the caller
// learns that the stored list wasn't fully readable. An empty array is valid and gives an empty
// list.
std::optional<std::vector<std::string>> textsOf(const JSONValue& json) {
    const JSONValue::Array* array = json.arrayPayload();
    if (!array) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(array->size());
    for (const JSONValue& element : *array) {
        const std::string* text = element.stringPayload();
        if (!text) return std::nullopt;
        texts.push_back(*text);
    }
    return texts;
}

// Duplicates collapse and the stored order is lost, which is fine for fields that only ask about
// membership.
std::optional<std::set<std::string>> textSetOf(const JSONValue& json) {
    auto texts = textsOf(json);
    if (!texts) return std::nullopt;
    return std::set<std::string>(texts->begin(), texts->end());
}

// Reduces the result of OptionValue::fromJSON to the optional that a row's check must return.
std::optional<OptionValue> optionValueOf(const JSONValue& json) {
    auto value = OptionValue::fromJSON(json);
    return value ? std::optional<OptionValue>(std::move(*value)) : std::nullopt;
}

} // namespace

std::span<const AnySettingsField> settingsFields() {
    // Being static, the array outlives the call, so the returned span stays valid; C++ also
    // guarantees that its first construction is safe when threads race. The keys are the names
    // used in settings.json, so renaming one cuts the field off from values already saved. For
    // extensionOptions and storeInstalls the check applies to one entry, not to the whole map.
    static const std::array<AnySettingsField, 14> fields = {
        SettingsField<bool>{"enabled", &VelmoSettings::enabled, true, flagOf},
        SettingsField<bool>{"showLabels", &VelmoSettings::showLabels, false, flagOf},
        SettingsField<bool>{"autoCopyOnDrag", &VelmoSettings::autoCopyOnDrag, false, flagOf},
        SettingsField<bool>{"focusPaste", &VelmoSettings::focusPaste, true, flagOf},
        SettingsField<bool>{"optionClickPaste", &VelmoSettings::optionClickPaste, true, flagOf},
        SettingsField<SearchEngine>{"searchEngine", &VelmoSettings::searchEngine, SearchEngine::google,
                                    searchEngineFromJSON},
        SettingsField<std::set<std::string>>{
            "disabledActionIDs", &VelmoSettings::disabledActionIDs, {}, textSetOf},
        SettingsField<std::vector<std::string>>{"actionOrder", &VelmoSettings::actionOrder, {}, textsOf},
        SettingsField<std::set<std::string>>{"excludedApps", &VelmoSettings::excludedApps, {}, textSetOf},
        ExtensionOptionsField{"extensionOptions", &VelmoSettings::extensionOptions, {}, optionValueOf},
        StoreInstallsField{"storeInstalls", &VelmoSettings::storeInstalls, {}, StoreInstallRecord::fromJSON},
        SettingsField<BarAppearance>{"appearance", &VelmoSettings::appearance, {}, BarAppearance::fromJSON},
        SettingsField<SnippetInstallMode>{"snippetInstall", &VelmoSettings::snippetInstall,
                                          SnippetInstallMode::ghost, snippetInstallModeFromJSON},
        SettingsField<SenseSettings>{"sense", &VelmoSettings::sense, {}, SenseSettings::fromJSON},
    };
    return fields;
}

} // namespace velmo
