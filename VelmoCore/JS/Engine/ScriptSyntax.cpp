#include "JS/Engine/ScriptSyntax.h"

#include "Base/Text.h"
#include "JS/Engine/EngineValues.h"

#include <JavaScriptCore/JavaScript.h>
#include <algorithm>
#include <cmath>
#include <string>

namespace velmo::ScriptSyntax {

namespace {

// One context serves every check: it only parses and never runs script, and the engine's own lock
// lets any thread use it. It lives as long as the process, as the engine cannot be torn down
// safely while the program exits.
JSContextRef checkContext() {
    static JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
    return context;
}

} // namespace

std::optional<std::int64_t> errorLine(std::string_view text, Goal goal) {
    static const std::u16string moduleHead =
        u"(function (exports, require, module, define, defineExtension) {";
    static const std::u16string actionHead = u"(async function () {";
    // The line feed keeps a trailing line comment from swallowing the brace.
    static const std::u16string tail = u"\n})";
    const std::u16string body = Text::toUTF16(text);
    std::u16string wrapped = goal == Goal::moduleBody ? moduleHead : actionHead;
    wrapped.reserve(wrapped.size() + body.size() + tail.size());
    wrapped += body;
    wrapped += tail;

    JSContextRef context = checkContext();
    JSStringRef script =
        JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(wrapped.data()), wrapped.size());
    JSValueRef exception = nullptr;
    const bool parses = JSCheckScriptSyntax(context, script, nullptr, 1, &exception);
    JSStringRelease(script);
    if (parses) return std::nullopt;
    if (!exception) return 1;
    JSValueRef ignored = nullptr;
    JSValueRef line = EngineValues::property(context, exception, "line", &ignored);
    if (!JSValueIsNumber(context, line)) return 1;
    const double number = JSValueToNumber(context, line, nullptr);
    if (!std::isfinite(number)) return 1;
    return static_cast<std::int64_t>(std::clamp(number, 1.0, 2147483647.0));
}

} // namespace velmo::ScriptSyntax
