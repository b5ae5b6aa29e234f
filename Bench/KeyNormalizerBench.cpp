// Canonicalising runs for every key of every configuration read, so it must stay cheap.

#include "Extension/KeyNormalizer.h"

#include <benchmark/benchmark.h>
#include <string>

using namespace velmo;

namespace {

// The key is already a std::string when the loop starts, so building it is not timed. Each capture
// below runs this body under its own name.
void KeyNormalizerCanonical(benchmark::State& state, const std::string& key) {
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyNormalizer::canonical(key));
}

// The captures vary in how words are separated: by a space, a change of case or an underscore.
BENCHMARK_CAPTURE(KeyNormalizerCanonical, RequiredApps, std::string("Required Apps"));
BENCHMARK_CAPTURE(KeyNormalizerCanonical, requiredOSVersion, std::string("requiredOSVersion"));
BENCHMARK_CAPTURE(KeyNormalizerCanonical, AppleScriptFile, std::string("AppleScriptFile"));
BENCHMARK_CAPTURE(KeyNormalizerCanonical, capture_html_text, std::string("capture_html_text"));
BENCHMARK_CAPTURE(KeyNormalizerCanonical, ExtensionIdentifier, std::string("Extension Identifier"));
// The literal is split because a hex escape takes every hex digit that follows: without the break,
// the f would be read as part of \xA9.
BENCHMARK_CAPTURE(KeyNormalizerCanonical, NonASCII,
                  std::string("Pr\xC3\xA9"
                              "f\xC3\xA9renceCl\xC3\xA9"));

void KeyNormalizerWords(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyNormalizer::words("requiredOSVersion"));
}
BENCHMARK(KeyNormalizerWords);

} // namespace
