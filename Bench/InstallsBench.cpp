// The install road on the main thread: the snippet offer's check for every bar, on a 5,000
// character text that is no snippet (aim: under 0.2 ms) and on a valid snippet, staged and
// discarded (aim: under 20 ms); and the install of a 1 MiB package folder without the question,
// commit and reload included (aim: under 150 ms).

#include "Base/Files.h"
#include "Base/Queue.h"
#include "Base/Text.h"
#include "Bench/BenchController.h"
#include "Platform/Sim/SimFileEvents.h"
#include "Settings/VelmoPaths.h"

#include <benchmark/benchmark.h>

using namespace velmo;
namespace fs = std::filesystem;

namespace {

struct Yes : InstallConfirmation {
    bool confirm(const InstallQuestion&) override { return true; }
};

struct InstallRig {
    InstallRig() {
        fs::create_directories(base.root);
        controller = base.make(nullptr, {&yes, nullptr, nullptr, nullptr});
        while (background.runAll() + main.runAll() > 0) {
        }
    }
    ManualQueue main, background;
    Platform::SimFileEvents events;
    BenchControllerEnvironment base{main, background, Time::systemClock(), events};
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
        benchmark::DoNotOptimize(rig.controller->installs().makeSnippetOffer(text));
}
BENCHMARK(BM_SnippetOfferPlainText)->Unit(benchmark::kMicrosecond);

void BM_SnippetOfferValidSnippet(benchmark::State& state) {
    InstallRig rig;
    const std::string text = "# #durador\nidentifier: kr.velmo.bench.snippet\nname: Snippet\n"
                             "url: https://example.com/{text}\n";
    for (auto _ : state) {
        auto offer = rig.controller->installs().makeSnippetOffer(text);
        if (!offer) state.SkipWithError("no offer");
        benchmark::DoNotOptimize(offer);
    }
}
BENCHMARK(BM_SnippetOfferValidSnippet)->Unit(benchmark::kMillisecond);

void BM_InstallOneMebibytePackage(benchmark::State& state) {
    InstallRig rig;
    const fs::path package = rig.base.folder.path() / "offer" / "Big.zozuvidozi";
    fs::create_directories(package);
    (void)Files::writeAtomically(package / "Config.yaml",
                                 "identifier: kr.velmo.bench.big\nname: Big\nactions:\n"
                                 "  - title: Open\n    url: https://example.com/{text}\n");
    (void)Files::writeAtomically(package / "data.bin", std::string(1 << 20, 'x'));
    for (auto _ : state) {
        const auto result = rig.controller->installs().installPackage(package, std::nullopt);
        if (result.kind != StoreInstallResult::Kind::installed) state.SkipWithError(result.message.c_str());
    }
}
BENCHMARK(BM_InstallOneMebibytePackage)->Unit(benchmark::kMillisecond);

} // namespace
