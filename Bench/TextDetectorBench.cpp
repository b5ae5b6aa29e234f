// Detection runs for every selection before the bar can show it, so a selection of the largest
// size detection looks at (20,000 characters of prose with links, addresses and file names) must
// take a small part of a frame.

#include "Detection/TextDetector.h"

#include <benchmark/benchmark.h>
#include <string>
#include <string_view>

using namespace velmo;

namespace {

std::string mixedSelection(std::size_t characters) {
    static const char* const pieces[] = {
        "The build of ",
        "src/main.rs",
        " failed after ",
        "https://example.com/ci/runs/42?tab=log",
        " was opened; see ",
        "docs/Guide.md",
        " and write to ",
        "ann@example.org",
        " or visit ",
        "www.example.co.uk/faq",
        ". The server at ",
        "localhost:3000/api",
        " and ",
        "192.168.0.10:8080",
        " answered, while ",
        "README.md",
        " and notes.txt stayed ",
        "unchanged (version 1.2.3). ",
    };
    std::string text;
    for (std::size_t index = 0; text.size() < characters; ++index)
        text += pieces[index % std::size(pieces)];
    text.resize(characters);
    return text;
}

void TextDetectorMixedSelection(benchmark::State& state) {
    const std::string text = mixedSelection(static_cast<std::size_t>(state.range(0)));
    (void)TextDetector::detect(text); // reads the domain list and compiles the patterns
    for (auto _ : state)
        benchmark::DoNotOptimize(TextDetector::detect(text));
}
BENCHMARK(TextDetectorMixedSelection)->Arg(20'000)->Unit(benchmark::kMillisecond);

// A selection of megabytes costs what its first 20,000 characters cost, plus one pass to find them.
void TextDetectorHugeSelection(benchmark::State& state) {
    const std::string text = mixedSelection(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(TextDetector::detect(text));
}
BENCHMARK(TextDetectorHugeSelection)->Arg(2'000'000)->Unit(benchmark::kMillisecond);

// Texts built to make a careless scanner retry at every position: each should cost about what
// prose of the same length costs.
std::string repeated(std::string_view piece, std::size_t characters) {
    std::string text;
    while (text.size() < characters)
        text += piece;
    return text;
}

void TextDetectorHostileSelection(benchmark::State& state) {
    static const char* const pieces[] = {
        "http:///", "a.",    "a/",          "a+",          "a@",       "localhost/x", "a.local:",
        "1.2.3.4.", "a.md/", "x.com/a.md/", "\u00f6-.de/", "a@b.com@", "mailto:",     "(",
    };
    const auto index = static_cast<std::size_t>(state.range(0));
    const std::string text = repeated(pieces[index], TextDetector::scanLimit);
    state.SetLabel(pieces[index]);
    for (auto _ : state)
        benchmark::DoNotOptimize(TextDetector::detect(text));
}
BENCHMARK(TextDetectorHostileSelection)->DenseRange(0, 13)->Unit(benchmark::kMillisecond);

// Hosts whose top-level domain runs on into another script, bare and with a scheme: each is
// looked at once more for where its domain ends.
void TextDetectorOtherScriptHosts(benchmark::State& state) {
    static const char* const pieces[] = {"x.com\uc5d0\uc11c ", "https://x.com\uc5d0\uc11c/ "};
    const auto index = static_cast<std::size_t>(state.range(0));
    const std::string text = repeated(pieces[index], TextDetector::scanLimit);
    state.SetLabel(pieces[index]);
    for (auto _ : state)
        benchmark::DoNotOptimize(TextDetector::detect(text));
}
BENCHMARK(TextDetectorOtherScriptHosts)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

} // namespace
