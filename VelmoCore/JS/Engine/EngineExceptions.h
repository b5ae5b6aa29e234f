#pragma once

// Reading a value a script threw: its message (the "message" property, else its text, else the
// generic error text), its stack text, its location inside the package ("key:line" for code
// compiled from a package file), and whether it asks for the extension's settings. Reading may
// run script (a getter, a toString), so callers read under the watchdog.
//
// Thread contract: host queue only.

#include "JS/Engine/EngineTypes.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace EngineExceptions {

// The start of the source URL of code compiled from a package file; the package-relative key
// follows, and `location` reads it back from there.
inline constexpr std::string_view packageSourcePrefix = "zub-extension:///";

std::string message(JSContextRef context, JSValueRef exception);
std::optional<std::string> stack(JSContextRef context, JSValueRef exception);
std::optional<std::string> location(JSContextRef context, JSValueRef exception);
bool isSettingsError(JSContextRef context, JSValueRef exception);
// The same for a thrown value whose message was read already.
bool settingsFlag(JSContextRef context, JSValueRef exception, const std::string& message);
// The message shown for an exception: its message, and its location in round brackets.
std::string shownMessage(JSContextRef context, JSValueRef exception);
// `message` with the exception's location in round brackets, when it has one.
std::string withLocation(JSContextRef context, JSValueRef exception, std::string message);

} // namespace EngineExceptions

} // namespace velmo
