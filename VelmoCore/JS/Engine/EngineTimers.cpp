// JavaScript timers: the native one-shot scheduler under setTimeout and setInterval, the fire on
// the host queue, and what becomes of an error thrown out of a callback.

#include "JS/Engine/EngineHost.h"
#include "JS/Engine/EngineTimerDelay.h"
#include "JS/Engine/EngineValues.h"
#include "Locale/L10n.h"

#include <JavaScriptCore/JavaScript.h>
#include <algorithm>
#include <cmath>
#include <utility>

namespace velmo {

std::chrono::nanoseconds EngineTimerDelay::clamped(double milliseconds) {
    if (!std::isfinite(milliseconds)) return std::chrono::nanoseconds(0);
    const double bounded = std::clamp(milliseconds, 0.0, longestMilliseconds);
    return std::chrono::nanoseconds(static_cast<std::int64_t>(bounded * 1e6));
}

void EngineHost::scheduleTimer(double timerNumber, double delayMilliseconds) {
    queue_->asyncAfter(EngineTimerDelay::clamped(delayMilliseconds),
                       [weak = weak_from_this(), generation = generation_, timerNumber] {
                           if (auto host = weak.lock()) host->fireTimer(generation, timerNumber);
                       });
}

void EngineHost::fireTimer(std::uint64_t generation, double timerNumber) {
    if (generation != generation_ || !context_ || !fireTimer_) return;
    // A timed-out call of this generation has its clean-up queued, which will reset the host.
    for (const auto& settle : pending_) {
        if (!settle->continuation.isPending() && settle->startGeneration == generation_) return;
    }
    JSObjectRef fire = fireTimer_;
    auto fired = evaluateWithWatchdog(
        context_, phaseLimit(phase_), [fire, timerNumber](JSContextRef context, JSValueRef* exception) {
            return Expected<JSValueRef, JSHostError>(EngineValues::call(
                context, fire, nullptr, {JSValueMakeNumber(context, timerNumber)}, exception));
        });
    if (!fired) reportCallbackError(fired.error(), L10n::t("error.js.timerCallback"));
}

void EngineHost::reportCallbackError(const JSHostError& error, const std::string& heading) {
    switch (error.kind) {
    case JSHostError::Kind::timedOut:
        return; // the watchdog has already thrown the context away
    case JSHostError::Kind::exception: {
        std::optional<std::string> stack = std::move(lastExceptionStack_);
        lastExceptionStack_.reset();
        if (!pending_.empty()) {
            auto taken = std::exchange(pending_, {});
            for (const auto& settle : taken)
                settle->continuation.resume(JSCallResult::error(error.message, error.settings));
            reset(false);
            return;
        }
        print(heading + ": " + error.message + (stack ? "\n" + *stack : std::string()));
        return;
    }
    default:
        print(heading + ": " + error.description());
        return;
    }
}

} // namespace velmo
