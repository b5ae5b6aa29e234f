// Intent circles. The slowest layout: five circles in a drawer, forty windows crowding both sides
// of the bar, and the only free place at the far right edge of the screen, so the search walks
// nearly the whole width below and all of it above. It is measured beside a bare loop that makes
// the same rectangle tests in the same order, to show what the search adds. The second measure is
// one animation tick of five circles: their opening progress and their look.

#include "Sense/Display/IntentCircleMotion.h"
#include "Sense/Display/IntentCircles.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <optional>
#include <vector>

using namespace velmo;

namespace {

const Rect bar{100, 360, 200, 40};
const Rect screen{0, 0, 1440, 900};

// Twenty windows in a row below the bar up to x 1200, twenty across the whole width above it.
std::vector<Rect> crowd() {
    std::vector<Rect> frames;
    for (int i = 0; i < 20; ++i)
        frames.push_back({60.0 * i, 400, 60, 70});
    for (int i = 0; i < 20; ++i)
        frames.push_back({72.0 * i, 280, 72, 70});
    return frames;
}

// The same trials as the search: the shape of one side, shifted 0, then +2, -2, +4, -4, ... while
// a shift stays in reach, each trial stopping at its first overlap. Returns the number of tests.
std::int64_t bareSearch(const std::vector<Rect>& shape, const std::vector<Rect>& obstacles, double lo,
                        double hi) {
    std::int64_t tests = 0;
    auto freeAt = [&](double shift) {
        for (const auto& rect : shape) {
            const Rect moved{rect.x + shift, rect.y, rect.width, rect.height};
            for (const auto& obstacle : obstacles) {
                ++tests;
                if (moved.overlaps(obstacle)) return false;
            }
        }
        return true;
    };
    if (freeAt(0)) return tests;
    for (double t = 2;; t += 2) {
        if (t <= hi && freeAt(t)) return tests;
        if (-t >= lo && freeAt(-t)) return tests;
        if (-(t + 2) < lo && t + 2 > hi) return tests;
    }
}

struct Worst {
    std::vector<Rect> avoid = crowd();
    std::vector<Rect> grown;
    std::vector<Rect> below;
    std::vector<Rect> above;
    double lo = 0;
    double hi = 0;

    Worst() {
        for (const auto& frame : avoid)
            grown.push_back(frame.grownBy(2));
        // The unobstructed placement is the shape below at shift 0; the shape above lies 116 higher
        // (the bar's height, the gaps on both sides and the lift for the badge).
        const auto free =
            IntentCircles::layout(IntentCircleLayout::drawer, 5, bar, false, screen, std::nullopt, {});
        below = free.frames;
        below.push_back(*free.drawer);
        for (auto rect : below) {
            rect.y -= 116;
            above.push_back(rect);
        }
        lo = 2 - free.drawer->minX();
        hi = 1438 - free.drawer->maxX();
    }
};

void IntentCircleLayoutWorstCase(benchmark::State& state) {
    const Worst worst;
    const auto placement =
        IntentCircles::layout(IntentCircleLayout::drawer, 5, bar, false, screen, std::nullopt, worst.avoid);
    if (placement.flipped || placement.drawer->maxX() < 1400) {
        state.SkipWithError("the crowd left another free place");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(IntentCircles::layout(IntentCircleLayout::drawer, 5, bar, false, screen,
                                                       std::nullopt, worst.avoid));
    state.counters["rectTests"] =
        static_cast<double>(bareSearch(worst.below, worst.grown, worst.lo, worst.hi) +
                            bareSearch(worst.above, worst.grown, worst.lo, worst.hi));
}
BENCHMARK(IntentCircleLayoutWorstCase)->Unit(benchmark::kMicrosecond);

void IntentCircleLayoutBareLoop(benchmark::State& state) {
    const Worst worst;
    std::int64_t tests = 0;
    for (auto _ : state) {
        tests = bareSearch(worst.below, worst.grown, worst.lo, worst.hi) +
                bareSearch(worst.above, worst.grown, worst.lo, worst.hi);
        benchmark::DoNotOptimize(tests);
    }
    state.counters["rectTests"] = static_cast<double>(tests);
}
BENCHMARK(IntentCircleLayoutBareLoop)->Unit(benchmark::kMicrosecond);

void IntentCircleTick(benchmark::State& state) {
    const SenseCertainty certainties[] = {SenseCertainty::certain, SenseCertainty::candidate,
                                          SenseCertainty::candidate, SenseCertainty::needsMeaning,
                                          SenseCertainty::candidate};
    double elapsed = 0.05;
    for (auto _ : state) {
        for (int index = 0; index < 5; ++index) {
            benchmark::DoNotOptimize(IntentCircleMotion::open(elapsed, index, IntentCircleLayout::orbit));
            benchmark::DoNotOptimize(IntentCircles::look(certainties[index], index == 0, index % 2 == 0));
        }
        elapsed += 1.0 / 60;
        if (elapsed > 0.5) elapsed = 0.05;
    }
}
BENCHMARK(IntentCircleTick)->Unit(benchmark::kNanosecond);

} // namespace
