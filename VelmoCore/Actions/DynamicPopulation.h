#pragma once

// Dynamic action lists under time budgets. Population and submenu functions run synchronously in
// their extension's script host and may be slow or hang, so every package is asked at once, on a
// thread of its own, and only what arrives within the budget is kept; later answers are dropped
// and nothing is cancelled (the host's own population limit ends a hung call). Packages whose
// script host is stuck, retired or was rebuilt since they were loaded are reported unhealthy, so
// that the caller can pause them.
//
// Thread contract: the operations may be started from any thread (the controller starts them on
// the main thread). Each answers through `then` exactly once, on whichever thread finishes first
// (a worker, the deadline queue, the thread that finishes `after`, or at once on the calling
// thread when there is nothing to wait for): `then` must be quick and hand the answer on to the
// thread that uses it. Each gather and wait keeps its state under its own lock.

#include "Actions/ActionItem.h"
#include "Base/Mutex.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Extension/ExtensionPackage.h"
#include "Extension/JSInvocation.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

// Where populations run and how their time is measured.
struct PopulationMachinery {
    // Starts a work item at once, in parallel with every other: one hung script must cost the
    // other packages nothing.
    std::function<void(Task)> startWorker;
    // Runs the deadlines; its items only hand answers on.
    std::shared_ptr<TaskQueue> deadlines;
    // Its continuous clock measures what a wait for `after` used of a budget.
    const Time::Clock* clock = nullptr;

    // A thread per work item, one process-wide deadline queue and the real clocks.
    static const PopulationMachinery& standard();
};

namespace DynamicPopulation {

// All dynamic lists of one bar, including up to half of it for a pending release.
inline constexpr std::chrono::nanoseconds barBudget = std::chrono::milliseconds(400);
// The submenu of one action.
inline constexpr std::chrono::nanoseconds budget = std::chrono::milliseconds(1500);

// What one package answered.
struct Result {
    // Empty when it produced none, answered late or its host was unusable before the call.
    std::vector<ActionItem> items;
    // Its script host was found unusable before or after the call.
    bool unhealthy = false;
};

// One package to ask, with the input of its population function.
struct Request {
    std::shared_ptr<const ExtensionPackage> package; // never null
    JSInvocation invocation;
};

// Whether a package's script host can still be used. Only a JavaScript module or a package with a
// population function, with a script host and a known load-time discard count, can fail: when its
// host is poisoned or retired, or has thrown away the context the package was loaded in.
bool isHealthy(const ExtensionPackage& package, std::optional<std::int64_t> loadedDiscardCount);

// True when `task` finishes within `upTo`, false when the time ends first; true at once without a
// task. The task is not cancelled.
void wait(std::shared_ptr<TaskCompletion> task, std::chrono::nanoseconds upTo,
          const PopulationMachinery& machinery, std::function<void(bool)> then);

// Runs every item of `work` in parallel and answers, in the order of `work`, each result that
// arrived within the budget, nothing for the others: as soon as the last one answers, or when the
// budget ends, whichever is first.
template <typename T>
void gather(std::vector<std::function<T()>> work, std::chrono::nanoseconds budget,
            const PopulationMachinery& machinery, std::function<void(std::vector<std::optional<T>>)> then);

// One result per request, in request order. Waits first for `after` (a pending release), at most
// half the budget, and gives the packages what is left of it. A late package gives an empty,
// healthy result. `loadedDiscardCounts` maps package identifiers to their hosts' discard counts
// at load.
void dynamicItems(std::vector<Request> requests, std::map<std::string, std::int64_t> loadedDiscardCounts,
                  std::chrono::nanoseconds budget, std::shared_ptr<TaskCompletion> after,
                  const PopulationMachinery& machinery, std::function<void(std::vector<Result>)> then);

// The submenu of one item from its submenu function: nothing when the answer came too late; an
// empty, healthy result for an item that is not an extension action.
void submenuItems(ActionItem item, JSInvocation invocation, std::optional<std::int64_t> loadedDiscardCount,
                  std::chrono::nanoseconds budget, const PopulationMachinery& machinery,
                  std::function<void(std::optional<Result>)> then);

// The shared state of one gather: one slot per work item, the number still out, and the answer
// that has not been given yet. Whichever comes first, the last result or the deadline, takes the
// answer out under the lock and gives it outside; everything after finds it gone.
template <typename T> class GatherState {
public:
    using Then = std::function<void(std::vector<std::optional<T>>)>;

    GatherState(std::size_t count, Then then) : results_(count), remaining_(count), then_(std::move(then)) {}

    void record(T value, std::size_t index) EXCLUDES(lock_) {
        bool last = false;
        {
            MutexLock guard(lock_);
            if (!then_) return; // already answered: a late result is dropped
            results_[index] = std::move(value);
            last = --remaining_ == 0;
        }
        if (last) resumeOnce();
    }

    void resumeOnce() EXCLUDES(lock_) {
        Then then;
        std::vector<std::optional<T>> results;
        {
            MutexLock guard(lock_);
            if (!then_) return;
            then = std::exchange(then_, nullptr);
            results = std::move(results_);
        }
        then(std::move(results));
    }

private:
    Mutex lock_;
    std::vector<std::optional<T>> results_ GUARDED_BY(lock_);
    std::size_t remaining_ GUARDED_BY(lock_);
    Then then_ GUARDED_BY(lock_);
};

template <typename T>
void gather(std::vector<std::function<T()>> work, std::chrono::nanoseconds budget,
            const PopulationMachinery& machinery, std::function<void(std::vector<std::optional<T>>)> then) {
    if (work.empty()) {
        then({});
        return;
    }
    auto state = std::make_shared<GatherState<T>>(work.size(), std::move(then));
    for (std::size_t index = 0; index < work.size(); ++index) {
        // Each worker owns its item and the state: it may outlive the answer by far.
        machinery.startWorker(
            [state, item = std::move(work[index]), index] { state->record(item(), index); });
    }
    machinery.deadlines->asyncAfter(budget, [state] { state->resumeOnce(); });
}

} // namespace DynamicPopulation

} // namespace velmo
