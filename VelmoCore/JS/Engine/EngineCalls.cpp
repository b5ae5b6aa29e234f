// Entering JavaScript: the watchdog every entry goes through, reading what a script threw, and
// evaluation for callers on other threads.

#include "Base/Encoding.h"
#include "Base/Text.h"
#include "JS/Engine/EngineHost.h"
#include "JS/Engine/EngineValues.h"
#include "Locale/L10n.h"

#include <JavaScriptCore/JavaScript.h>
#include <algorithm>
#include <atomic>
#include <cmath>

// The engine's execution time limit: exported by the library but missing from its headers.
extern "C" {
typedef bool (*JSShouldTerminateCallback)(JSContextRef context, void* data);
void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                         JSShouldTerminateCallback callback, void* data);
void JSContextGroupClearExecutionTimeLimit(JSContextGroupRef group);
}

namespace velmo {

namespace {

// A script that reaches its limit is stopped, never allowed to go on. The host learns that the
// limit was reached from the flag rather than from the thrown value, which may be long gone (caught
// inside a getter the host called) or hidden behind script of its own.
bool alwaysTerminate(JSContextRef, void* reached) {
    static_cast<std::atomic<bool>*>(reached)->store(true);
    return true;
}

constexpr std::string_view terminationMessage = "JavaScript execution terminated.";
constexpr double shortestLimit = 0.01;

} // namespace

std::string EngineHost::exceptionMessage(JSContextRef context, JSValueRef exception) {
    JSValueRef thrown = nullptr;
    if (JSValueIsObject(context, exception)) {
        JSValueRef message = EngineValues::property(context, exception, "message", &thrown);
        if (!thrown && !JSValueIsUndefined(context, message)) {
            if (auto text = EngineValues::toText(context, message, &thrown)) return *text;
            return L10n::t("error.generic");
        }
    }
    if (auto text = EngineValues::toText(context, exception, &thrown)) return *text;
    return L10n::t("error.generic");
}

std::optional<std::string> EngineHost::exceptionStack(JSContextRef context, JSValueRef exception) {
    JSValueRef thrown = nullptr;
    return EngineValues::stringValue(context, EngineValues::property(context, exception, "stack", &thrown));
}

std::optional<std::string> EngineHost::exceptionLocation(JSContextRef context, JSValueRef exception) {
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

bool EngineHost::isSettingsError(JSContextRef context, JSValueRef exception) {
    return settingsFlag(context, exception, exceptionMessage(context, exception));
}

bool EngineHost::settingsFlag(JSContextRef context, JSValueRef exception, const std::string& message) {
    JSValueRef thrown = nullptr;
    if (JSValueIsObject(context, exception) &&
        JSValueToBoolean(context, EngineValues::property(context, exception, "duradorSettings", &thrown)))
        return true;
    const std::string lowered = Text::lowercased(message);
    return lowered.starts_with("settings error") || lowered.starts_with("not signed in");
}

std::string EngineHost::shownMessage(JSContextRef context, JSValueRef exception) {
    return withLocation(context, exception, exceptionMessage(context, exception));
}

std::string EngineHost::withLocation(JSContextRef context, JSValueRef exception, std::string message) {
    if (auto location = exceptionLocation(context, exception)) message += " (" + *location + ")";
    return message;
}

Expected<JSValueRef, JSHostError> EngineHost::evaluateWithWatchdog(JSContextRef context, double limit,
                                                                   const GuardedBody& body) {
    // A waiting caller's deadline is honoured by the engine itself.
    double seconds = limit;
    for (const auto& settle : pending_) {
        if (!settle->continuation.isPending()) continue;
        const double left = static_cast<double>(settle->deadline - clock_.monotonicNow()) / 1e9;
        seconds = std::min(seconds, std::max(left, shortestLimit));
    }
    JSContextGroupRef group = JSContextGetGroup(context);
    const bool limited = !debugDisableWatchdog_ && group;
    limitReached_ = false;
    if (limited) JSContextGroupSetExecutionTimeLimit(group, seconds, alwaysTerminate, &limitReached_);

    JSValueRef exception = nullptr;
    auto value = body(context, &exception);
    // A script stopped while the engine drained promise reactions at the end of the body is only
    // reported by the next call that can report an exception: make one while the limit still holds.
    if (!exception && !limitReached_) JSValueToNumber(context, JSValueMakeUndefined(context), &exception);

    std::optional<JSHostError> failure;
    bool terminated = limitReached_;
    if (exception && !terminated) {
        // Read while the limit still holds: a getter or toString of the thrown value is script too,
        // and once the limit has been reached nothing more is read.
        const std::string message = exceptionMessage(context, exception);
        terminated = limitReached_ || message == terminationMessage;
        if (!terminated) {
            lastExceptionStack_ = exceptionStack(context, exception);
            failure = JSHostError::exception(withLocation(context, exception, message),
                                             settingsFlag(context, exception, message));
            terminated = limitReached_;
        }
    }
    if (limited) JSContextGroupClearExecutionTimeLimit(group);

    if (terminated) {
        reset(true);
        return unexpected(JSHostError::timedOut());
    }
    if (!value) return value;
    if (failure) return unexpected(std::move(*failure));
    return value;
}

Expected<std::optional<JSONValue>, JSHostError> EngineHost::evaluate(std::string source,
                                                                     std::optional<double> limit) {
    const double seconds = limit ? *limit : limits().load;
    using Result = std::optional<JSONValue>;
    return syncCall<Result>(
        seconds,
        [this, seconds, source = std::move(source)](JSContextRef context) -> Expected<Result, JSHostError> {
            const EnginePhase saved = phase_;
            phase_ = EnginePhase::load;
            auto value = evaluateWithWatchdog(context, seconds,
                                              [&source](JSContextRef current, JSValueRef* exception) {
                                                  return Expected<JSValueRef, JSHostError>(
                                                      EngineValues::evaluate(current, source, {}, exception));
                                              });
            Expected<Result, JSHostError> converted = Result();
            if (!value) {
                converted = unexpected(value.error());
            } else if (*value && !JSValueIsObject(context, *value)) {
                // Plain values convert without running script, so without another guarded entry.
                JSValueRef ignored = nullptr;
                converted = EngineValues::toJSON(context, *value, &ignored);
            } else if (*value && hasContext()) {
                JSValueRef kept = *value;
                JSValueProtect(context, kept);
                Result data;
                auto walked = evaluateWithWatchdog(
                    context, seconds, [&data, kept](JSContextRef current, JSValueRef* exception) {
                        data = EngineValues::toJSON(current, kept, exception);
                        return Expected<JSValueRef, JSHostError>(nullptr);
                    });
                if (hasContext()) JSValueUnprotect(context, kept);
                if (walked)
                    converted = std::move(data);
                else
                    converted = unexpected(walked.error());
            }
            phase_ = saved;
            return converted;
        });
}

} // namespace velmo
