#pragma once

// What the sense road reaches of the controller it serves: the program's parts beside it, the shared
// state and the services the road drives.
//
// Thread contract: main thread only. The controller attaches its host to the road when it is made
// and detaches it before it goes.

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
#include "VelmoLogic/Controller/AppState.h"
#include "VelmoLogic/Controller/BarClicks.h"
#include "VelmoLogic/Controller/ControllerPorts.h"
#include "VelmoLogic/Controller/DataRootPort.h"
#include "VelmoLogic/Controller/RoadPorts.h"
#include "VelmoLogic/Controller/RunDirector.h"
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
    // Opens the process-wide case store on the first call, with its rules and the habits learned
    // in place; none, or null from it: nothing learned is kept.
    std::function<SenseStore*()> openStore;
    // The keys and the front application of the selection road; none without one.
    KeySender* keys = nullptr;
    Platform::FrontApplication* front = nullptr;

    SenseStore* store() const { return openStore ? openStore() : nullptr; }
};

// What the sense road reaches of the controller it serves: the shared state (the settings, the
// token and the record of the shown selection, the recents) and the services it drives directly.
// Every reference lives as long as the controller.
struct SenseRoadHost {
    SenseRoadDesk desk;
    AppState& state;
    // The bar, what its buttons do and the runs of extension actions.
    BarPresenter& bar;
    BarClicks& clicks;
    RunDirector& runs;
    // What sense mode learns and logs.
    SenseLearning& learning;
    SenseLog& decisionLog;
    // The maker's flows behind the sense finder.
    MakerFlows& maker;
    // Debug mode, its trace and its window.
    SenseDebugMode& debug;

    const VelmoSettings& settings() const { return state.dataRoot().settings(); }
};

} // namespace velmo
