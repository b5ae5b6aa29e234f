#include "JS/Engine/EngineExceptions.h"

#include "Base/Encoding.h"
#include "Base/Text.h"
#include "JS/Engine/EngineValues.h"
#include "Locale/L10n.h"

#include <JavaScriptCore/JavaScript.h>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velmo {

namespace EngineExceptions {

std::string message(JSContextRef context, JSValueRef exception) {
    JSValueRef thrown = nullptr;
    if (JSValueIsObject(context, exception)) {
        JSValueRef member = EngineValues::property(context, exception, "message", &thrown);
        if (!thrown && !JSValueIsUndefined(context, member)) {
            if (auto text = EngineValues::toText(context, member, &thrown)) return *text;
            return L10n::t("error.generic");
        }
    }
    if (auto text = EngineValues::toText(context, exception, &thrown)) return *text;
    return L10n::t("error.generic");
}

std::optional<std::string> stack(JSContextRef context, JSValueRef exception) {
    JSValueRef thrown = nullptr;
    return EngineValues::stringValue(context, EngineValues::property(context, exception, "stack", &thrown));
}

std::optional<std::string> location(JSContextRef context, JSValueRef exception) {
    JSValueRef thrown = nullptr;
    auto url =
        EngineValues::stringValue(context, EngineValues::property(context, exception, "sourceURL", &thrown));
    JSValueRef line = EngineValues::property(context, exception, "line", &thrown);
    if (!url || !JSValueIsNumber(context, line) || !url->starts_with(packageSourcePrefix))
        return std::nullopt;
    // The engine hands source URLs back percent-encoded; the location names the package file.
    std::string key = url->substr(packageSourcePrefix.size());
    key = Encoding::percentDecoded(key).value_or(key);
    const double number = JSValueToNumber(context, line, nullptr);
    const double bounded = std::isfinite(number) ? std::clamp(number, -2147483648.0, 2147483647.0) : 0.0;
    return key + ":" + std::to_string(static_cast<std::int32_t>(bounded));
}

bool isSettingsError(JSContextRef context, JSValueRef exception) {
    return settingsFlag(context, exception, message(context, exception));
}

bool settingsFlag(JSContextRef context, JSValueRef exception, const std::string& message) {
    JSValueRef thrown = nullptr;
    if (JSValueIsObject(context, exception) &&
        JSValueToBoolean(context, EngineValues::property(context, exception, "duradorSettings", &thrown)))
        return true;
    const std::string lowered = Text::lowercased(message);
    return lowered.starts_with("settings error") || lowered.starts_with("not signed in");
}

std::string shownMessage(JSContextRef context, JSValueRef exception) {
    return withLocation(context, exception, message(context, exception));
}

std::string withLocation(JSContextRef context, JSValueRef exception, std::string message) {
    if (auto where = location(context, exception)) message += " (" + *where + ")";
    return message;
}

} // namespace EngineExceptions

} // namespace velmo
