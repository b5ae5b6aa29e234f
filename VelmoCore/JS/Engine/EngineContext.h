#pragma once

// The engine of one host: its context group, its context, the natives object the preludes take,
// the timer table the base prelude hands back, and the generation that every reset raises. The
// engine is built on first use, with the natives and every prelude, and let go of whole. Its global
// object carries the natives' parts (NativeParts), cleared before the context goes, so that a
// native called after that finds none and does nothing.
//
// Thread contract: host queue only; a taken engine is released on the thread that ran it.

#include "Base/Expected.h"
#include "JS/Engine/EngineTypes.h"
#include "JS/Engine/NativeParts.h"

#include <cstdint>
#include <string_view>

namespace velmo {

struct NativeParts;

class EngineContext {
public:
    // The handles of one built engine, handed over whole so that it can be released later.
    struct Handles {
        JSContextGroupRef group = nullptr;
        JSGlobalContextRef context = nullptr;
        JSObjectRef natives = nullptr;
        JSObjectRef timerTable = nullptr;
    };

    EngineContext() = default;
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    // The context, built when there is none: named after the extension's `identifier`, with
    // `parts` on its global object, the natives `installNatives` puts on the natives object, and
    // the preludes. Fails with `setup` when the
    // engine or a prelude fails, leaving no engine behind.
    Expected<JSContextRef, JSHostError> ensure(std::string_view identifier, NativeParts& parts,
                                               NativeInstaller installNatives);
    JSGlobalContextRef context() const { return handles_.context; }
    // The base prelude's timer table; none without a context.
    JSObjectRef timerTable() const { return handles_.timerTable; }

    // Raised by every reset: work tagged with an older generation is stale.
    std::uint64_t generation() const { return generation_; }
    void advanceGeneration() { ++generation_; }

    // Hands the engine over, leaving none here.
    Handles take();
    // Lets a taken engine go: its kept values, the parts on its global object, the context and the
    // group.
    static void release(const Handles& handles);
    // Lets the engine go now.
    void drop() { release(take()); }

    // Calls a method of the timer table, or of the global registry object "__zub", without the
    // watchdog, for the host's own bookkeeping (clearing the timers, ending an action's input,
    // releasing dynamic lists). Nothing happens when there is no such method, and what it throws
    // is dropped: the timer table's call gives its result, or null.
    JSValueRef callTimerTable(const char* method);
    void callRegistry(const char* method);

private:
    Handles handles_;
    std::uint64_t generation_ = 0;
};

} // namespace velmo
