// Decoding speed of LZFSE in output bytes per second, on the two kinds of data the program stores
// compressed: JSON (the icon collections, here the shipped Material Design set when the resource
// bundle is beside the program) and running text.

#include "Base/Files.h"
#include "Base/LZFSE.h"
#include "Base/Resources.h"
#include "Support/IconLikeJSON.h"

#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>

using namespace velmo;

namespace {

// Running text from a vocabulary with a skewed frequency, like prose.
std::string text(std::size_t size) {
    const std::vector<std::string> words = {
        "the",       "of",      "and",       "to",       "in",        "a",        "is",        "that",
        "for",       "it",      "as",        "with",     "was",       "on",       "be",        "by",
        "selection", "action",  "extension", "window",   "keyboard",  "shortcut", "clipboard", "menu",
        "program",   "setting", "option",    "language", "translate", "document", "message",   "folder",
        "quickly",   "without", "between",   "through",  "because",   "whenever", "although",  "together"};
    std::mt19937 random(11);
    std::geometric_distribution<std::size_t> pick(0.12);
    std::string out;
    while (out.size() < size) {
        out += words[std::min(pick(random), words.size() - 1)];
        out += random() % 13 == 0 ? ".\n" : " ";
    }
    out.resize(size);
    return out;
}

// The icons of the shipped collection, or icon-like JSON when the bundle is not at hand.
std::string json(std::size_t size) {
    if (auto file = Resources::coreFile("iconify-mdi.json.lzfse")) {
        if (auto bytes = Files::readAll(*file)) {
            if (auto decoded = LZFSE::decode(*bytes)) return *decoded;
        }
    }
    return iconLikeJSON(size);
}

void decodeBench(benchmark::State& state, const std::string& input) {
    const std::string compressed = LZFSE::encode(input);
    for (auto _ : state) {
        auto decoded = LZFSE::decode(compressed);
        benchmark::DoNotOptimize(decoded);
        if (!decoded) state.SkipWithError("decoding failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(input.size()));
    state.counters["ratio"] = double(input.size()) / double(compressed.size());
}

void LZFSEDecodeJSON(benchmark::State& state) {
    decodeBench(state, json(4 << 20));
}
BENCHMARK(LZFSEDecodeJSON)->Unit(benchmark::kMillisecond);

void LZFSEDecodeText(benchmark::State& state) {
    decodeBench(state, text(4 << 20));
}
BENCHMARK(LZFSEDecodeText)->Unit(benchmark::kMillisecond);

void LZFSEDecodeStreamedJSON(benchmark::State& state) {
    const std::string input = json(4 << 20);
    const std::string compressed = LZFSE::encode(input);
    for (auto _ : state) {
        LZFSEDecoder decoder(input.size());
        std::string output;
        for (std::size_t at = 0; at < compressed.size(); at += 65536) {
            if (!decoder.feed(std::string_view(compressed).substr(at, 65536), output))
                state.SkipWithError("decoding failed");
        }
        benchmark::DoNotOptimize(output);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(input.size()));
}
BENCHMARK(LZFSEDecodeStreamedJSON)->Unit(benchmark::kMillisecond);

} // namespace
