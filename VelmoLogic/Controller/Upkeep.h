#pragma once

// The controller's upkeep: the health of extensions whose script environment hung (paused, and
// reloaded in the background at most once per five minutes each), the pasteboard watch with the
// automatic copy of a dragged selection and its undo, and the focus-paste offer of a click into an
// empty field.
//
// Thread contract: main thread only. Delayed steps and background reloads come back to the main
// queue and do nothing once the upkeep is gone.

#include "Actions/ActionItem.h"
#include "Actions/KeySender.h"
#include "Actions/PasteboardSnapshot.h"
#include "Actions/RecoveryThrottle.h"
#include "Base/Geometry.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "Base/VelmoLog.h"
#include "Capture/AutoCopyPolicy.h"
#include "Capture/SmartCopy.h"
#include "Extension/JSInvocation.h"
#include "Library/LoadedExtension.h"
#include "Platform/FrontApplication.h"
#include "Platform/Pasteboard.h"
#include "Selection/SelectionContext.h"
#include "VelmoLogic/Controller/AppState.h"
#include "VelmoLogic/Controller/ControllerPorts.h"
#include "VelmoLogic/Controller/DataRootPort.h"
#include "VelmoLogic/Controller/RoadPorts.h"
#include "VelmoLogic/Controller/UpkeepPorts.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmo {

class Upkeep {
public:
    // The desktop beside the selection road: the front application, the pasteboard and the keys.
    struct Road {
        Platform::FrontApplication& front;
        Platform::Pasteboard& pasteboard;
        KeySender& keySender;
    };
    // Every reference must outlive the upkeep.
    struct Environment {
        TaskQueue& main;
        TaskQueue& background;
        const Time::Clock& clock;
        VelmoLog& log;
        PointerScreens& screens;
        SenseNoticePort& notice;
        // The bar, under which the automatic copy's notice hangs.
        const BarPresenter& panel;
        // Without it nothing is copied, watched or offered at a click.
        std::optional<Road> road;
        UpkeepServices upkeep;
    };
    Upkeep(Environment environment, AppState& state);
    ~Upkeep();
    Upkeep(const Upkeep&) = delete;
    Upkeep& operator=(const Upkeep&) = delete;

    // --- Extension health (ExtensionHealth.cpp) ---------------------------------------------------
    JSInvocation invocationInput(const ExtensionPackage& package, const ActionMatch& match,
                                 const SelectionContext& context) const;
    void pauseExtension(const std::string& identifier);
    void pauseHungExtensions();
    const std::set<std::string>& unhealthyExtensions() const { return unhealthyExtensions_; }
    bool isPaused(const std::string& identifier) const { return unhealthyExtensions_.count(identifier) != 0; }
    // A new load brings fresh environments: nothing is paused any more.
    void forgetPaused() { unhealthyExtensions_.clear(); }
    // Another data root: no pause, retry or throttle of the old one is kept.
    void resetHealth();
    const std::set<std::string>& retryScheduled() const { return retryScheduled_; }

    // --- The pasteboard watch and the automatic copy (AutoCopy.cpp) ---------------------------------
    void startClipboardWatch();
    void noteOwnPasteboardWrite(bool own);
    // Another program changed the pasteboard: the count is read and the change noted as the user's.
    void notePasteboardChange();
    // `factsSensitive`: what the sense facts of the selection said, when they were found.
    void scheduleAutoCopy(const std::string& text, std::optional<bool> factsSensitive,
                          Time::Nanoseconds endedAt, Time::Nanoseconds barShownAt);
    void cancelAutoCopy();
    void autoCopy(const std::string& text, bool sensitive);
    struct CopyUndo {
        Time::Nanoseconds copiedAt = 0;
        std::int64_t countAfterCopy = 0;
        PasteboardSnapshot replaced;
    };
    void undoAutoCopy(const CopyUndo& undo);
    bool autoCopyPending() const { return autoCopyTask_.valid(); }

    // --- A click into a text field (FocusPaste.cpp) -------------------------------------------------
    // The bar with the one Paste button a click at `point` (screen coordinates) is offered: the
    // action, its match and the empty selection it runs on, and the rectangle the bar stands by.
    struct PasteOffer {
        ActionItem item;
        ActionMatch match;
        SelectionContext context;
        Rect rect;
    };
    // None when the rule refuses the offer; every refusal is silent.
    std::optional<PasteOffer> focusPasteOffer(Point point, bool optionClick);

private:
    struct Life {
        Upkeep* upkeep;
    };
    // Runs `body` on the main queue after `delay` while the upkeep exists.
    TaskHandle later(std::chrono::nanoseconds delay, std::function<void(Upkeep&)> body);
    void cancel(TaskHandle& task);
    Road& road() { return *env_.road; }
    void logLine(const std::string& message, const std::string& source);
    void scheduleExtensionRecovery(const std::string& identifier);
    void scheduleRecoveryRetry(const std::string& identifier);
    void autoCopyDue(std::string text, bool sensitive, AutoCopyPolicy::Ticket ticket);

    Environment env_;
    AppState& state_;
    DataRootPort& data_;
    std::shared_ptr<Life> life_;
    std::set<std::string> unhealthyExtensions_;
    RecoveryThrottle recoveryThrottle_{std::chrono::seconds(300)};
    std::set<std::string> retryScheduled_;
    SmartCopy::Tracker clipTracker_;
    bool clipWatching_ = false;
    TaskHandle autoCopyTask_;
    std::uint64_t autoCopySerial_ = 0;
};

} // namespace velmo
