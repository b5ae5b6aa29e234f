#pragma once

// The readings of one key of a configuration dictionary that every configuration reader uses: a
// key whose value does not read as asked counts as absent.

#include "Extension/ConfigValue.h"
#include "Extension/ExtensionLoadError.h"

#include <optional>
#include <string>
#include <vector>

namespace velmo {

namespace ConfigReadings {

inline const ConfigValue* entry(const ConfigValue::Dict& dict, const std::string& key) {
    auto found = dict.find(key);
    return found == dict.end() ? nullptr : &found->second;
}

inline bool has(const ConfigValue::Dict& dict, const std::string& key) {
    return dict.find(key) != dict.end();
}

// A text, or a number's text.
inline std::optional<std::string> textOf(const ConfigValue::Dict& dict, const std::string& key) {
    const ConfigValue* value = entry(dict, key);
    return value ? value->stringValue() : std::nullopt;
}

// False when missing or not a flag.
inline bool flagOf(const ConfigValue::Dict& dict, const std::string& key) {
    const ConfigValue* value = entry(dict, key);
    return value && value->boolValue().value_or(false);
}

// Empty when missing or not a list (a single text is a list of one).
inline std::vector<std::string> textListOf(const ConfigValue::Dict& dict, const std::string& key) {
    const ConfigValue* value = entry(dict, key);
    if (!value) return {};
    return value->stringList().value_or(std::vector<std::string>{});
}

inline std::optional<std::string> localizedOf(const ConfigValue::Dict& dict, const std::string& key,
                                              const std::vector<std::string>& languages) {
    const ConfigValue* value = entry(dict, key);
    return value ? value->localized(languages) : std::nullopt;
}

// The readers' failures name a key of the localised tables and its arguments.
inline ExtensionLoadError invalid(std::string key, std::vector<ErrorArg> args = {}) {
    return ExtensionLoadError::invalid(std::move(key), std::move(args));
}

} // namespace ConfigReadings

} // namespace velmo
