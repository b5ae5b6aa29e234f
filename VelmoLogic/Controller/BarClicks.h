#pragma once

// The bar's buttons and what a click on one does: built-ins run here (a cut confirmed by the
// clipboard, a search, spelling guesses), extension actions go on to a run; submenus, the list of
// search choices and the action lists that extensions fill at the moment of a selection; the
// notices under the bar.
//
// Thread contract: main thread only. Lists filled in the background and delayed answers come back
// to the main queue and do nothing once the clicks are gone or the selection moved on.

#include "Actions/ActionItem.h"
#include "Actions/BuiltinRunner.h"
#include "Actions/DynamicPopulation.h"
#include "Actions/DynamicReleasePolicy.h"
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

// What the clicks need of the rest of the controller beyond the shared state.
class BarClickHost {
public:
    virtual ~BarClickHost() = default;
    // The user chose an action for a selection (the sense mode learns from it).
    virtual void recordPick(const std::string& id, const SelectionContext& context) = 0;
    // A spelling guess chosen from the bar.
    virtual void applySpellingFix(const std::string& guess, bool fromSense,
                                  const SelectionContext& context) = 0;
    // The maker, asked for a new search extension for the selection.
    virtual void openSearchMaker(const SelectionContext& context) = 0;
    // The summon dot's rectangle while the selection is shown by the dot alone.
    virtual std::optional<Rect> summonRect() const = 0;
};

class BarClicks {
public:
    // The desktop of the selection road that clicks reach.
    struct Road {
        RoadDesktop& desktop;
        SelectionSource& reader;
        BuiltinRunner& builtins;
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
        RunDirector& runs;
        // Without it no button does anything that needs the desktop.
        std::optional<Road> road;
    };
    BarClicks(Environment environment, AppState& state, BarClickHost& host);
    ~BarClicks();
    BarClicks(const BarClicks&) = delete;
    BarClicks& operator=(const BarClicks&) = delete;

    // --- Buttons and clicks ------------------------------------------------------------------------
    BarItem makeBarItem(const ActionItem& item, const ActionMatch& match, const SelectionContext& context,
                        bool fromSense);
    void itemClicked(const ActionItem& item, const ActionMatch& match, const SelectionContext& context,
                     bool fromSense);
    void showActionSubmenu(const ActionItem& item, const ActionMatch& match, const SelectionContext& context);
    void runBuiltinAction(BuiltinKind kind, const SelectionContext& context, bool fromSense);
    // The bar's Cut: the application's cut, confirmed by what the clipboard holds afterwards.
    void cutAndConfirm(const SelectionContext& context);
    std::vector<BarItem> searchChoices(const SelectionContext& context);
    void pickSearchChoice(const SearchChoice& choice, const SelectionContext& context);
    void searchAndNotify(const BuiltinRunResult& result, SearchEngine engine);
    void runSearchChoiceAction(const std::string& extensionID, const SelectionContext& context);
    // Rebuilds a shown list of search choices after the extensions or the settings changed.
    void refreshSearchChoices();

    // --- Notices under the bar ---------------------------------------------------------------------
    void showCopyNotice(bool late);
    void showFailureNotice(const std::string& reason);
    // A notice under the visible bar and its selection (else the summon dot, else the pointer).
    void showNoticeBelowBar(const std::string& text, bool atPointer, std::chrono::milliseconds shownFor,
                            const std::string& symbol = "doc.on.doc.fill");
    Rect barNoticeAnchor() const;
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

    Environment env_;
    AppState& state_;
    DataRootPort& data_;
    BarClickHost& host_;
    std::shared_ptr<Life> life_;
    DynamicReleasePolicy releasePolicy_;
    // Finishes when the latest release of dynamic state has; releases run one after another, and a
    // filling waits a bounded time for the pending one. Null before the first release.
    std::shared_ptr<TaskCompletion> releaseTask_;
    std::optional<SelectionContext> searchListContext_;
    std::uint64_t submenuSerial_ = 0;
};

} // namespace velmo
