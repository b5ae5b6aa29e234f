// The run of one JavaScript action: checks that it may run, one asynchronous call into JavaScript
// with the action's deadline, the wait for the effects it asked for, and its outcome.

#include "Base/JSON.h"
#include "Base/Text.h"
#include "JS/Engine/EngineExceptions.h"
#include "JS/Engine/EngineHost.h"
#include "JS/Engine/EngineValues.h"
#include "JS/Transform/ModuleResolver.h"
#include "Locale/L10n.h"

#include <JavaScriptCore/JavaScript.h>
#include <algorithm>
#include <type_traits>
#include <variant>

namespace velmo {

namespace {

constexpr std::string_view inlineSourceName = "javascript";

// Only a timeout leaves the switch; values and errors return inside it. For an error the settings
// flag wins, and its message is then dropped.
ActionOutcome outcomeOf(const JSCallResult& result, std::chrono::nanoseconds timeout) {
    switch (result.kind) {
    case JSCallResult::Kind::value:
        return ActionOutcome::success(result.text);
    case JSCallResult::Kind::error:
        if (result.settings) return ActionOutcome::needsSettings();
        return ActionOutcome::failure(result.message);
    case JSCallResult::Kind::timedOut:
        break;
    }
    // The cast cuts toward zero: a timeout of 2,500 ms is reported as 2 seconds.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout).count();
    return ActionOutcome::failure(L10n::f("error.js.timeoutSeconds", {std::int64_t{seconds}}));
}

std::string errorText(const ModuleResolver::Error& error) {
    return std::visit(
        [](const auto& reason) -> std::string {
            using Reason = std::decay_t<decltype(reason)>;
            // FileError has its description as a field, the other reasons as a method. The choice
            // must be made at compile time, since neither branch compiles for both.
            if constexpr (std::is_same_v<Reason, velmo::FileError>)
                return reason.description;
            else
                return reason.description();
        },
        error);
}

} // namespace

// Refusals call completion directly, before this function returns. A run that passes the checks is
// handed to asyncCalls_ as two closures: body enters JavaScript, answered turns the result into an
// outcome once effects are drained or the run is over.
void EngineHost::run(const ExtensionActionKind& kind, std::optional<DynamicToken> dynamic,
                     const JSInvocation& invocation, std::shared_ptr<JSBridge> bridge,
                     std::chrono::nanoseconds timeout, std::function<void(ActionOutcome)> completion) {
    // The writer always gives valid UTF-8, whatever the selection held.
    std::string input = JSON::write(invocation.toJSON());

    // Tells the two forms apart later: set, the body calls a function of the loaded module by
    // index; empty, it evaluates script under sourceName.
    std::optional<std::int64_t> functionIndex;
    std::string script;
    std::string sourceName;
    if (const auto* module = kind.get<ExtensionActionKind::ModuleAction>()) {
        functionIndex = module->index;
    } else if (const auto* javaScript = kind.get<ExtensionActionKind::JavaScript>()) {
        if (javaScript->script.kind == ScriptSource::Kind::inlineScript) {
            script = javaScript->script.text;
            sourceName = inlineSourceName;
        } else {
            // A script file is read like a module of the package: inside it only, transformed.
            const std::string& file = javaScript->script.text;
            auto resolved = ModuleResolver::resolve("./" + file, "", directory_);
            // There are two layers to check: the outer one holds a resolution error, while an
            // empty inner one means that no such file was found.
            if (!resolved) return completion(ActionOutcome::failure(errorText(resolved.error())));
            if (!*resolved)
                return completion(ActionOutcome::failure(L10n::f("error.js.scriptFileMissing", {file})));
            script = std::move((*resolved)->source);
            sourceName = std::move((*resolved)->key);
        }
    } else {
        return completion(ActionOutcome::failure(L10n::t("error.js.notJSAction")));
    }

    // Refused before a RunState exists, so this return, like those above, has no run to finish.
    if (dynamic && !marks_.isCurrent(dynamic->level, dynamic->generation))
        return completion(ActionOutcome::failure(L10n::t("error.js.stale")));

    // One fixed point in time for the whole run: whatever the script uses up is no longer there
    // for its effects.
    const std::int64_t deadline = Time::after(clock_.monotonicNow(), timeout);
    auto run = std::make_shared<RunState>(deadline);
    if (!health_.isUsable()) {
        // Nothing of this run can be queued, so there is nothing to wait for: the caller is
        // answered now rather than after the effects of earlier runs.
        finishRun(run);
        return completion(ActionOutcome::failure(L10n::t("error.js.unusable")));
    }

    GuardedBody body = [this, run, bridge, invocation, input = std::move(input), script = std::move(script),
                        sourceName = std::move(sourceName), functionIndex, dynamic](
                           JSContextRef context, JSValueRef* exception) -> Expected<JSValueRef, JSHostError> {
        // Set when the body runs, not when the run is requested, so a run still waiting for its
        // turn does not replace the current one or its effects.
        currentRun_ = run;
        effects_.begin(bridge, invocation);
        JSValueRef registry =
            EngineValues::property(context, JSContextGetGlobalObject(context), "__zub", exception);
        // The null stands for no result here; the thrown value itself travels through exception.
        if (*exception) return nullptr;
        const bool hasRegistry = JSValueIsObject(context, registry);
        if (hasRegistry) {
            EngineValues::callMethod(context, registry, "begin", {EngineValues::string(context, input)},
                                     exception);
            if (*exception) return nullptr;
        }
        if (functionIndex) {
            // A module function can be reached only through the registry, whereas a script can run
            // without it and merely skips begin.
            if (!hasRegistry) return nullptr;
            // An action without a dynamic token passes null as its generation and 0 as its level,
            // so the null is what sets it apart from a dynamic one at level 0.
            JSValueRef generation = dynamic
                                        ? JSValueMakeNumber(context, static_cast<double>(dynamic->generation))
                                        : JSValueMakeNull(context);
            JSValueRef level =
                JSValueMakeNumber(context, dynamic ? static_cast<double>(dynamic->level) : 0.0);
            return EngineValues::callMethod(
                context, registry, "call",
                {JSValueMakeNumber(context, static_cast<double>(*functionIndex)), generation, level},
                exception);
        }
        // The line feed keeps a trailing line comment of the script from swallowing the brace.
        JSValueRef function = EngineValues::evaluate(
            context, "(async function () {" + script + "\n})",
            std::string(EngineExceptions::packageSourcePrefix) + sourceName, exception);
        // The parentheses make the text an expression, so evaluating it yields the function; the
        // call below is what starts the script. A syntax error in the script therefore surfaces
        // here.
        if (*exception || !function || !JSValueIsObject(context, function)) return nullptr;
        // Being async, the function returns a promise, which is handed back as the result of the
        // body.
        return EngineValues::call(context, const_cast<JSObjectRef>(function), nullptr, {}, exception);
    };

    // Held weakly so that a pending answer does not keep the host alive. If the host is gone, the
    // run is marked as ended directly and completion is still called.
    std::weak_ptr<EngineHost> weak = weak_from_this();
    auto answered = [weak, run, timeout, completion = std::move(completion)](JSCallResult result) {
        // Must come before the isOver check below, so that a timed-out run finishes at once
        // instead of waiting for its effects.
        if (result.kind == JSCallResult::Kind::timedOut) run->cancel();
        auto finish = [weak, run, result, timeout, completion] {
            if (auto host = weak.lock())
                host->finishRun(run);
            else
                run->markEnded();
            completion(outcomeOf(result, timeout));
        };
        auto host = weak.lock();
        if (!host) return finish();
        // A cancelled or overdue run does not wait: its remaining effects are refused anyway.
        const std::int64_t now = host->clock_.monotonicNow();
        if (run->isOver(now)) return finish();
        // Waits only for what is left of the deadline, converted from nanoseconds to seconds: with
        // a timeout of 10 s and an answer after 4 s, drain gets 6.0. The deadline is present
        // because run was built with one.
        host->effects().drain(static_cast<double>(*run->deadline() - now) / 1e9, finish);
    };
    asyncCalls_.start(
        EnginePhase::action, timeout, true, [run] { run->cancel(); }, std::move(body), std::move(answered));
}

} // namespace velmo
