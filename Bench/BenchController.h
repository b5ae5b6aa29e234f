#pragma once

// What the controller's benchmarks run a controller in: a private data root, in-memory defaults and
// vault, a log file, the recording parts and alerts of the tests, and on request the selection
// road over the tests' in-memory desktop. Queues, clock and file
// events are the benchmark's own; `ManualRoadRig` puts everything on manual queues and a fake
// clock.

#include "Base/Queue.h"
#include "Platform/Sim/SimFileEvents.h"
#include "Platform/Sim/SimVaultStore.h"
#include "Settings/KeychainVault.h"
#include "Support/ControllerDoubles.h"
#include "Support/SimRoadDesktop.h"
#include "Support/TemporaryFolder.h"
#include "VelmoLogic/Controller/AppController.h"

#include <filesystem>
#include <memory>
#include <string>

namespace velmo {

// The controller's surroundings apart from its queues, clock and file events.
struct BenchControllerEnvironment {
    BenchControllerEnvironment(TaskQueue& main, TaskQueue& background, const Time::Clock& clock,
                               Platform::FileEvents& events, const std::string& prefix = "velmo-bench-")
        : main(main), background(background), clock(clock), events(events), folder(prefix) {}

    AppControllerEnvironment environment(SelectionRoadServices* road = nullptr, UpkeepServices upkeep = {}) {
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
            .road = road,
            .upkeep = upkeep,
        };
    }
    // A controller over the data root `root`.
    std::unique_ptr<AppController> make(SelectionRoadServices* road = nullptr, UpkeepServices upkeep = {}) {
        return std::make_unique<AppController>(root, SyncEditGate{}, folder.path() / "cloud",
                                               environment(road, upkeep));
    }

    TaskQueue& main;
    TaskQueue& background;
    const Time::Clock& clock;
    Platform::FileEvents& events;
    TemporaryFolder folder;
    std::filesystem::path root = folder.path() / "root";
    MemoryDefaults defaults;
    VelmoLog log{folder.path() / "bench.log", 1 << 20, false};
    RecordingParts parts;
    FixedScreens screens;
    ScriptedAlerts alerts;
    FakeStoreIndex storeIndex;
    KeychainVault vault{std::make_shared<Platform::SimVaultStore>(), log};
};

// A controller with its selection road, all on manual queues over a fake clock.
struct ManualRoadRig {
    explicit ManualRoadRig(const std::string& prefix) : base(main, background, clock, events, prefix) {}

    // Makes the controller (sense mode through `sense`, none: off) and runs what it queued.
    AppController& start(SenseRoad* sense = nullptr) {
        road.sense = sense;
        controller = base.make(&road);
        settle();
        return *controller;
    }
    void settle() {
        while (background.runAll() + main.runAll() > 0) {
        }
    }
    // The selection the reader gives next: `text` in application "com.x".
    void nextSelection(const std::string& text) {
        desk.reader.next = Selection{
            SelectionContext(text, std::nullopt, std::string("com.x"), std::string("X"), true, false, {}),
            Rect{200, 300, 80, 20}};
    }

    Time::FakeClock clock;
    ManualQueue main{clock};
    ManualQueue background{clock};
    Platform::SimFileEvents events;
    BenchControllerEnvironment base;
    SimRoadDesktop desk{main, base.log, base.folder.path() / "tmp"};
    SelectionRoadServices road = desk.services(nullptr);
    std::unique_ptr<AppController> controller;
};

} // namespace velmo
