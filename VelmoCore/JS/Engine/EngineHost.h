#pragma once

// The JavaScript engine host of one extension: one engine (EngineContext) built on first use and
// rebuilt after every full reset, a serial queue on which all of the extension's JavaScript runs,
// the time limits of each kind of call, and the health bookkeeping through which callers on other
// threads learn whether the host is stuck, retired or was rebuilt. Its parts keep their own state:
// the engine, the timers, the network, the dynamic-list marks, the desktop services, the settings,
// the health, the asynchronous calls and the effects; the natives reach them through NativeParts.
//
// Thread contract: the engine is only ever touched on the host's queue. Members marked "any
// thread" may be called from anywhere; members marked "host queue" only from the queue's items
// (including natives and callbacks that run there).

#include "Base/Expected.h"
#include "Base/JSONValue.h"
#include "Base/Mutex.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Extension/ConfigValue.h"
#include "Extension/ExtensionAction.h"
#include "Extension/JSBridge.h"
#include "Extension/JSHost.h"
#include "Extension/JSInvocation.h"
#include "JS/Engine/AsyncCalls.h"
#include "JS/Engine/DesktopServices.h"
#include "JS/Engine/DynamicMarks.h"
#include "JS/Engine/EngineContext.h"
#include "JS/Engine/EngineEffects.h"
#include "JS/Engine/EngineHealth.h"
#include "JS/Engine/EngineNetwork.h"
#include "JS/Engine/EngineSettings.h"
#include "JS/Engine/EngineTimers.h"
#include "JS/Engine/EngineTypes.h"
#include "JS/Engine/NativeParts.h"
#include "JS/Engine/RunState.h"
#include "JS/Engine/ScriptTools.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// Where a host runs its work. Left empty, a host gets its own serial queue, the process-wide
// time-out queue and the real clocks; tests hand in manual queues over a fake clock.
struct EngineMachinery {
    std::shared_ptr<TaskQueue> queue;
    std::shared_ptr<TaskQueue> timeoutQueue;
    const Time::Clock* clock = nullptr;
    // Where effect requests are carried out, one after another; a process-wide queue when empty.
    std::shared_ptr<TaskQueue> effectQueue = nullptr;
};

class EngineHost : public JSHost, public std::enable_shared_from_this<EngineHost> {
public:
    // A body run under the watchdog, and what receives the texts scripts print.
    using GuardedBody = AsyncCalls::GuardedBody;
    using PrintHandler = EngineSettings::PrintHandler;

    // Never fails. Entitlement names are kept lower-cased. No engine exists until a call needs it;
    // each one built gets the natives `installNatives` puts on it (AllNatives::install).
    static std::shared_ptr<EngineHost> make(const std::filesystem::path& directory, std::string identifier,
                                            const std::vector<std::string>& entitlements,
                                            NativeInstaller installNatives, EngineMachinery machinery = {});
    ~EngineHost() override;
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    const std::filesystem::path& directory() const { return directory_; }
    const std::string& identifier() const { return identifier_; }
    const std::set<std::string>& entitlements() const { return entitlements_; }

    // --- Any thread ---------------------------------------------------------------------------
    // The limits, the print handler (by default the program log, with the identifier as source),
    // the script tools and the watchdog's test hooks.
    EngineSettings& settings() { return settings_; }
    std::int64_t populationMark() const override { return marks_.mark(); }
    // How many times the context was thrown away.
    std::int64_t discardCount() const override { return health_.discardCount(); }
    // False while poisoned or once retired; otherwise whether the context is still the one that
    // stood when `discardCount` was `count`.
    bool isHealthy(std::int64_t sinceDiscardCount) const override {
        return health_.isHealthy(sinceDiscardCount);
    }
    // The host is retired for good; a full reset follows on the queue. Never waits for the queue.
    void retire() override;
    const EngineHealth& health() const { return health_; }
    // The pasteboard and the dictionary of the natives.
    DesktopServices& desktop() { return desktop_; }
    // The host's network requests, their session and their callbacks.
    EngineNetwork& network() { return network_; }

    // Runs `body` on the host queue with the context and waits at most the limit (the load limit
    // when none) plus the wall-clock margin. Called on the host queue it runs at once, with no
    // deadline. Fails with the body's error, `unusable` (poisoned or retired), `timedOut`, or
    // `setup`. A body that outlives its caller's wait is still run to its end: it must own what it
    // captures.
    template <typename T>
    Expected<T, JSHostError> syncCall(std::optional<double> limit,
                                      std::function<Expected<T, JSHostError>(JSContextRef)> body) {
        auto result = std::make_shared<std::optional<Expected<T, JSHostError>>>();
        // The body's own error travels in `result`; the erased call fails only when the body
        // could not run or did not finish in time.
        auto done = syncCallErased(
            limit, [result, body = std::move(body)](JSContextRef context) { *result = body(context); });
        if (!done) return unexpected(done.error());
        return std::move(**result);
    }

    // Evaluates `source` in the extension's context in the load phase, under the engine time limit
    // (`settings().limits().load` when none), and gives its completion value converted (strings, numbers,
    // booleans, arrays, objects; dates as ISO 8601 text), or nothing for undefined, null or a
    // function. The phase the host was in is restored afterwards.
    Expected<std::optional<JSONValue>, JSHostError> evaluate(std::string source,
                                                             std::optional<double> limit = std::nullopt);

    // Evaluates the package's module at `modulePath` (package-relative) in the load phase, within
    // the load limit, and gives the configuration it exports: canonical keys, functions as function
    // markers, regular expressions as expression markers (ModuleExtension); exports that are not a
    // dictionary give the empty dictionary. Timers and requests the module's top-level code started
    // are dropped. Fails with "error.module.loadTimeout" (seconds, path), "error.module.loadFailed"
    // (path, the failure's text) or "error.module.exportsUnreadable" (path); a set-up failure of
    // the context is passed on as it is.
    Expected<ConfigValue::Dict, ExtensionLoadError> loadModule(const std::string& modulePath) override;

    // The asynchronous calls (`start` from any thread) and those still pending (host queue).
    AsyncCalls& asyncCalls() { return asyncCalls_; }

    // Ends `run`: its processes are stopped now; on the host queue, when it is still the current
    // run, the host returns to idle (no current run, load phase, soft reset).
    void finishRun(std::shared_ptr<RunState> run);

    // Dynamic action lists (EngineDynamic.cpp). Runs the list function number `function` on the
    // host queue within the populate limit and builds its items over `defaults` into actions
    // stamped, submenus included, with `level` and the new population generation. Never fails:
    // a stale `parent`, a failing function or an unusable host print "액션 목록 함수 실패: " and
    // the reason, and give no actions.
    std::vector<ExtensionAction> populate(std::int64_t function, std::int64_t level,
                                          const std::optional<DynamicToken>& parent,
                                          const JSInvocation& invocation, const ConfigValue::Dict& defaults,
                                          const std::string& extensionName,
                                          const std::vector<std::string>& languages) override;
    // Forgets every current list (their tokens become stale) and the functions they made, unless
    // a population has begun since `ifMark` was read. Waits at most the populate limit.
    void releaseDynamic(std::optional<std::int64_t> ifMark) override;

    // Runs an extension action of the JavaScript kinds with `invocation` as its input and `bridge`
    // as the way out for its effects, and answers `completion` exactly once, on any thread, after
    // the effects it asked for were delivered (within `timeout`) and the run was finished. Never
    // fails: every failure is an outcome. A stale dynamic action, an unrunnable kind and an unusable
    // host are answered at once.
    void run(const ExtensionActionKind& kind, std::optional<DynamicToken> dynamic,
             const JSInvocation& invocation, std::shared_ptr<JSBridge> bridge,
             std::chrono::nanoseconds timeout, std::function<void(ActionOutcome)> completion) override;
    // The bridge and input of the run in progress, and the chain its effects are carried out on.
    EngineEffects& effects() { return effects_; }

    // --- Host queue ---------------------------------------------------------------------------
    // The context, built with the natives and the preludes when there is none. Fails with
    // `unusable` once retired and with `setup` when the engine or a prelude fails.
    Expected<JSContextRef, JSHostError> ensureContext();
    // Runs `body` under the engine's time limit: `limit` seconds, shortened to the earliest
    // deadline of the calls still waiting (but at least 10 ms). A script stopped by the limit
    // throws the context away (full reset) and gives `timedOut`; a script exception gives
    // `exception` with the shown message and settings flag and keeps its stack.
    Expected<JSValueRef, JSHostError> evaluateWithWatchdog(JSContextRef context, double limit,
                                                           const GuardedBody& body);
    // Raises the generation, cancels the network requests and forgets the JavaScript timers; a full
    // reset (`discardContext`) also cancels the current run, throws the context away and ends every
    // pending call with `timedOut`.
    void reset(bool discardContext);
    // What to do with an error thrown out of a JavaScript callback: fail the pending calls with a
    // script exception, or print it under `heading`.
    void reportCallbackError(const JSHostError& error, const std::string& heading);

    EnginePhase phase() const { return phase_; }
    void setPhase(EnginePhase phase) { phase_ = phase; }
    // The context (null while none is built) and its generation.
    const EngineContext& engine() const { return engine_; }
    const std::shared_ptr<RunState>& currentRun() const { return currentRun_; }
    void setCurrentRun(std::shared_ptr<RunState> run) { currentRun_ = std::move(run); }
    // Counts, reads and queues one effect request of the current run. Refusals the script sees at
    // once (no run, run cancelled, too many requests, unreadable text) call `onFailure` before this
    // returns; every later answer comes through the host queue.
    void requestEffect(JSContextRef context, std::string_view request, JSObjectRef onSuccess,
                       JSObjectRef onFailure);
    const std::optional<std::string>& lastExceptionStack() const { return lastExceptionStack_; }

    // Script callbacks kept for an answer that comes later (an effect, a script call): protected
    // from the collector meanwhile and noted with the generation, the context and the run they
    // were kept for. Host queue only.
    struct KeptCallbacks {
        KeptCallbacks(EngineHost& host, JSContextRef context, std::array<JSObjectRef, 2> callbacks);
        // The answer may still reach them: the same context and generation, and the run not over.
        bool isDeliverable(const EngineHost& host) const;
        // Lets them go, into the context they were kept in only: a context thrown away since took
        // them with it.
        void release(const EngineHost& host) const;

        std::uint64_t generation;
        std::int64_t discardCount;
        std::shared_ptr<RunState> run;
        std::array<JSObjectRef, 2> callbacks; // either may be null
    };

private:
    EngineHost(const std::filesystem::path& directory, std::string identifier,
               const std::vector<std::string>& entitlements, NativeInstaller installNatives,
               EngineMachinery machinery);

    Expected<void, JSHostError> syncCallErased(std::optional<double> limit,
                                               std::function<void(JSContextRef)> body);
    void cleanUpSyncCall(const std::shared_ptr<EngineHealth::CleanupFlag>& flag, bool started);

    // A due timer of `generation` enters the timer table under the watchdog (EngineCalls.cpp).
    void fireTimer(std::uint64_t generation, double timerNumber);

    const std::filesystem::path directory_;
    const std::string identifier_;
    const std::set<std::string> entitlements_;
    const NativeInstaller installNatives_;
    // The queue was made for the host rather than handed in, so it may serve the next host.
    const bool ownsQueue_;
    // Not const: a released host hands its queue on.
    std::shared_ptr<TaskQueue> queue_;
    const Time::Clock& clock_;
    EngineSettings settings_;
    EngineHealth health_;

    // The parts, each with its own contract.
    EngineContext engine_;
    EngineTimers timers_;
    EngineNetwork network_;
    DynamicMarks marks_;
    DesktopServices desktop_;
    // What the natives reach: the host and the parts above.
    NativeParts natives_;

    AsyncCalls asyncCalls_;
    EngineEffects effects_;

    // Host queue only.
    EnginePhase phase_ = EnginePhase::load;
    std::shared_ptr<RunState> currentRun_;
    std::optional<std::string> lastExceptionStack_;

    // Set by the engine when the time limit stops a script during the current guarded entry.
    std::atomic<bool> limitReached_{false};
};

} // namespace velmo
