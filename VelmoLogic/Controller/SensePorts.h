#pragma once

// What the sense session needs of the floating sense surfaces (the summon dot, the finder dot, the
// intent circles, the finder panel), of the modal consent questions and of the judging relay, as
// narrow interfaces: the program binds its panels and the relay client; tests give recording
// doubles. All are used on the main thread only.

#include "Bar/BarAppearance.h"
#include "Base/Geometry.h"
#include "Base/Time.h"
#include "Sense/Classifier/SenseIntentReport.h"
#include "Sense/Display/IntentCircleLayout.h"
#include "Sense/Session/SenseAnswers.h"
#include "Sense/Session/SenseQuestions.h"
#include "Sense/Session/SenseState.h"
#include "Store/StoreEntry.h"
#include "VelmoLogic/Controller/SenseFinderModel.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// The small dot beside a quiet selection; a tap (or hover) runs `onSummon`.
class SummonDotPort {
public:
    virtual ~SummonDotPort() = default;
    // Places the dot beside `selection` inside `visible` and shows it; it hides itself later.
    virtual void show(const Rect& selection, const Rect& visible) = 0;
    // Cancels the pending hide and takes the dot away if it shows.
    virtual void hide() = 0;
    std::function<void()> onSummon;
};

// Whether circles are shown beside the bar and where: what the finder dot's tip keeps clear of.
struct CircleTipContext {
    bool noneShown = true;
    std::vector<Rect> frames;
};

// Where the finder dot goes: following the bar, or beside a rectangle of its own.
struct FinderDotPlacement {
    bool followBar = false;
    std::optional<Rect> standalone;
    BarAppearance appearance;
    std::function<void()> onTap;
    std::function<CircleTipContext()> tipContext;
};

// The dot that leads to the sense finder. Once shown it keeps its place beside the bar it follows
// (or its own rectangle) by repositioning itself every 0.05 s until it is hidden.
class FinderDotPort {
public:
    virtual ~FinderDotPort() = default;
    // Resets the dot's look and shows it as placed.
    virtual void show(FinderDotPlacement placement) = 0;
    virtual void hide() = 0;
    // The badge drawn on the dot when circles are laid out away from it.
    virtual void setBadge(bool badge) = 0;
    // The dot's frame inset by 10 points while it shows.
    virtual std::optional<Rect> avoidFrame() const = 0;
};

// One intent circle as the presenter draws it.
struct IntentCircleSpec {
    std::string id;
    std::string symbol;
    std::string name;
    std::string hint;
    std::string tip;
    SenseCertainty certainty = SenseCertainty::candidate;
    bool installed = false;
    friend bool operator==(const IntentCircleSpec&, const IntentCircleSpec&) = default;

    // The circle of intent `id`: installed when an action of the bar serves it, named `action` in
    // its hint and tip; otherwise it offers to find one.
    static IntentCircleSpec forIntent(const std::string& id, const std::optional<std::string>& action,
                                      SenseCertainty certainty);
};

// The circles around the bar.
class IntentCirclesPort {
public:
    virtual ~IntentCirclesPort() = default;
    virtual void show(std::vector<IntentCircleSpec> specs, IntentCircleLayout layout,
                      BarAppearance::Theme theme, bool colorTiles,
                      std::function<void(const std::string& intentID)> onTap) = 0;
    virtual void hide(bool animated) = 0;
    // The finder dot's frame, which the circles keep clear of.
    std::function<std::optional<Rect>()> plusFrame;
    virtual std::vector<Rect> visibleFrames() const = 0;
    virtual std::vector<Rect> avoidFrames() const = 0;
};

// The floating finder: store extensions for an intent, other intents, one's own wish.
class SenseFinderPort {
public:
    virtual ~SenseFinderPort() = default;
    virtual SenseFinderModel& model() = 0;
    virtual void showNear(const Rect& anchor) = 0;
    virtual void applyTheme(BarAppearance::Theme theme, bool colorTiles) = 0;
    // Hides the finder; it keeps its model for the next opening.
    virtual void orderOut() = 0;
};

// The modal questions of sense mode. Each blocks until answered.
class SenseConsentQuestions {
public:
    virtual ~SenseConsentQuestions() = default;
    // May selections be sent to the remote judge? True on Allow.
    virtual bool askRelayConsent() = 0;
    // May the assistant help with selections? True on Allow; nothing, unasked, while the
    // assistant cannot run.
    virtual std::optional<bool> askAssistantConsent() = 0;
};

// The remote judge as the session asks it.
class SenseJudgeTransport {
public:
    virtual ~SenseJudgeTransport() = default;
    using Done = std::function<void(std::optional<SenseAnswers>)>;
    // Asks once; `done` runs on the main queue with the answers, or nothing for any failure. The
    // returned function cancels the exchange (its `done` then gets nothing).
    virtual std::function<void()> ask(const SenseState& state, const SenseQuestionMap& questions,
                                      Done done) = 0;
    // The end of the pause after the relay said "too many requests".
    virtual std::optional<Time::SystemTime> pausedUntil() const = 0;
};

// The work the finder's buttons start, which belongs to the install and maker flows.
struct SenseFinderFlows {
    std::function<void(SenseFinderModel&, const StoreEntry&)> installStoreEntry;
    std::function<void(SenseFinderModel&, const std::string& wantID, const std::string& wantName)> make;
    std::function<void(SenseFinderModel&)> makeSearch;
    std::function<void(SenseFinderModel&)> installSnippet;
    std::function<void(SenseFinderModel&)> login;
    // Orders the finder out and brings the application that was in front back.
    std::function<void()> close;
};

// The intent of a search extension made from the finder.
inline constexpr const char* searchExtensionIntent = "lookup";

} // namespace velmo
