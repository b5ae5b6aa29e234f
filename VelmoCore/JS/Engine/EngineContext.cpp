// Building the engine of a host: the context group, the context, the natives object and the
// preludes; letting it go again.

#include "JS/Engine/EngineContext.h"

#include "Base/Text.h"
#include "JS/Engine/EngineExceptions.h"
#include "JS/Engine/EngineValues.h"
#include "JS/Engine/NativeParts.h"
#include "JS/Preludes/BasePrelude.h"
#include "JS/Preludes/DuradorPrelude.h"
#include "JS/Preludes/NetworkPrelude.h"
#include "JS/Preludes/RegistryPrelude.h"
#include "JS/Preludes/ScriptsPrelude.h"
#include "JS/Preludes/UtilitiesPrelude.h"

#include <JavaScriptCore/JavaScript.h>
#include <utility>

namespace velmo {

namespace {

// The global object carries the natives' parts, so it needs a class of its own (with nothing in it).
JSClassRef globalObjectClass() {
    static const JSClassRef definition = [] {
        JSClassDefinition shape{}; // every field empty, as the library's own empty definition
        shape.className = "global";
        return JSClassCreate(&shape);
    }();
    return definition;
}

} // namespace

NativeParts* NativeParts::of(JSContextRef context) {
    return static_cast<NativeParts*>(JSObjectGetPrivate(JSContextGetGlobalObject(context)));
}

void NativeParts::install(JSContextRef context, JSObjectRef natives, const char* name,
                          NativeCallback callback) {
    JSStringRef key = JSStringCreateWithUTF8CString(name);
    JSObjectSetProperty(context, natives, key, JSObjectMakeFunctionWithCallback(context, key, callback),
                        kJSPropertyAttributeNone, nullptr);
    JSStringRelease(key);
}

Expected<JSContextRef, JSHostError> EngineContext::ensure(std::string_view identifier, NativeParts& parts,
                                                          NativeInstaller installNatives) {
    if (handles_.context) return static_cast<JSContextRef>(handles_.context);
    JSContextGroupRef group = JSContextGroupCreate();
    handles_.group = group;
    JSGlobalContextRef context = group ? JSGlobalContextCreateInGroup(group, globalObjectClass()) : nullptr;
    handles_.context = context;
    if (!context) {
        drop();
        return unexpected(JSHostError::setup(ExtensionLoadError::invalid("error.js.createFailed")));
    }
    JSObjectSetPrivate(JSContextGetGlobalObject(context), &parts);
    {
        std::u16string name = Text::toUTF16("Velmo — " + std::string(identifier));
        JSStringRef engineName =
            JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(name.data()), name.size());
        JSGlobalContextSetName(context, engineName);
        JSStringRelease(engineName);
    }

    JSObjectRef natives = JSObjectMake(context, nullptr, nullptr);
    handles_.natives = natives;
    JSValueProtect(context, natives);
    installNatives(context, natives);

    // Each prelude with the index that names its source URL, in the order they are evaluated.
    struct Prelude {
        int index;
        std::string_view source;
    };
    // clang-format off
    const Prelude preludes[] = {
        {0, Preludes::base},
        {1, Preludes::utilities},
        {2, Preludes::registry},
        {3, Preludes::durador},
        {4, Preludes::network},
        {5, Preludes::scripts},
    };
    // clang-format on
    for (const auto& [index, text] : preludes) {
        JSValueRef exception = nullptr;
        JSValueRef made = EngineValues::evaluate(
            context, text, "zub://prelude-" + std::to_string(index) + ".js", &exception);
        JSValueRef kept = nullptr;
        if (!exception && made && JSValueIsObject(context, made))
            kept = EngineValues::call(context, const_cast<JSObjectRef>(made), nullptr, {natives}, &exception);
        if (exception) {
            const std::string description = EngineExceptions::message(context, exception);
            drop();
            return unexpected(
                JSHostError::setup(ExtensionLoadError::invalid("error.js.setupFailed", {description})));
        }
        if (index == 0 && kept && JSValueIsObject(context, kept)) {
            handles_.timerTable = const_cast<JSObjectRef>(kept);
            JSValueProtect(context, handles_.timerTable);
        }
    }
    return static_cast<JSContextRef>(context);
}

EngineContext::Handles EngineContext::take() {
    return std::exchange(handles_, Handles{});
}

void EngineContext::release(const Handles& handles) {
    if (handles.context) {
        if (handles.natives) JSValueUnprotect(handles.context, handles.natives);
        if (handles.timerTable) JSValueUnprotect(handles.context, handles.timerTable);
        JSObjectSetPrivate(JSContextGetGlobalObject(handles.context), nullptr);
        JSGlobalContextRelease(handles.context);
    }
    if (handles.group) JSContextGroupRelease(handles.group);
}

JSValueRef EngineContext::callTimerTable(const char* method) {
    JSGlobalContextRef context = handles_.context;
    JSObjectRef table = handles_.timerTable;
    JSValueRef exception = nullptr;
    JSValueRef function = EngineValues::property(context, table, method, &exception);
    if (exception || !JSValueIsObject(context, function)) return nullptr;
    JSValueRef result = EngineValues::call(context, const_cast<JSObjectRef>(function), table, {}, &exception);
    return exception ? nullptr : result;
}

void EngineContext::callRegistry(const char* method) {
    JSGlobalContextRef context = handles_.context;
    JSValueRef exception = nullptr;
    JSValueRef registry =
        EngineValues::property(context, JSContextGetGlobalObject(context), "__zub", &exception);
    if (!exception && JSValueIsObject(context, registry))
        EngineValues::callMethod(context, registry, method, {}, &exception);
}

} // namespace velmo
