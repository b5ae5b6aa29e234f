#include "JS/Natives/BaseNatives.h"

#include "JS/Engine/EngineHost.h"
#include "JS/Engine/EngineValues.h"
#include "JS/Engine/NativeParts.h"

#include <JavaScriptCore/JavaScript.h>

namespace velmo {

JSValueRef BaseNatives::print(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                              const JSValueRef arguments[], JSValueRef* exception) {
    NativeParts* parts = NativeParts::of(context);
    if (!parts) return JSValueMakeUndefined(context);
    auto text = count > 0 ? EngineValues::toText(context, arguments[0], exception) : std::string();
    if (text) parts->host.settings().print(*text);
    return JSValueMakeUndefined(context);
}

JSValueRef BaseNatives::timer(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                              const JSValueRef arguments[], JSValueRef* exception) {
    NativeParts* parts = NativeParts::of(context);
    if (!parts || count < 2) return JSValueMakeUndefined(context);
    const double number = JSValueToNumber(context, arguments[0], exception);
    const double delay = JSValueToNumber(context, arguments[1], exception);
    if (!*exception) parts->timers.schedule(number, delay, parts->host.weak_from_this());
    return JSValueMakeUndefined(context);
}

JSValueRef BaseNatives::phase(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t, const JSValueRef[],
                              JSValueRef*) {
    NativeParts* parts = NativeParts::of(context);
    EnginePhase reported = EnginePhase::load;
    if (parts && parts->host.phase() == EnginePhase::populate) reported = EnginePhase::populate;
    if (parts && parts->host.phase() == EnginePhase::action && parts->host.currentRun())
        reported = EnginePhase::action;
    return EngineValues::string(context, RawNames::nameOf(enginePhaseNames, reported));
}

} // namespace velmo
