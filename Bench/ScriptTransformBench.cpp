// The source transforms over a large generated TypeScript module (about 1.5 MB): lexing alone,
// TypeScript stripping, and the ES-module rewrite of the stripped text, which is what loading a
// ".ts" module file costs before the engine sees it.

#include "JS/ModuleTransform.h"
#include "JS/ScriptLexer.h"
#include "JS/TSStripper.h"

#include <benchmark/benchmark.h>
#include <string>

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

} // namespace
