#include "JS/Natives/ModuleNatives.h"

#include "Base/Text.h"
#include "JS/Engine/EngineExceptions.h"
#include "JS/Engine/EngineHost.h"
#include "JS/Engine/EngineValues.h"
#include "JS/Engine/NativeParts.h"
#include "JS/Transform/ModuleResolver.h"

#include <JavaScriptCore/JavaScript.h>
#include <string>

namespace velmo {

namespace {

// resolve(spec, from): {key, kind, source}, or undefined when nothing is found. A module that is
// found but cannot be read throws into the requiring script.
JSValueRef resolveNative(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                         const JSValueRef arguments[], JSValueRef* exception) {
    NativeParts* parts = NativeParts::of(context);
    if (!parts) return JSValueMakeUndefined(context);
    auto spec = count > 0 ? EngineValues::toText(context, arguments[0], exception) : std::string();
    if (!spec) return JSValueMakeUndefined(context);
    auto from = count > 1 ? EngineValues::toText(context, arguments[1], exception) : std::string();
    if (!from) return JSValueMakeUndefined(context);

    auto found = ModuleResolver::resolve(*spec, *from, parts->host.directory());
    if (!found) {
        JSValueRef message = EngineValues::string(context, ModuleResolver::message(found.error(), *spec));
        *exception = JSObjectMakeError(context, 1, &message, nullptr);
        return JSValueMakeUndefined(context);
    }
    if (!*found) return JSValueMakeUndefined(context);
    JSObjectRef record = JSObjectMake(context, nullptr, nullptr);
    EngineValues::setProperty(context, record, "key", EngineValues::string(context, (*found)->key));
    EngineValues::setProperty(context, record, "kind",
                              EngineValues::string(context, (*found)->json ? "json" : "js"));
    EngineValues::setProperty(context, record, "source", EngineValues::string(context, (*found)->source));
    return record;
}

// compile(source, key): the module function of the five parameters the loader passes, compiled
// under the module's source URL. The wrapper shares the first line with the module's text, so
// the engine's line numbers are the lines of the package file.
JSValueRef compileNative(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                         const JSValueRef arguments[], JSValueRef* exception) {
    if (count < 2) return JSValueMakeUndefined(context);
    JSStringRef source = JSValueToStringCopy(context, arguments[0], exception);
    if (!source) return JSValueMakeUndefined(context);
    auto key = EngineValues::toText(context, arguments[1], exception);
    if (!key) {
        JSStringRelease(source);
        return JSValueMakeUndefined(context);
    }

    static const std::u16string head = u"(function (exports, require, module, define, defineExtension) {";
    static const std::u16string tail = u"\n})";
    std::u16string wrapped;
    const std::size_t length = JSStringGetLength(source);
    wrapped.reserve(head.size() + length + tail.size());
    wrapped += head;
    wrapped.append(reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(source)), length);
    wrapped += tail;
    JSStringRelease(source);

    JSStringRef script =
        JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(wrapped.data()), wrapped.size());
    std::u16string url = Text::toUTF16(std::string(EngineExceptions::packageSourcePrefix) + *key);
    JSStringRef sourceURL =
        JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(url.data()), url.size());
    JSValueRef function = JSEvaluateScript(context, script, nullptr, sourceURL, 1, exception);
    JSStringRelease(script);
    JSStringRelease(sourceURL);
    return function ? function : JSValueMakeUndefined(context);
}

} // namespace

void ModuleNatives::install(JSContextRef context, JSObjectRef natives) {
    NativeParts::install(context, natives, "resolve", resolveNative);
    NativeParts::install(context, natives, "compile", compileNative);
}

} // namespace velmo
