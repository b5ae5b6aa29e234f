#pragma once

// A test suite's Qt application on a private X server managed by openbox (`PanelDesktop`), and
// each test's bar panel made as the program makes it, over the real window list and front
// application of that server.
//
// What it starts: once per suite, the desktop, a compositing manager when the suite asks for one
// (`startDesktop(Compositing::on)` in its own `SetUpTestSuite`; the windows shown before it runs
// would be drawn opaque, so it is waited for until it holds the screen's selection), then
// `DISPLAY` pointing at the server and the application on Qt's xcb platform. Where a part is
// missing every test of the suite skips with the reason. Per test, `SetUp` opens the shared
// connection and makes the window list, the front application and the main queue (Qt's);
// `makePanel` makes the panel, `showWriter` puts another program's window in front.
//
// What it waits for: `pumpUntil` serves Qt's events until its condition holds, for at most 20 s;
// `showWriter` until openbox has given the window the focus.
//
// How it ends: `TearDown` drops the panel, then the main queue, then the windows of the other
// program; a suite's teardown ends the application, then the compositing manager, then the
// desktop. A suite that overrides `SetUp` or `TearDown` calls these first and last, and returns
// from its own `SetUp` when the fixture's skipped or failed.
//
// Main thread only.

#include "Base/Queue.h"
#include "Base/VelmoLog.h"
#include "Platform/Linux/LinuxFrontApplication.h"
#include "Platform/Linux/LinuxScreens.h"
#include "Platform/Linux/LinuxWindowList.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Platform/Sim/SimTextMeasurer.h"
#include "Support/Compositor.h"
#include "Support/EmptyIconStore.h"
#include "Support/PanelDesktop.h"
#include "Support/TemporaryFolder.h"
#include "Velmo/Bar/QtPanelWindow.h"
#include "Velmo/Shell/QtTaskQueue.h"
#include "VelmoLogic/Bar/CollapseButtonPanel.h"
#include "VelmoLogic/Bar/PopupPanel.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace velmo::testing {

// A bar without a collapse button.
class NoCollapseButton : public CollapseButtonPanel {
public:
    void hide() override {}
    std::optional<Rect> visibleFrame() const override { return std::nullopt; }
};

class BarPanelDesktopTest : public ::testing::Test {
public:
    enum class Compositing { off, on };

    static void SetUpTestSuite() { startDesktop(Compositing::off); }
    static void TearDownTestSuite() {
        application.reset();
        compositor.reset();
        desktop.reset();
    }

protected:
    static inline std::unique_ptr<PanelDesktop> desktop;
    static inline std::unique_ptr<Compositor> compositor;
    static inline std::unique_ptr<QApplication> application;
    static inline std::string whyNot;

    static void startDesktop(Compositing compositing) {
        desktop = PanelDesktop::start(whyNot);
        if (!desktop) return;
        if (compositing == Compositing::on) {
            compositor = Compositor::start(desktop->display(), whyNot);
            if (!compositor) return;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!desktop->hasCompositor()) {
                if (std::chrono::steady_clock::now() > deadline) {
                    whyNot = "xcompmgr did not start";
                    compositor.reset();
                    return;
                }
                ::usleep(20000);
            }
        }
        ::setenv("DISPLAY", desktop->display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "velmo";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QApplication>(argc, argv);
    }

    void SetUp() override {
        if (!application) GTEST_SKIP() << whyNot;
        connection = std::make_shared<Platform::X11Connection>(desktop->display());
        windows = std::make_unique<Platform::LinuxWindowList>(connection);
        front = std::make_unique<Platform::LinuxFrontApplication>(connection);
        mainQueue = std::make_unique<QtTaskQueue>();
    }
    void TearDown() override {
        panel.reset();
        mainQueue.reset();
        if (desktop) desktop->destroyWindows();
    }

    // The panel, its window made by `makeWindow`: by default the bar's own view, its icons drawn
    // from their symbols.
    void makePanel(
        std::unique_ptr<CollapseButtonPanel> collapseButton,
        std::function<std::unique_ptr<QtPanelWindow>(const std::shared_ptr<BarModel>&)> makeWindow = {}) {
        if (!makeWindow)
            makeWindow = [this](const std::shared_ptr<BarModel>& model) {
                return QtPanelWindow::hostingBar(model, {preferences, emptyIconStore(), Time::systemClock()});
            };
        panel = PopupPanel::create(
            {*mainQueue, probeQueue, Time::systemClock(), measurer, preferences, screens, *windows, *front,
             nullptr, log, static_cast<std::int32_t>(::getpid())},
            [this, makeWindow](const std::shared_ptr<BarModel>& model) {
                auto made = makeWindow(model);
                panelWindow = made.get();
                return made;
            },
            std::move(collapseButton));
    }

    // The user's application: another program's window at that place in root pixels, in front and
    // with the focus. Whether openbox gave it the focus.
    bool showWriter(int x, int y, int width, int height) {
        writer = desktop->clientWindow("Writer", 4242, x, y, width, height, false);
        return pumpUntil([&] { return desktop->activeWindow() == writer; });
    }

    // `count` items named item0, item1, ... with the star symbol.
    static std::vector<BarItem> starItems(int count) {
        std::vector<BarItem> items;
        for (int i = 0; i < count; ++i) {
            BarItem item;
            item.id = "item" + std::to_string(i);
            item.title = item.id;
            item.icon = IconSpec::parse("star");
            items.push_back(item);
        }
        return items;
    }

    // Whether the panel's window is mapped and its bar has appeared in it.
    bool panelAppeared() const {
        return desktop->isViewable(panelWindow->widget()->winId()) && panel->model()->effects.appeared.get();
    }

    // Serves Qt's events until `done` holds, for at most 20 s: whether it held.
    static bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    // Serves Qt's events for `span`, where a test shows that nothing happens within it.
    static void pumpFor(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The screen as it rests: windows are drawn and composited in their own time, so the screen is
    // read until two readings 100 ms apart agree (for at most 20 s).
    static QImage restingScreen() {
        QImage rest;
        pumpUntil([&] {
            const QImage first = screenshot();
            pumpFor(std::chrono::milliseconds(100));
            rest = screenshot();
            return first == rest;
        });
        return rest;
    }
    static QImage screenshot() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

    std::uint64_t writer = 0;
    std::shared_ptr<Platform::X11Connection> connection;
    std::unique_ptr<Platform::LinuxWindowList> windows;
    std::unique_ptr<Platform::LinuxFrontApplication> front;
    std::unique_ptr<QtTaskQueue> mainQueue;
    SerialQueue probeQueue;
    Platform::SimTextMeasurer measurer;
    Platform::SimDesktopPreferences preferences;
    Platform::LinuxScreens screens;
    TemporaryFolder folder;
    VelmoLog log{folder.path() / "velmo.log", 1 << 20, true};
    QtPanelWindow* panelWindow = nullptr;
    std::shared_ptr<PopupPanel> panel;
};

} // namespace velmo::testing
