#include "JS/Engine/AsyncCalls.h"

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

AsyncCalls::AsyncCalls(EngineHost& host, TaskQueue& queue, std::shared_ptr<TaskQueue> timeoutQueue,
                       const Time::Clock& clock, EngineHealth& health)
    : host_(host), queue_(queue), timeoutQueue_(std::move(timeoutQueue)), clock_(clock), health_(health) {}

void AsyncCalls::start(EnginePhase phase, std::chrono::nanoseconds timeout, bool cancelsPrevious,
                       std::function<void()> onTimeout, GuardedBody body,
                       std::function<void(JSCallResult)> completion) {
    const std::int64_t deadline = Time::after(clock_.monotonicNow(), timeout);
    auto settle = std::make_shared<Settle>(std::move(completion), deadline);
    std::weak_ptr<EngineHost> weak = host_.weak_from_this();
    timeoutQueue_->asyncAfter(timeout, [weak, settle, onTimeout = std::move(onTimeout)] {
        if (auto host = weak.lock()) {
            host->asyncCalls().timedOut(settle, onTimeout);
            return;
        }
        // The host is gone: nothing to clean up, but the caller is still answered.
        auto caller = settle->continuation.take();
        if (!caller) return;
        if (onTimeout) onTimeout();
        caller(JSCallResult::timedOut());
    });
    queue_.async([weak, settle, phase, cancelsPrevious, body = std::move(body)] {
        if (auto host = weak.lock()) host->asyncCalls().run(settle, phase, cancelsPrevious, body);
    });
}

void AsyncCalls::run(const std::shared_ptr<Settle>& settle, EnginePhase phase, bool cancelsPrevious,
                     const GuardedBody& body) {
    // A call whose deadline came first never runs its body.
    if (!settle->continuation.isPending()) return;
    if (cancelsPrevious) supersede();
    ++startedCalls_;
    const std::uint64_t startGeneration = host_.engine().generation();
    settle->startGeneration = startGeneration;
    host_.setPhase(phase);
    pending_.push_back(settle);

    auto context = host_.ensureContext();
    if (!context) {
        finish(settle, startGeneration, phase, resultOf(context.error()));
        return;
    }
    const double limit = host_.settings().limitFor(phase);
    auto value = host_.evaluateWithWatchdog(*context, limit, body);
    if (!value) {
        finish(settle, startGeneration, phase, resultOf(value.error()));
        return;
    }
    // A result with a "then" that is an object is a promise: its handlers settle the call later.
    // Reading "then" may run a getter, so it happens under the watchdog too. The handlers hold
    // the host weakly, like every piece of work that may outlive it.
    JSValueRef result = *value;
    bool isPromise = false;
    std::weak_ptr<EngineHost> weak = host_.weak_from_this();
    auto handled =
        host_.evaluateWithWatchdog(*context, limit, [&](JSContextRef current, JSValueRef* exception) {
            if (!result || !JSValueIsObject(current, result))
                return Expected<JSValueRef, JSHostError>(nullptr);
            JSValueRef then = EngineValues::property(current, result, "then", exception);
            if (*exception || !JSValueIsObject(current, then))
                return Expected<JSValueRef, JSHostError>(nullptr);
            isPromise = true;
            JSObjectRef fulfil = EngineValues::makeFunction(
                current,
                [weak, settle, startGeneration, phase](JSContextRef inner, std::size_t count,
                                                       const JSValueRef arguments[],
                                                       JSValueRef*) -> JSValueRef {
                    if (auto host = weak.lock()) {
                        auto text = count > 0 ? EngineValues::stringValue(inner, arguments[0]) : std::nullopt;
                        host->asyncCalls().finish(settle, startGeneration, phase,
                                                  JSCallResult::value(std::move(text)));
                    }
                    return nullptr;
                });
            JSObjectRef reject = EngineValues::makeFunction(
                current,
                [weak, settle, startGeneration, phase](JSContextRef inner, std::size_t count,
                                                       const JSValueRef arguments[],
                                                       JSValueRef*) -> JSValueRef {
                    auto host = weak.lock();
                    if (!host) return nullptr;
                    JSCallResult failed =
                        count > 0
                            ? JSCallResult::error(EngineExceptions::shownMessage(inner, arguments[0]),
                                                  EngineExceptions::isSettingsError(inner, arguments[0]))
                            : JSCallResult::error(L10n::t("error.generic"), false);
                    host->asyncCalls().finish(settle, startGeneration, phase, std::move(failed));
                    return nullptr;
                });
            return Expected<JSValueRef, JSHostError>(
                EngineValues::call(current, const_cast<JSObjectRef>(then), const_cast<JSObjectRef>(result),
                                   {fulfil, reject}, exception));
        });
    if (!handled) {
        finish(settle, startGeneration, phase, resultOf(handled.error()));
        return;
    }
    if (!isPromise)
        finish(settle, startGeneration, phase,
               JSCallResult::value(EngineValues::stringValue(*context, result)));
}

void AsyncCalls::finish(const std::shared_ptr<Settle>& settle, std::uint64_t startGeneration,
                        EnginePhase phase, JSCallResult result) {
    if (!settle->continuation.resume(std::move(result))) return;
    std::erase(pending_, settle);
    // What the call left behind (timers, requests) goes with it.
    if (host_.engine().generation() == startGeneration) host_.reset(false);
    if (phase != EnginePhase::action) return;
    queue_.async(
        [weak = host_.weak_from_this(), generation = host_.engine().generation(), started = startedCalls_] {
            auto host = weak.lock();
            if (!host || host->engine().generation() != generation ||
                host->asyncCalls().startedCalls_ != started || host->phase() != EnginePhase::action)
                return;
            host->setPhase(EnginePhase::load);
            host->reset(false);
        });
}

void AsyncCalls::timedOut(const std::shared_ptr<Settle>& settle, const std::function<void()>& onTimeout) {
    auto caller = settle->continuation.take();
    if (!caller) return;
    if (onTimeout) onTimeout();
    auto flag = std::make_shared<EngineHealth::CleanupFlag>();
    std::weak_ptr<EngineHost> weak = host_.weak_from_this();
    queue_.async([weak, settle, flag] {
        if (auto host = weak.lock()) host->asyncCalls().cleanUp(settle, flag);
    });
    timeoutQueue_->asyncAfter(poisonGrace, [weak, flag] {
        if (auto host = weak.lock()) host->asyncCalls().health_.poisonUnlessCleaned(*flag);
    });
    caller(JSCallResult::timedOut());
}

void AsyncCalls::cleanUp(const std::shared_ptr<Settle>& settle,
                         const std::shared_ptr<EngineHealth::CleanupFlag>& flag) {
    const bool wasBad = health_.markCleaned(*flag);
    std::erase(pending_, settle);
    if (!settle->startGeneration || *settle->startGeneration != host_.engine().generation()) return;
    if (wasBad) {
        host_.reset(true);
        return;
    }
    supersedeWith(JSCallResult::timedOut());
}

void AsyncCalls::supersede() {
    supersedeWith(JSCallResult::error(L10n::t("error.js.superseded"), false));
}

void AsyncCalls::supersedeWith(const JSCallResult& result) {
    auto taken = std::exchange(pending_, {});
    if (const auto& run = host_.currentRun()) run->cancel();
    host_.reset(false);
    for (const auto& other : taken)
        other->continuation.resume(result);
}

std::optional<double> AsyncCalls::remainingTime() const {
    std::optional<std::int64_t> earliest;
    for (const auto& settle : pending_) {
        if (settle->continuation.isPending())
            earliest = std::min(earliest.value_or(settle->deadline), settle->deadline);
    }
    if (!earliest) return std::nullopt;
    const std::int64_t left = *earliest - clock_.monotonicNow();
    return left <= 0 ? 0.0 : static_cast<double>(left) / 1e9;
}

bool AsyncCalls::awaitsCleanUp(std::uint64_t generation) const {
    for (const auto& settle : pending_) {
        if (!settle->continuation.isPending() && settle->startGeneration == generation) return true;
    }
    return false;
}

} // namespace velmo
