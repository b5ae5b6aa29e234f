// The controller's work on the main thread as extensions and settings change: applying a loaded
// list of 1,000 extensions (aim: under 30 ms), the main thread's share of a reload that finds the
// extensions unchanged after a watcher notice (aim: under 3 ms), and another process's write of
// settings.json until the settings are applied, through inotify and the 0.5 s debounce (aim: under
// 0.6 s).

#include "Base/Files.h"
#include "Base/Queue.h"
#include "Bench/BenchController.h"
#include "Platform/Linux/LinuxFileEvents.h"
#include "Platform/Sim/SimFileEvents.h"
#include "Settings/VelmoPaths.h"

#include <benchmark/benchmark.h>

using namespace velmo;
namespace fs = std::filesystem;

namespace {

// Runs an AppController in a BenchControllerEnvironment over a temporary root. Two benchmarks use
// manual queues, so they decide when background and main work runs and what of it is timed; drain
// finishes the startup work before their loops. The third uses serial queues and Linux file
// events, and a semaphore tells the benchmark thread when settings were applied. Each controller
// is declared after its environment, which it refers to, and so is gone before it.
void writePackages(const fs::path& root, int count) {
    for (int index = 0; index < count; ++index) {
        const std::string identifier = "kr.velmo.bench." + std::to_string(index);
        // Package 7 goes to kr.velmo.bench.7.zozuvidozi/Config.yaml and names the same identifier
        // inside. With two actions per package, 1,000 packages define 2,000 actions.
        const auto file = VelmoPaths::extensionsURL(root) / (identifier + ".zozuvidozi") / "Config.yaml";
        fs::create_directories(file.parent_path());
        (void)Files::writeAtomically(file,
                                     "identifier: " + identifier + "\nname: Bench " + std::to_string(index) +
                                         "\nactions:\n  - title: Open\n    url: https://example.com/{text}\n"
                                         "  - title: Search\n    url: https://example.org/?q={text}\n");
    }
}

void drain(ManualQueue& main, ManualQueue& background) {
    // Work on one queue can add work to the other, so the loop stops at a pass in which neither
    // ran a task.
    while (background.runAll() + main.runAll() > 0) {
    }
}

void BM_ApplyThousandLoadedExtensions(benchmark::State& state) {
    ManualQueue main, background;
    Platform::SimFileEvents events;
    BenchControllerEnvironment rig(main, background, Time::systemClock(), events);
    writePackages(rig.root, 1000);
    AppController controller(rig.root, {}, rig.folder.path() / "cloud", rig.environment());
    drain(main, background);
    // A separate library reads the same folder once, outside the timing, so the loop applies a
    // list already in memory.
    const auto loaded = ExtensionLibrary(VelmoPaths::extensionsURL(rig.root), rig.folder.path() / "staging",
                                         std::nullopt, nullptr)
                            .loadAll({"en"});
    for (auto _ : state) {
        controller.session().applyLoadedExtensions(loaded, true);
        benchmark::DoNotOptimize(controller.session().extensionItems().data());
    }
    state.counters["actions"] = static_cast<double>(controller.session().extensionItems().size());
}
BENCHMARK(BM_ApplyThousandLoadedExtensions)->Unit(benchmark::kMillisecond);

void BM_UnchangedReloadMainThread(benchmark::State& state) {
    ManualQueue main, background;
    Platform::SimFileEvents events;
    BenchControllerEnvironment rig(main, background, Time::systemClock(), events);
    writePackages(rig.root, 200);
    AppController controller(rig.root, {}, rig.folder.path() / "cloud", rig.environment());
    drain(main, background);
    for (auto _ : state) {
        controller.session().loadExtensions();
        state.PauseTiming();
        // The background half runs with the clock paused and before main.runAll(), which then
        // handles what was posted back.
        background.runAll();
        state.ResumeTiming();
        main.runAll();
    }
}
BENCHMARK(BM_UnchangedReloadMainThread)->Unit(benchmark::kMillisecond);

void BM_ExternalSettingsWriteToApplied(benchmark::State& state) {
    SerialQueue main, background;
    Platform::LinuxFileEvents events;
    BenchControllerEnvironment rig(main, background, Time::systemClock(), events);
    fs::create_directories(rig.root);
    std::unique_ptr<AppController> controller;
    Semaphore made, applied;
    Signal::Token appliedObserver;
    main.async([&] {
        controller = std::make_unique<AppController>(rig.root, SyncEditGate{}, rig.folder.path() / "cloud",
                                                     rig.environment());
        // Subscribing after construction leaves out changes signalled while the controller was
        // being made.
        appliedObserver = controller->state().settingsChanged.subscribe([&] { applied.signal(); });
        made.signal();
    });
    made.wait();
    bool labels = false;
    for (auto _ : state) {
        // Flipping the value makes every write differ from the one before: true first, then false.
        labels = !labels;
        (void)Files::writeAtomically(VelmoPaths::settingsURL(rig.root),
                                     std::string("{\"showLabels\": ") + (labels ? "true" : "false") + "}");
        if (!applied.waitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(10))) {
            state.SkipWithError("the settings were not applied");
            break;
        }
    }
    main.async([&] {
        // The controller is destroyed on the queue it was made on. The wait below is needed
        // because the lambda refers to locals of this function.
        controller.reset();
        made.signal();
    });
    made.wait();
}
// The benchmark thread mostly sleeps in the wait, so its CPU time would hide the delay that real
// time shows.
BENCHMARK(BM_ExternalSettingsWriteToApplied)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
