#pragma once

// A manual host for tests of action runs: effect requests start on the host queue, and a recording
// bridge takes the effects.

#include "Base/JSON.h"
#include "Support/EngineTesting.h"
#include "Support/RecordingJSBridge.h"

#include <chrono>
#include <filesystem>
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

struct ActionHost : ManualHost {
    std::shared_ptr<RecordingJSBridge> bridge = std::make_shared<RecordingJSBridge>();

    explicit ActionHost(const std::vector<std::string>& entitlements = {},
                        std::filesystem::path directory = "/tmp/extension")
        : ManualHost({std::move(directory), "com.example.action", entitlements, true}) {}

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
    // or the failure's description (in place of the manual host's value).
    std::string evaluate(const std::string& source) {
        auto result = ManualHost::evaluate(source);
        if (!result) return "error: " + result.error().description();
        return *result ? JSON::write(**result, {.escapeSlashes = false}) : "<none>";
    }
};

} // namespace velmo
