/*
 * A test calls `makeSense` first, which writes the settings and builds the controller, and then
 * drives it with `select`, or puts one text straight to the road's decision stage with `decide`.
 * The doubles are members that the road's services refer to, so a test scripts them before a step
 * and reads them after it. Finder buttons pass through a recording layer before they reach any
 * bound action. The case store and the recorder share the fake clock's folder and read their
 * collaborators through callbacks, at the time of use.
 */
#pragma once

// The selection road with the real sense road over recording sense surfaces, a scripted judge and
// scripted consent questions, a case recorder in the private data folder and, on request, a case
// store there too. Time runs on the fixture's manual queue and fake clock.

#include "Platform/Sim/SimSpellChecker.h"
#include "Sense/Classifier/SenseSignalWeights.h"
#include "Sense/Facts/SenseEvidenceEngine.h"
#include "Settings/DebugMode.h"
#include "Support/RoadFixture.h"
#include "Support/SenseRoadDoubles.h"
#include "VelmoLogic/Controller/SenseSessionRoad.h"

namespace velmo {

class SenseRoadFixture : public RoadFixture {
protected:
    SenseRoadFixture() {
        // Both are put in place before `makeRoad` runs, so the controller is built with this road.
        road.sense = &sense_;
        senseStore = store;
    }
    ~SenseRoadFixture() override {
        // The controller goes first: it uses `sense_` and the doubles, which are destroyed before
        // the base class's own members. The flush follows, when the controller can add no more
        // cases and the recorder still exists.
        controller.reset();
        if (cases) cases->flush();
    }

    // The controller with sense mode on (and `extra` members in its settings' "sense" object).
    AppController& makeSense(const std::string& extra = "", bool debug = true) {
        // The launch argument and the settings file must both be there before `makeRoad` builds
        // the controller. `extra` is bare members without braces or a leading comma: `"a": 1`
        // gives {"sense": {"enabled": true, "a": 1}}, and an empty one leaves the comma out.
        if (debug) arguments.push_back(DebugMode::launchArgument);
        writeFile(VelmoPaths::settingsURL(local),
                  R"({"sense": {"enabled": true)" + (extra.empty() ? "" : ", " + extra) + "}}");
        return makeRoad();
    }
    // A selection ended by a drag, handled to the end of its session's local stages.
    void select(const std::string& text, bool editable = true) {
        // The reader must hold the selection before the gesture ends, as the handling of that
        // gesture reads it. The controller must have been made.
        reader.next = selection(text, editable);
        controller->selectionRoad().selectionEnded(Point{10, 10}, SelectionGesture::drag);
        settle();
    }
    SelectionContext context(const std::string& text, bool editable = true) const {
        return selection(text, editable).context;
    }
    SenseSessionRoad::DecisionResult decide(const std::string& text,
                                            const SenseSessionRoad::Matches& matches = {}) {
        // The callback fills this local, either during `settle` or when the clock is moved on. The
        // scripted judge's default delay of 300 ms falls within the one second given; a longer
        // delay must stay under it too.
        std::optional<SenseSessionRoad::DecisionResult> out;
        road_().decision().decide(
            context(text), SenseFacts::analyze(text, clock.now()), matches,
            [&out](SenseSessionRoad::DecisionResult result) { out = std::move(result); });
        settle();
        // A judge that was asked answers within its budget.
        if (!out) main.advance(std::chrono::seconds(1));
        // A missing decision fails the test but does not stop it: the caller gets a default result
        // instead of reading an empty optional.
        EXPECT_TRUE(out.has_value());
        return out.value_or(SenseSessionRoad::DecisionResult{});
    }
    SenseSessionRoad& road_() { return sense_; }
    const std::vector<std::string>& trace() const { return controller->senseDebug().traceLines(); }

    Platform::SimSpellChecker spell;
    ScriptedJudge judge{main};
    ScriptedQuestions questions;
    RecordingSummonDot summonDot;
    RecordingFinderDot finderDot;
    RecordingCircles circles;
    // Owned by whoever asked for the finder; this points to the latest one made, and is null until
    // the first.
    RecordingFinder* finderPanel = nullptr;
    // The finder's buttons are recorded in `flows` and then handed to `finderActions` (empty
    // unless a test binds the controller's).
    std::vector<std::string> flows;
    SenseFinderFlows finderActions;
    // The database lies in the same "debug" folder that the recorder below gets, and its time
    // comes from the fake clock.
    std::shared_ptr<SenseStore> store = std::make_shared<SenseStore>(
        folder.path() / "debug" / "sense.db", SenseEvidenceEngine::shared(), SenseStore::defaultMaxCases,
        &SenseSignalWeights::shared(), [this] { return clock.now(); });
    std::shared_ptr<SenseCaseRecorder> cases = std::make_shared<SenseCaseRecorder>(
        folder.path() / "debug", [this] { return lazySenseStore.opened(); },
        []() -> std::shared_ptr<SenseRuleEngine> { return SenseEvidenceEngine::shared(); });

private:
    // Declared after the doubles, `cases` and the rest, because its initializer binds references
    // to them and copies `cases`: they must be constructed before it and destroyed after it.
    SenseSessionRoad sense_{SenseSessionServices{
        .spellChecker = spell,
        .judge = &judge,
        .questions = questions,
        .summonDot = summonDot,
        .finderDot = finderDot,
        .circles = circles,
        .makeFinder =
            [this] {
                auto made = std::make_unique<RecordingFinder>();
                finderPanel = made.get();
                return made;
            },
        .finderFlows = {.installStoreEntry =
                            [this](SenseFinderModel& model, const StoreEntry& entry) {
                                // Recorded before the action runs, so the order in `flows` is that
                                // of the presses even if an action triggers another flow. A
                                // shortcode "abc" is noted as "install abc".
                                flows.push_back("install " + entry.shortcode);
                                if (finderActions.installStoreEntry)
                                    finderActions.installStoreEntry(model, entry);
                            },
                        .make =
                            [this](SenseFinderModel& model, const std::string& want,
                                   const std::string& name) {
                                // The note holds `want` alone; `name` reaches the bound action but
                                // not the record.
                                flows.push_back("make " + want);
                                if (finderActions.make) finderActions.make(model, want, name);
                            },
                        .makeSearch =
                            [this](SenseFinderModel& model) {
                                flows.push_back("makeSearch");
                                if (finderActions.makeSearch) finderActions.makeSearch(model);
                            },
                        .installSnippet =
                            [this](SenseFinderModel& model) {
                                flows.push_back("installSnippet");
                                if (finderActions.installSnippet) finderActions.installSnippet(model);
                            },
                        .login =
                            [this](SenseFinderModel& model) {
                                flows.push_back("login");
                                if (finderActions.login) finderActions.login(model);
                            },
                        .close =
                            [this] {
                                flows.push_back("close");
                                if (finderActions.close) finderActions.close();
                            }},
        .cases = cases,
        .timeZone = [] { return std::string("UTC"); },
        .appVersion = "1.0",
    }};
};

} // namespace velmo
