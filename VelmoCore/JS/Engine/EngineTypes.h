#pragma once

// The small value types of the JavaScript engine host: what a phase is, how long each kind of call
// may run, how a call into JavaScript ended, and why a host operation failed. The engine's own
// handle types are declared here as the engine's headers declare them, so that code using the
// host does not need those headers (nor their include paths).

#include "Base/RawNames.h"
#include "Extension/ExtensionLoadError.h"

#include <optional>
#include <string>
#include <string_view>

typedef const struct OpaqueJSContextGroup* JSContextGroupRef;
typedef const struct OpaqueJSContext* JSContextRef;
typedef struct OpaqueJSContext* JSGlobalContextRef;
typedef const struct OpaqueJSValue* JSValueRef;
typedef struct OpaqueJSValue* JSObjectRef;

namespace velmo {

// What the host is doing: loading (modules, `evaluate`), running an action, or filling a dynamic
// action list. The preludes refuse timers and effects while populating.
enum class EnginePhase { load, action, populate };

constexpr RawNameTable<EnginePhase, 3> enginePhaseNames = {{
    {EnginePhase::load, "load"},
    {EnginePhase::action, "action"},
    {EnginePhase::populate, "populate"},
}};

// Seconds each kind of call may run.
struct EngineLimits {
    double load = 5.0;     // module load, `evaluate` and synchronous calls given no limit
    double action = 30.0;  // each entry into JavaScript of an asynchronous call or during an action
    double populate = 1.0; // each dynamic-list fill and release

    friend bool operator==(const EngineLimits&, const EngineLimits&) = default;
};

// How one asynchronous call into JavaScript ended.
struct JSCallResult {
    enum class Kind { value, error, timedOut };
    Kind kind = Kind::value;
    // value: the result when it was a JavaScript string.
    std::optional<std::string> text;
    // error: the message shown, and whether it asks the user to fix the extension's settings.
    std::string message;
    bool settings = false;

    static JSCallResult value(std::optional<std::string> text = std::nullopt) {
        return {Kind::value, std::move(text), {}, false};
    }
    static JSCallResult error(std::string message, bool settings) {
        return {Kind::error, std::nullopt, std::move(message), settings};
    }
    static JSCallResult timedOut() { return {Kind::timedOut, std::nullopt, {}, false}; }

    friend bool operator==(const JSCallResult&, const JSCallResult&) = default;
};

// Why a host operation failed. The cases carry no text of their own: callers word them.
struct JSHostError {
    enum class Kind {
        exception, // the script threw: the shown message and the settings flag
        timedOut,  // the engine's time limit stopped the script, or a waiting caller gave up
        unusable,  // the host is poisoned or retired
        setup,     // the context could not be built: `setupError` says why
    };
    Kind kind = Kind::exception;
    std::string message;
    bool settings = false;
    std::optional<ExtensionLoadError> setupError;

    static JSHostError exception(std::string message, bool settings) {
        return {Kind::exception, std::move(message), settings, std::nullopt};
    }
    static JSHostError timedOut() { return {Kind::timedOut, {}, false, std::nullopt}; }
    static JSHostError unusable() { return {Kind::unusable, {}, false, std::nullopt}; }
    static JSHostError setup(ExtensionLoadError error) { return {Kind::setup, {}, false, std::move(error)}; }

    // The error as text where a caller has no wording of its own: the message of an exception or
    // of a set-up failure, else the case's name.
    std::string description() const;

    friend bool operator==(const JSHostError&, const JSHostError&) = default;
};

} // namespace velmo
