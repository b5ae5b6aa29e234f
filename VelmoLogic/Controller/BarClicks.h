#pragma once

// The bar's buttons and what a click on one does: the pick joins the application's recents and is
// told to sense mode, built-ins run here (a cut confirmed by the clipboard, a search, spelling
// guesses and the fix a chosen one pastes), extension actions go on to a run; submenus, the list of
// search choices and the action lists that extensions fill at the moment of a selection; the
// notices under the bar. The clicks are the bar the runs show their submenus and notices in.
//
// Thread contract: main thread only. Lists filled in the background and delayed answers come back
// to the main queue and do nothing once the clicks are gone or the selection moved on.

#include "Actions/ActionItem.h"
#include "Actions/BuiltinRunner.h"
#include "Actions/DynamicPopulation.h"
#include "Actions/DynamicReleasePolicy.h"
#include "Actions/KeySender.h"
#include "Actions/SearchChoices.h"
#include "Base/Defaults.h"
#include "Base/Geometry.h"
#include "Base/Queue.h"
#include "Selection/SelectionContext.h"
#include "VelmoLogic/Controller/AppState.h"
#include "VelmoLogic/Controller/ControllerPorts.h"
#include "VelmoLogic/Controller/DataRootPort.h"
#include "VelmoLogic/Controller/RoadPorts.h"
#include "VelmoLogic/Controller/RunDirector.h"
#include "VelmoLogic/Controller/Upkeep.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

class BarClicks : public RunBar {
public:
    // The desktop of the selection road that clicks reach.
    struct Road {
        RoadDesktop& desktop;
        SelectionSource& reader;
        BuiltinRunner& builtins;
        KeySender& keySender;
        // The sense mode, which learns of the user's picks and shows the fixed notice; none: the
        // picks are only kept as recents.
        SenseRoad* sense = nullptr;
        // Where dynamic action lists are gathered; none means the standard machinery.
        const PopulationMachinery* population = nullptr;
    };
    // Every reference must outlive the clicks.
    struct Environment {
        TaskQueue& main;
        TaskQueue& background;
        DefaultsStore& defaults;
        PointerScreens& screens;
        StoreIndexSource& storeIndex;
        BarPresenter& panel;
        SenseNoticePort& notice;
        Upkeep& upkeep;
        // Where extension actions run; the clicks are its bar from when they are made until they go.
        RunDirector& runs;
        // Without it no button does anything that needs the desktop.
        std::optional<Road> road;
    };
    BarClicks(Environment environment, AppState& state);
    ~BarClicks() override;
    BarClicks(const BarClicks&) = delete;
    BarClicks& operator=(const BarClicks&) = delete;

    // --- Buttons and clicks ------------------------------------------------------------------------
    BarItem makeBarItem(const ActionItem& item, const ActionMatch& match, const SelectionContext& context,
                        bool fromSense);
    void itemClicked(const ActionItem& item, const ActionMatch& match, const SelectionContext& context,
                     bool fromSense);
    void showActionSubmenu(const ActionItem& item, const ActionMatch& match,
                           const SelectionContext& context) override;
    void runBuiltinAction(BuiltinKind kind, const SelectionContext& context, bool fromSense);
    // A spelling guess chosen from the bar: pasted (the pasteboard restored afterwards), the bar
    // closed with success and, for a sense suggestion that changes the selected text, the fixed
    // notice.
    void applySpellingFix(const std::string& guess, bool fromSense, const SelectionContext& context);
    // The bar's Cut: the application's cut, confirmed by what the clipboard holds afterwards.
    void cutAndConfirm(const SelectionContext& context);
    std::vector<BarItem> searchChoices(const SelectionContext& context);
    void pickSearchChoice(const SearchChoice& choice, const SelectionContext& context);
    void searchAndNotify(const BuiltinRunResult& result, SearchEngine engine);
    void runSearchChoiceAction(const std::string& extensionID, const SelectionContext& context);
    // Rebuilds a shown list of search choices after the extensions or the settings changed.
    void refreshSearchChoices();

    // --- Notices under the bar ---------------------------------------------------------------------
    void showCopyNotice(bool late) override;
    void showFailureNotice(const std::string& reason) override;
    // A notice under the visible bar and its selection (else the summon dot, else the pointer).
    void showNoticeBelowBar(const std::string& text, bool atPointer, std::chrono::milliseconds shownFor,
                            const std::string& symbol = "doc.on.doc.fill");
    // The mark and the close; a failure with a reason also leaves the reason in a notice under the
    // bar, as the mark alone lasts a moment.
    void feedbackAndClose(bool failed, const std::optional<std::string>& reason = std::nullopt);

    // --- Dynamic actions -----------------------------------------------------------------------------
    void populateDynamicActions(const SelectionContext& context,
                                std::function<void(std::vector<ActionItem>)> done);
    // The bar closed: release what dynamic lists left in the scripts.
    void scheduleDynamicRelease();
    // Dynamic action lists being filled and whether any were since the last release.
    DynamicReleasePolicy& releasePolicy() { return releasePolicy_; }
    const DynamicReleasePolicy& releasePolicy() const { return releasePolicy_; }

private:
    struct Life {
        BarClicks* clicks;
    };
    Road& road() { return *env_.road; }
    // Opens the entries that match the selection as a list with a Back control; none: failure.
    void openSubmenu(const std::vector<ActionItem>& items, const SelectionContext& context);
    // The user chose an action for a selection: the sense mode learns of it and it joins the
    // application's recents.
    void recordPick(const std::string& id, const SelectionContext& context);
    void openSearchMaker(const SelectionContext& context);

    Environment env_;
    AppState& state_;
    DataRootPort& data_;
    std::shared_ptr<Life> life_;
    DynamicReleasePolicy releasePolicy_;
    // Finishes when the latest release of dynamic state has; releases run one after another, and a
    // filling waits a bounded time for the pending one. Null before the first release.
    std::shared_ptr<TaskCompletion> releaseTask_;
    std::optional<SelectionContext> searchListContext_;
    std::uint64_t submenuSerial_ = 0;
};

} // namespace velmo
