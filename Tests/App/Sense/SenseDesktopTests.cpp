// The intent circles as real windows beside a bar on a private X server with openbox: they are on
// screen beside the bar, a click on a circle window's margin reaches the window below, and the
// user's application keeps the focus.

#include "Base/Queue.h"
#include "Base/VelmoLog.h"
#include "Platform/Linux/LinuxFrontApplication.h"
#include "Platform/Linux/LinuxScreens.h"
#include "Platform/Linux/LinuxWindowList.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Platform/Sim/SimTextMeasurer.h"
#include "Sense/Classifier/SenseIntentReport.h"
#include "Support/EmptyIconStore.h"
#include "Support/PanelDesktop.h"
#include "Support/TemporaryFolder.h"
#include "Support/Xdotool.h"
#include "Velmo/Bar/IconImageStore.h"
#include "Velmo/Bar/QtPanelWindow.h"
#include "Velmo/Sense/IntentCircleViews.h"
#include "Velmo/Sense/QtSensePanels.h"
#include "Velmo/Shell/QtTaskQueue.h"
#include "VelmoLogic/Bar/PopupPanel.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <unistd.h>

namespace velmo {

namespace {

// The bar here has no collapse button.
struct NoCollapseButton : CollapseButtonPanel {
    void hide() override {}
    std::optional<Rect> visibleFrame() const override { return std::nullopt; }
};

struct SenseDesktopTest : ::testing::Test {
    static inline std::unique_ptr<PanelDesktop> desktop;
    static inline std::unique_ptr<QApplication> application;
    static inline std::string whyNot;
    static inline int argc = 1;
    static inline char name[] = "velmo";
    static inline char* argv[] = {name, nullptr};

    static void SetUpTestSuite() {
        desktop = PanelDesktop::start(whyNot);
        if (!desktop) return;
        ::setenv("DISPLAY", desktop->display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        application = std::make_unique<QApplication>(argc, argv);
    }
    static void TearDownTestSuite() {
        application.reset();
        desktop.reset();
    }

    void SetUp() override {
        if (!application) GTEST_SKIP() << whyNot;
        connection = std::make_shared<Platform::X11Connection>(desktop->display());
        windows = std::make_unique<Platform::LinuxWindowList>(connection);
        front = std::make_unique<Platform::LinuxFrontApplication>(connection);
        mainQueue = std::make_unique<QtTaskQueue>();
        panel = PopupPanel::create(
            {*mainQueue, probeQueue, Time::systemClock(), measurer, preferences, screens, *windows, *front,
             nullptr, log, static_cast<std::int32_t>(::getpid())},
            [this](const std::shared_ptr<BarModel>& model) {
                auto made = QtPanelWindow::hostingBar(
                    model, {preferences, velmo::testing::emptyIconStore(), Time::systemClock()});
                panelWindow = made.get();
                return made;
            },
            std::make_unique<NoCollapseButton>());
        panels = std::make_unique<QtSensePanels>(QtSensePanels::Services{
            .mainQueue = *mainQueue,
            .clock = Time::systemClock(),
            .preferences = preferences,
            .screens = screens,
            .icons = velmo::testing::emptyIconStore(),
            .tip = nullptr,
            .bar = [this] { return panel; },
        });
        writer = desktop->clientWindow("Writer", 4242, 60, 60, 520, 360, false);
        ASSERT_TRUE(pumpUntil([&] { return desktop->activeWindow() == writer; }))
            << "openbox did not focus it";
    }
    void TearDown() override {
        panels.reset();
        panel.reset();
        mainQueue.reset();
        if (desktop) desktop->destroyWindows();
    }
    static bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    static void pumpFor(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    static QImage screenshot() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

    void showBar() {
        std::vector<BarItem> items;
        for (int i = 0; i < 4; ++i) {
            BarItem item;
            item.id = "item" + std::to_string(i);
            item.title = item.id;
            item.icon = IconSpec::parse("star");
            items.push_back(item);
        }
        BarAppearance look;
        look.motion = BarAppearance::Motion::none;
        // A selection near the top of the screen: the bar goes below it, and the circles below the
        // bar, clear of the selection and of the bar's window.
        const int height = QGuiApplication::primaryScreen()->geometry().height();
        panel->show(items, false, look, {200, static_cast<double>(height - 40), 100, 16});
        ASSERT_TRUE(pumpUntil([&] {
            return desktop->isViewable(panelWindow->widget()->winId()) && panel->model()->appeared.get();
        }));
    }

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
    std::unique_ptr<QtSensePanels> panels;
};

} // namespace

TEST_F(SenseDesktopTest, CirclesStandBesideTheBarLetMarginClicksThroughAndTakeNoFocus) {
    QImage before;
    pumpUntil([&] {
        const QImage first = screenshot();
        pumpFor(std::chrono::milliseconds(100));
        before = screenshot();
        return first == before;
    });
    showBar();
    std::vector<IntentCircleSpec> specs;
    for (int index = 0; index < 3; ++index)
        specs.push_back({.id = "intent" + std::to_string(index),
                         .symbol = "star",
                         .name = "Circle " + std::to_string(index),
                         .hint = "Runs it",
                         .tip = "Tip",
                         .certainty = SenseCertainty::certain,
                         .installed = true});
    auto& presenter = panels->presenter();
    presenter.show(specs, IntentCircleLayout::orbit, BarAppearance::Theme::midnight, false, {});
    ASSERT_TRUE(pumpUntil([&] { return presenter.phase() == IntentCirclesPresenter::Phase::shown; }));
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(desktop->activeWindow(), writer);
    EXPECT_EQ(desktop->inputFocus(), writer);

    // Each circle is drawn at its window's centre, beside the bar. The compositor shows the
    // circles' frames in its own time: the screen is read until every centre has changed.
    const Rect bar = panel->barRect();
    ASSERT_EQ(presenter.windows().size(), 3u);
    const auto centre = [](const auto& window) { return qtRectFromScreen(window->frame()).center(); };
    QImage shot;
    pumpUntil([&] {
        shot = screenshot();
        return std::all_of(presenter.windows().begin(), presenter.windows().end(), [&](const auto& window) {
            return shot.pixelColor(centre(window)) != before.pixelColor(centre(window));
        });
    });
    for (const auto& window : presenter.windows()) {
        const QRect onScreen = qtRectFromScreen(window->frame());
        EXPECT_TRUE(desktop->isViewable(static_cast<QtCircleWindow&>(*window).widget()->winId()));
        EXPECT_NE(shot.pixelColor(onScreen.center()), before.pixelColor(onScreen.center()));
        EXPECT_LT(std::abs(window->frame().midY() - bar.midY()), 80);
    }

    // 5 points inside the first circle window's edge lies on its margin: the click goes through.
    const QRect first = qtRectFromScreen(presenter.windows().front()->frame());
    const int presses = desktop->buttonPresses(writer);
    ASSERT_TRUE(Xdotool::run(
        desktop->display(),
        {"mousemove", std::to_string(first.left() + 5), std::to_string(first.center().y()), "click", "1"},
        [] { QApplication::processEvents(); }, [] { return true; }, std::chrono::seconds(20)));
    EXPECT_TRUE(pumpUntil([&] { return desktop->buttonPresses(writer) > presses; }));
    EXPECT_EQ(desktop->activeWindow(), writer);
    EXPECT_EQ(desktop->inputFocus(), writer);
}

} // namespace velmo
