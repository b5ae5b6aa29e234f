#pragma once

// A host for tests of action runs: its queues run only when the test says so, over a fake clock,
// effect requests start on the host queue, and a recording bridge takes the effects.

#include "Base/JSON.h"
#include "JS/Engine/EngineHost.h"
#include "Support/EngineTesting.h"
#include "Support/RecordingJSBridge.h"

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace velmo {

inline void PrintTo(const ActionOutcome& outcome, std::ostream* out) {
    if (const auto* success = outcome.get<ActionOutcome::Succeeded>())
        *out << "success(" << success->result.value_or("<none>") << ")";
    else if (const auto* failure = outcome.get<ActionOutcome::Failed>())
        *out << "failure(\"" << failure->message << "\")";
    else
        *out << "needsSettings";
}

struct ActionHost {
    Time::FakeClock clock;
    std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>(clock);
    std::shared_ptr<ManualQueue> timeouts = std::make_shared<ManualQueue>(clock);
    std::shared_ptr<EngineHost> host;
    std::shared_ptr<RecordingJSBridge> bridge = std::make_shared<RecordingJSBridge>();
    PrintedTexts printed;

    explicit ActionHost(const std::vector<std::string>& entitlements = {},
                        std::filesystem::path directory = "/tmp/extension")
        : host(EngineHost::make(directory, "com.example.action", entitlements,
                                {queue, timeouts, &clock, queue})) {
        host->setOnPrint(printed.handler());
    }

    static JSInvocation pasteable() {
        JSInvocation invocation;
        invocation.canPaste = true;
        return invocation;
    }

    // Starts a run and lets the host queue do what is due; the outcome lands in the slot once
    // there is one.
    std::shared_ptr<std::optional<ActionOutcome>>
    start(const ExtensionActionKind& kind, const JSInvocation& invocation = {},
          std::optional<DynamicToken> dynamic = std::nullopt,
          std::chrono::nanoseconds timeout = std::chrono::seconds(30)) {
        auto slot = std::make_shared<std::optional<ActionOutcome>>();
        host->run(kind, dynamic, invocation, bridge, timeout,
                  [slot](ActionOutcome outcome) { *slot = outcome; });
        queue->runAll();
        return slot;
    }

    std::shared_ptr<std::optional<ActionOutcome>>
    startInline(const std::string& script, const JSInvocation& invocation = {},
                std::chrono::nanoseconds timeout = std::chrono::seconds(30)) {
        return start(ExtensionActionKind::JavaScript{ScriptSource::inlineScript(script)}, invocation,
                     std::nullopt, timeout);
    }

    // Runs an inline script to its end; nothing when it did not end within a minute of fake time.
    std::optional<ActionOutcome> runInline(const std::string& script, const JSInvocation& invocation = {}) {
        auto slot = startInline(script, invocation);
        for (int step = 0; step < 600 && !*slot; ++step)
            advance(std::chrono::milliseconds(100));
        return *slot;
    }

    // Evaluates outside any run, on the host queue, and gives the completion value as JSON text
    // or the failure's description.
    std::string evaluate(const std::string& source) {
        std::optional<Expected<std::optional<JSONValue>, JSHostError>> result;
        queue->async([&] { result.emplace(host->evaluate(source)); });
        queue->runAll();
        if (!*result) return "error: " + result->error().description();
        return **result ? JSON::write(***result, {.escapeSlashes = false}) : "<none>";
    }

    // Moves the fake clock, letting both queues run what falls due on the way.
    void advance(std::chrono::nanoseconds by, std::chrono::nanoseconds step = std::chrono::milliseconds(1)) {
        for (std::chrono::nanoseconds moved{0}; moved < by; moved += step) {
            timeouts->advance(step);
            queue->runAll();
        }
    }
};

} // namespace velmo
