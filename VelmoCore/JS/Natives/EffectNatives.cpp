// Effect requests of a running action: counted and read on the host queue, carried out one after
// another on the host's effect chain, and answered back on the host queue.

#include "JS/Natives/EffectNatives.h"

#include "Base/Environment.h"
#include "JS/Engine/EngineHost.h"
#include "JS/Engine/EngineValues.h"
#include "JS/Engine/NativeParts.h"
#include "JS/Natives/JSEffectRequest.h"
#include "Locale/L10n.h"

#include <JavaScriptCore/JavaScript.h>
#include <filesystem>
#include <system_error>

namespace velmo {

namespace {

bool holdsKeyPresses(const std::vector<AfterEffect>& effects) {
    for (const auto& effect : effects)
        if (effect.get<AfterEffect::PressKeys>()) return true;
    return false;
}

// Adds the key presses of the list to the run's totals; the first refusal, or nothing.
std::optional<std::string> countKeyPresses(RunState& run, const std::vector<AfterEffect>& effects) {
    for (const auto& effect : effects) {
        const auto* presses = effect.get<AfterEffect::PressKeys>();
        if (!presses) continue;
        std::int64_t waited = 0;
        for (const KeyStep& step : presses->steps)
            if (const KeyStep::Wait* wait = step.waitValue()) waited += wait->milliseconds;
        if (auto refused = run.countKeys(static_cast<std::int64_t>(presses->steps.size()), waited))
            return refused;
    }
    return std::nullopt;
}

// What one request needs of its host, taken when it was asked for: the request is carried out
// even after the host has cleared its bridge and input for the next run.
struct EffectWork {
    JSEffectRequest request;
    std::shared_ptr<RunState> run;
    std::shared_ptr<JSBridge> bridge;
    std::string identifier;
    bool canPaste = false;
    bool allowScript = false;
    const Time::Clock* clock = nullptr;
};

using EffectAnswerer = std::function<void(std::optional<std::string> refusal)>;

// Carries out one request after every earlier one of the host; `answer` then `finished`, once each.
void carryOut(const EffectWork& work, const EffectAnswerer& answer, const std::function<void()>& finished) {
    auto refuse = [&](std::string text) {
        answer(std::move(text));
        finished();
    };
    if (!work.bridge) return refuse(L10n::t("error.js.cannotHandle"));
    // A run that merely ended goes on: what it asked for before its end is still carried out.
    if (work.run->isOver(work.clock->monotonicNow())) return refuse(L10n::t("error.js.runCancelled"));
    const JSEffectRequest& request = work.request;
    if (request.op == "service") {
        const std::string name = request.name.value_or(std::string());
        work.bridge->performService(name, request.text.value_or(std::string()),
                                    [answer, finished, name](bool ran) {
                                        if (ran)
                                            answer(std::nullopt);
                                        else
                                            answer(L10n::f("run.serviceFailed", {name}));
                                        finished();
                                    });
        return;
    }
    if (request.op == "reveal") {
        work.bridge->revealFile(request.path.value_or(std::string()), [answer, finished] {
            answer(std::nullopt);
            finished();
        });
        return;
    }
    auto effects = request.effectOutcome(work.identifier, work.canPaste, work.allowScript);
    if (!effects) return refuse(effects.error().description());
    if (auto refused = countKeyPresses(*work.run, *effects)) return refuse(std::move(*refused));
    const bool pressesKeys = holdsKeyPresses(*effects);
    std::function<bool()> shouldStop = [run = work.run, clock = work.clock] {
        return run->isOver(clock->monotonicNow());
    };
    work.bridge->deliver(std::move(*effects), std::move(shouldStop),
                         [answer, finished, pressesKeys](bool delivered) {
                             // Only key presses report a failed delivery to the script; the other effects are
                             // shown.
                             if (pressesKeys && !delivered)
                                 answer(L10n::t("error.js.keyPressFailed"));
                             else
                                 answer(std::nullopt);
                             finished();
                         });
}

JSValueRef effectNative(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                        const JSValueRef arguments[], JSValueRef* exception) {
    NativeParts* parts = NativeParts::of(context);
    if (!parts) return JSValueMakeUndefined(context);
    auto request = count > 0 ? EngineValues::toText(context, arguments[0], exception) : std::string();
    if (*exception || !request) return JSValueMakeUndefined(context);
    auto function = [&](std::size_t index) -> JSObjectRef {
        if (index >= count || !JSValueIsObject(context, arguments[index])) return nullptr;
        return const_cast<JSObjectRef>(arguments[index]);
    };
    parts->host.requestEffect(context, *request, function(1), function(2));
    return JSValueMakeUndefined(context);
}

JSValueRef fileExistsNative(JSContextRef context, JSObjectRef, JSObjectRef, std::size_t count,
                            const JSValueRef arguments[], JSValueRef* exception) {
    auto path = count > 0 ? EngineValues::toText(context, arguments[0], exception) : std::string();
    if (*exception || !path || path->empty()) return JSValueMakeBoolean(context, false);
    std::error_code error;
    const bool exists = std::filesystem::exists(Environment::expandingTilde(*path), error);
    return JSValueMakeBoolean(context, exists && !error);
}

// Host queue: settles the script's promise of one carried-out request (its callbacks: on success,
// on failure), unless the host was reset or the run is over since it was asked for.
void settleEffect(EngineHost& host, const EngineHost::KeptCallbacks& answer,
                  const std::optional<std::string>& refusal) {
    // A late answer never reaches a newer call's script, nor the script of a run that is over.
    if (answer.isDeliverable(host)) {
        JSObjectRef callback = answer.callbacks[refusal ? 1 : 0];
        auto called = host.evaluateWithWatchdog(
            host.engine().context(), host.settings().limits().action,
            [&](JSContextRef context, JSValueRef* exception) {
                if (!callback || !JSObjectIsFunction(context, callback))
                    return Expected<JSValueRef, JSHostError>(nullptr);
                std::vector<JSValueRef> arguments;
                if (refusal) arguments.push_back(EngineValues::string(context, *refusal));
                return Expected<JSValueRef, JSHostError>(JSObjectCallAsFunction(
                    context, callback, nullptr, arguments.size(), arguments.data(), exception));
            });
        if (!called) host.reportCallbackError(called.error(), L10n::t("error.js.effectCallback"));
    }
    // The watchdog may have thrown the context away meanwhile: then the callbacks went with it.
    answer.release(host);
}

} // namespace

void EffectNatives::install(JSContextRef context, JSObjectRef natives) {
    NativeParts::install(context, natives, "effect", effectNative);
    NativeParts::install(context, natives, "fileExists", fileExistsNative);
}

void EngineHost::requestEffect(JSContextRef context, std::string_view request, JSObjectRef onSuccess,
                               JSObjectRef onFailure) {
    auto refuseNow = [&](const std::string& text) {
        if (!onFailure || !JSObjectIsFunction(context, onFailure)) return;
        JSValueRef ignored = nullptr;
        // The script's own rejection handler: what it throws is the script's to see later.
        EngineValues::call(context, onFailure, nullptr, {EngineValues::string(context, text)}, &ignored);
    };
    std::shared_ptr<RunState> run = currentRun_;
    if (!run) return refuseNow(L10n::t("error.js.noRunningAction"));
    // Counted before it is read: an unreadable request uses up one of the run's requests too.
    if (auto refused = run->countEffect()) return refuseNow(*refused);
    auto decoded = JSEffectRequest::decode(request);
    if (!decoded) return refuseNow(L10n::t("error.request.invalid"));

    auto answer = std::make_shared<KeptCallbacks>(*this, context, std::array{onSuccess, onFailure});

    EffectWork work{std::move(*decoded),
                    run,
                    effects_.bridge(),
                    identifier_,
                    effects_.canPaste(),
                    entitlements_.contains("script"),
                    &clock_};
    EffectAnswerer answerer = [weak = weak_from_this(), queue = queue_,
                               answer](std::optional<std::string> refusal) {
        queue->async([weak, answer, refusal = std::move(refusal)] {
            if (auto host = weak.lock()) settleEffect(*host, *answer, refusal);
        });
    };
    effects_.append([work = std::move(work), answerer = std::move(answerer)](std::function<void()> finished) {
        carryOut(work, answerer, finished);
    });
}

} // namespace velmo
