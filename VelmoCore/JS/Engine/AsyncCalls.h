#pragma once

// The asynchronous calls of one JavaScript host: each is started on the host queue, answered
// exactly once (with a value, a settled promise, an error, or a time-out at its deadline however
// stuck the host queue is, watched on the time-out queue every host shares) and kept pending until
// then. A call that outran its deadline is cleaned up on the host queue; until that has run the
// host counts as poisoned.
//
// Thread contract: `start` from any thread; everything else on the host queue only. Owned by its
// host, which it reaches through the host's public members.

#include "Base/Expected.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "JS/Engine/EngineHealth.h"
#include "JS/Engine/EngineTypes.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velmo {

class EngineHost;

class AsyncCalls {
public:
    // A body run under the watchdog: enters JavaScript, reports a script exception through
    // `exception`, and gives a value (or null for none) or an error of its own.
    using GuardedBody =
        std::function<Expected<JSValueRef, JSHostError>(JSContextRef context, JSValueRef* exception)>;

    // One pending call. `deadline` is monotonic nanoseconds; `startGeneration` is set on the host
    // queue when the body starts.
    struct Settle {
        explicit Settle(std::function<void(JSCallResult)> completion, std::int64_t deadline)
            : continuation(std::move(completion)), deadline(deadline) {}
        Continuation<JSCallResult> continuation;
        const std::int64_t deadline;
        std::optional<std::uint64_t> startGeneration;
    };

    // `queue` is the host's queue, `timeoutQueue` the one deadlines are watched on.
    AsyncCalls(EngineHost& host, TaskQueue& queue, std::shared_ptr<TaskQueue> timeoutQueue,
               const Time::Clock& clock, EngineHealth& health);

    // Runs `body` on the host queue in `phase` and answers `completion` exactly once: with the
    // body's string result, with the settled value when the body returns a promise, with an error,
    // or with `timedOut` at the deadline `timeout` from now, whatever the host queue is doing then.
    // `cancelsPrevious` ends the calls still pending with "error.js.superseded" before this body
    // runs. `onTimeout` runs on the time-out queue when the deadline wins. The completion runs on
    // the host queue or on the time-out queue: it must return quickly.
    void start(EnginePhase phase, std::chrono::nanoseconds timeout, bool cancelsPrevious,
               std::function<void()> onTimeout, GuardedBody body,
               std::function<void(JSCallResult)> completion);

    // --- Host queue -----------------------------------------------------------------------------
    // Ends the pending calls with "error.js.superseded" after cancelling the run and a soft reset.
    void supersede();
    // Forgets every pending call and gives them to the caller to answer.
    std::vector<std::shared_ptr<Settle>> takeAll() { return std::exchange(pending_, {}); }
    bool empty() const { return pending_.empty(); }
    std::size_t size() const { return pending_.size(); }
    // Seconds left until the earliest deadline of the calls still waiting; none when none waits.
    std::optional<double> remainingTime() const;
    // A call started in `generation` timed out and its clean-up, which resets the host, is queued.
    bool awaitsCleanUp(std::uint64_t generation) const;

private:
    void run(const std::shared_ptr<Settle>& settle, EnginePhase phase, bool cancelsPrevious,
             const GuardedBody& body);
    // Answers the call with `result` unless it was answered already, and lets what it left go.
    void finish(const std::shared_ptr<Settle>& settle, std::uint64_t startGeneration, EnginePhase phase,
                JSCallResult result);
    // On the time-out queue: touches only the record, the flag and the health.
    void timedOut(const std::shared_ptr<Settle>& settle, const std::function<void()>& onTimeout);
    void cleanUp(const std::shared_ptr<Settle>& settle,
                 const std::shared_ptr<EngineHealth::CleanupFlag>& flag);
    // Ends the pending calls with `result` after cancelling the run and a soft reset.
    void supersedeWith(const JSCallResult& result);

    EngineHost& host_;
    TaskQueue& queue_;
    const std::shared_ptr<TaskQueue> timeoutQueue_;
    const Time::Clock& clock_;
    EngineHealth& health_;
    std::vector<std::shared_ptr<Settle>> pending_;
    std::uint64_t startedCalls_ = 0;
};

} // namespace velmo
