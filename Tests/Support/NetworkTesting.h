#pragma once

// A manual host for tests of extension network access: it is in the action phase of a current run,
// and its requests go to a session of its own whose outcomes come back to the host queue from the
// session's worker, so waiting for them pumps the queue in real time.

#include "Base/HTTP.h"
#include "Support/EngineTesting.h"

#include <chrono>
#include <thread>

namespace velmo {

using namespace std::chrono_literals;

struct NetworkHost : ManualHost {
    std::shared_ptr<RunState> run = std::make_shared<RunState>();

    explicit NetworkHost(std::vector<std::string> entitlements = {"network"})
        : ManualHost({"/tmp/extension", "com.example.network", std::move(entitlements), false}) {
        host->network().setSession(std::make_shared<NetworkSession>());
        onQueue([this] { host->setCurrentRun(run); });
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

    // Runs `source` as an asynchronous call and waits for its answer, pumping the host queue (in
    // place of the manual host's call, which only runs what is there).
    std::optional<JSCallResult> call(std::string source, EnginePhase phase = EnginePhase::action,
                                     std::chrono::milliseconds limit = 20s) {
        auto slot = ManualHost::call(std::move(source), phase, 60s);
        pumpUntil([&] { return slot->has_value(); }, limit);
        return *slot;
    }

    // Lets the queue run what arrives for a while, for tests of what must not happen.
    void settle(std::chrono::milliseconds span = 150ms) {
        pumpUntil([] { return false; }, span);
    }
};

} // namespace velmo
