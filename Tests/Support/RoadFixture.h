#pragma once

// A controller with its selection road over the in-memory desktop: the selection watch over a
// simulated input source, a scripted reader, the pasteboard, key poster, URL opener and front
// application of the sim backends, the real key sender, built-in runner and runner by kind, and a
// recording sense mode. Everything runs on the fixture's manual main queue and fake clock.

#include "Actions/ActionKindRunner.h"
#include "Actions/BuiltinRunner.h"
#include "Actions/ExtensionRunner.h"
#include "Actions/KeySender.h"
#include "Platform/Sim/SimApplicationFinder.h"
#include "Platform/Sim/SimFileRevealer.h"
#include "Platform/Sim/SimFrontApplication.h"
#include "Platform/Sim/SimInputSource.h"
#include "Platform/Sim/SimKeyEventPoster.h"
#include "Platform/Sim/SimPasteboard.h"
#include "Platform/Sim/SimPrimarySelection.h"
#include "Platform/Sim/SimScreens.h"
#include "Platform/Sim/SimURLOpener.h"
#include "Support/ControllerFixture.h"
#include "Support/RoadDoubles.h"

#include <thread>

namespace velmo {

class RoadFixture : public ControllerFixture {
protected:
    RoadFixture() {
        screens.mouse = {900, 900};
        front.setFront(Platform::RunningApplication{4242, "com.x", "X", false});
        poster.setFrontProcessIdentifier(4242);
    }

    AppController& makeRoad() {
        auto& app = makeLocal();
        settle();
        return app;
    }
    AppControllerEnvironment environment() {
        auto base = ControllerFixture::environment();
        base.road = &road;
        return base;
    }
    AppController& makeLocal() {
        controller = std::make_unique<AppController>(local, SyncEditGate{}, cloud, environment());
        controller->onSettingsChanged = [this] { hooks.push_back("settings"); };
        controller->onNeedsSettings = [this](const std::string& id) {
            hooks.push_back("needsSettings " + id);
        };
        return *controller;
    }
    RecordingPanel& panel() { return *parts.panel; }

    static Selection selection(const std::string& text, bool editable = true,
                               std::optional<std::string> app = std::string("com.x")) {
        return Selection{SelectionContext(text, std::nullopt, app, std::string("X"), editable, false, {}),
                         Rect{200, 300, 80, 20}};
    }
    // Runs the main queue until `done` holds, letting child processes and script threads answer.
    template <typename Done> bool runUntil(Done done) {
        for (int round = 0; round < 4000; ++round) {
            settle();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::vector<std::string> barIDs(std::size_t index) const {
        std::vector<std::string> ids;
        for (const auto& item : parts.panel->shown.at(index))
            ids.push_back(item.id);
        return ids;
    }
    std::string pasteboardText() {
        return pasteboard.data(0, Platform::PasteboardType::plainText).value_or("<none>");
    }

    Platform::SimInputSource input;
    Platform::SimPasteboard pasteboard;
    Platform::SimPrimarySelection primary;
    Platform::SimScreens simScreens;
    Platform::SimFrontApplication front;
    Platform::SimKeyEventPoster poster;
    Platform::SimURLOpener opener;
    Platform::SimApplicationFinder applications;
    Platform::SimFileRevealer revealer;
    SelectionMonitor monitor{input, pasteboard, primary, simScreens, main};
    ScriptedReader reader;
    FakeRoadDesktop desktop;
    RecordingSense sense;
    KeySender keySender{{pasteboard, poster, main, log}};
    BuiltinRunner builtins{{keySender, pasteboard, opener, revealer, [](const std::string&) {}}};
    ExtensionRunner extensionRunner{{opener, applications, keySender, {}, {}, folder.path() / "tmp"}};
    ActionKindRunner runner{{extensionRunner,
                             keySender,
                             main,
                             log,
                             revealer,
                             {{"PATH", "/usr/bin:/bin"}},
                             "/bin/sh",
                             folder.path() / "tmp",
                             std::chrono::seconds(30),
                             ""}};
    SelectionRoadServices road{monitor, reader,    desktop,  front,  pasteboard, applications,
                               opener,  keySender, builtins, runner, &sense,     nullptr};
};

} // namespace velmo
