// A click on a shell action of the bar until its output is pasted into the selection: the
// controller's run over the in-memory desktop, the child process of the script and the delivery
// of its result (aim: under 80 ms).

#include "Base/Files.h"
#include "Bench/BenchController.h"
#include "Settings/VelmoPaths.h"

#include <benchmark/benchmark.h>
#include <thread>

using namespace velmo;
namespace fs = std::filesystem;

namespace {

struct RoadRig : ManualRoadRig {
    RoadRig() : ManualRoadRig("velmo-bench-road-") {
        const auto config = VelmoPaths::extensionsURL(base.root) / "Paste.zozuvidozi" / "Config.yaml";
        fs::create_directories(config.parent_path());
        (void)Files::writeAtomically(config, "identifier: bench.paste\nname: Paste\nactions:\n  - title: Go\n"
                                             "    shellscript: 'printf \"%s!\" \"$DURADOR_TEXT\"'\n"
                                             "    interpreter: /bin/sh\n    shellmode: none\n"
                                             "    after: paste-result\n");
        start();
        nextSelection("hello");
    }
    // Runs the main queue, its fake clock following the real one, until the run has ended.
    void runUntilDelivered() {
        auto last = std::chrono::steady_clock::now();
        while (controller->runs().isRunning()) {
            const auto now = std::chrono::steady_clock::now();
            main.advance(now - last);
            last = now;
            std::this_thread::yield();
        }
    }
};

void BM_ClickOnShellActionToOutputPasted(benchmark::State& state) {
    RoadRig rig;
    for (auto _ : state) {
        state.PauseTiming();
        rig.controller->selectionRoad().summonBar();
        rig.settle();
        const auto& items = rig.base.parts.panel->shown.back();
        const auto go =
            std::find_if(items.begin(), items.end(), [](const BarItem& item) { return item.title == "Go"; });
        if (go == items.end()) {
            state.SkipWithError("no Go button");
            return;
        }
        auto perform = go->perform;
        state.ResumeTiming();
        perform();
        rig.runUntilDelivered();
        state.PauseTiming();
        if (rig.desk.pasteboard.data(0, Platform::PasteboardType::plainText) !=
            std::optional<std::string>("hello!")) {
            state.SkipWithError("the output was not pasted");
            return;
        }
        rig.main.advance(std::chrono::seconds(1)); // the pasteboard comes back
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClickOnShellActionToOutputPasted)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
