// Building the context of a host: the engine, the natives object and the preludes.

#include "Base/Text.h"
#include "JS/Engine/EngineHost.h"
#include "JS/Engine/EngineNatives.h"
#include "JS/Engine/EngineValues.h"
#include "JS/Natives/EffectNatives.h"
#include "JS/Natives/ModuleNatives.h"
#include "JS/Natives/NetworkNatives.h"
#include "JS/Natives/ScriptNatives.h"
#include "JS/Natives/UtilityNatives.h"
#include "JS/Preludes/BasePrelude.h"
#include "JS/Preludes/DuradorPrelude.h"
#include "JS/Preludes/NetworkPrelude.h"
#include "JS/Preludes/RegistryPrelude.h"
#include "JS/Preludes/ScriptsPrelude.h"
#include "JS/Preludes/UtilitiesPrelude.h"

#include <JavaScriptCore/JavaScript.h>

namespace velmo {

EngineHost* EngineNativeSupport::hostOf(JSContextRef context) {
    return static_cast<EngineHost*>(JSObjectGetPrivate(JSContextGetGlobalObject(context)));
}

void EngineNativeSupport::install(JSContextRef context, JSObjectRef natives, const char* name,
                                  JSObjectCallAsFunctionCallback callback) {
    JSStringRef key = JSStringCreateWithUTF8CString(name);
    JSObjectSetProperty(context, natives, key, JSObjectMakeFunctionWithCallback(context, key, callback),
                        kJSPropertyAttributeNone, nullptr);
    JSStringRelease(key);
}

using EngineNativeSupport::hostOf;

// The base natives: printing, timers and the phase.
struct EngineNatives {
    static JSValueRef print(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                            const JSValueRef arguments[], JSValueRef* exception) {
        EngineHost* host = hostOf(context);
        if (!host) return JSValueMakeUndefined(context);
        auto text = count > 0 ? EngineValues::toText(context, arguments[0], exception) : std::string();
        if (text) host->print(*text);
        return JSValueMakeUndefined(context);
    }

    static JSValueRef timer(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                            const JSValueRef arguments[], JSValueRef* exception) {
        EngineHost* host = hostOf(context);
        if (!host || count < 2) return JSValueMakeUndefined(context);
        const double number = JSValueToNumber(context, arguments[0], exception);
        const double delay = JSValueToNumber(context, arguments[1], exception);
        if (!*exception) host->scheduleTimer(number, delay);
        return JSValueMakeUndefined(context);
    }

    static JSValueRef phase(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t, const JSValueRef[],
                            JSValueRef*) {
        EngineHost* host = hostOf(context);
        EnginePhase reported = EnginePhase::load;
        if (host && host->phase_ == EnginePhase::populate) reported = EnginePhase::populate;
        if (host && host->phase_ == EnginePhase::action && host->currentRun_) reported = EnginePhase::action;
        return EngineValues::string(context, RawNames::nameOf(enginePhaseNames, reported));
    }
};

namespace {

// The global object carries the host pointer, so it needs a class of its own (with nothing in it).
JSClassRef globalObjectClass() {
    static const JSClassRef definition = [] {
        JSClassDefinition shape = kJSClassDefinitionEmpty;
        shape.className = "global";
        return JSClassCreate(&shape);
    }();
    return definition;
}

} // namespace

Expected<JSContextRef, JSHostError> EngineHost::ensureContext() {
    if (context_) return static_cast<JSContextRef>(context_);
    {
        MutexLock guard(stateLock_);
        if (retired_) return unexpected(JSHostError::unusable());
    }
    group_ = JSContextGroupCreate();
    context_ = group_ ? JSGlobalContextCreateInGroup(group_, globalObjectClass()) : nullptr;
    if (!context_) {
        dropContext();
        return unexpected(JSHostError::setup(ExtensionLoadError::invalid("error.js.createFailed")));
    }
    JSObjectSetPrivate(JSContextGetGlobalObject(context_), this);
    {
        std::u16string name = Text::toUTF16("Velmo — " + identifier_);
        JSStringRef engineName =
            JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(name.data()), name.size());
        JSGlobalContextSetName(context_, engineName);
        JSStringRelease(engineName);
    }

    natives_ = JSObjectMake(context_, nullptr, nullptr);
    JSValueProtect(context_, natives_);
    EngineNativeSupport::install(context_, natives_, "print", EngineNatives::print);
    EngineNativeSupport::install(context_, natives_, "timer", EngineNatives::timer);
    ModuleNatives::install(context_, natives_);
    EngineNativeSupport::install(context_, natives_, "phase", EngineNatives::phase);
    UtilityNatives::install(context_, natives_);
    EffectNatives::install(context_, natives_);
    NetworkNatives::install(context_, natives_);
    ScriptNatives::install(context_, natives_);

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
            context_, text, "zub://prelude-" + std::to_string(index) + ".js", &exception);
        JSValueRef kept = nullptr;
        if (!exception && made && JSValueIsObject(context_, made))
            kept =
                EngineValues::call(context_, const_cast<JSObjectRef>(made), nullptr, {natives_}, &exception);
        if (exception) {
            const std::string description = exceptionMessage(context_, exception);
            dropContext();
            return unexpected(
                JSHostError::setup(ExtensionLoadError::invalid("error.js.setupFailed", {description})));
        }
        if (index == 0 && kept && JSValueIsObject(context_, kept)) {
            fireTimer_ = const_cast<JSObjectRef>(kept);
            JSValueProtect(context_, fireTimer_);
        }
    }
    return static_cast<JSContextRef>(context_);
}

EngineHost::Engine EngineHost::takeEngine() {
    Engine engine{group_, context_, natives_, fireTimer_};
    group_ = nullptr;
    context_ = nullptr;
    natives_ = nullptr;
    fireTimer_ = nullptr;
    return engine;
}

void EngineHost::releaseEngine(const Engine& engine) {
    if (engine.context) {
        if (engine.natives) JSValueUnprotect(engine.context, engine.natives);
        if (engine.fireTimer) JSValueUnprotect(engine.context, engine.fireTimer);
        JSObjectSetPrivate(JSContextGetGlobalObject(engine.context), nullptr);
        JSGlobalContextRelease(engine.context);
    }
    if (engine.group) JSContextGroupRelease(engine.group);
}

void EngineHost::dropContext() {
    releaseEngine(takeEngine());
}

JSValueRef EngineHost::callFireTimerMethod(const char* method) {
    JSValueRef exception = nullptr;
    JSValueRef function = EngineValues::property(context_, fireTimer_, method, &exception);
    if (exception || !JSValueIsObject(context_, function)) return nullptr;
    JSValueRef result =
        EngineValues::call(context_, const_cast<JSObjectRef>(function), fireTimer_, {}, &exception);
    return exception ? nullptr : result;
}

} // namespace velmo
