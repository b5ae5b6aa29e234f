// Converting selected web text to Markdown: ordinary markup, and markup left unclosed at every tag
// (a backtracking search rescans the rest of the text from each one). Both must grow linearly.

#include "Extension/HTMLText.h"

#include <benchmark/benchmark.h>
#include <string>

using namespace velmo;

namespace {

std::string repeatedTo(const std::string& piece, std::size_t length) {
    std::string text;
    text.reserve(length + piece.size());
    while (text.size() < length)
        text += piece;
    return text;
}

void HTMLTextMarkdownPage(benchmark::State& state) {
    const auto html = repeatedTo("<h2 id=\"s\">Section</h2><p>Some <b>bold</b>, <em>emphasis</em> and "
                                 "<a href=\"https://example.org/a?b=1&amp;c=2\">a link</a>.</p>"
                                 "<ul><li>one</li><li>two &#x2014; &lt;three&gt;</li></ul>\n",
                                 static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(HTMLText::markdown(html));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}
BENCHMARK(HTMLTextMarkdownPage)->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

void HTMLTextMarkdownUnclosed(benchmark::State& state) {
    const auto html =
        repeatedTo("<b><a href=\"u\"><script><code x", static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(HTMLText::markdown(html));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}
BENCHMARK(HTMLTextMarkdownUnclosed)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);

} // namespace
