#pragma once

// A JavaScript runtime whose hosts run on manual queues over one fake clock, for tests of code that
// loads packages and runs their JavaScript without waiting on real time. It notes the entitlements
// every host was made with.

#include "JS/Engine/EngineHost.h"
#include "JS/Natives/AllNatives.h"
#include "JS/Natives/EngineRuntime.h"

#include <chrono>
#include <memory>
#include <vector>

namespace velmo {

class ManualJSRuntime : public JSRuntime {
public:
    mutable Time::FakeClock clock;
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>(clock);
    std::shared_ptr<ManualQueue> timeouts = std::make_shared<ManualQueue>(clock);
    mutable std::vector<std::vector<std::string>> madeWithEntitlements;

    std::shared_ptr<JSHost> makeHost(const std::filesystem::path& directory, const std::string& identifier,
                                     const std::vector<std::string>& entitlements) const override {
        madeWithEntitlements.push_back(entitlements);
        // Effect requests start on the host queue too, so that the test runs them.
        return EngineHost::make(directory, identifier, entitlements, AllNatives::install,
                                {queue, timeouts, &clock, queue});
    }
    Expected<std::string, ExtensionLoadError> stripTypeScript(std::string_view text) const override {
        return EngineRuntime().stripTypeScript(text);
    }
    Expected<bool, ExtensionLoadError> isModule(std::string_view text) const override {
        return EngineRuntime().isModule(text);
    }

    // Moves the fake clock, letting both queues run what falls due on the way, until `done` holds
    // or `limit` has passed.
    template <typename Done>
    void advanceUntil(Done done, std::chrono::nanoseconds limit = std::chrono::seconds(60),
                      std::chrono::nanoseconds step = std::chrono::milliseconds(10)) {
        queue->runAll();
        for (std::chrono::nanoseconds moved{0}; !done() && moved < limit; moved += step) {
            timeouts->advance(step);
            queue->runAll();
        }
    }
};

} // namespace velmo
