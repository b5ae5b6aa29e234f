#pragma once

// What the benchmarks of the bar's panel share: one private X server managed by openbox for the
// whole run, the process's Qt application on it, the X11 and simulated services a panel needs,
// a collapse button that never shows, and a pump of Qt's events until a condition holds.

#include "Base/Queue.h"
#include "Base/VelmoLog.h"
#include "Platform/Linux/LinuxFrontApplication.h"
#include "Platform/Linux/LinuxScreens.h"
#include "Platform/Linux/LinuxWindowList.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Platform/Sim/SimTextMeasurer.h"
#include "Support/PanelDesktop.h"
#include "Support/TemporaryFolder.h"
#include "Velmo/Shell/QtTaskQueue.h"
#include "VelmoLogic/Bar/CollapseButtonPanel.h"
#include "VelmoLogic/Bar/PopupPanel.h"

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace velmo::panelBench {

// The desktop for the whole run, or nothing with the reason.
inline PanelDesktop* desktop(std::string& whyNot) {
    static std::string reason;
    static std::unique_ptr<PanelDesktop> made = PanelDesktop::start(reason);
    whyNot = reason;
    return made.get();
}

// The process's Qt application on the desktop; one at a time, made by each measurement.
inline std::unique_ptr<QApplication> application(const PanelDesktop& desktop) {
    ::setenv("DISPLAY", desktop.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The application keeps references to both for its whole life.
    static int argc = 1;
    static char name[] = "velmo-bench";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

class NoCollapseButton : public CollapseButtonPanel {
public:
    void hide() override {}
    std::optional<Rect> visibleFrame() const override { return std::nullopt; }
};

// Runs Qt's events until `done` holds; false after ten seconds.
inline bool pumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// A panel's services over the desktop: its windows and front application through X11, simulated
// text measures and preferences, the main queue on Qt's loop.
struct PanelServices {
    explicit PanelServices(const PanelDesktop& desktop)
        : connection(std::make_shared<Platform::X11Connection>(desktop.display())), windows(connection),
          front(connection) {}
    PopupPanel::Services services() {
        return {mainQueue,
                probeQueue,
                Time::systemClock(),
                measurer,
                preferences,
                screens,
                windows,
                front,
                nullptr,
                log,
                static_cast<std::int32_t>(::getpid())};
    }

    std::shared_ptr<Platform::X11Connection> connection;
    Platform::LinuxWindowList windows;
    Platform::LinuxFrontApplication front;
    Platform::LinuxScreens screens;
    QtTaskQueue mainQueue;
    SerialQueue probeQueue;
    Platform::SimTextMeasurer measurer;
    Platform::SimDesktopPreferences preferences;
    TemporaryFolder folder;
    VelmoLog log{folder.path() / "velmo.log", 1 << 20, true};
};

} // namespace velmo::panelBench
