#include "JS/Engine/EngineEffects.h"

#include <algorithm>
#include <chrono>
#include <variant>

namespace velmo {

void EngineEffects::begin(std::shared_ptr<JSBridge> bridge, JSInvocation invocation) {
    bridge_ = std::move(bridge);
    invocation_ = std::move(invocation);
}

void EngineEffects::end() {
    bridge_.reset();
    invocation_.reset();
}

void EngineEffects::drain(double seconds, std::function<void()> then) {
    // Whichever comes first, the end of the effects or the time, ends the wait; the other finds
    // the gate taken.
    auto gate =
        std::make_shared<Continuation<std::monostate>>([then = std::move(then)](std::monostate) { then(); });
    auto resume = [gate] { gate->resume({}); };
    std::shared_ptr<TaskCompletion> tail = chain_.tail();
    if (!tail || !(seconds > 0)) return resume();
    tail->whenFinished(resume);
    constexpr double longest = 1e9; // about 31 years
    timeoutQueue_->asyncAfter(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::duration<double>(std::min(seconds, longest))),
                              resume);
}

} // namespace velmo
