// Entering JavaScript: the watchdog every entry goes through, evaluation for callers on other
// threads, timer fires, and what becomes of an error thrown out of a callback, which fails the
// calls still pending.

#include "JS/Engine/EngineExceptions.h"
#include "JS/Engine/EngineHost.h"
#include "JS/Engine/EngineValues.h"
#include "JS/Engine/ScriptLibrary.h"
#include "Locale/L10n.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace velmo {

namespace {

// A script that reaches its limit is stopped, never allowed to go on. The host learns that the
// limit was reached from the flag rather than from the thrown value, which may be long gone (caught
// inside a getter the host called) or hidden behind script of its own.
bool alwaysTerminate(JSContextRef, void* reached) {
    static_cast<std::atomic<bool>*>(reached)->store(true);
    return true;
}

constexpr std::string_view terminationMessage = "JavaScript execution terminated.";
constexpr double shortestLimit = 0.01;

} // namespace

Expected<JSValueRef, JSHostError> EngineHost::evaluateWithWatchdog(JSContextRef context, double limit,
                                                                   const GuardedBody& body) {
    // A waiting caller's deadline is honoured by the engine itself.
    double seconds = limit;
    if (auto left = asyncCalls_.remainingTime()) seconds = std::min(seconds, std::max(*left, shortestLimit));
    JSContextGroupRef group = JSContextGetGroup(context);
    const bool limited = !settings_.watchdogDisabled() && group;
    limitReached_ = false;
    if (limited) JSContextGroupSetExecutionTimeLimit(group, seconds, alwaysTerminate, &limitReached_);

    JSValueRef exception = nullptr;
    auto value = body(context, &exception);
    // A script stopped while the engine drained promise reactions at the end of the body is only
    // reported by the next call that can report an exception: make one while the limit still holds.
    if (!exception && !limitReached_) JSValueToNumber(context, JSValueMakeUndefined(context), &exception);

    std::optional<JSHostError> failure;
    bool terminated = limitReached_;
    if (exception && !terminated) {
        // Read while the limit still holds: a getter or toString of the thrown value is script too,
        // and once the limit has been reached nothing more is read.
        const std::string message = EngineExceptions::message(context, exception);
        terminated = limitReached_ || message == terminationMessage;
        if (!terminated) {
            lastExceptionStack_ = EngineExceptions::stack(context, exception);
            failure = JSHostError::exception(EngineExceptions::withLocation(context, exception, message),
                                             EngineExceptions::settingsFlag(context, exception, message));
            terminated = limitReached_;
        }
    }
    if (limited) JSContextGroupClearExecutionTimeLimit(group);

    if (terminated) {
        reset(true);
        return unexpected(JSHostError::timedOut());
    }
    if (!value) return value;
    if (failure) return unexpected(std::move(*failure));
    return value;
}

Expected<std::optional<JSONValue>, JSHostError> EngineHost::evaluate(std::string source,
                                                                     std::optional<double> limit) {
    const double seconds = limit ? *limit : settings_.limits().load;
    using Result = std::optional<JSONValue>;
    return syncCall<Result>(
        seconds,
        [this, seconds, source = std::move(source)](JSContextRef context) -> Expected<Result, JSHostError> {
            const EnginePhase saved = phase_;
            phase_ = EnginePhase::load;
            auto value = evaluateWithWatchdog(context, seconds,
                                              [&source](JSContextRef current, JSValueRef* exception) {
                                                  return Expected<JSValueRef, JSHostError>(
                                                      EngineValues::evaluate(current, source, {}, exception));
                                              });
            Expected<Result, JSHostError> converted = Result();
            if (!value) {
                converted = unexpected(value.error());
            } else if (*value && !JSValueIsObject(context, *value)) {
                // Plain values convert without running script, so without another guarded entry.
                JSValueRef ignored = nullptr;
                converted = EngineValues::toJSON(context, *value, &ignored);
            } else if (*value && engine_.context() != nullptr) {
                JSValueRef kept = *value;
                JSValueProtect(context, kept);
                Result data;
                auto walked = evaluateWithWatchdog(
                    context, seconds, [&data, kept](JSContextRef current, JSValueRef* exception) {
                        data = EngineValues::toJSON(current, kept, exception);
                        return Expected<JSValueRef, JSHostError>(nullptr);
                    });
                if (engine_.context() != nullptr) JSValueUnprotect(context, kept);
                if (walked)
                    converted = std::move(data);
                else
                    converted = unexpected(walked.error());
            }
            phase_ = saved;
            return converted;
        });
}

void EngineHost::fireTimer(std::uint64_t generation, double timerNumber) {
    if (!timers_.isCurrent(generation)) return;
    // A timed-out call of this generation has its clean-up queued, which will reset the host.
    if (asyncCalls_.awaitsCleanUp(generation)) return;
    auto fired = evaluateWithWatchdog(engine_.context(), settings_.limitFor(phase_),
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
        if (!asyncCalls_.empty()) {
            for (const auto& settle : asyncCalls_.takeAll())
                settle->continuation.resume(JSCallResult::error(error.message, error.settings));
            reset(false);
            return;
        }
        settings_.print(heading + ": " + error.message + (stack ? "\n" + *stack : std::string()));
        return;
    }
    default:
        settings_.print(heading + ": " + error.description());
        return;
    }
}

} // namespace velmo
