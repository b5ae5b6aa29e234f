/*
 * Reads and writes the settings record by walking the settingsFields table, so defaults, decoding
 * and encoding all follow the same rows. Reading sorts each stored value into its typed member or,
 * when it does not pass the field's check, into a preserved map beside it; unknown keys go to
 * extra. Writing merges those parts back into one object, with typed values taking precedence over
 * preserved ones. A value this code cannot read therefore survives a load and save until a typed
 * value replaces it.
 */
#include "Settings/VelmoSettings.h"

#include "Extension/ExtensionPackage.h"
#include "Settings/SettingsFields.h"

#include <type_traits>
#include <utility>
#include <variant>

namespace velmo {

namespace {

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
        // Null leaves the switch and shares the return below, which also gives a value no case
        // covers a description.
        break;
    }
    return "null";
}

// The rows are variants over different field types, so each key is compared through visit. The
// pointer refers into the table itself, and nullptr means the key is unknown.
const AnySettingsField* fieldNamed(std::string_view key) {
    for (const AnySettingsField& row : settingsFields()) {
        if (std::visit([&](const auto& field) { return field.key == key; }, row)) return &row;
    }
    return nullptr;
}

// A field read whole: null keeps the default; a readable value is taken; anything else keeps the
// default and its raw value.
template <typename T>
void readField(const SettingsField<T>& field, const JSONValue& stored, VelmoSettings& settings) {
    if (stored.isNull()) return;
    if (auto value = field.check(stored)) {
        settings.*field.member = std::move(*value);
    } else {
        settings.preservedInvalid[std::string(field.key)] = stored;
    }
}

// Sorts at three depths. For {"a": {"x": good, "y": bad}, "b": 5}, a.x goes to the typed options,
// a.y to preservedOptionValues and b to preservedOptionExtensions. Only when the whole value is no
// object does it go to preservedInvalid.
void readField(const ExtensionOptionsField& field, const JSONValue& stored, VelmoSettings& settings) {
    const JSONValue::Object* extensions = stored.objectPayload();
    if (!extensions) {
        settings.preservedInvalid[std::string(field.key)] = stored;
        return;
    }
    for (const auto& [extension, entry] : *extensions) {
        const JSONValue::Object* options = entry.objectPayload();
        if (!options) {
            settings.preservedOptionExtensions[extension] = entry;
            // One unreadable entry does not stop the others from being read.
            continue;
        }
        VelmoSettings::OptionMap read;
        for (const auto& [option, value] : *options) {
            if (auto optionValue = field.check(value)) {
                read.insert_or_assign(option, std::move(*optionValue));
            } else {
                settings.preservedOptionValues[extension][option] = value;
            }
        }
        // An entry whose every value was unreadable lives on in preservedOptionValues alone; an
        // empty entry stays an empty entry.
        if (!read.empty() || options->empty()) (settings.*field.member)[extension] = std::move(read);
    }
}

// Each entry stands alone: a record that fails the check is kept raw under its extension while its
// neighbours are still taken.
void readField(const StoreInstallsField& field, const JSONValue& stored, VelmoSettings& settings) {
    const JSONValue::Object* entries = stored.objectPayload();
    if (!entries) {
        settings.preservedInvalid[std::string(field.key)] = stored;
        return;
    }
    for (const auto& [extension, entry] : *entries) {
        if (auto record = field.check(entry)) {
            (settings.*field.member).insert_or_assign(extension, std::move(*record));
        } else {
            settings.preservedInstalls[extension] = entry;
        }
    }
}

// A flag as itself, an enumeration as its raw value, a record as its own JSON, a list or a set of
// texts as an array.
template <typename T> JSONValue valueJSON(const T& value) {
    // The order of the tests matters: the last branch takes whatever is left as a range of texts,
    // so flags, enumerations and records must be picked out before it.
    if constexpr (std::is_same_v<T, bool>) {
        return value;
    } else if constexpr (std::is_enum_v<T>) {
        return std::string(rawValue(value));
    } else if constexpr (requires { value.toJSON(); }) {
        return value.toJSON();
    } else {
        return JSONValue::Array(value.begin(), value.end());
    }
}

// The kept raw value while the field holds its default, else the field's value.
template <typename T> JSONValue fieldJSON(const SettingsField<T>& field, const VelmoSettings& settings) {
    const T& value = settings.*field.member;
    auto kept = settings.preservedInvalid.find(std::string(field.key));
    // A failed read leaves the member at its default, so a default with a kept value means nothing
    // has replaced the unreadable one yet. Once the field holds another value, that value is
    // written and the raw one is not.
    if (value == field.defaultValue && kept != settings.preservedInvalid.end()) return kept->second;
    return valueJSON(value);
}

JSONValue fieldJSON(const ExtensionOptionsField& field, const VelmoSettings& settings) {
    const auto& extensionOptions = settings.*field.member;
    auto kept = settings.preservedInvalid.find(std::string(field.key));
    // The raw value stands for the whole field, so it is written back only while no options of any
    // sort have been added; otherwise they would be lost.
    if (extensionOptions.empty() && settings.preservedOptionValues.empty() &&
        settings.preservedOptionExtensions.empty() && kept != settings.preservedInvalid.end()) {
        return kept->second;
    }
    JSONValue::Object object;
    // The order of the three steps sets the precedence. Preserved values go in first, typed
    // options then overwrite those of the same name, and whole raw entries come last, only for
    // extensions still absent. With a.y preserved and a.x typed, "a" is written with both.
    for (const auto& [extension, options] : settings.preservedOptionValues) {
        object[extension] = JSONValue::Object(options.begin(), options.end());
    }
    for (const auto& [extension, options] : extensionOptions) {
        JSONValue& member = object[extension];
        // An extension without preserved values has no object here yet. Making one even when it
        // has no options keeps an empty entry in the file.
        if (!member.objectPayload()) member = JSONValue::Object{};
        for (const auto& [option, value] : options)
            (*member.objectPayload())[option] = value.toJSON();
    }
    // try_emplace leaves an existing member alone, so a raw entry gives way once the extension has
    // options of its own.
    for (const auto& [extension, raw] : settings.preservedOptionExtensions)
        object.try_emplace(extension, raw);
    return object;
}

JSONValue fieldJSON(const StoreInstallsField& field, const VelmoSettings& settings) {
    const auto& storeInstalls = settings.*field.member;
    auto kept = settings.preservedInvalid.find(std::string(field.key));
    if (storeInstalls.empty() && settings.preservedInstalls.empty() &&
        kept != settings.preservedInvalid.end()) {
        return kept->second;
    }
    // Raw entries go in first so that a typed record for the same extension, such as one from a
    // new install, replaces the unreadable one.
    JSONValue::Object object(settings.preservedInstalls.begin(), settings.preservedInstalls.end());
    for (const auto& [extension, record] : storeInstalls)
        object[extension] = record.toJSON();
    return object;
}

} // namespace

// The defaults come from the table, so a member takes its default through its row there. The
// constructor also gives fromJSON its starting point, which is why keys absent from the file end
// up at their defaults.
VelmoSettings::VelmoSettings() {
    for (const AnySettingsField& row : settingsFields())
        std::visit([this](const auto& field) { this->*field.member = field.defaultValue; }, row);
}

// Only a top level that is no object makes this fail. An unreadable field is preserved instead, so
// one bad value does not cost the user the other settings.
Expected<VelmoSettings, JSON::ReadError> VelmoSettings::fromJSON(const JSONValue& json) {
    const JSONValue::Object* object = json.objectPayload();
    if (!object) {
        return unexpected(JSON::ReadError{std::string("Expected to decode a dictionary but found ") +
                                          kindDescription(json.kind()) + " instead."});
    }
    VelmoSettings settings;
    for (const auto& member : *object) {
        if (const AnySettingsField* row = fieldNamed(member.first)) {
            std::visit([&](const auto& field) { readField(field, member.second, settings); }, *row);
        } else {
            settings.extra.insert(member);
        }
    }
    return settings;
}

JSONValue VelmoSettings::toJSON() const {
    // The unknown members go in first; a known field of the same key then overwrites them.
    JSONValue::Object object(extra.begin(), extra.end());
    for (const AnySettingsField& row : settingsFields()) {
        std::visit([&](const auto& field) { object[std::string(field.key)] = fieldJSON(field, *this); }, row);
    }
    return object;
}

// Works on a copy and leaves this record unchanged. Option identifiers are matched within their
// own package's entry, so an option of the same name in another extension stays.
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
        // Generic because the two maps hold different value types: typed options in one, raw JSON
        // in the other. A secret whose stored value did not pass the check sits in the second, so
        // both are stripped.
        auto strip = [&](auto& entries) {
            auto entry = entries.find(package.identifier);
            if (entry == entries.end()) return;
            for (const std::string& identifier : secret)
                entry->second.erase(identifier);
            // An entry left without options is dropped, so the result does not keep an empty
            // object for the extension.
            if (entry->second.empty()) entries.erase(entry);
        };
        strip(result.extensionOptions);
        strip(result.preservedOptionValues);
    }
    return result;
}

} // namespace velmo
