#pragma once

// A controller with its selection road over the in-memory desktop: the selection watch over a
// simulated input source, a scripted reader, the pasteboard, key poster, URL opener and front
// application of the sim backends, the real key sender, built-in runner and runner by kind, and a
// recording sense mode. Everything runs on the fixture's manual main queue and fake clock.

#include "Support/ControllerFixture.h"
#include "Support/RoadDoubles.h"
#include "Support/SimRoadDesktop.h"

#include <thread>

namespace velmo {

class RoadFixture : public ControllerFixture, public SimRoadDesktop {
protected:
    RoadFixture() : SimRoadDesktop(main, log, folder.path() / "tmp") { screens.mouse = {900, 900}; }
    // The controller goes before the sense road it was attached to.
    ~RoadFixture() override { controller.reset(); }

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
        recordChanges(false);
        controller->runs().onNeedsSettings = [this](const std::string& id) {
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

    RecordingSense sense;
    SelectionRoadServices road = services(&sense);
};

} // namespace velmo
