// The bar model under the pointer and at layout: one pointer report over a 20-item row must stay
// within a few microseconds (it comes at every mouse move), and laying out 100 labelled items with
// the desktop font well within two milliseconds.

#include "Base/Queue.h"
#include "Base/Time.h"
#include "Platform/Linux/LinuxTextMeasurer.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Platform/Sim/SimTextMeasurer.h"
#include "Support/OffscreenGuiApplication.h"
#include "VelmoLogic/Bar/BarModel.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

using namespace velmo;

namespace {

std::vector<BarItem> iconItems(int count) {
    std::vector<BarItem> items;
    for (int i = 0; i < count; ++i) {
        BarItem item;
        item.id = "action." + std::to_string(i);
        item.title = "Action " + std::to_string(i);
        item.icon = IconSpec::parse("star");
        items.push_back(std::move(item));
    }
    return items;
}

void pointerReports(benchmark::State& state, BarAppearance::Hover hover) {
    Time::FakeClock clock;
    ManualQueue queue(clock);
    Platform::SimTextMeasurer measurer;
    Platform::SimDesktopPreferences preferences;
    auto model = BarModel::create({queue, clock, measurer, preferences});
    BarAppearance look;
    look.hover = hover;
    model->layout(iconItems(20), false, look, false, std::nullopt, 2000, 600);
    double x = 0;
    for (auto _ : state) {
        model->hover.hoverRow(x);
        x += 3;
        if (x > 20 * 36) x = 0;
        // The delayed tooltip steps of the hovered items would pile up otherwise.
        if (queue.pendingCount() > 64) {
            state.PauseTiming();
            queue.advance(std::chrono::seconds(1));
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BarPointerReportPush(benchmark::State& state) {
    pointerReports(state, BarAppearance::Hover::push);
}

void BarPointerReportSubtle(benchmark::State& state) {
    pointerReports(state, BarAppearance::Hover::subtle);
}

void BarLayoutOf100LabelledItems(benchmark::State& state) {
    static OffscreenGuiApplication application;
    Time::FakeClock clock;
    ManualQueue queue(clock);
    Platform::LinuxTextMeasurer measurer;
    Platform::SimDesktopPreferences preferences;
    auto model = BarModel::create({queue, clock, measurer, preferences});
    const auto items = iconItems(100);
    for (auto _ : state) {
        model->layout(items, true, BarAppearance{}, false, 1800.0, 1200, 600);
        benchmark::DoNotOptimize(model->maxBarWidth.get());
    }
}

} // namespace

BENCHMARK(BarPointerReportPush);
BENCHMARK(BarPointerReportSubtle);
BENCHMARK(BarLayoutOf100LabelledItems)->Unit(benchmark::kMicrosecond);
