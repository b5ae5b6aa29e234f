// Asynchronous calls into JavaScript: started on the host queue, answered exactly once with a
// value, an error or a time-out, and watched on the time-out queue so that a caller is answered
// at its deadline however stuck the host queue is. Timer fires, and what becomes of an error thrown
// out of a callback, which fails the calls still pending.

#include "JS/Engine/EngineExceptions.h"
#include "JS/Engine/EngineHost.h"
#include "JS/Engine/EngineValues.h"
#include "Locale/L10n.h"

#include <JavaScriptCore/JavaScript.h>
#include <algorithm>
#include <cstdint>
#include <utility>

namespace velmo {

namespace {

// How long a host queue may stay busy after a time-out before the host counts as stuck.
constexpr auto poisonGrace = std::chrono::milliseconds(500);

JSCallResult resultOf(const JSHostError& error) {
    switch (error.kind) {
    case JSHostError::Kind::timedOut:
        return JSCallResult::timedOut();
    case JSHostError::Kind::exception:
        return JSCallResult::error(error.message, error.settings);
    default:
        return JSCallResult::error(error.description(), false);
    }
}

} // namespace

void EngineHost::callAsync(EnginePhase phase, std::chrono::nanoseconds timeout, bool cancelsPrevious,
                           std::function<void()> onTimeout, GuardedBody body,
                           std::function<void(JSCallResult)> completion) {
    const std::int64_t deadline = Time::after(clock_.monotonicNow(), timeout);
    auto settle = std::make_shared<Settle>(std::move(completion), deadline);
    std::weak_ptr<EngineHost> weak = weak_from_this();
    timeoutQueue_->asyncAfter(timeout, [weak, settle, onTimeout = std::move(onTimeout)] {
        if (auto host = weak.lock()) {
            host->asyncTimedOut(settle, onTimeout);
            return;
        }
        // The host is gone: nothing to clean up, but the caller is still answered.
        auto caller = settle->continuation.take();
        if (!caller) return;
        if (onTimeout) onTimeout();
        caller(JSCallResult::timedOut());
    });
    queue_->async([weak, settle, phase, cancelsPrevious, body = std::move(body)] {
        if (auto host = weak.lock()) host->startAsync(settle, phase, cancelsPrevious, body);
    });
}

void EngineHost::startAsync(const std::shared_ptr<Settle>& settle, EnginePhase phase, bool cancelsPrevious,
                            const GuardedBody& body) {
    // A call whose deadline came first never runs its body.
    if (!settle->continuation.isPending()) return;
    if (cancelsPrevious) supersedePending();
    ++startedCalls_;
    const std::uint64_t startGeneration = engine_.generation();
    settle->startGeneration = startGeneration;
    phase_ = phase;
    pending_.push_back(settle);

    auto context = ensureContext();
    if (!context) {
        settleCall(settle, startGeneration, phase, resultOf(context.error()));
        return;
    }
    const double limit = phaseLimit(phase);
    auto value = evaluateWithWatchdog(*context, limit, body);
    if (!value) {
        settleCall(settle, startGeneration, phase, resultOf(value.error()));
        return;
    }
    // A result with a "then" that is an object is a promise: its handlers settle the call later.
    // Reading "then" may run a getter, so it happens under the watchdog too. The handlers hold
    // the host weakly, like every piece of work that may outlive it.
    JSValueRef result = *value;
    bool isPromise = false;
    std::weak_ptr<EngineHost> weak = weak_from_this();
    auto handled = evaluateWithWatchdog(*context, limit, [&](JSContextRef current, JSValueRef* exception) {
        if (!result || !JSValueIsObject(current, result)) return Expected<JSValueRef, JSHostError>(nullptr);
        JSValueRef then = EngineValues::property(current, result, "then", exception);
        if (*exception || !JSValueIsObject(current, then)) return Expected<JSValueRef, JSHostError>(nullptr);
        isPromise = true;
        JSObjectRef fulfil = EngineValues::makeFunction(
            current,
            [weak, settle, startGeneration, phase](JSContextRef inner, std::size_t count,
                                                   const JSValueRef arguments[], JSValueRef*) -> JSValueRef {
                if (auto host = weak.lock()) {
                    auto text = count > 0 ? EngineValues::stringValue(inner, arguments[0]) : std::nullopt;
                    host->settleCall(settle, startGeneration, phase, JSCallResult::value(std::move(text)));
                }
                return nullptr;
            });
        JSObjectRef reject = EngineValues::makeFunction(
            current,
            [weak, settle, startGeneration, phase](JSContextRef inner, std::size_t count,
                                                   const JSValueRef arguments[], JSValueRef*) -> JSValueRef {
                auto host = weak.lock();
                if (!host) return nullptr;
                JSCallResult failed =
                    count > 0 ? JSCallResult::error(EngineExceptions::shownMessage(inner, arguments[0]),
                                                    EngineExceptions::isSettingsError(inner, arguments[0]))
                              : JSCallResult::error(L10n::t("error.generic"), false);
                host->settleCall(settle, startGeneration, phase, std::move(failed));
                return nullptr;
            });
        return Expected<JSValueRef, JSHostError>(EngineValues::call(current, const_cast<JSObjectRef>(then),
                                                                    const_cast<JSObjectRef>(result),
                                                                    {fulfil, reject}, exception));
    });
    if (!handled) {
        settleCall(settle, startGeneration, phase, resultOf(handled.error()));
        return;
    }
    if (!isPromise)
        settleCall(settle, startGeneration, phase,
                   JSCallResult::value(EngineValues::stringValue(*context, result)));
}

void EngineHost::settleCall(const std::shared_ptr<Settle>& settle, std::uint64_t startGeneration,
                            EnginePhase phase, JSCallResult result) {
    if (!settle->continuation.resume(std::move(result))) return;
    removePending(settle);
    // What the call left behind (timers, requests) goes with it.
    if (engine_.generation() == startGeneration) reset(false);
    if (phase != EnginePhase::action) return;
    queue_->async([weak = weak_from_this(), generation = engine_.generation(), started = startedCalls_] {
        auto host = weak.lock();
        if (!host || host->engine_.generation() != generation || host->startedCalls_ != started ||
            host->phase_ != EnginePhase::action)
            return;
        host->phase_ = EnginePhase::load;
        host->reset(false);
    });
}

void EngineHost::removePending(const std::shared_ptr<Settle>& settle) {
    std::erase(pending_, settle);
}

void EngineHost::asyncTimedOut(const std::shared_ptr<Settle>& settle,
                               const std::function<void()>& onTimeout) {
    // Runs on the time-out queue: it touches only the record, the flag and the poison state.
    auto caller = settle->continuation.take();
    if (!caller) return;
    if (onTimeout) onTimeout();
    auto flag = std::make_shared<CleanupFlag>();
    std::weak_ptr<EngineHost> weak = weak_from_this();
    queue_->async([weak, settle, flag] {
        if (auto host = weak.lock()) host->cleanUpAsyncCall(settle, flag);
    });
    timeoutQueue_->asyncAfter(poisonGrace, [weak, flag] {
        auto host = weak.lock();
        if (!host) return;
        MutexLock guard(host->stateLock_);
        if (!flag->done) host->poisoned_ = true;
    });
    caller(JSCallResult::timedOut());
}

void EngineHost::cleanUpAsyncCall(const std::shared_ptr<Settle>& settle,
                                  const std::shared_ptr<CleanupFlag>& flag) {
    bool wasBad = false;
    {
        MutexLock guard(stateLock_);
        wasBad = poisoned_ || retired_;
        flag->done = true;
        poisoned_ = false;
    }
    removePending(settle);
    if (!settle->startGeneration || *settle->startGeneration != engine_.generation()) return;
    if (wasBad) {
        reset(true);
        return;
    }
    auto taken = std::exchange(pending_, {});
    if (currentRun_) currentRun_->cancel();
    reset(false);
    for (const auto& other : taken)
        other->continuation.resume(JSCallResult::timedOut());
}

void EngineHost::fireTimer(std::uint64_t generation, double timerNumber) {
    if (!timers_.isCurrent(generation)) return;
    // A timed-out call of this generation has its clean-up queued, which will reset the host.
    for (const auto& settle : pending_) {
        if (!settle->continuation.isPending() && settle->startGeneration == generation) return;
    }
    auto fired = evaluateWithWatchdog(engine_.context(), phaseLimit(phase_),
                                      [this, timerNumber](JSContextRef context, JSValueRef* exception) {
                                          return Expected<JSValueRef, JSHostError>(
                                              timers_.fire(context, timerNumber, exception));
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
