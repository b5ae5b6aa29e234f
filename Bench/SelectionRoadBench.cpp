// A click on a shell action of the bar until its output is pasted into the selection: the
// controller's run over the in-memory desktop, the child process of the script and the delivery
// of its result (aim: under 80 ms).

#include "Actions/ActionKindRunner.h"
#include "Actions/BuiltinRunner.h"
#include "Actions/ExtensionRunner.h"
#include "Actions/KeySender.h"
#include "Base/Files.h"
#include "Base/Queue.h"
#include "Platform/Sim/SimApplicationFinder.h"
#include "Platform/Sim/SimFileEvents.h"
#include "Platform/Sim/SimFileRevealer.h"
#include "Platform/Sim/SimFrontApplication.h"
#include "Platform/Sim/SimInputSource.h"
#include "Platform/Sim/SimKeyEventPoster.h"
#include "Platform/Sim/SimPasteboard.h"
#include "Platform/Sim/SimPrimarySelection.h"
#include "Platform/Sim/SimScreens.h"
#include "Platform/Sim/SimURLOpener.h"
#include "Platform/Sim/SimVaultStore.h"
#include "Settings/KeychainVault.h"
#include "Settings/VelmoPaths.h"
#include "Support/ControllerDoubles.h"
#include "Support/RoadDoubles.h"
#include "Support/TemporaryFolder.h"
#include "Velmo/Controller/AppController.h"

#include <benchmark/benchmark.h>
#include <thread>

using namespace velmo;
namespace fs = std::filesystem;

namespace {

struct RoadRig {
    RoadRig() {
        const auto config = VelmoPaths::extensionsURL(root) / "Paste.zozuvidozi" / "Config.yaml";
        fs::create_directories(config.parent_path());
        (void)Files::writeAtomically(config, "identifier: bench.paste\nname: Paste\nactions:\n  - title: Go\n"
                                             "    shellscript: 'printf \"%s!\" \"$DURADOR_TEXT\"'\n"
                                             "    interpreter: /bin/sh\n    shellmode: none\n"
                                             "    after: paste-result\n");
        front.setFront(Platform::RunningApplication{4242, "com.x", "X", false});
        poster.setFrontProcessIdentifier(4242);
        controller =
            std::make_unique<AppController>(root, SyncEditGate{}, folder.path() / "cloud", environment());
        settle();
        reader.next = Selection{
            SelectionContext("hello", std::nullopt, std::string("com.x"), std::string("X"), true, false, {}),
            Rect{200, 300, 80, 20}};
    }
    AppControllerEnvironment environment() {
        return AppControllerEnvironment{
            .main = main,
            .background = background,
            .clock = clock,
            .defaults = defaults,
            .log = log,
            .fileEvents = events,
            .parts = parts,
            .screens = screens,
            .alerts = alerts,
            .storeIndex = storeIndex,
            .vault = vault,
            .runtime = nullptr,
            .stagingParent = folder.path() / "staging",
            .requestVaultFlush = {},
            .arguments = {},
            .settingsPendingCheck = {},
            .settingsDownloadRequest = {},
            .settingsSetAside = {},
            .senseStore = nullptr,
            .road = &road,
        };
    }
    void settle() {
        while (background.runAll() + main.runAll() > 0) {
        }
    }
    // Runs the main queue, its fake clock following the real one, until the run has ended.
    void runUntilDelivered() {
        auto last = std::chrono::steady_clock::now();
        while (controller->isRunning) {
            const auto now = std::chrono::steady_clock::now();
            main.advance(now - last);
            last = now;
            std::this_thread::yield();
        }
    }

    TemporaryFolder folder{"velmo-bench-road-"};
    fs::path root = folder.path() / "root";
    Time::FakeClock clock;
    ManualQueue main{clock};
    ManualQueue background{clock};
    MemoryDefaults defaults;
    VelmoLog log{folder.path() / "bench.log", 1 << 20, false};
    Platform::SimFileEvents events;
    RecordingParts parts;
    FixedScreens screens;
    ScriptedAlerts alerts;
    FakeStoreIndex storeIndex;
    KeychainVault vault{std::make_shared<Platform::SimVaultStore>(), log};
    Platform::SimInputSource input;
    Platform::SimPasteboard pasteboard;
    Platform::SimPrimarySelection primary;
    Platform::SimScreens simScreens;
    Platform::SimFrontApplication front;
    Platform::SimKeyEventPoster poster;
    Platform::SimURLOpener opener;
    Platform::SimApplicationFinder applications;
    Platform::SimFileRevealer revealer;
    SelectionMonitor monitor{input, pasteboard, primary, simScreens, main};
    ScriptedReader reader;
    FakeRoadDesktop desktop;
    KeySender keySender{{pasteboard, poster, main, log}};
    BuiltinRunner builtins{{keySender, pasteboard, opener, revealer, [](const std::string&) {}}};
    ExtensionRunner extensionRunner{{opener, applications, keySender, {}, {}, folder.path() / "tmp"}};
    ActionKindRunner runner{{extensionRunner,
                             keySender,
                             main,
                             log,
                             revealer,
                             {{"PATH", "/usr/bin:/bin"}},
                             "/bin/sh",
                             folder.path() / "tmp",
                             std::chrono::seconds(30),
                             ""}};
    SelectionRoadServices road{monitor, reader,    desktop,  front,  pasteboard, applications,
                               opener,  keySender, builtins, runner, nullptr,    nullptr};
    std::unique_ptr<AppController> controller;
};

void BM_ClickOnShellActionToOutputPasted(benchmark::State& state) {
    RoadRig rig;
    for (auto _ : state) {
        state.PauseTiming();
        rig.controller->summonBar();
        rig.settle();
        const auto& items = rig.parts.panel->shown.back();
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
        if (rig.pasteboard.data(0, Platform::PasteboardType::plainText) !=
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
