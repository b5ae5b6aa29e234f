#pragma once

// The selection road over the X11 desktop: the reader as its source, the runners of actions and the
// desktop services it asks directly. Linux asks no permission: the primary selection reads every
// X11 application's selection even where no accessibility bus answers.
//
// Thread contract: main thread only.

#include "Actions/ActionKindRunner.h"
#include "Actions/BuiltinRunner.h"
#include "Actions/ExtensionRunner.h"
#include "Actions/FindFile.h"
#include "Velmo/Shell/LinuxDesktop.h"
#include "VelmoLogic/Controller/AppController.h"
#include "VelmoLogic/Controller/RoadPorts.h"
#include "VelmoLogic/Controller/SelectionMonitor.h"
#include "VelmoLogic/Controller/SelectionReader.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace velmo {

class DesktopRoad : public RoadDesktop {
public:
    DesktopRoad(LinuxDesktop& desktop, SelectionMonitor& monitor, std::shared_ptr<SelectionReader> reader,
                const std::filesystem::path& temporary);

    SelectionRoadServices& services() { return services_; }

    bool accessibilityTrusted(bool) override { return desktop_.connection->connected(); }
    Modifiers heldModifiers() override { return desktop_.input.heldModifiers(); }
    void observeActivation(std::function<void()> activated) override {
        desktop_.front.observeActivation(std::move(activated));
    }
    // The bar is placed among the windows as they are at the moment's start: their list is asked
    // right after the moment's catch-up, which need not wait for its answers, and they come in
    // while the checks run.
    void atOneMoment(const std::function<void()>& checks) override {
        desktop_.connection->atOneMoment([&] {
            desktop_.connection->catchUp();
            const bool asked = desktop_.windows.askAhead();
            checks();
            if (asked) desktop_.windows.dropAhead();
        });
    }

private:
    LinuxDesktop& desktop_;
    ReaderSelectionSource source_;
    std::shared_ptr<FileFinder> finder_;
    BuiltinRunner builtins_;
    ExtensionRunner extensions_;
    ActionKindRunner runner_;
    SelectionRoadServices services_;
};

} // namespace velmo
