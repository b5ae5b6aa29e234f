#pragma once

// Hosts for the engine tests: one on its own serial queue for calls from another thread and the
// engine's real time limit, and one whose queues run only when the test says so, over a fake
// clock, for timers, deadlines and the order of events.

#include "JS/Engine/EngineHost.h"
#include "JS/Natives/AllNatives.h"

#include <JavaScriptCore/JavaScript.h>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace velmo {

// Readable failures in test output.
inline void PrintTo(const JSCallResult& result, std::ostream* out) {
    const char* kinds[] = {"value", "error", "timedOut"};
    *out << kinds[static_cast<int>(result.kind)] << "(" << result.text.value_or("<none>") << ", \""
         << result.message << "\", settings " << result.settings << ")";
}

inline void PrintTo(const JSHostError& error, std::ostream* out) {
    const char* kinds[] = {"exception", "timedOut", "unusable", "setup"};
    *out << kinds[static_cast<int>(error.kind)] << "(\"" << error.description() << "\", settings "
         << error.settings << ")";
}

// A body that evaluates `source` (as our own UTF-8, through the engine's UTF-16 entry).
inline EngineHost::GuardedBody evaluating(std::string source, std::string url = {}) {
    return [source = std::move(source), url = std::move(url)](JSContextRef context, JSValueRef* exception) {
        JSStringRef script = JSStringCreateWithUTF8CString(source.c_str());
        JSStringRef sourceURL = url.empty() ? nullptr : JSStringCreateWithUTF8CString(url.c_str());
        JSValueRef value = JSEvaluateScript(context, script, nullptr, sourceURL, 1, exception);
        JSStringRelease(script);
        if (sourceURL) JSStringRelease(sourceURL);
        return Expected<JSValueRef, JSHostError>(value);
    };
}

// Everything a host prints, in order.
struct PrintedTexts {
    std::shared_ptr<std::vector<std::string>> texts = std::make_shared<std::vector<std::string>>();
    EngineHost::PrintHandler handler() const {
        return [texts = texts](const std::string& text) { texts->push_back(text); };
    }
};

// Who a manual host is and where its effect requests start.
struct HostSetup {
    std::filesystem::path directory = "/tmp/extension";
    std::string identifier = "com.example.manual";
    std::vector<std::string> entitlements = {};
    // Effect requests start on the host queue, so that the test runs them; otherwise on the
    // process's effect queue.
    bool effectsOnHostQueue = false;
};

// The rig of the engine tests: a host whose queues run only when the test says so, over a fake
// clock, and everything it prints. The action, network and module rigs build on it.
struct ManualHost {
    Time::FakeClock clock;
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>(clock);
    std::shared_ptr<ManualQueue> timeouts = std::make_shared<ManualQueue>(clock);
    std::shared_ptr<EngineHost> host;
    PrintedTexts printed;

    explicit ManualHost(const HostSetup& setup = {})
        : host(EngineHost::make(setup.directory, setup.identifier, setup.entitlements, AllNatives::install,
                                {queue, timeouts, &clock, setup.effectsOnHostQueue ? queue : nullptr})) {
        host->settings().setOnPrint(printed.handler());
    }

    // Runs `work` as an item of the host queue, with everything it queues that is due.
    template <typename Work> void onQueue(Work work) {
        queue->async(work);
        queue->runAll();
    }

    // Starts an asynchronous call of `source` and runs the host queue; the result, once there is
    // one, lands in the returned slot.
    std::shared_ptr<std::optional<JSCallResult>>
    call(std::string source, EnginePhase phase = EnginePhase::action,
         std::chrono::nanoseconds timeout = std::chrono::seconds(30), bool cancelsPrevious = false) {
        auto slot = std::make_shared<std::optional<JSCallResult>>();
        host->asyncCalls().start(phase, timeout, cancelsPrevious, nullptr, evaluating(std::move(source)),
                                 [slot](JSCallResult result) { *slot = std::move(result); });
        queue->runAll();
        return slot;
    }

    // Moves the fake clock, letting both queues run what falls due on the way.
    void advance(std::chrono::nanoseconds by, std::chrono::nanoseconds step = std::chrono::milliseconds(1)) {
        for (std::chrono::nanoseconds moved{0}; moved < by; moved += step) {
            timeouts->advance(step);
            queue->runAll();
        }
    }

    // Evaluates on the host queue (inline, as work already there does).
    Expected<std::optional<JSONValue>, JSHostError> evaluate(const std::string& source) {
        std::optional<Expected<std::optional<JSONValue>, JSHostError>> result;
        onQueue([&] { result.emplace(host->evaluate(source)); });
        return std::move(*result);
    }
};

// A host on its own serial queue; calls from the test thread wait for it. The engine's limit
// counts the processor time of the script, which a busy machine stretches in wall-clock time, so
// the waiting side gets a generous margin: tests of the limit must see the engine stop the script,
// not the caller give up. Tests of giving up set their own short margin.
inline std::shared_ptr<EngineHost> serialHost(EngineLimits limits = {}) {
    auto host = EngineHost::make("/tmp/extension", "com.example.serial", {}, AllNatives::install);
    host->settings().setLimits(limits);
    host->settings().setDebugWallClockMargin(std::chrono::seconds(30));
    host->settings().setOnPrint([](const std::string&) {});
    return host;
}

// Waits for an asynchronous call of a serial host; a call that never answers fails the test
// instead of holding it.
inline std::optional<JSCallResult> callAndWait(EngineHost& host, std::string source, EnginePhase phase,
                                               std::chrono::nanoseconds timeout,
                                               std::function<void()> onTimeout = nullptr) {
    auto answered = std::make_shared<std::promise<JSCallResult>>();
    auto future = answered->get_future();
    host.asyncCalls().start(phase, timeout, false, std::move(onTimeout), evaluating(std::move(source)),
                            [answered](JSCallResult result) { answered->set_value(std::move(result)); });
    if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return std::nullopt;
    return future.get();
}

} // namespace velmo
