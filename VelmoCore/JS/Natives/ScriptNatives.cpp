// The "script" native: the checks made on the host queue before a child may start (entitlement,
// action phase, a readable request, the run's process budget), the child's time-out, the
// operation on a thread of its own, and the reply's way back to the script's callback.

#include "JS/Natives/ScriptNatives.h"

#include "Base/JSON.h"
#include "JS/Engine/EngineContext.h"
#include "JS/Engine/EngineHost.h"
#include "JS/Engine/EngineValues.h"
#include "JS/Engine/NativeParts.h"
#include "JS/Natives/ScriptCalls.h"
#include "Locale/L10n.h"

#include <JavaScriptCore/JavaScript.h>
#include <thread>

namespace velmo {

namespace {

// Where the reply of one call goes, noted when the native is entered: the host, held until the
// reply is posted, with its parts, and the callback, protected from the collector until the reply
// is delivered or dropped.
struct ReplyTarget {
    std::shared_ptr<EngineHost> host;
    NativeParts* parts;
    EngineHost::KeptCallbacks kept;
};

JSONValue::Object failureReply(std::string message) {
    return {{"error", std::move(message)}};
}

// Host queue. A reply for a context that was reset since the call, for a run that was cancelled or
// is past its deadline, or for a host without context is dropped: its promise stays pending, as
// nobody waits for it any more.
void deliverReply(const std::string& text, const std::shared_ptr<ReplyTarget>& target) {
    EngineHost& host = *target->host;
    if (!target->kept.isDeliverable(host)) {
        target->kept.release(host);
        return;
    }
    JSObjectRef callback = target->kept.callbacks[0];
    auto called = host.evaluateWithWatchdog(
        target->parts->engine.context(), host.settings().limits().action,
        [&text, callback](JSContextRef context, JSValueRef* exception) {
            return Expected<JSValueRef, JSHostError>(EngineValues::call(
                context, callback, nullptr, {EngineValues::string(context, text)}, exception));
        });
    target->kept.release(host);
    if (!called) host.reportCallbackError(called.error(), L10n::t("error.script.callback"));
}

// Any thread: the reply goes to the host queue as JSON text.
void postReply(const JSONValue::Object& reply, std::shared_ptr<ReplyTarget> target) {
    std::string text = JSON::write(JSONValue(reply));
    TaskQueue& queue = target->parts->queue;
    queue.async([target = std::move(target), text = std::move(text)] { deliverReply(text, target); });
}

// The checks on the host queue, then the operation on a thread of its own, which posts the reply.
JSValueRef scriptNative(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                        const JSValueRef arguments[], JSValueRef*) {
    NativeParts* parts = NativeParts::of(context);
    if (!parts || count < 2 || !JSValueIsObject(context, arguments[1])) return JSValueMakeUndefined(context);
    JSObjectRef callback = const_cast<JSObjectRef>(arguments[1]);
    if (!JSObjectIsFunction(context, callback)) return JSValueMakeUndefined(context);
    EngineHost& host = parts->host;
    auto target = std::make_shared<ReplyTarget>(ReplyTarget{
        host.shared_from_this(), parts, EngineHost::KeptCallbacks(host, context, {callback, nullptr})});

    std::optional<JSONValue> parsed;
    if (auto text = EngineValues::stringValue(context, arguments[0])) {
        if (auto read = JSON::read(*text)) parsed = std::move(*read);
    }
    const JSONValue::Object* request = parsed ? parsed->objectPayload() : nullptr;
    const JSONValue* opValue = request ? parsed->member("op") : nullptr;
    const std::string* op = opValue ? opValue->stringPayload() : nullptr;

    const auto refuse = [&](std::string message) {
        postReply(failureReply(std::move(message)), target);
        return JSValueMakeUndefined(context);
    };
    if (!host.entitlements().contains("script")) {
        const bool shortcut = op && *op == "shortcut";
        return refuse(
            L10n::t(shortcut ? "error.script.shortcutNeedsScript" : "error.script.needsEntitlement"));
    }
    const std::shared_ptr<RunState>& run = host.currentRun();
    if (host.phase() != EnginePhase::action || !run) return refuse(L10n::t("error.script.onlyDuringAction"));
    if (!op) return refuse(L10n::t("error.request.invalid"));
    // The op is looked at only by the operation: an unknown one uses up a process too.
    auto admitted = run->registerProcess();
    if (auto* refusal = std::get_if<std::string>(&admitted))
        return refuse(refusal->empty() ? L10n::t("error.script.cannotRun") : *refusal);
    auto token = std::get<std::shared_ptr<ProcessCancellation>>(std::move(admitted));
    // Fixed now from the time the waiting calls have left; a long wait later does not shrink it.
    const auto timeout = JSScriptOps::processTimeout(host.asyncCalls().remainingTime());
    // The thread lets go of the host as it posts the reply, so that the host is never released on it.
    std::thread([target = std::move(target), token, op = *op, request = *request, timeout,
                 directory = host.directory(), tools = host.settings().scriptTools()]() mutable {
        std::shared_ptr<RunState> run = target->kept.run;
        postReply(JSScriptOps::run(op, request, directory, timeout, token, tools), std::move(target));
        run->removeProcess(token);
    }).detach();
    return JSValueMakeUndefined(context);
}

} // namespace

void ScriptNatives::install(JSContextRef context, JSObjectRef natives) {
    NativeParts::install(context, natives, "script", scriptNative);
}

} // namespace velmo
