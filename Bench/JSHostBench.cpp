// The JavaScript host against the bare engine, in the same run: building a host with its preludes
// against a bare context group, context and the same prelude text; one synchronous evaluation of
// "1+1" through the host (a hop to its queue and back, the watchdog and the conversion) against a
// bare JSEvaluateScript (and one under the engine's time limit, which every guarded entry pays);
// and the resident memory each further host adds. Resident memory only means something in a
// process of its own: run each memory benchmark alone (--benchmark_filter=ResidentMemoryPerFurtherHost).

#include "JS/Engine/EngineHost.h"
#include "JS/Natives/AllNatives.h"
#include "JS/Preludes/BasePrelude.h"
#include "JS/Preludes/DuradorPrelude.h"
#include "JS/Preludes/NetworkPrelude.h"
#include "JS/Preludes/RegistryPrelude.h"
#include "JS/Preludes/ScriptsPrelude.h"
#include "JS/Preludes/UtilitiesPrelude.h"

#include <JavaScriptCore/JavaScript.h>
#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace velmo;

namespace {

std::shared_ptr<EngineHost> builtHost() {
    auto host = EngineHost::make("/tmp/bench-extension", "com.example.bench", {}, AllNatives::install);
    host->settings().setOnPrint([](const std::string&) {});
    auto built =
        host->syncCall<int>(std::nullopt, [](JSContextRef) -> Expected<int, JSHostError> { return 0; });
    if (!built) std::abort();
    return host;
}

// A bare group and context with the six prelude texts evaluated, each called on one empty natives
// object (the natives themselves are the host's work).
struct BareEngine {
    JSContextGroupRef group = JSContextGroupCreate();
    JSGlobalContextRef context = JSGlobalContextCreateInGroup(group, nullptr);

    BareEngine() {
        JSValueRef natives = JSObjectMake(context, nullptr, nullptr);
        int index = 0;
        for (std::string_view text : {Preludes::base, Preludes::utilities, Preludes::registry,
                                      Preludes::durador, Preludes::network, Preludes::scripts}) {
            JSStringRef source = JSStringCreateWithUTF8CString(std::string(text).c_str());
            JSStringRef url =
                JSStringCreateWithUTF8CString(("zub://prelude-" + std::to_string(index++) + ".js").c_str());
            JSValueRef exception = nullptr;
            JSValueRef made = JSEvaluateScript(context, source, nullptr, url, 1, &exception);
            if (made && JSValueIsObject(context, made))
                JSObjectCallAsFunction(context, const_cast<JSObjectRef>(made), nullptr, 1, &natives,
                                       &exception);
            if (exception) std::abort(); // a prelude that stopped early would make the comparison unfair
            JSStringRelease(source);
            JSStringRelease(url);
        }
    }
    ~BareEngine() {
        JSGlobalContextRelease(context);
        JSContextGroupRelease(group);
    }
};

std::int64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

void BM_HostConstructionWithPreludes(benchmark::State& state) {
    for (auto _ : state) {
        auto host = builtHost();
        benchmark::DoNotOptimize(host.get());
    }
}
BENCHMARK(BM_HostConstructionWithPreludes)->Unit(benchmark::kMicrosecond);

void BM_BareEngineWithPreludeText(benchmark::State& state) {
    for (auto _ : state) {
        BareEngine engine;
        benchmark::DoNotOptimize(engine.context);
    }
}
BENCHMARK(BM_BareEngineWithPreludeText)->Unit(benchmark::kMicrosecond);

void BM_HostEvaluate(benchmark::State& state) {
    auto host = builtHost();
    for (auto _ : state) {
        auto value = host->evaluate("1+1");
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_HostEvaluate)->Unit(benchmark::kMicrosecond);

void BM_BareEvaluate(benchmark::State& state) {
    BareEngine engine;
    JSStringRef script = JSStringCreateWithUTF8CString("1+1");
    for (auto _ : state) {
        JSValueRef value = JSEvaluateScript(engine.context, script, nullptr, nullptr, 1, nullptr);
        benchmark::DoNotOptimize(JSValueToNumber(engine.context, value, nullptr));
    }
    JSStringRelease(script);
}
BENCHMARK(BM_BareEvaluate)->Unit(benchmark::kMicrosecond);

} // namespace

// Declared by the host's own source; the engine exports them without a header.
extern "C" {
typedef bool (*JSShouldTerminateCallback)(JSContextRef context, void* data);
void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                         JSShouldTerminateCallback callback, void* data);
void JSContextGroupClearExecutionTimeLimit(JSContextGroupRef group);
}

namespace {

void BM_BareEvaluateUnderTimeLimit(benchmark::State& state) {
    BareEngine engine;
    JSStringRef script = JSStringCreateWithUTF8CString("1+1");
    auto terminate = [](JSContextRef, void*) { return true; };
    for (auto _ : state) {
        JSContextGroupSetExecutionTimeLimit(engine.group, 5.0, terminate, nullptr);
        JSValueRef value = JSEvaluateScript(engine.context, script, nullptr, nullptr, 1, nullptr);
        JSContextGroupClearExecutionTimeLimit(engine.group);
        benchmark::DoNotOptimize(JSValueToNumber(engine.context, value, nullptr));
    }
    JSStringRelease(script);
}
BENCHMARK(BM_BareEvaluateUnderTimeLimit)->Unit(benchmark::kMicrosecond);

// Resident memory per host once the first engine of the process exists (the first costs more).
void BM_ResidentMemoryPerFurtherHost(benchmark::State& state) {
    constexpr int count = 50;
    auto first = builtHost();
    for (auto _ : state) {
        const std::int64_t before = residentBytes();
        std::vector<std::shared_ptr<EngineHost>> hosts;
        for (int index = 0; index < count; ++index)
            hosts.push_back(builtHost());
        state.counters["MiB_per_host"] =
            static_cast<double>(residentBytes() - before) / count / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_ResidentMemoryPerFurtherHost)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ResidentMemoryPerFurtherBareEngine(benchmark::State& state) {
    constexpr int count = 50;
    BareEngine first;
    for (auto _ : state) {
        const std::int64_t before = residentBytes();
        std::vector<std::unique_ptr<BareEngine>> engines;
        for (int index = 0; index < count; ++index)
            engines.push_back(std::make_unique<BareEngine>());
        state.counters["MiB_per_host"] =
            static_cast<double>(residentBytes() - before) / count / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_ResidentMemoryPerFurtherBareEngine)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
