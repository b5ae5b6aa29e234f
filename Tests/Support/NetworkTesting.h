#pragma once

// A host for tests of extension network access: its queues run when the test says so, it is in the
// action phase of a current run, and its requests go to a session of its own whose outcomes come
// back to the host queue from the session's worker, so waiting for them pumps the queue in real time.

#include "Base/HTTP.h"
#include "Support/EngineTesting.h"

#include <chrono>
#include <thread>

namespace velmo {

using namespace std::chrono_literals;

struct NetworkHost {
    Time::FakeClock clock;
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>(clock);
    std::shared_ptr<ManualQueue> timeouts = std::make_shared<ManualQueue>(clock);
    std::shared_ptr<EngineHost> host;
    std::shared_ptr<RunState> run = std::make_shared<RunState>();
    PrintedTexts printed;

    explicit NetworkHost(std::vector<std::string> entitlements = {"network"}) {
        host = EngineHost::make("/tmp/extension", "com.example.network", entitlements,
                                {queue, timeouts, &clock, nullptr});
        host->setOnPrint(printed.handler());
        host->network().setSession(std::make_shared<NetworkSession>());
        onQueue([this] { host->setCurrentRun(run); });
    }

    template <typename Work> void onQueue(Work work) {
        queue->async(work);
        queue->runAll();
    }

    template <typename Condition> bool pumpUntil(Condition condition, std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            queue->runAll();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(1ms);
        }
    }

    // Runs `source` as an asynchronous call and waits for its answer.
    std::optional<JSCallResult> call(std::string source, EnginePhase phase = EnginePhase::action,
                                     std::chrono::milliseconds limit = 20s) {
        auto slot = std::make_shared<std::optional<JSCallResult>>();
        host->callAsync(phase, 60s, false, nullptr, evaluating(std::move(source)),
                        [slot](JSCallResult result) { *slot = std::move(result); });
        pumpUntil([&] { return slot->has_value(); }, limit);
        return *slot;
    }

    // Lets the queue run what arrives for a while, for tests of what must not happen.
    void settle(std::chrono::milliseconds span = 150ms) {
        pumpUntil([] { return false; }, span);
    }
};

} // namespace velmo
