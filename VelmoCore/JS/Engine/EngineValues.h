#pragma once

// Crossing between the engine's values and ours. Text crosses as UTF-16 through our own
// conversion: ill-formed UTF-8 and lone surrogates become U+FFFD, and NUL survives in both
// directions. Everything here runs on the host queue; calls that may run script report its
// exception through `exception`.

#include "Base/JSONValue.h"
#include "JS/Engine/EngineTypes.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace EngineValues {

// The JavaScript string of `text`.
JSValueRef string(JSContextRef context, std::string_view text);
// The text of a value that is a JavaScript string; nothing for any other value.
std::optional<std::string> stringValue(JSContextRef context, JSValueRef value);
// The string conversion of any value (which may run script); nothing when it throws.
std::optional<std::string> toText(JSContextRef context, JSValueRef value, JSValueRef* exception);
// A property of an object value; undefined for a value that is not an object.
JSValueRef property(JSContextRef context, JSValueRef object, std::string_view name, JSValueRef* exception);
void setProperty(JSContextRef context, JSObjectRef object, std::string_view name, JSValueRef value);
// Evaluates `source` as a script named `sourceURL` in error locations (none when empty); null when
// it threw.
JSValueRef evaluate(JSContextRef context, std::string_view source, std::string_view sourceURL,
                    JSValueRef* exception);
// Calls `function` with `thisObject` (null for none); null when it threw.
JSValueRef call(JSContextRef context, JSObjectRef function, JSObjectRef thisObject,
                std::initializer_list<JSValueRef> arguments, JSValueRef* exception);
// Calls the method `name` of `object`; null when it threw (with `exception` set) or when there is
// no such method (without).
JSValueRef callMethod(JSContextRef context, JSValueRef object, std::string_view name,
                      std::initializer_list<JSValueRef> arguments, JSValueRef* exception);

// The value as plain data: strings, numbers, booleans, arrays and objects (own enumerable
// members), dates as ISO 8601 text; nothing for undefined, null, functions and symbols (members
// holding those are left out, array elements become null). Nesting deeper than `maxDepth` and
// more than `maxItems` values in all are cut off there, so a huge or cyclic value cannot hold
// the queue or the memory.
std::optional<JSONValue> toJSON(JSContextRef context, JSValueRef value, JSValueRef* exception);
inline constexpr int maxDepth = 64;
inline constexpr std::size_t maxItems = 100000;

// A real function (with `call`, `bind`, `instanceof Function`) that runs `body`. The body lives as
// long as the function object does.
using NativeBody = std::function<JSValueRef(JSContextRef context, std::size_t count,
                                            const JSValueRef arguments[], JSValueRef* exception)>;
JSObjectRef makeFunction(JSContextRef context, NativeBody body);

} // namespace EngineValues

} // namespace velmo
