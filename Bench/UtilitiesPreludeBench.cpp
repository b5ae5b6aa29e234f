// The byte and text globals of extension scripts on 1 MiB and 8 MiB (the largest list a native
// takes): UTF-8 encoding and decoding (well-formed, and with one ill-formed byte in every 1000 to
// repair), btoa and atob, and Buffer's base64 both ways. Bytes cross to the natives in one piece,
// so the throughput at 8 MiB should match the one at 1 MiB: the cost is linear. The work runs on
// the host's queue, so the times are wall-clock times. The baseline only fills a new byte array of
// the same size: what the engine's memory alone costs at each size, to read the others against.

#include "JS/Engine/EngineHost.h"
#include "JS/Natives/AllNatives.h"

#include <benchmark/benchmark.h>
#include <string>

using namespace velmo;

namespace {

// The texts and bytes of the measurements, `n` bytes each once encoded.
constexpr const char* setup = R"JS(
var unit = 'abcdefgh\ud55c\uae00';  // 8 + 6 bytes in UTF-8
var text = unit.repeat(Math.floor(n / 14)) + 'a'.repeat(n % 14);
var utf8 = new TextEncoder().encode(text);
var damaged = utf8.slice();
for (var i = 0; i < damaged.length; i += 1000) damaged[i] = 0xFF;
var latin1Parts = [];
for (var start = 0; start < n; start += 8192) {
  var codes = [];
  for (var j = start; j < Math.min(n, start + 8192); j++) codes.push(j % 256);
  latin1Parts.push(String.fromCharCode.apply(null, codes));
}
var latin1 = latin1Parts.join('');
var base64 = btoa(latin1);
var buffer = Buffer.from(latin1, 'latin1');
)JS";

// Evaluates `measured` in a host set up for `state.range(0)` bytes; counts those bytes per run.
void measure(benchmark::State& state, const std::string& measured) {
    auto host = EngineHost::make("/tmp/bench-extension", "com.example.bench", {}, AllNatives::install);
    host->settings().setLimits({120.0, 120.0, 120.0});
    host->settings().setOnPrint([](const std::string&) {});
    auto prepared = host->evaluate("var n = " + std::to_string(state.range(0)) + ";" + setup);
    if (!prepared) {
        state.SkipWithError(prepared.error().description().c_str());
        return;
    }
    for (auto _ : state) {
        auto result = host->evaluate(measured);
        if (!result) {
            state.SkipWithError(result.error().description().c_str());
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_FreshBytesBaseline(benchmark::State& state) {
    measure(state, "new Uint8Array(n).fill(1).length");
}
void BM_TextEncoderEncode(benchmark::State& state) {
    measure(state, "new TextEncoder().encode(text).length");
}
void BM_TextDecoderDecode(benchmark::State& state) {
    measure(state, "new TextDecoder().decode(utf8).length");
}
void BM_TextDecoderDecodeRepairing(benchmark::State& state) {
    measure(state, "new TextDecoder().decode(damaged).length");
}
void BM_Btoa(benchmark::State& state) {
    measure(state, "btoa(latin1).length");
}
void BM_Atob(benchmark::State& state) {
    measure(state, "atob(base64).length");
}
void BM_BufferToBase64(benchmark::State& state) {
    measure(state, "buffer.toString('base64').length");
}
void BM_BufferFromBase64(benchmark::State& state) {
    measure(state, "Buffer.from(base64, 'base64').length");
}

constexpr int oneMiB = 1 << 20;
constexpr int eightMiB = 8 << 20;
BENCHMARK(BM_FreshBytesBaseline)->Arg(oneMiB)->Arg(eightMiB)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextEncoderEncode)->Arg(oneMiB)->Arg(eightMiB)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextDecoderDecode)->Arg(oneMiB)->Arg(eightMiB)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextDecoderDecodeRepairing)
    ->Arg(oneMiB)
    ->Arg(eightMiB)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Btoa)->Arg(oneMiB)->Arg(eightMiB)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Atob)->Arg(oneMiB)->Arg(eightMiB)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferToBase64)->Arg(oneMiB)->Arg(eightMiB)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferFromBase64)->Arg(oneMiB)->Arg(eightMiB)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
