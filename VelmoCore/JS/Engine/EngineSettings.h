#pragma once

// How one JavaScript host is set up: the time limits of each kind of call, where the texts its
// scripts print go, the tools its script calls use, and the test hooks of its watchdog.
//
// Thread contract: the limits and the print handler may be read and changed from any thread, each
// under its own lock; the tools and the test hooks are set before the host's first call and never
// changed by the system.

#include "Base/Mutex.h"
#include "JS/Engine/EngineTypes.h"
#include "JS/Engine/ScriptTools.h"

#include <chrono>
#include <functional>
#include <string>

namespace velmo {

class EngineSettings {
public:
    using PrintHandler = std::function<void(const std::string&)>;

    explicit EngineSettings(PrintHandler print) : onPrint_(std::move(print)) {}

    EngineLimits limits() const EXCLUDES(limitsLock_);
    // Applies to calls that start afterwards.
    void setLimits(EngineLimits limits) EXCLUDES(limitsLock_);
    // The limit of each entry into JavaScript in `phase`: the populate limit while populating,
    // else the action limit.
    double limitFor(EnginePhase phase) const;

    PrintHandler onPrint() const EXCLUDES(onPrintLock_);
    // Receives every text the extension's JavaScript prints, on the host queue.
    void setOnPrint(PrintHandler handler) EXCLUDES(onPrintLock_);
    // Hands `text` to the print handler.
    void print(const std::string& text) const;

    // Where script calls find the system's tools; tests hand in stand-ins.
    void setScriptTools(ScriptTools tools) { scriptTools_ = std::move(tools); }
    const ScriptTools& scriptTools() const { return scriptTools_; }

    // Test and diagnostics hooks.
    void setDebugDisableWatchdog(bool disabled) { watchdogDisabled_ = disabled; }
    bool watchdogDisabled() const { return watchdogDisabled_; }
    // What a synchronous call waits beyond its limit before it gives up.
    void setDebugWallClockMargin(std::chrono::nanoseconds margin) { wallClockMargin_ = margin; }
    std::chrono::nanoseconds wallClockMargin() const { return wallClockMargin_; }

private:
    mutable Mutex limitsLock_;
    EngineLimits limits_ GUARDED_BY(limitsLock_);
    mutable Mutex onPrintLock_;
    PrintHandler onPrint_ GUARDED_BY(onPrintLock_);
    ScriptTools scriptTools_;
    bool watchdogDisabled_ = false;
    std::chrono::nanoseconds wallClockMargin_ = std::chrono::seconds(1);
};

} // namespace velmo
