#pragma once

// The runs of extension actions and the delivery of their effects: a click starts at most one run
// per bar (asking for a missing application or opening the action's submenu instead where that is
// due), the step before a run, the run itself on the runner by kind, and the effects of its outcome
// and those a running script asks for: cut down to what is still safe once the user has moved on,
// logged, and applied strictly in order. A step that did not happen (an opening the desktop
// refused, paste keys not posted, a copy that never came) turns the run's success into a failure.
// A run from a sense suggestion that pastes a text other than the one selected shows the fixed
// notice. The director also raises the shared context token, logging the changes while a run is
// under way.
//
// Thread contract: main thread only. Runs report back on the main queue; what comes back once the
// director is gone does nothing (a script waiting for its effects learns they were not applied).

#include "Actions/ActionItem.h"
#include "Actions/ActionKindRunner.h"
#include "Actions/KeySender.h"
#include "Base/Queue.h"
#include "Base/VelmoLog.h"
#include "Extension/ActionOutcome.h"
#include "Platform/ApplicationFinder.h"
#include "Platform/FrontApplication.h"
#include "Platform/Pasteboard.h"
#include "Platform/URLOpener.h"
#include "Selection/SelectionContext.h"
#include "VelmoLogic/Controller/AppState.h"
#include "VelmoLogic/Controller/DataRootPort.h"
#include "VelmoLogic/Controller/RoadPorts.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

class KeychainVault;

// What the runs show in the bar: the action's list of alternates and the notices under the bar. The
// bar's clicks give it.
class RunBar {
public:
    virtual ~RunBar() = default;
    // Opens the action's list of alternates in the bar.
    virtual void showActionSubmenu(const ActionItem& item, const ActionMatch& match,
                                   const SelectionContext& context) = 0;
    // A notice under the bar: a run's failure with its reason; the text left on the clipboard
    // (`late`: for a selection the user has already left).
    virtual void showFailureNotice(const std::string& reason) = 0;
    virtual void showCopyNotice(bool late) = 0;
};

class RunDirector {
public:
    // The desktop of the selection road that runs reach.
    struct Road {
        Platform::FrontApplication& front;
        Platform::Pasteboard& pasteboard;
        Platform::ApplicationFinder& applications;
        Platform::URLOpener& opener;
        KeySender& keySender;
        SelectionSource& reader;
        RoadDesktop& desktop;
        ActionKindRunner& runner;
        // The sense mode, which shows the fixed notice when a run from its suggestion pasted a text
        // other than the one selected; none: no notice.
        SenseRoad* sense = nullptr;
    };
    // Every reference must outlive the director.
    struct Environment {
        TaskQueue& main;
        VelmoLog& log;
        KeychainVault& vault;
        BarPresenter& panel;
        // Without it no click starts a run.
        std::optional<Road> road;
    };
    RunDirector(Environment environment, AppState& state);
    ~RunDirector();
    RunDirector(const RunDirector&) = delete;
    RunDirector& operator=(const RunDirector&) = delete;

    // The bar the runs show their submenus and notices in, from when it is made until it goes (the
    // bar's clicks attach themselves); without one nothing is shown there.
    void setBar(RunBar* bar) { bar_ = bar; }
    // Called when an extension's options must be filled in, or an effect asks for its settings.
    std::function<void(const std::string& extensionID)> onNeedsSettings;

    // The bar stands for another selection from now on, for `reason`: the shared state's context
    // token is raised, and the change is logged while a run is under way.
    void noteContextChange(const std::string& reason);

    // --- Starting a run (ActionRuns.cpp) -----------------------------------------------------------
    // A click on an extension action's button; ignored while a run of this same bar is under way.
    void runItem(const ActionItem& item, const ActionMatch& match, const SelectionContext& context,
                 bool fromSense);
    // An extension action is running; the token of the selection its latest run began in.
    bool isRunning() const { return running_; }
    std::int64_t runningToken() const { return runningToken_; }

    // --- Effects (EffectDelivery.cpp) ----------------------------------------------------------------
    // What a run began with.
    struct RunStart {
        std::int64_t token = 0;
        std::int32_t frontPID = 0;
        ExtensionAction action;
        std::string extensionID;
        ActionMatch match;
        SelectionContext context;
    };
    // The end of a run: its outcome turned into effects, those still safe applied, the run over.
    void deliverOutcome(const ActionOutcome& outcome, const RunStart& run, std::function<void()> done);
    // Effects a running script asks for; `done` learns whether all of them were applied.
    void deliverBridgeEffects(std::vector<AfterEffect> effects, std::function<bool()> isCancelled,
                              std::int64_t token, bool stayVisible, std::int32_t frontPID,
                              std::function<void(bool)> done);
    void applyEffects(std::vector<AfterEffect> effects, bool stayVisible, std::int64_t token,
                      std::int32_t frontPID, bool contextChanged, std::function<bool()> isCancelled,
                      std::function<void(bool)> done);
    // The tap on a result text in the bar.
    void pasteResultText(const std::string& text, std::int64_t token);
    // The pasteboard holding `text` alone.
    void writePlainText(const std::string& text);

private:
    struct Life {
        RunDirector* director;
    };
    struct EffectRun;
    Road& road() { return *env_.road; }
    std::int32_t frontPID() const;
    void startRun(const ActionItem& item, const ExtensionPackage& package, const ExtensionAction& action,
                  const ActionMatch& match, const SelectionContext& context, std::uint64_t modifiers);
    void performBeforeStep(BeforeStep step, std::function<void()> done);
    // False when the paste keys could not be posted.
    bool pastePlainNow();
    std::vector<AfterEffect> gateAndLog(const std::vector<AfterEffect>& planned, std::int64_t token,
                                        std::int32_t frontPID, bool& dropped);
    void applyFrom(std::shared_ptr<EffectRun> run);
    void logLine(const std::string& message, const std::string& source);
    void needsSettings(const std::string& extensionID);
    // A run of the selection of `token` pasted `text`: a pending fix of a sense suggestion that
    // changed the text shows the fixed notice.
    void pasted(std::int64_t token, const std::string& text);

    Environment env_;
    AppState& state_;
    DataRootPort& data_;
    RunBar* bar_ = nullptr;
    std::shared_ptr<Life> life_;
    bool running_ = false;
    std::int64_t runningToken_ = 0;
    // The first effect of a run that failed (an opening the desktop refused, paste keys not
    // posted), by the run's token: the run then ends with a failure whatever its script answers.
    std::optional<std::pair<std::int64_t, std::string>> runFailure_;
};

} // namespace velmo
