#include "Settings/VelmoSettings.h"

#include "Extension/ExtensionPackage.h"

#include <utility>

namespace velmo {

const std::array<std::string_view, 14> VelmoSettings::knownKeys = {
    "enabled",       "showLabels",        "autoCopyOnDrag", "focusPaste",   "optionClickPaste",
    "searchEngine",  "disabledActionIDs", "actionOrder",    "excludedApps", "extensionOptions",
    "storeInstalls", "appearance",        "snippetInstall", "sense"};

namespace {

bool isKnownKey(std::string_view key) {
    for (std::string_view known : VelmoSettings::knownKeys) {
        if (known == key) return true;
    }
    return false;
}

const char* kindDescription(JSONValue::Kind kind) {
    switch (kind) {
    case JSONValue::Kind::boolean:
        return "a boolean";
    case JSONValue::Kind::number:
        return "a number";
    case JSONValue::Kind::string:
        return "a string";
    case JSONValue::Kind::array:
        return "an array";
    case JSONValue::Kind::object:
        return "an object";
    case JSONValue::Kind::null:
        break;
    }
    return "null";
}

std::optional<bool> flagOf(const JSONValue& json) {
    const bool* flag = json.boolPayload();
    return flag ? std::optional<bool>(*flag) : std::nullopt;
}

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

std::optional<std::set<std::string>> textSetOf(const JSONValue& json) {
    auto texts = textsOf(json);
    if (!texts) return std::nullopt;
    return std::set<std::string>(texts->begin(), texts->end());
}

// One simple member: absent or null keeps the default; a readable value is taken; anything else
// keeps the default and its raw value.
template <typename T, typename Reader>
void readMember(const JSONValue::Object& object, const std::string& key, Reader read, T& field,
                VelmoSettings::RawMap& preserved) {
    auto found = object.find(key);
    if (found == object.end() || found->second.isNull()) return;
    if (auto value = read(found->second)) {
        field = std::move(*value);
    } else {
        preserved[key] = found->second;
    }
}

void readExtensionOptions(const JSONValue& json, VelmoSettings& settings) {
    const JSONValue::Object* extensions = json.objectPayload();
    if (!extensions) {
        settings.preservedInvalid["extensionOptions"] = json;
        return;
    }
    for (const auto& [extension, entry] : *extensions) {
        const JSONValue::Object* options = entry.objectPayload();
        if (!options) {
            settings.preservedOptionExtensions[extension] = entry;
            continue;
        }
        VelmoSettings::OptionMap read;
        for (const auto& [option, value] : *options) {
            if (auto optionValue = OptionValue::fromJSON(value)) {
                read.insert_or_assign(option, std::move(*optionValue));
            } else {
                settings.preservedOptionValues[extension][option] = value;
            }
        }
        // An entry whose every value was unreadable lives on in preservedOptionValues alone; an
        // empty entry stays an empty entry.
        if (!read.empty() || options->empty()) settings.extensionOptions[extension] = std::move(read);
    }
}

void readStoreInstalls(const JSONValue& json, VelmoSettings& settings) {
    const JSONValue::Object* entries = json.objectPayload();
    if (!entries) {
        settings.preservedInvalid["storeInstalls"] = json;
        return;
    }
    for (const auto& [extension, entry] : *entries) {
        if (auto record = StoreInstallRecord::fromJSON(entry)) {
            settings.storeInstalls.insert_or_assign(extension, std::move(*record));
        } else {
            settings.preservedInstalls[extension] = entry;
        }
    }
}

JSONValue textArray(const auto& texts) {
    return JSONValue::Array(texts.begin(), texts.end());
}

JSONValue extensionOptionsJSON(const VelmoSettings& settings) {
    auto kept = settings.preservedInvalid.find("extensionOptions");
    if (settings.extensionOptions.empty() && settings.preservedOptionValues.empty() &&
        settings.preservedOptionExtensions.empty() && kept != settings.preservedInvalid.end()) {
        return kept->second;
    }
    JSONValue::Object object;
    for (const auto& [extension, options] : settings.preservedOptionValues) {
        object[extension] = JSONValue::Object(options.begin(), options.end());
    }
    for (const auto& [extension, options] : settings.extensionOptions) {
        JSONValue& member = object[extension];
        if (!member.objectPayload()) member = JSONValue::Object{};
        for (const auto& [option, value] : options)
            (*member.objectPayload())[option] = value.toJSON();
    }
    for (const auto& [extension, raw] : settings.preservedOptionExtensions)
        object.try_emplace(extension, raw);
    return object;
}

JSONValue storeInstallsJSON(const VelmoSettings& settings) {
    auto kept = settings.preservedInvalid.find("storeInstalls");
    if (settings.storeInstalls.empty() && settings.preservedInstalls.empty() &&
        kept != settings.preservedInvalid.end()) {
        return kept->second;
    }
    JSONValue::Object object(settings.preservedInstalls.begin(), settings.preservedInstalls.end());
    for (const auto& [extension, record] : settings.storeInstalls)
        object[extension] = record.toJSON();
    return object;
}

} // namespace

Expected<VelmoSettings, JSON::ReadError> VelmoSettings::fromJSON(const JSONValue& json) {
    const JSONValue::Object* object = json.objectPayload();
    if (!object) {
        return unexpected(JSON::ReadError{std::string("Expected to decode a dictionary but found ") +
                                          kindDescription(json.kind()) + " instead."});
    }
    VelmoSettings settings;
    auto& kept = settings.preservedInvalid;
    readMember(*object, "enabled", flagOf, settings.enabled, kept);
    readMember(*object, "showLabels", flagOf, settings.showLabels, kept);
    readMember(*object, "autoCopyOnDrag", flagOf, settings.autoCopyOnDrag, kept);
    readMember(*object, "focusPaste", flagOf, settings.focusPaste, kept);
    readMember(*object, "optionClickPaste", flagOf, settings.optionClickPaste, kept);
    readMember(*object, "searchEngine", searchEngineFromJSON, settings.searchEngine, kept);
    readMember(*object, "disabledActionIDs", textSetOf, settings.disabledActionIDs, kept);
    readMember(*object, "actionOrder", textsOf, settings.actionOrder, kept);
    readMember(*object, "excludedApps", textSetOf, settings.excludedApps, kept);
    readMember(*object, "appearance", BarAppearance::fromJSON, settings.appearance, kept);
    readMember(*object, "snippetInstall", snippetInstallModeFromJSON, settings.snippetInstall, kept);
    readMember(*object, "sense", SenseSettings::fromJSON, settings.sense, kept);
    if (auto options = object->find("extensionOptions"); options != object->end()) {
        readExtensionOptions(options->second, settings);
    }
    if (auto installs = object->find("storeInstalls"); installs != object->end()) {
        readStoreInstalls(installs->second, settings);
    }
    for (const auto& [key, value] : *object) {
        if (!isKnownKey(key)) settings.extra[key] = value;
    }
    return settings;
}

JSONValue VelmoSettings::toJSON() const {
    const VelmoSettings defaults;
    JSONValue::Object object(extra.begin(), extra.end());
    auto put = [&](const std::string& key, bool isDefault, JSONValue value) {
        auto kept = preservedInvalid.find(key);
        object[key] = (isDefault && kept != preservedInvalid.end()) ? kept->second : std::move(value);
    };
    auto text = [](std::string_view raw) { return JSONValue(std::string(raw)); };
    put("enabled", enabled == defaults.enabled, enabled);
    put("showLabels", showLabels == defaults.showLabels, showLabels);
    put("autoCopyOnDrag", autoCopyOnDrag == defaults.autoCopyOnDrag, autoCopyOnDrag);
    put("focusPaste", focusPaste == defaults.focusPaste, focusPaste);
    put("optionClickPaste", optionClickPaste == defaults.optionClickPaste, optionClickPaste);
    put("searchEngine", searchEngine == defaults.searchEngine, text(rawValue(searchEngine)));
    put("disabledActionIDs", disabledActionIDs.empty(), textArray(disabledActionIDs));
    put("actionOrder", actionOrder.empty(), textArray(actionOrder));
    put("excludedApps", excludedApps.empty(), textArray(excludedApps));
    put("appearance", appearance == defaults.appearance, appearance.toJSON());
    put("snippetInstall", snippetInstall == defaults.snippetInstall, text(rawValue(snippetInstall)));
    put("sense", sense == defaults.sense, sense.toJSON());
    object["extensionOptions"] = extensionOptionsJSON(*this);
    object["storeInstalls"] = storeInstallsJSON(*this);
    return object;
}

VelmoSettings VelmoSettings::removingSecrets(const std::vector<ExtensionPackage>& packages) const {
    VelmoSettings result = *this;
    for (const ExtensionPackage& package : packages) {
        std::vector<std::string> secret;
        for (const ExtensionOption& option : package.options) {
            if (option.kind == ExtensionOption::Kind::secret ||
                option.kind == ExtensionOption::Kind::password) {
                secret.push_back(option.identifier);
            }
        }
        if (secret.empty()) continue;
        auto strip = [&](auto& entries) {
            auto entry = entries.find(package.identifier);
            if (entry == entries.end()) return;
            for (const std::string& identifier : secret)
                entry->second.erase(identifier);
            if (entry->second.empty()) entries.erase(entry);
        };
        strip(result.extensionOptions);
        strip(result.preservedOptionValues);
    }
    return result;
}

} // namespace velmo
