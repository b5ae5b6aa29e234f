#pragma once

// The sense part of the settings ("sense" in settings.json): whether sense mode is on and how it
// shows itself. A damaged entry never spoils the settings: each field that cannot be read takes
// its default. Plain values; safe from any thread.

#include "Base/JSONValue.h"
#include "Sense/Display/IntentCircleLayout.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace velmo {

// The user's answer to whether selections may be sent to the remote judge.
enum class SenseConsent { unknown, granted, denied };

std::string_view rawValue(SenseConsent consent);
// Exact, case-sensitive.
std::optional<SenseConsent> senseConsentFromRaw(std::string_view raw);

struct SenseSettings {
    bool enabled = false;
    bool answerOnly = false;
    bool showDot = true;
    std::set<std::string> alwaysBarApps; // bundle identifiers, compared exactly
    SenseConsent consent = SenseConsent::unknown;
    bool learn = true;
    bool basicBar = true;
    bool basicBarDoubleClick = true;
    bool intentCircles = true;
    IntentCircleLayout circleLayout = IntentCircleLayout::orbit;

    // Nothing unless `json` is an object. Inside it a member that is absent, null or of the wrong
    // form leaves its field at the default; members of other names are dropped.
    static std::optional<SenseSettings> fromJSON(const JSONValue& json);
    // All ten members, "alwaysBarApps" sorted.
    JSONValue toJSON() const;

    friend bool operator==(const SenseSettings&, const SenseSettings&) = default;
};

} // namespace velmo
