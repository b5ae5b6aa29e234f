// Sense mode on the selection road over the in-memory desktop: a 2,000-character selection with a
// local suggestion handled from the gesture to the bar shown, against the same selection with
// sense mode off (aim: sense adds at most 2.5 ms median).

#include "Base/Files.h"
#include "Bench/BenchController.h"
#include "Locale/AppLanguage.h"
#include "Locale/Localizer.h"
#include "Platform/Sim/SimSpellChecker.h"
#include "Settings/VelmoPaths.h"
#include "Support/SenseRoadDoubles.h"
#include "Velmo/Controller/SenseSessionRoad.h"

#include <benchmark/benchmark.h>

using namespace velmo;
namespace fs = std::filesystem;

namespace {

struct SenseRig : ManualRoadRig {
    explicit SenseRig(const std::string& senseSettings, const std::string& text)
        : ManualRoadRig("velmo-bench-sense-") {
        // The texts below are judged as a Korean-speaking user's, as in the tests.
        Localizer::shared().setChoice(AppLanguage::ko);
        fs::create_directories(base.root);
        (void)Files::writeAtomically(VelmoPaths::settingsURL(base.root),
                                     R"({"sense": )" + senseSettings + "}");
        start(&sense);
        nextSelection(text);
    }
    // The controller goes before the sense road it uses.
    ~SenseRig() { controller.reset(); }
    void select() {
        controller->selectionEnded(Point{10, 10}, SelectionGesture::drag);
        settle();
    }

    Platform::SimSpellChecker spell;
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
        if (rig.base.parts.panel->shown.empty()) {
            state.SkipWithError("no bar");
            return;
        }
        state.PauseTiming();
        rig.base.parts.panel->shown.clear();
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
