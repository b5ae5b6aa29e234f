#pragma once

// Sense mode's debug mode: whether it is on (the stored switch or the launch argument), the
// numbered trace of the decision under way, the debug window with its greeting and the lines of
// each decision, and the status menu's switch with the notice at the pointer that confirms it.
//
// Thread contract: main thread only. The observer of the switch hops to the main queue and holds
// the debug mode weakly: once it is gone a change does nothing.

#include "Base/Defaults.h"
#include "Base/Notifications.h"
#include "Base/Queue.h"
#include "Base/Time.h"
#include "VelmoLogic/Controller/AppState.h"
#include "VelmoLogic/Controller/ControllerPorts.h"
#include "VelmoLogic/Controller/SenseTexts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmo {

class SenseDebugMode {
public:
    // Every reference must outlive the debug mode.
    struct Environment {
        TaskQueue& main;
        const Time::Clock& clock;
        DefaultsStore& defaults;
        PointerScreens& screens;
        SenseNoticePort& notice;
        // The process's launch arguments (for "--debug-sense").
        std::vector<std::string> arguments;
    };
    // `state` gives the settings and the context token the window's lines stand for.
    SenseDebugMode(Environment environment, std::unique_ptr<SenseDebugWindowPort> window,
                   const AppState& state);
    ~SenseDebugMode();
    SenseDebugMode(const SenseDebugMode&) = delete;
    SenseDebugMode& operator=(const SenseDebugMode&) = delete;

    bool enabled() const;
    // Keeps a line of the current decision's trace while debug mode is on.
    void trace(const std::string& line);
    void clearTrace() { trace_.clear(); }
    const std::vector<std::string>& traceLines() const { return trace_; }
    // The lines the window shows last and the context token they stand for (-1: none).
    const std::vector<std::string>& lastLines() const { return lastLines_; }
    std::int64_t lastToken() const { return lastToken_; }

    void showGreeting();
    // Follows the stored switch from now on; observing again adds no second observer.
    void observe(NotificationCenter& center);
    // The switch changed: on greets, off closes the window and forgets the trace.
    void changed();
    void toggle(NotificationCenter& center);
    void showPointerNotice(const std::string& text, const std::string& symbol);
    // What a notice at the pointer hangs below: a point 40 points above the pointer, so that the
    // notice's top edge is 34 points above it, centred on it.
    static Rect pointerNoticeAnchor(Point mouse);
    void updateWindow(const std::vector<std::string>& lines);
    // Shows the current trace framed by the closing lines of a presented decision.
    void logOutcome(const SenseTexts::Outcome& outcome);

private:
    Environment env_;
    std::unique_ptr<SenseDebugWindowPort> window_;
    const AppState& state_;
    std::shared_ptr<SenseDebugMode*> self_;
    std::vector<std::string> trace_;
    std::vector<std::string> lastLines_;
    std::int64_t lastToken_ = -1;
    bool wasOn_ = false;
    std::vector<NotificationCenter::Token> observers_;
};

} // namespace velmo
