#pragma once

// Settings records from their file text and one member of a record as written, for the record's
// and the merge's tables.

#include "Base/JSON.h"
#include "Settings/VelmoSettings.h"

#include <gtest/gtest.h>
#include <string>

namespace velmo::SettingsTesting {

inline VelmoSettings read(const std::string& json) {
    auto parsed = JSON::read(json);
    EXPECT_TRUE(parsed.has_value()) << json;
    if (!parsed) return VelmoSettings();
    auto settings = VelmoSettings::fromJSON(*parsed);
    EXPECT_TRUE(settings.has_value()) << json;
    return settings.has_value() ? *settings : VelmoSettings();
}

inline std::string written(const VelmoSettings& settings, const std::string& key) {
    const JSONValue json = settings.toJSON();
    const JSONValue* value = json.member(key);
    return value ? JSON::write(*value, {.sortedKeys = true, .escapeSlashes = false}) : "(absent)";
}

} // namespace velmo::SettingsTesting
