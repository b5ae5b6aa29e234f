// The install road on the main thread: the snippet offer's check for every bar, on a 5,000
// character text that is no snippet (aim: under 0.2 ms) and on a valid snippet, staged and
// discarded (aim: under 20 ms); and the install of a 1 MiB package folder without the question,
// commit and reload included (aim: under 150 ms).

#include "Base/Files.h"
#include "Base/Queue.h"
#include "Base/Text.h"
#include "Platform/Sim/SimFileEvents.h"
#include "Platform/Sim/SimVaultStore.h"
#include "Settings/KeychainVault.h"
#include "Settings/VelmoPaths.h"
#include "Support/ControllerDoubles.h"
#include "Support/TemporaryFolder.h"
#include "Velmo/Controller/AppController.h"

#include <benchmark/benchmark.h>

using namespace velmo;
namespace fs = std::filesystem;

namespace {

struct Yes : InstallConfirmation {
    bool confirm(const InstallQuestion&) override { return true; }
};

struct InstallRig {
    InstallRig() {
        fs::create_directories(root);
        controller = std::make_unique<AppController>(root, SyncEditGate{}, folder.path() / "cloud",
                                                     AppControllerEnvironment{
                                                         .main = main,
                                                         .background = background,
                                                         .clock = Time::systemClock(),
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
                                                         .upkeep = {&yes, nullptr, nullptr, nullptr, nullptr},
                                                     });
        while (background.runAll() + main.runAll() > 0) {
        }
    }
    TemporaryFolder folder{"velmo-bench-"};
    fs::path root = folder.path() / "root";
    ManualQueue main, background;
    Platform::SimFileEvents events;
    MemoryDefaults defaults;
    VelmoLog log{folder.path() / "bench.log", 1 << 20, false};
    RecordingParts parts;
    FixedScreens screens;
    ScriptedAlerts alerts;
    FakeStoreIndex storeIndex;
    KeychainVault vault{std::make_shared<Platform::SimVaultStore>(), log};
    Yes yes;
    std::unique_ptr<AppController> controller;
};

void BM_SnippetOfferPlainText(benchmark::State& state) {
    InstallRig rig;
    std::string text;
    while (text.size() < 5000 * 3)
        text += "Plain notes, e\u0301 and more. ";
    text = Text::graphemePrefix(text, 5000);
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.controller->makeSnippetOffer(text));
}
BENCHMARK(BM_SnippetOfferPlainText)->Unit(benchmark::kMicrosecond);

void BM_SnippetOfferValidSnippet(benchmark::State& state) {
    InstallRig rig;
    const std::string text = "# #durador\nidentifier: kr.velmo.bench.snippet\nname: Snippet\n"
                             "url: https://example.com/{text}\n";
    for (auto _ : state) {
        auto offer = rig.controller->makeSnippetOffer(text);
        if (!offer) state.SkipWithError("no offer");
        benchmark::DoNotOptimize(offer);
    }
}
BENCHMARK(BM_SnippetOfferValidSnippet)->Unit(benchmark::kMillisecond);

void BM_InstallOneMebibytePackage(benchmark::State& state) {
    InstallRig rig;
    const fs::path package = rig.folder.path() / "offer" / "Big.zozuvidozi";
    fs::create_directories(package);
    (void)Files::writeAtomically(package / "Config.yaml",
                                 "identifier: kr.velmo.bench.big\nname: Big\nactions:\n"
                                 "  - title: Open\n    url: https://example.com/{text}\n");
    (void)Files::writeAtomically(package / "data.bin", std::string(1 << 20, 'x'));
    for (auto _ : state) {
        const auto result = rig.controller->installPackage(package, std::nullopt);
        if (result.kind != StoreInstallResult::Kind::installed) state.SkipWithError(result.message.c_str());
    }
}
BENCHMARK(BM_InstallOneMebibytePackage)->Unit(benchmark::kMillisecond);

} // namespace
