#pragma once

// Short builders of configuration values, and readable failure output for them and for the
// errors of reading them. The printing has internal linkage on purpose: a test file may print
// these types its own way without clashing at link time.

#include "Extension/ConfigValue.h"
#include "Extension/ExtensionLoadError.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace velmo {

namespace ConfigValueBuilders {
inline ConfigValue text(const std::string& value) {
    return ConfigValue::string(value);
}
inline ConfigValue integer(std::int64_t value) {
    return ConfigValue::integer(value);
}
inline ConfigValue real(double value) {
    return ConfigValue::floating(value);
}
inline ConfigValue flag(bool value) {
    return ConfigValue::boolean(value);
}
inline ConfigValue null() {
    return ConfigValue::null();
}
inline ConfigValue list(ConfigValue::Array elements) {
    return ConfigValue::array(std::move(elements));
}
inline ConfigValue dict(ConfigValue::Dict entries) {
    return ConfigValue::dict(std::move(entries));
}
} // namespace ConfigValueBuilders

static void printConfigValue(const ConfigValue& value, std::ostream* out) {
    switch (value.kind()) {
    case ConfigValue::Kind::string:
        *out << '"' << *value.stringPayload() << '"';
        break;
    case ConfigValue::Kind::integer:
        *out << "int " << *value.intPayload();
        break;
    case ConfigValue::Kind::floating:
        *out << "double " << *value.doublePayload();
        break;
    case ConfigValue::Kind::boolean:
        *out << (*value.boolPayload() ? "true" : "false");
        break;
    case ConfigValue::Kind::array:
        *out << '[';
        for (const auto& element : *value.arrayValue()) {
            printConfigValue(element, out);
            *out << ", ";
        }
        *out << ']';
        break;
    case ConfigValue::Kind::dict:
        *out << '{';
        for (const auto& [key, element] : *value.dictValue()) {
            *out << key << ": ";
            printConfigValue(element, out);
            *out << ", ";
        }
        *out << '}';
        break;
    case ConfigValue::Kind::null:
        *out << "null";
        break;
    }
}

[[maybe_unused]] static void PrintTo(const ConfigValue& value, std::ostream* out) {
    printConfigValue(value, out);
}

// An argument of an error: a text quoted, a number as it is, a nested key as key("...", ...).
template <typename Value> static void printErrorArgument(const Value& value, std::ostream* out) {
    if constexpr (std::is_same_v<Value, std::string>) {
        *out << '"' << value << '"';
    } else if constexpr (std::is_same_v<Value, NestedKey>) {
        *out << "key(\"" << value.key << '"';
        for (const FormatArg& arg : value.args) {
            *out << ", ";
            std::visit([out](const auto& inner) { printErrorArgument(inner, out); }, arg);
        }
        *out << ')';
    } else {
        *out << value;
    }
}

// invalid("error.config.yamlParse", "found undefined alias ..."),
// invalid("error.lineSuffix", key("error.lex.string"), 2), invalidText("..."), noConfig
[[maybe_unused]] static void PrintTo(const ExtensionLoadError& error, std::ostream* out) {
    if (error.kind == ExtensionLoadError::Kind::noConfig) {
        *out << "noConfig";
        return;
    }
    *out << (error.key.empty() ? "invalidText(" : "invalid(\"" + error.key + "\"");
    bool first = error.key.empty();
    for (const ErrorArg& arg : error.args) {
        *out << (first ? "" : ", ");
        first = false;
        std::visit([out](const auto& value) { printErrorArgument(value, out); }, arg);
    }
    *out << ')';
}

} // namespace velmo
