#pragma once

// The selection road with the real sense road over recording sense surfaces, a scripted judge and
// scripted consent questions, a case recorder in the private data folder and, on request, a case
// store there too. Time runs on the fixture's manual queue and fake clock.

#include "Platform/Sim/SimSpellChecker.h"
#include "Sense/SenseEvidenceEngine.h"
#include "Sense/SenseSignalWeights.h"
#include "Settings/DebugMode.h"
#include "Support/RoadFixture.h"
#include "Velmo/Controller/SenseSessionRoad.h"

namespace velmo {

struct RecordingSummonDot : SummonDotPort {
    void show(const Rect& selection, const Rect&) override { shown.push_back(selection); }
    void hide() override { ++hides; }
    std::vector<Rect> shown;
    int hides = 0;
};

struct RecordingFinderDot : FinderDotPort {
    void show(FinderDotPlacement placement) override { shown.push_back(std::move(placement)); }
    void hide() override { ++hides; }
    void setBadge(bool value) override { badge = value; }
    std::optional<Rect> avoidFrame() const override { return frame; }
    std::vector<FinderDotPlacement> shown;
    int hides = 0;
    std::optional<bool> badge;
    std::optional<Rect> frame;
};

struct RecordingCircles : IntentCirclesPort {
    void show(std::vector<IntentCircleSpec> specs, IntentCircleLayout, BarAppearance::Theme, bool,
              std::function<void(const std::string&)> onTap) override {
        shown.push_back(std::move(specs));
        tap = std::move(onTap);
    }
    void hide(bool) override { ++hides; }
    std::vector<Rect> visibleFrames() const override { return frames; }
    std::vector<Rect> avoidFrames() const override { return frames; }
    std::vector<std::vector<IntentCircleSpec>> shown;
    std::function<void(const std::string&)> tap;
    std::vector<Rect> frames;
    int hides = 0;
};

struct RecordingFinder : SenseFinderPort {
    SenseFinderModel& model() override { return state; }
    void showNear(const Rect& anchor) override { anchors.push_back(anchor); }
    void applyTheme(BarAppearance::Theme, bool) override { ++themes; }
    SenseFinderModel state;
    std::vector<Rect> anchors;
    int themes = 0;
};

struct ScriptedQuestions : SenseConsentQuestions {
    bool askRelayConsent() override {
        ++relayAsks;
        return allowRelay;
    }
    bool askAssistantConsent() override {
        ++assistantAsks;
        return allowAssistant;
    }
    bool allowRelay = true;
    bool allowAssistant = false;
    int relayAsks = 0;
    int assistantAsks = 0;
};

// A judge that answers after `delay` on the main queue, or fails at once without `answers`.
struct ScriptedJudge : SenseJudgeTransport {
    explicit ScriptedJudge(TaskQueue& main) : main(main) {}
    std::function<void()> ask(const SenseState& state, const SenseQuestionMap& questions,
                              Done done) override {
        asked.push_back({state, questions});
        auto cancelled = std::make_shared<bool>(false);
        if (!answers) {
            main.async([done] { done(std::nullopt); });
        } else {
            main.asyncAfter(delay, [done, cancelled, reply = *answers] {
                if (!*cancelled) done(reply);
            });
        }
        return [this, cancelled, done] {
            ++cancels;
            *cancelled = true;
            done(std::nullopt);
        };
    }
    std::optional<Time::SystemTime> pausedUntil() const override { return paused; }
    TaskQueue& main;
    std::optional<SenseAnswers> answers;
    std::chrono::milliseconds delay{300};
    std::optional<Time::SystemTime> paused;
    std::vector<std::pair<SenseState, SenseQuestionMap>> asked;
    int cancels = 0;
};

class SenseRoadFixture : public RoadFixture {
protected:
    SenseRoadFixture() {
        road.sense = &sense_;
        senseStore = store;
    }
    ~SenseRoadFixture() override {
        controller.reset();
        if (cases) cases->flush();
    }

    // The controller with sense mode on (and `extra` members in its settings' "sense" object).
    AppController& makeSense(const std::string& extra = "", bool debug = true) {
        if (debug) arguments.push_back(DebugMode::launchArgument);
        writeFile(VelmoPaths::settingsURL(local),
                  R"({"sense": {"enabled": true)" + (extra.empty() ? "" : ", " + extra) + "}}");
        return makeRoad();
    }
    // A selection ended by a drag, handled to the end of its session's local stages.
    void select(const std::string& text, bool editable = true) {
        reader.next = selection(text, editable);
        controller->selectionEnded(Point{10, 10}, SelectionGesture::drag);
        settle();
    }
    SelectionContext context(const std::string& text, bool editable = true) const {
        return selection(text, editable).context;
    }
    SenseSessionRoad::DecisionResult decide(const std::string& text,
                                            const SenseSessionRoad::Matches& matches = {}) {
        std::optional<SenseSessionRoad::DecisionResult> out;
        road_().decideSense(context(text), SenseFacts::analyze(text, clock.now()), matches,
                            [&out](SenseSessionRoad::DecisionResult result) { out = std::move(result); });
        settle();
        // A judge that was asked answers within its budget.
        if (!out) main.advance(std::chrono::seconds(1));
        EXPECT_TRUE(out.has_value());
        return out.value_or(SenseSessionRoad::DecisionResult{});
    }
    SenseSessionRoad& road_() { return sense_; }
    const std::vector<std::string>& trace() const { return controller->senseTrace(); }

    Platform::SimSpellChecker spell;
    ScriptedJudge judge{main};
    ScriptedQuestions questions;
    RecordingSummonDot summonDot;
    RecordingFinderDot finderDot;
    RecordingCircles circles;
    RecordingFinder* finderPanel = nullptr;
    std::vector<std::string> flows;
    std::shared_ptr<SenseStore> store = std::make_shared<SenseStore>(
        folder.path() / "debug" / "sense.db", SenseEvidenceEngine::shared(), SenseStore::defaultMaxCases,
        &SenseSignalWeights::shared(), [this] { return clock.now(); });
    std::shared_ptr<SenseCaseRecorder> cases =
        std::make_shared<SenseCaseRecorder>(folder.path() / "debug", store, SenseEvidenceEngine::shared());

private:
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
                            [this](SenseFinderModel&, const StoreEntry& entry) {
                                flows.push_back("install " + entry.shortcode);
                            },
                        .make = [this](SenseFinderModel&, const std::string& want,
                                       const std::string&) { flows.push_back("make " + want); },
                        .makeSearch = {},
                        .installSnippet = {},
                        .login = {},
                        .close = {}},
        .cases = cases,
        .timeZone = "UTC",
        .appVersion = "1.0",
    }};
};

} // namespace velmo
