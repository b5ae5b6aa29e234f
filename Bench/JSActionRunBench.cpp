// One JavaScript action on a warm host, from the run request to its outcome, on the real queues:
// an inline action that returns 1, and one that asks for 100 copies without awaiting them (the run
// answers once the bridge has taken all of them). The bridge answers at once, so the figures are
// the runtime's own cost: the hop to the host queue, the wrapper's evaluation, the durador input,
// the effect chain and the drain.

#include "Extension/JSBridge.h"
#include "JS/Engine/EngineHost.h"
#include "JS/Natives/AllNatives.h"

#include <benchmark/benchmark.h>
#include <future>
#include <memory>
#include <string>

using namespace velmo;

namespace {

class ImmediateBridge : public JSBridge {
public:
    void deliver(std::vector<AfterEffect>, std::function<bool()>, std::function<void(bool)> done) override {
        done(true);
    }
    void performService(std::string, std::string, std::function<void(bool)> done) override { done(true); }
    void revealFile(std::string, std::function<void()> done) override { done(); }
};

ActionOutcome runOnce(EngineHost& host, const ExtensionActionKind& kind, const JSInvocation& invocation,
                      const std::shared_ptr<JSBridge>& bridge) {
    std::promise<ActionOutcome> answered;
    auto future = answered.get_future();
    host.run(kind, std::nullopt, invocation, bridge, std::chrono::seconds(30),
             [&answered](ActionOutcome outcome) { answered.set_value(std::move(outcome)); });
    return future.get();
}

void runAction(benchmark::State& state, const std::string& script) {
    auto host = EngineHost::make("/tmp/bench-extension", "com.example.bench", {}, AllNatives::install);
    host->settings().setOnPrint([](const std::string&) {});
    auto bridge = std::make_shared<ImmediateBridge>();
    JSInvocation invocation;
    invocation.text = "selected text";
    invocation.canPaste = true;
    const ExtensionActionKind kind = ExtensionActionKind::JavaScript{ScriptSource::inlineScript(script)};
    // Warm: the context, the preludes and the engine's caches exist before the first measurement.
    if (!runOnce(*host, kind, invocation, bridge).get<ActionOutcome::Succeeded>()) {
        state.SkipWithError("the action did not succeed");
        return;
    }
    for (auto _ : state) {
        auto outcome = runOnce(*host, kind, invocation, bridge);
        benchmark::DoNotOptimize(outcome);
    }
}

void BM_ActionRunReturningOne(benchmark::State& state) {
    runAction(state, "return 1");
}
BENCHMARK(BM_ActionRunReturningOne)->Unit(benchmark::kMicrosecond);

void BM_ActionRunWithHundredEffects(benchmark::State& state) {
    runAction(state, "for (var i = 0; i < 100; i++) durador.copyText('copy ' + i, {notify: false});");
}
BENCHMARK(BM_ActionRunWithHundredEffects)->Unit(benchmark::kMicrosecond);

} // namespace
