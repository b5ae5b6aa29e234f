// Sense mode on the selection road over the in-memory desktop: a 2,000-character selection with a
// local suggestion handled from the gesture to the bar shown, against the same selection with
// sense mode off (aim: sense adds at most 2.5 ms median); and, for a selection left undecided on
// this computer, the relay's reply handled to the bar of its suggestion (aim: at most 2 ms median).

#include "Base/Files.h"
#include "Bench/BenchController.h"
#include "Locale/AppLanguage.h"
#include "Locale/Localizer.h"
#include "Platform/Sim/SimSpellChecker.h"
#include "Settings/DebugMode.h"
#include "Settings/VelmoPaths.h"
#include "Support/SenseRoadDoubles.h"
#include "VelmoLogic/Controller/SenseSessionRoad.h"

#include <benchmark/benchmark.h>

using namespace velmo;
namespace fs = std::filesystem;

namespace {

struct SenseRig : ManualRoadRig {
    // `relay`, when given, judges instead of the scripted judge.
    SenseRig(const std::string& senseSettings, const std::string& text, SenseJudgeTransport* relay = nullptr)
        : ManualRoadRig("velmo-bench-sense-"), relay(relay) {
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
        controller->selectionRoad().selectionEnded(Point{10, 10}, SelectionGesture::drag);
        settle();
    }

    SenseJudgeTransport* relay;
    Platform::SimSpellChecker spell;
    ScriptedJudge judge{main};
    ScriptedQuestions questions;
    RecordingSummonDot summonDot;
    RecordingFinderDot finderDot;
    RecordingCircles circles;
    SenseSessionRoad sense{SenseSessionServices{.spellChecker = spell,
                                                .judge = relay ? relay : &judge,
                                                .questions = questions,
                                                .summonDot = summonDot,
                                                .finderDot = finderDot,
                                                .circles = circles,
                                                .makeFinder = {},
                                                .finderFlows = {},
                                                .cases = nullptr,
                                                .timeZone = [] { return std::string("UTC"); },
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

// A relay that keeps the session's ask; `reply` then hands it the reply body, read as the relay
// client reads it on the main thread.
struct HeldRelay : SenseJudgeTransport {
    std::function<void()> ask(const SenseState&, const SenseQuestionMap&, Done next) override {
        done = std::move(next);
        return [this] { done = nullptr; };
    }
    std::optional<Time::SystemTime> pausedUntil() const override { return std::nullopt; }
    bool reply(const std::string& body) {
        auto answer = std::exchange(done, nullptr);
        if (!answer) return false;
        answer(SenseAnswers::parse(body));
        return true;
    }
    Done done;
};

void BM_RelayReplyToBarShown(benchmark::State& state) {
    HeldRelay relay;
    SenseRig rig(R"({"enabled": true, "basicBar": false, "intentCircles": false, "consent": "granted"})",
                 "10분 뒤에 알려줘", &relay);
    (void)rig.base.defaults.set(DebugMode::sendKespKey, JSONValue(true));
    const std::string reply =
        R"({"answers":{"act":{"probability":0.95},"action":{"choice":"do:search",)"
        R"("probabilities":{"do:search":0.95}}},"usage":{"input_tokens":420,"output_tokens":12}})";
    for (auto _ : state) {
        state.PauseTiming();
        rig.base.parts.panel->shown.clear();
        // Each round starts unlearned: suggestions shown and never taken would otherwise teach the
        // session to keep quiet about this selection.
        rig.controller->senseLearning = SenseLearning{};
        rig.select();
        state.ResumeTiming();
        if (!relay.reply(reply)) {
            state.SkipWithError("the relay was not asked");
            return;
        }
        if (rig.base.parts.panel->shown.empty()) {
            state.SkipWithError("no bar");
            return;
        }
    }
}
BENCHMARK(BM_RelayReplyToBarShown)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
