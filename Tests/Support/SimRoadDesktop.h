#pragma once

// The selection road's desktop in memory: the selection watch over a simulated input source, a
// scripted reader, the sim pasteboard, key poster, URL opener and front application (application
// 4242, "com.x"), and the real key sender, built-in runner and runner by kind with /bin/sh. The
// tests' road fixture and the controller benchmarks both run on it.

#include "Actions/ActionKindRunner.h"
#include "Actions/BuiltinRunner.h"
#include "Actions/ExtensionRunner.h"
#include "Actions/KeySender.h"
#include "Platform/Sim/SimAccessibility.h"
#include "Platform/Sim/SimApplicationFinder.h"
#include "Platform/Sim/SimFileRevealer.h"
#include "Platform/Sim/SimFrontApplication.h"
#include "Platform/Sim/SimInputSource.h"
#include "Platform/Sim/SimKeyEventPoster.h"
#include "Platform/Sim/SimPasteboard.h"
#include "Platform/Sim/SimPrimarySelection.h"
#include "Platform/Sim/SimScreens.h"
#include "Platform/Sim/SimURLOpener.h"
#include "Support/RoadDoubles.h"
#include "VelmoLogic/Controller/AppController.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace velmo {

struct SimRoadDesktop {
    // `queue` is the main queue; runs and their scripts use `scratch`.
    SimRoadDesktop(TaskQueue& queue, VelmoLog& log, const std::filesystem::path& scratch)
        : monitor(input, pasteboard, primary, simScreens, queue),
          keySender({pasteboard, poster, queue, log, front, accessibility}),
          extensionRunner({opener, applications, keySender, {}, {}, scratch}),
          runner({extensionRunner,
                  keySender,
                  queue,
                  log,
                  revealer,
                  {{"PATH", "/usr/bin:/bin"}},
                  "/bin/sh",
                  scratch,
                  std::chrono::seconds(30),
                  ""}) {
        front.setFront(Platform::RunningApplication{4242, "com.x", "X", false});
        poster.setFrontProcessIdentifier(4242);
    }
    // The road over this desktop; `sense` none: sense mode switched off.
    SelectionRoadServices services(SenseRoad* sense) {
        return SelectionRoadServices{monitor, reader,    desktop,  front,  pasteboard, applications,
                                     opener,  keySender, builtins, runner, sense,      nullptr};
    }

    Platform::SimInputSource input;
    Platform::SimPasteboard pasteboard;
    Platform::SimPrimarySelection primary;
    Platform::SimScreens simScreens;
    Platform::SimFrontApplication front;
    Platform::SimKeyEventPoster poster;
    Platform::SimAccessibility accessibility;
    Platform::SimURLOpener opener;
    Platform::SimApplicationFinder applications;
    Platform::SimFileRevealer revealer;
    SelectionMonitor monitor;
    ScriptedReader reader;
    FakeRoadDesktop desktop;
    KeySender keySender;
    BuiltinRunner builtins{{keySender, pasteboard, opener, revealer, [](const std::string&) {}}};
    ExtensionRunner extensionRunner;
    ActionKindRunner runner;
};

} // namespace velmo
