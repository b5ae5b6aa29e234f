#pragma once

// Readable failure output for configuration values in tests. Internal linkage on purpose: a test
// file may print these types its own way without clashing at link time.

#include "Extension/ConfigValue.h"

#include <ostream>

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
