/*
 * Turns a script's timer request into a delayed task on the host queue. A due task goes to fire_
 * with the generation it was scheduled in; isCurrent can then tell whether it still counts, and
 * fire enters the table.
 */
#include "JS/Engine/EngineTimers.h"

#include "JS/Engine/EngineContext.h"
#include "JS/Engine/EngineValues.h"

#include <JavaScriptCore/JavaScript.h>
#include <algorithm>
#include <cmath>

namespace velmo {

std::chrono::nanoseconds EngineTimers::clampedDelay(double milliseconds) {
    // NaN would pass through the clamp, and casting it to an integer is undefined. Finite values
    // are bounded: -5 gives 0, and 1.5 ms gives 1,500,000 ns.
    if (!std::isfinite(milliseconds)) return std::chrono::nanoseconds(0);
    const double bounded = std::clamp(milliseconds, 0.0, longestMilliseconds);
    return std::chrono::nanoseconds(static_cast<std::int64_t>(bounded * 1e6));
}

void EngineTimers::schedule(double timerNumber, double delayMilliseconds, std::weak_ptr<const void> keeper) {
    queue_.asyncAfter(clampedDelay(delayMilliseconds),
                      [this, keeper = std::move(keeper), generation = engine_.generation(), timerNumber] {
                          // The keeper is locked before any member is touched.
                          if (auto alive = keeper.lock()) fire_(generation, timerNumber);
                      });
}

bool EngineTimers::isCurrent(std::uint64_t generation) const {
    return generation == engine_.generation() && engine_.context() && engine_.timerTable();
}

JSValueRef EngineTimers::fire(JSContextRef context, double timerNumber, JSValueRef* exception) const {
    return EngineValues::call(context, engine_.timerTable(), nullptr,
                              {JSValueMakeNumber(context, timerNumber)}, exception);
}

void EngineTimers::clear() {
    // Nothing to report: the table is simply emptied.
    if (engine_.timerTable()) (void)engine_.callTimerTable("clear");
}

} // namespace velmo
