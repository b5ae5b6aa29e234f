#include "Actions/DynamicPopulation.h"

#include "Actions/ExtensionActions.h"
#include "Extension/JSHost.h"

#include <algorithm>
#include <thread>

namespace velmo {

const PopulationMachinery& PopulationMachinery::standard() {
    static const PopulationMachinery machinery{
        [](Task task) { std::thread(std::move(task)).detach(); },
        std::make_shared<SerialQueue>(),
        &Time::systemClock(),
    };
    return machinery;
}

namespace DynamicPopulation {

namespace {

// One wait's answer, given once: by the task's end or by the time running out, whichever is first.
class WaitOnce {
public:
    explicit WaitOnce(std::function<void(bool)> then) : then_(std::move(then)) {}

    void resume(bool finished) EXCLUDES(lock_) {
        std::function<void(bool)> then;
        {
            MutexLock guard(lock_);
            then = std::exchange(then_, nullptr);
        }
        if (then) then(finished);
    }

private:
    Mutex lock_;
    std::function<void(bool)> then_ GUARDED_BY(lock_);
};

bool healthRuleApplies(const ExtensionPackage& package, std::optional<std::int64_t> loadedDiscardCount) {
    return (package.isJavaScriptModule() || package.population) && package.jsHost && loadedDiscardCount;
}

// Asks a package's host through `call`, answering for an unusable host without touching it, and
// checking the host again afterwards: a host that threw its context away during the call makes
// the package unhealthy, but what the call produced is kept.
Result checkedCall(const ExtensionPackage& package, std::optional<std::int64_t> loadedDiscardCount,
                   const std::function<std::vector<ActionItem>()>& call) {
    const bool applies = healthRuleApplies(package, loadedDiscardCount);
    if (applies && !package.jsHost->isHealthy(*loadedDiscardCount)) return {{}, true};
    Result result{call(), false};
    result.unhealthy = applies && !package.jsHost->isHealthy(*loadedDiscardCount);
    return result;
}

std::optional<std::int64_t> loadedCountOf(const std::map<std::string, std::int64_t>& counts,
                                          const std::string& identifier) {
    auto found = counts.find(identifier);
    return found == counts.end() ? std::nullopt : std::optional<std::int64_t>(found->second);
}

} // namespace

bool isHealthy(const ExtensionPackage& package, std::optional<std::int64_t> loadedDiscardCount) {
    return !healthRuleApplies(package, loadedDiscardCount) || package.jsHost->isHealthy(*loadedDiscardCount);
}

void wait(std::shared_ptr<TaskCompletion> task, std::chrono::nanoseconds upTo,
          const PopulationMachinery& machinery, std::function<void(bool)> then) {
    if (!task) {
        then(true);
        return;
    }
    auto once = std::make_shared<WaitOnce>(std::move(then));
    task->whenFinished([once] { once->resume(true); });
    machinery.deadlines->asyncAfter(upTo, [once] { once->resume(false); });
}

void dynamicItems(std::vector<Request> requests, std::map<std::string, std::int64_t> loadedDiscardCounts,
                  std::chrono::nanoseconds budget, std::shared_ptr<TaskCompletion> after,
                  const PopulationMachinery& machinery, std::function<void(std::vector<Result>)> then) {
    const Time::Nanoseconds start = machinery.clock->continuousNow();
    // The population goes ahead whether or not the release finished in time.
    wait(std::move(after), budget / 2, machinery,
         [requests = std::move(requests), counts = std::move(loadedDiscardCounts), budget, start, machinery,
          then = std::move(then)](bool) {
             const std::chrono::nanoseconds elapsed(machinery.clock->continuousNow() - start);
             const std::chrono::nanoseconds left =
                 std::max(budget - elapsed, std::chrono::nanoseconds::zero());
             std::vector<std::function<Result()>> work;
             work.reserve(requests.size());
             for (const Request& request : requests) {
                 work.push_back([request, loaded = loadedCountOf(counts, request.package->identifier)] {
                     return checkedCall(*request.package, loaded, [&request] {
                         return ExtensionActions::dynamicItems(request.package, request.invocation);
                     });
                 });
             }
             gather<Result>(std::move(work), left, machinery,
                            [then](std::vector<std::optional<Result>> slots) {
                                std::vector<Result> results;
                                results.reserve(slots.size());
                                for (auto& slot : slots)
                                    results.push_back(slot ? std::move(*slot) : Result{});
                                then(std::move(results));
                            });
         });
}

void submenuItems(ActionItem item, JSInvocation invocation, std::optional<std::int64_t> loadedDiscardCount,
                  std::chrono::nanoseconds budget, const PopulationMachinery& machinery,
                  std::function<void(std::optional<Result>)> then) {
    if (!item.kind.is<ActionKind::Extension>()) {
        then(Result{});
        return;
    }
    std::vector<std::function<Result()>> work;
    work.push_back([item = std::move(item), invocation = std::move(invocation), loadedDiscardCount] {
        return checkedCall(*item.kind.get<ActionKind::Extension>()->package, loadedDiscardCount,
                           [&] { return ExtensionActions::submenuItems(item, invocation); });
    });
    gather<Result>(std::move(work), budget, machinery,
                   [then = std::move(then)](std::vector<std::optional<Result>> slots) {
                       then(std::move(slots.front()));
                   });
}

} // namespace DynamicPopulation

} // namespace velmo
