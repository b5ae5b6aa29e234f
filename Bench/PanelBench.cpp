// The bar's panel on a private X server managed by openbox: a second show until the window is
// mapped again, and one sampling of other applications' windows (50 managed windows listed and
// filtered) as every placement does it.
//
// The show measurement makes a Qt application of its own on that server, so it runs only in a
// process without another Qt application: run it alone (--benchmark_filter=PanelSecondShow).

#include "Bar/OtherBars.h"
#include "Bench/PanelBenchDesktop.h"
#include "Platform/Sim/SimScreens.h"
#include "Velmo/Bar/QtPanelWindow.h"
#include "VelmoLogic/Bar/OtherBarFinder.h"

#include <QWidget>
#include <benchmark/benchmark.h>
#include <optional>

using namespace velmo;
using namespace velmo::panelBench;

namespace {

std::vector<BarItem> barItems() {
    std::vector<BarItem> items;
    for (const char* id : {"copy", "search", "translate", "define"}) {
        BarItem item;
        item.id = id;
        item.title = id;
        item.icon = IconSpec::parse("star");
        items.push_back(item);
    }
    return items;
}

void PanelSecondShow(benchmark::State& state) {
    if (QCoreApplication::instance()) {
        state.SkipWithError("another Qt application runs in this process: run this measurement alone");
        return;
    }
    std::string whyNot;
    PanelDesktop* desktop = panelBench::desktop(whyNot);
    if (!desktop) {
        state.SkipWithError(whyNot.c_str());
        return;
    }
    auto qt = application(*desktop);
    desktop->clientWindow("Writer", 4242, 100, 100, 400, 300, false);
    for (int index = 0; index < 10; ++index)
        desktop->clientWindow("Tool", 5000 + index, 20 + index * 60, 20, 50, 30, true);

    PanelServices parts(*desktop);
    QtPanelWindow* window = nullptr;
    auto panel = PopupPanel::create(
        parts.services(),
        [&](const std::shared_ptr<BarModel>&) {
            auto made = std::make_unique<QtPanelWindow>(std::make_unique<QWidget>());
            window = made.get();
            return made;
        },
        std::make_unique<NoCollapseButton>());
    const Rect selection{200, 480 - 266, 100, 16};
    auto viewable = [&] { return desktop->isViewable(window->widget()->winId()); };
    panel->show(barItems(), false, BarAppearance{}, selection);
    if (!pumpUntil(viewable)) {
        state.SkipWithError("the panel did not map");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        window->widget()->hide();
        pumpUntil([&] { return !viewable(); });
        state.ResumeTiming();
        panel->show(barItems(), false, BarAppearance{}, selection);
        pumpUntil(viewable);
    }
    panel.reset();
    desktop->destroyWindows();
}
BENCHMARK(PanelSecondShow)->Unit(benchmark::kMillisecond)->Iterations(50);

void PanelWindowSampling(benchmark::State& state) {
    std::string whyNot;
    PanelDesktop* desktop = panelBench::desktop(whyNot);
    if (!desktop) {
        state.SkipWithError(whyNot.c_str());
        return;
    }
    for (int index = 0; index < 50; ++index)
        desktop->clientWindow("Window" + std::to_string(index), 6000 + index, (index % 10) * 60,
                              (index / 10) * 80, 50, 40, index % 3 == 0);
    auto connection = std::make_shared<Platform::X11Connection>(desktop->display());
    Platform::LinuxWindowList windows(connection);
    Platform::SimScreens screens;
    screens.setScreens({{{0, 0, 640, 480}, {0, 0, 640, 480}}});
    OtherBarFinder finder(windows, screens);
    // The manager frames the windows on its own time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (finder.windowSamples().size() < 50 && std::chrono::steady_clock::now() < deadline)
        usleep(20000);
    if (finder.windowSamples().size() < 50) {
        state.SkipWithError("the windows were not managed in time");
        return;
    }
    const Rect selection{200, 250, 100, 16};
    // The first list of a window list reads every window whole; later ones reuse what does not
    // change while a window stays.
    const bool first = state.range(0) == 0;
    for (auto _ : state) {
        std::optional<Platform::LinuxWindowList> fresh;
        std::optional<OtherBarFinder> freshFinder;
        if (first) {
            fresh.emplace(connection);
            freshFinder.emplace(*fresh, screens);
        }
        OtherBarFinder& sampling = first ? *freshFinder : finder;
        benchmark::DoNotOptimize(OtherBars::obstacles(sampling.windowSamples(), 1, selection, {204, 64},
                                                      sampling.screenGeometries()));
    }
    desktop->destroyWindows();
}
BENCHMARK(PanelWindowSampling)->ArgName("later")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
