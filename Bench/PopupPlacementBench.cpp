// Placing the bar when nothing fits: ten obstacles that together cover the screen block the default
// frame and every candidate of both the first and the tighter second search, the slowest path of
// PopupPlacement::resolve, which runs at every show and refit of the bar.

#include "Bar/PopupPlacement.h"

#include <benchmark/benchmark.h>

using namespace velmo;

namespace {

PopupPlacement::Request everythingBlocked() {
    PopupPlacement::Request request{.size = {204, 64},
                                    .selection = {600, 500, 200, 18},
                                    .visibleFrame = {0, 0, 1440, 875},
                                    .gap = 6,
                                    .margin = 4,
                                    .topInset = 12,
                                    .obstacles = {},
                                    .barSize = Size{116, 36},
                                    .obstaclePadding = 6,
                                    .cursor = Point{790, 510}};
    // Bands across the screen, each touching the next: every bar rectangle overlaps one.
    for (int band = 0; band < 10; ++band)
        request.obstacles.push_back({0, 87.5 * band, 1440, 87.5});
    return request;
}

void BarPlacementEverythingBlocked(benchmark::State& state) {
    const PopupPlacement::Request request = everythingBlocked();
    if (PopupPlacement::resolve(request).padding) {
        state.SkipWithError("an obstacle left room: the searches did not both run to the end");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(PopupPlacement::resolve(request));
}
BENCHMARK(BarPlacementEverythingBlocked)->Unit(benchmark::kMicrosecond);

} // namespace
