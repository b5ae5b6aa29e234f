// Searching long texts: a part that almost matches at every offset ("aaa…ab" in a text of "a"s) is
// the worst case of a naive search. Both searches must grow linearly with the text.

#include "Base/Text.h"

#include <benchmark/benchmark.h>
#include <string>

using namespace velmo;

namespace {

// The part is a twentieth of the text: a run of "a" ending in "b", found nowhere.
std::string nearMatch(std::size_t textLength) {
    return std::string(textLength / 20 - 1, 'a') + "b";
}

void TextContainsNearMatch(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
    const std::string part = nearMatch(text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(Text::contains(text, part));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(TextContainsNearMatch)->Arg(20'000)->Arg(200'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond);

void TextReplacingAllNearMatch(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
    const std::string part = nearMatch(text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(Text::replacingAll(text, part, "x"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(TextReplacingAllNearMatch)
    ->Arg(20'000)
    ->Arg(200'000)
    ->Arg(2'000'000)
    ->Unit(benchmark::kMillisecond);

} // namespace
