#pragma once

// The road from a finished selection gesture (or the hot key) to the bar beside the selection: the
// selection watch and its callbacks, the one show task a newer gesture supersedes, the reading of
// the selection, its dynamic actions, the sense mode's first decision and the bar itself, recorded
// in the shared state as the shown selection; the Paste bar of a click into a text field and the
// bar a run asks for again; the dismissals that tear the bar down again, and the bar's own edits of
// the settings (an action disabled or dragged into another place, a filler removed).
//
// While a gesture settles, the road has the reader read what it can without effects; the handling
// at the settle's end hands that read over, which stands only while no input came since (a key, a
// scroll or the program's own keys may change what is selected or where), and the reader takes it
// only while the front application and what the read stood on are unchanged. Whatever supersedes
// the show task drops it. The hot key reads at once.
//
// Thread contract: main thread only. Delayed steps come back to the main queue and do nothing once
// the road is gone or a newer gesture took over.

#include "Actions/ActionItem.h"
#include "Base/Geometry.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Platform/FrontApplication.h"
#include "Selection/SelectionContext.h"
#include "Sense/Display/SenseDisplay.h"
#include "Settings/VelmoSettings.h"
#include "VelmoLogic/Controller/AppState.h"
#include "VelmoLogic/Controller/BarClicks.h"
#include "VelmoLogic/Controller/ControllerPorts.h"
#include "VelmoLogic/Controller/DataRootPort.h"
#include "VelmoLogic/Controller/Installs.h"
#include "VelmoLogic/Controller/RoadPorts.h"
#include "VelmoLogic/Controller/RunDirector.h"
#include "VelmoLogic/Controller/SelectionMonitor.h"
#include "VelmoLogic/Controller/SenseDebugMode.h"
#include "VelmoLogic/Controller/Upkeep.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

class SelectionRoad {
public:
    // The desktop the road watches and reads.
    struct Road {
        SelectionMonitor& monitor;
        SelectionSource& reader;
        RoadDesktop& desktop;
        Platform::FrontApplication& front;
        // Without it every selection takes the road of sense mode switched off.
        SenseRoad* sense = nullptr;
    };
    // Every reference must outlive the road.
    struct Environment {
        TaskQueue& main;
        const Time::Clock& clock;
        PointerScreens& screens;
        BarPresenter& panel;
        Upkeep& upkeep;
        Installs& installs;
        BarClicks& clicks;
        // Where the context changes are told.
        RunDirector& runs;
        SenseDebugMode& debug;
        // Without it the road watches no selections.
        std::optional<Road> road;
    };
    // The road writes the shared state's record of the shown selection, and summons the bar when a
    // run asks for it.
    SelectionRoad(Environment environment, AppState& state);
    ~SelectionRoad();
    SelectionRoad(const SelectionRoad&) = delete;
    SelectionRoad& operator=(const SelectionRoad&) = delete;

    // --- Entry, dismissal, summon --------------------------------------------------------------------
    // Trust, the selection watch, its callbacks and the activation observer; true once watching.
    // Safe to call again and again: the watch and the observer start once.
    bool startMonitoring(bool prompt);
    // A selection gesture ended (point in screen coordinates, where the gesture ended).
    void selectionEnded(std::optional<Point> point, std::optional<SelectionGesture> gesture);
    // The gesture's end is due soon: what can be read without effects is read now.
    void selectionSettling(std::optional<Point> point, SelectionGesture gesture);
    // A press (with its screen point), a scroll or a key that hides the bar.
    void dismissForClickOutside(std::optional<Point> point);
    void dismissForAppActivation();
    // The hot key: the bar for the current selection of the front application.
    void summonBar();
    // A click at `point` (screen coordinates) into a text field: the bar with the one Paste button
    // when the upkeep offers it, shown as a new selection.
    void offerFocusPaste(Point point, bool optionClick);
    // Switches the program on or off through the settings (the menu's switch); false when the
    // settings refused the edit. Switching off hides the bar.
    bool setEnabled(bool enabled);
    bool pressStartedOnSelf() const { return pressStartedOnSelf_; }
    int activationObservers() const { return activationObservers_; }
    // The level a selection shows at first (sense mode's first decision).
    static SenseLevel initialLevel(const SenseSettings& sense, std::optional<SelectionGesture> gesture,
                                   bool optionHeld, const std::optional<std::string>& appBundleID,
                                   const SenseFirstLook& look);

    // --- The bar's own edits ---------------------------------------------------------------------------
    bool disableActionFromBar(const std::string& id);
    bool removeFillerFromOrder(const std::string& id);
    bool handleReorder(const std::string& id, const std::vector<std::string>& visibleAfterMove);
    bool knowsAction(const std::string& id) const;

private:
    struct Life {
        SelectionRoad* road;
    };
    // What was read while a gesture settled, and the count of input events it holds for.
    struct HeldRead {
        std::optional<Point> point;
        SelectionGesture gesture;
        std::uint64_t inputEvents = 0;
        SelectionReadAhead read;
    };
    Road& road() { return *env_.road; }
    void cancelShowTask() {
        ++showSerial_;
        readAhead_.reset();
    }
    // The application is one the user keeps the program away from.
    bool excluded(const std::optional<Platform::RunningApplication>& front) const;
    void handleSelection(std::optional<Point> point, std::optional<SelectionGesture> gesture,
                         Time::Nanoseconds instant, std::uint64_t serial, std::optional<HeldRead> ahead);
    void readAndShow(std::optional<Point> point, std::optional<SelectionGesture> gesture,
                     Time::Nanoseconds instant, std::uint64_t serial, std::optional<HeldRead> ahead);
    void decideAndShow(const Selection& selection, std::vector<ActionItem> dynamic,
                       std::optional<SelectionGesture> gesture, Time::Nanoseconds instant,
                       std::uint64_t serial);
    void setBarCallbacks();
    // The automatic copy of a drag and the snippet card, once a new bar was handled.
    void afterBarShown(const std::string& text, std::optional<bool> factsSensitive,
                       std::optional<SelectionGesture> gesture, Time::Nanoseconds instant,
                       std::uint64_t serial);
    bool editBarSetting(const std::string& id, const std::function<void(VelmoSettings&)>& edit);

    Environment env_;
    AppState& state_;
    DataRootPort& data_;
    std::shared_ptr<Life> life_;
    Signal::Token barAsked_;
    bool pressStartedOnSelf_ = false;
    // The one show task: a handling goes on only while this still holds its own number.
    std::uint64_t showSerial_ = 0;
    // The read of the gesture settling now.
    std::optional<HeldRead> readAhead_;
    int activationObservers_ = 0;
};

} // namespace velmo
