// Sense mode on the selection road over the in-memory desktop: a 2,000-character selection with a
// local suggestion handled from the gesture to the bar shown, against the same selection with
// sense mode off (aim: sense adds at most 2.5 ms median).

#include "Actions/ActionKindRunner.h"
#include "Actions/BuiltinRunner.h"
#include "Actions/ExtensionRunner.h"
#include "Actions/KeySender.h"
#include "Base/Files.h"
#include "Base/Queue.h"
#include "Locale/AppLanguage.h"
#include "Locale/Localizer.h"
#include "Platform/Sim/SimApplicationFinder.h"
#include "Platform/Sim/SimFileEvents.h"
#include "Platform/Sim/SimFileRevealer.h"
#include "Platform/Sim/SimFrontApplication.h"
#include "Platform/Sim/SimInputSource.h"
#include "Platform/Sim/SimKeyEventPoster.h"
#include "Platform/Sim/SimPasteboard.h"
#include "Platform/Sim/SimPrimarySelection.h"
#include "Platform/Sim/SimScreens.h"
#include "Platform/Sim/SimSpellChecker.h"
#include "Platform/Sim/SimURLOpener.h"
#include "Platform/Sim/SimVaultStore.h"
#include "Settings/KeychainVault.h"
#include "Settings/VelmoPaths.h"
#include "Support/ControllerDoubles.h"
#include "Support/RoadDoubles.h"
#include "Support/SenseRoadDoubles.h"
#include "Support/TemporaryFolder.h"
#include "Velmo/Controller/AppController.h"
#include "Velmo/Controller/SenseSessionRoad.h"

#include <benchmark/benchmark.h>

using namespace velmo;
namespace fs = std::filesystem;

namespace {

struct SenseRig {
    explicit SenseRig(const std::string& senseSettings, const std::string& text) {
        // The texts below are judged as a Korean-speaking user's, as in the tests.
        Localizer::shared().setChoice(AppLanguage::ko);
        fs::create_directories(root);
        (void)Files::writeAtomically(VelmoPaths::settingsURL(root), R"({"sense": )" + senseSettings + "}");
        front.setFront(Platform::RunningApplication{4242, "com.x", "X", false});
        controller =
            std::make_unique<AppController>(root, SyncEditGate{}, folder.path() / "cloud", environment());
        settle();
        reader.next = Selection{
            SelectionContext(text, std::nullopt, std::string("com.x"), std::string("X"), true, false, {}),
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
    void select() {
        controller->selectionEnded(Point{10, 10}, SelectionGesture::drag);
        settle();
    }

    TemporaryFolder folder{"velmo-bench-sense-"};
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
    Platform::SimSpellChecker spell;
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
    ScriptedJudge judge{main};
    ScriptedQuestions questions;
    RecordingSummonDot summonDot;
    RecordingFinderDot finderDot;
    RecordingCircles circles;
    SenseSessionRoad sense{SenseSessionServices{.spellChecker = spell,
                                                .judge = &judge,
                                                .questions = questions,
                                                .summonDot = summonDot,
                                                .finderDot = finderDot,
                                                .circles = circles,
                                                .makeFinder = {},
                                                .finderFlows = {},
                                                .cases = nullptr,
                                                .timeZone = "UTC",
                                                .appVersion = "1.0"}};
    SelectionRoadServices road{monitor, reader,    desktop,  front,  pasteboard, applications,
                               opener,  keySender, builtins, runner, &sense,     nullptr};
    std::unique_ptr<AppController> controller;
};

// A link of 2,000 characters: certain to be opened, and the link action matches it.
std::string longLink() {
    std::string text = "https://example.com/";
    text.append(2000 - text.size(), 'a');
    return text;
}

void BM_SelectionToBarShown(benchmark::State& state) {
    const bool senseOn = state.range(0) != 0;
    SenseRig rig(senseOn ? R"({"enabled": true, "basicBar": false, "intentCircles": false})"
                         : R"({"enabled": false})",
                 longLink());
    for (auto _ : state) {
        rig.select();
        if (rig.parts.panel->shown.empty()) {
            state.SkipWithError("no bar");
            return;
        }
        state.PauseTiming();
        rig.parts.panel->shown.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SelectionToBarShown)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("sense")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
