#pragma once

// What the natives of one context reach: the host, for what only it does (entering JavaScript
// under its watchdog, the pending calls that a callback's error fails, effect requests, the phase
// and the current run), and the parts they work with. The host hands them to the context when it
// is built and clears them from its global object before it lets the context go: a native called
// after that finds none and does nothing. Work a native leaves for later holds the host weakly and
// uses the parts only while the host lives, since they are the host's own.
//
// Thread contract: host queue only, like every native.

#include "Base/Time.h"
#include "JS/Engine/EngineTypes.h"

#include <cstddef>

namespace velmo {

class DesktopServices;
class EngineContext;
class EngineHost;
class EngineNetwork;
class EngineTimers;
class TaskQueue;

// A native function as the engine calls it (the engine's JSObjectCallAsFunctionCallback).
using NativeCallback = JSValueRef (*)(JSContextRef context, JSObjectRef function, JSObjectRef thisObject,
                                      std::size_t count, const JSValueRef arguments[], JSValueRef* exception);

// Puts the natives on the natives object the preludes take, when a context is built. The host is
// given them where it is made, since the natives are a layer above the engine.
using NativeInstaller = void (*)(JSContextRef context, JSObjectRef natives);

struct NativeParts {
    EngineHost& host;
    TaskQueue& queue;
    const Time::Clock& clock;
    EngineContext& engine;
    EngineTimers& timers;
    EngineNetwork& network;
    DesktopServices& desktop;

    // The parts of `context`'s host; none once the host has let the context go.
    static NativeParts* of(JSContextRef context);
    // Puts a native function named `name` on the natives object.
    static void install(JSContextRef context, JSObjectRef natives, const char* name, NativeCallback callback);
};

} // namespace velmo
