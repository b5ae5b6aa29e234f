// Measuring a bar's labels with the desktop font through Qt: the bar measures every item at every
// layout, so fifty typical labels must take well under a millisecond.

#include "Bar/BarMetrics.h"
#include "Platform/Linux/LinuxTextMeasurer.h"
#include "Support/OffscreenGuiApplication.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

using namespace velmo;

namespace {

std::vector<std::string> typicalLabels() {
    const std::vector<std::string> base = {
        "Copy",       "Cut",        "Paste",        "Search",    "Open Link", "Reveal in Files",
        "Find File",  "Dictionary", "Spelling",     "Translate", "Uppercase", "Lowercase",
        "Title Case", "Word Count", "Open in Maps", "Send Mail", "Calculate", "Convert Units",
        "Define",     "Summarise",  "Share",        "Quote",     "Explain",   "검색",
        "Öffnen",
    };
    std::vector<std::string> labels = base;
    for (const std::string& label : base)
        labels.push_back(label + " Again");
    return labels;
}

void BarLabelsThroughQt(benchmark::State& state) {
    static OffscreenGuiApplication application;
    Platform::LinuxTextMeasurer measurer;
    const std::vector<std::string> labels = typicalLabels();
    for (auto _ : state) {
        double total = 0;
        for (const std::string& label : labels)
            total += BarMetrics::itemWidth(measurer, label, true, true, false);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * labels.size()));
}
BENCHMARK(BarLabelsThroughQt)->Unit(benchmark::kMicrosecond);

} // namespace
