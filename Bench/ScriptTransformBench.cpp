// The source transforms over a large generated TypeScript module (about 1.5 MB): lexing alone,
// TypeScript stripping, the ES-module rewrite of the stripped text, and the engine's syntax check
// of the result, which together are what loading a ".ts" module file costs before it runs. With
// VELMO_BENCH_TS_SOURCES naming a folder, the same transforms also run over every ".ts" file below it
// (declaration files aside), the sources of a real package that scripts/bench-script-transforms compares with
// other tools.

#include "Base/Files.h"
#include "JS/Engine/ScriptSyntax.h"
#include "JS/Transform/ModuleTransform.h"
#include "JS/Transform/ScriptLexer.h"
#include "JS/Transform/TSStripper.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace velmo;

namespace {

std::string generatedModule(int blocks) {
    std::string text =
        "import type { Options } from './types';\nimport { helper, type Kind } from './helper';\n";
    for (int i = 0; i < blocks; ++i) {
        const std::string n = std::to_string(i);
        text += "export interface Item" + n +
                "<T extends object = {}> { id: number; value?: T; tags: string[] }\n";
        text += "type Pair" + n + " = [Item" + n + "<Options>, Kind] | null;\n";
        text += "export function make" + n + "(a: number, b?: string): Item" + n + "<Options>;\n";
        text += "export function make" + n + "(a: number, b = 'x'): Item" + n +
                "<Options> {\n  const tags: string[] = [`t${a}`, b!];\n  return { id: a, value: "
                "helper<Options>(a) as Options, "
                "tags } satisfies Item" +
                n + "<Options>;\n}\n";
        text += "export class Store" + n +
                "<T> extends Base<T> implements Source<T> {\n  private readonly items: Map<number, T> = "
                "new Map();\n  get(id: number): T | undefined { return this.items.get(id)!; }\n  /* a "
                "comment with { and "
                "} */\n}\n";
    }
    return text;
}

const std::string& largeModule() {
    static const std::string text = generatedModule(2500);
    return text;
}

void BM_ScriptLexer(benchmark::State& state) {
    const std::string& text = largeModule();
    if (const auto check = ScriptLexer::tokenize(text); !check)
        state.SkipWithError(check.error().description().c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(ScriptLexer::tokenize(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ScriptLexer)->Unit(benchmark::kMillisecond);

void BM_TSStrip(benchmark::State& state) {
    const std::string& text = largeModule();
    if (const auto check = TSStripper::strip(text); !check)
        state.SkipWithError(check.error().description().c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(TSStripper::strip(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TSStrip)->Unit(benchmark::kMillisecond);

void BM_TSStripAndRewrite(benchmark::State& state) {
    const std::string& text = largeModule();
    for (auto _ : state) {
        auto script = TSStripper::strip(text);
        if (script) benchmark::DoNotOptimize(ModuleTransform::toCommonJS(*script));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TSStripAndRewrite)->Unit(benchmark::kMillisecond);

// What the module loader does with a ".ts" file: strip, rewrite, and have the engine check that
// the result parses.
void stripRewriteAndCheck(const std::string& text) {
    auto script = TSStripper::strip(text);
    if (!script) return;
    auto rewritten = ModuleTransform::toCommonJS(*script);
    if (rewritten)
        benchmark::DoNotOptimize(ScriptSyntax::errorLine(*rewritten, ScriptSyntax::Goal::moduleBody));
}

void BM_TSStripRewriteAndCheck(benchmark::State& state) {
    const std::string& text = largeModule();
    for (auto _ : state)
        stripRewriteAndCheck(text);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TSStripRewriteAndCheck)->Unit(benchmark::kMillisecond);

struct SourceFile {
    std::string name;
    std::string text;
};

struct PackageSources {
    std::vector<SourceFile> files; // the ones the stripper accepts
    std::size_t bytes = 0;
    std::size_t refused = 0;
};

// The ".ts" files below the folder in VELMO_BENCH_TS_SOURCES (declaration files aside), in path
// order, that the stripper accepts: the others are counted. When VELMO_BENCH_TS_ACCEPTED names a
// file, the accepted paths are written there, one a line, so that other tools can be timed on
// exactly the same files.
const PackageSources& packageSources() {
    static const PackageSources sources = [] {
        PackageSources found;
        const char* folder = std::getenv("VELMO_BENCH_TS_SOURCES");
        if (!folder || !*folder) return found;
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
            const std::string name = entry.path().string();
            if (!entry.is_regular_file() || !name.ends_with(".ts") || name.ends_with(".d.ts")) continue;
            auto text = Files::readAll(entry.path());
            if (!text) continue;
            if (!TSStripper::strip(*text)) {
                ++found.refused;
                continue;
            }
            found.bytes += text->size();
            found.files.push_back({name, std::move(*text)});
        }
        std::sort(found.files.begin(), found.files.end(),
                  [](const SourceFile& a, const SourceFile& b) { return a.name < b.name; });
        if (const char* list = std::getenv("VELMO_BENCH_TS_ACCEPTED"); list && *list) {
            std::string lines;
            for (const SourceFile& file : found.files)
                lines += file.name + "\n";
            if (!Files::writeAtomically(list, lines)) std::abort();
        }
        return found;
    }();
    return sources;
}

// Runs `transform` over every accepted package source; skipped when there is none.
template <typename Transform> void overPackageSources(benchmark::State& state, Transform transform) {
    const PackageSources& sources = packageSources();
    if (sources.files.empty()) {
        state.SkipWithError("VELMO_BENCH_TS_SOURCES names no folder with .ts files the stripper accepts");
        return;
    }
    for (auto _ : state) {
        for (const SourceFile& file : sources.files)
            transform(file.text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sources.bytes));
    state.counters["files"] = double(sources.files.size());
    state.counters["refused"] = double(sources.refused);
}

void BM_TSStripPackage(benchmark::State& state) {
    overPackageSources(state,
                       [](const std::string& text) { benchmark::DoNotOptimize(TSStripper::strip(text)); });
}
BENCHMARK(BM_TSStripPackage)->Unit(benchmark::kMillisecond);

void BM_TSStripAndRewritePackage(benchmark::State& state) {
    overPackageSources(state, [](const std::string& text) {
        auto script = TSStripper::strip(text);
        if (script) benchmark::DoNotOptimize(ModuleTransform::toCommonJS(*script));
    });
}
BENCHMARK(BM_TSStripAndRewritePackage)->Unit(benchmark::kMillisecond);

void BM_TSStripRewriteAndCheckPackage(benchmark::State& state) {
    overPackageSources(state, stripRewriteAndCheck);
}
BENCHMARK(BM_TSStripRewriteAndCheckPackage)->Unit(benchmark::kMillisecond);

} // namespace
