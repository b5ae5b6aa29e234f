#pragma once

// The JavaScript timers of one host. setTimeout and setInterval keep their callbacks in the base
// prelude's timer table and ask the "timer" native for one-shot fires; each fire waits on the host
// queue for its delay, tagged with the generation it was asked in, and is then handed to the host,
// which enters the table under its watchdog. A reset raises the generation, so that fires asked
// for before it find nothing to do; a soft reset also empties the table.
//
// Thread contract: host queue only; `clampedDelay` is pure.

#include "Base/Queue.h"
#include "JS/Engine/EngineTypes.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace velmo {

class EngineContext;

class EngineTimers {
public:
    // Runs a due timer on the host queue, with the generation it was asked in.
    using Fire = std::function<void(std::uint64_t generation, double timerNumber)>;

    EngineTimers(TaskQueue& queue, EngineContext& engine, Fire fire)
        : queue_(queue), engine_(engine), fire_(std::move(fire)) {}
    EngineTimers(const EngineTimers&) = delete;
    EngineTimers& operator=(const EngineTimers&) = delete;

    static constexpr double longestMilliseconds = 2147483647.0;
    // The wait before a fire: none for a delay that is not a number or infinite; otherwise the
    // delay limited to 0 … 2,147,483,647 ms.
    static std::chrono::nanoseconds clampedDelay(double milliseconds);

    // Fires timer `timerNumber` after `delayMilliseconds`, tagged with the current generation. The
    // fire happens only while `keeper` lives, and holds it meanwhile.
    void schedule(double timerNumber, double delayMilliseconds, std::weak_ptr<const void> keeper);
    // Whether a fire tagged with `generation` still counts: the generation is the current one and
    // the table stands.
    bool isCurrent(std::uint64_t generation) const;
    // Calls the table for timer `timerNumber`; what its callback throws comes through `exception`.
    JSValueRef fire(JSContextRef context, double timerNumber, JSValueRef* exception) const;
    // Forgets every timer of the table, when there is one.
    void clear();

private:
    // The host's queue, which the host hands on only once it is gone.
    TaskQueue& queue_;
    EngineContext& engine_;
    const Fire fire_;
};

} // namespace velmo
