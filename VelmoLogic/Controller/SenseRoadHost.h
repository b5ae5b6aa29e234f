#pragma once

// What the sense road needs of the controller it serves, as one narrow port the controller
// implements.
//
// Thread contract: main thread only. The controller attaches itself to the road when it is made
// and detaches itself before it goes.

#include "Actions/ActionItem.h"
#include "Actions/BuiltinRunner.h"
#include "Actions/KeySender.h"
#include "Base/Defaults.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Platform/FrontApplication.h"
#include "Sense/Session/SenseLog.h"
#include "Sense/Session/SenseRelay.h"
#include "Sense/Store/SenseLearning.h"
#include "VelmoLogic/Controller/ControllerPorts.h"
#include "VelmoLogic/Controller/DataRootPort.h"
#include "VelmoLogic/Controller/RoadPorts.h"
#include "VelmoLogic/Controller/SenseTexts.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

class MakerFlows;
class SenseDebugMode;
class SenseStore;

// The program's parts beside the controller that the sense road uses.
struct SenseRoadDesk {
    TaskQueue& main;
    const Time::Clock& clock;
    DefaultsStore& defaults;
    StoreIndexSource& storeIndex;
    PointerScreens& screens;
    SenseNoticePort& notice;
    // The process-wide case store; none: nothing learned is kept.
    SenseStore* store = nullptr;
    // The keys and the front application of the selection road; none without one.
    KeySender* keys = nullptr;
    Platform::FrontApplication* front = nullptr;
};

class SenseRoadHost {
public:
    virtual ~SenseRoadHost() = default;
    virtual SenseRoadDesk desk() = 0;
    // The settings and extensions in effect, an edit of the settings, and the news of one.
    virtual const VelmoSettings& settings() const = 0;
    virtual const std::vector<LoadedExtension>& extensions() const = 0;
    virtual bool saveSettings(const VelmoSettings& edited) = 0;
    virtual void notifySettingsChanged() = 0;
    // The token of the selection the bar stands for, and a new one for a changed context.
    virtual std::int64_t contextToken() const = 0;
    virtual void noteContextChange(const std::string& reason) = 0;

    // The selection's sense state the selection road sets: the level it shows at, its whole bar
    // and the rectangle and look its bar or summon dot stands by.
    virtual SenseLevel senseDisplay() const = 0;
    virtual void setSenseDisplay(SenseLevel level) = 0;
    virtual const std::vector<BarItem>& senseFullItems() const = 0;
    virtual const std::optional<std::pair<Rect, BarAppearance>>& senseSummon() const = 0;

    // The bar and what its buttons do.
    virtual BarPresenter& bar() = 0;
    virtual BarItem makeBarItem(const ActionItem& item, const ActionMatch& match,
                                const SelectionContext& context, bool fromSense) = 0;
    virtual void runItem(const ActionItem& item, const ActionMatch& match, const SelectionContext& context,
                         bool fromSense) = 0;
    virtual void runBuiltinAction(BuiltinKind kind, const SelectionContext& context, bool fromSense) = 0;
    // Puts the text on the clipboard as plain text and says so under the bar.
    virtual void copyText(const std::string& text) = 0;

    // What sense mode learns and logs.
    virtual SenseLearning& learning() = 0;
    virtual SenseLog& decisionLog() = 0;
    virtual const SenseRecents& senseRecents() const = 0;
    // Remembers the action as picked in the application and stores the recents.
    virtual void recordRecent(const std::string& actionID, const std::optional<std::string>& app) = 0;
    // The maker's flows behind the sense finder.
    virtual MakerFlows& maker() = 0;

    // Debug mode, its trace and its window.
    virtual SenseDebugMode& senseDebug() = 0;
};

} // namespace velmo
