// The maker's checks of a made snippet against the snippet reader alone on the same text (the
// check reads the snippet and then searches it for words, calls, keys and urls), and the line
// difference shown before a changed extension is saved.

#include "Base/Text.h"
#include "Extension/SnippetParser.h"
#include "Maker/ExtensionEditing.h"
#include "Maker/MadeExtensionCheck.h"

#include <benchmark/benchmark.h>
#include <string>

using namespace velmo;

namespace {

// A JavaScript snippet of exactly 5,000 characters.
std::string madeScript() {
    std::string text = "// #durador\n// name: Word tools\n// identifier: kr.velmo.made.word-tools-0a1b2c\n"
                       "// icon: symbol:textformat\n// language: javascript\n"
                       "var text = durador.input.text;\n";
    const std::string line = "text = text.split(' ').map(function (w) { return w.trim(); }).join(' ');\n";
    while (Text::graphemeCount(text) + line.size() + 30 < 5000)
        text += line;
    text += "durador.pasteText(text);\n";
    while (Text::graphemeCount(text) < 5000)
        text += "/";
    return text;
}

void BM_MadeExtensionCheck(benchmark::State& state) {
    const std::string snippet = madeScript();
    if (!MadeExtensionCheck::problems(snippet).empty()) state.SkipWithError("the snippet has problems");
    for (auto _ : state)
        benchmark::DoNotOptimize(MadeExtensionCheck::problems(snippet));
}
BENCHMARK(BM_MadeExtensionCheck)->Unit(benchmark::kMicrosecond);

void BM_MadeExtensionParseOnly(benchmark::State& state) {
    const std::string snippet = madeScript();
    for (auto _ : state)
        benchmark::DoNotOptimize(SnippetParser::parse(snippet, true));
}
BENCHMARK(BM_MadeExtensionParseOnly)->Unit(benchmark::kMicrosecond);

// Two 400-line snippets in which every tenth line changed.
void BM_LineDiff400(benchmark::State& state) {
    std::string oldText;
    std::string newText;
    for (int i = 0; i < 400; ++i) {
        const std::string line = "  durador.copyText('line " + std::to_string(i) + "');\n";
        oldText += line;
        newText += i % 10 == 5 ? "  durador.pasteText('changed " + std::to_string(i) + "');\n" : line;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(LineDiff::lines(oldText, newText));
}
BENCHMARK(BM_LineDiff400)->Unit(benchmark::kMillisecond);

} // namespace
