/*
 * Each double keeps its calls in public fields that a test reads afterwards, and answers from
 * fields the test fills beforehand. The surfaces draw nothing: they append what they are shown and
 * count the hides. The judge is the one double with timing, as its reply travels over the task
 * queue it is given, so a test moves that queue to let an answer arrive.
 */
#pragma once

// Recording doubles of the sense surfaces, scripted consent questions and a scripted judge.

#include "Base/Queue.h"
#include "VelmoLogic/Controller/SensePorts.h"

#include <memory>
#include <vector>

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
        // The latest handler stays here after a hide, so a test plays a tap by calling it with a
        // string. It is empty until the first show.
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
    void orderOut() override { ++orderOuts; }
    SenseFinderModel state;
    std::vector<Rect> anchors;
    int themes = 0;
    int orderOuts = 0;
};

struct ScriptedQuestions : SenseConsentQuestions {
    bool askRelayConsent() override {
        ++relayAsks;
        return allowRelay;
    }
    std::optional<bool> askAssistantConsent() override {
        ++assistantAsks;
        return allowAssistant;
    }
    bool allowRelay = true;
    // Nothing: the assistant cannot run and nothing is asked.
    std::optional<bool> allowAssistant = false;
    int relayAsks = 0;
    int assistantAsks = 0;
};

// A judge that answers after `delay` on the main queue, or fails at once without `answers`; or,
// with `through` set, one that records each ask and hands it on to that transport.
struct ScriptedJudge : SenseJudgeTransport {
    explicit ScriptedJudge(TaskQueue& main) : main(main) {}
    std::function<void()> ask(const SenseState& state, const SenseQuestionMap& questions,
                              Done done) override {
        asked.push_back({state, questions});
        // Here the other transport's own cancel function goes back to the caller, so such a cancel
        // does not count in `cancels`.
        if (through) return through->ask(state, questions, std::move(done));
        auto cancelled = std::make_shared<bool>(false);
        if (!answers) {
            // The failure is posted, not called from inside `ask`, so the caller has its cancel
            // function before `done` runs.
            main.async([done] { done(std::nullopt); });
        } else {
            // The reply and the delay are taken at the ask; changing `answers` later does not
            // alter a reply under way.
            main.asyncAfter(delay, [done, cancelled, reply = *answers] {
                if (!*cancelled) done(reply);
            });
        }
        // Cancelling answers with nothing at once. The shared flag then keeps the delayed reply
        // from calling `done` a second time.
        return [this, cancelled, done] {
            ++cancels;
            *cancelled = true;
            done(std::nullopt);
        };
    }
    std::optional<Time::SystemTime> pausedUntil() const override {
        return through ? through->pausedUntil() : paused;
    }
    TaskQueue& main;
    // Not owned: the transport must live as long as asks go through it.
    SenseJudgeTransport* through = nullptr;
    std::optional<SenseAnswers> answers;
    std::chrono::milliseconds delay{300};
    std::optional<Time::SystemTime> paused;
    std::vector<std::pair<SenseState, SenseQuestionMap>> asked;
    int cancels = 0;
};

} // namespace velmo
