// The bar, its hover tip and its collapse button as real windows on a private X server with openbox
// and a compositing manager (real translucency): what each theme puts on screen, that the pointer
// passes through the tip, and that none of them takes the focus from the user's application.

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
#include "Support/Xdotool.h"
#include "Velmo/Bar/BarView.h"
#include "Velmo/Bar/CollapseButtonView.h"
#include "Velmo/Bar/QtFloatingWindow.h"
#include "Velmo/Bar/QtPanelWindow.h"
#include "Velmo/Bar/TipView.h"
#include "Velmo/Shell/QtTaskQueue.h"
#include "VelmoLogic/Bar/CollapseButtonFollower.h"
#include "VelmoLogic/Bar/FloatingHoverTip.h"
#include "VelmoLogic/Bar/PopupPanel.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace velmo {

namespace {

// A window of our own below the tip that counts the clicks it gets.
class ClickTarget : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

struct BarDesktopTest : ::testing::Test {
    static inline std::unique_ptr<PanelDesktop> desktop;
    static inline std::unique_ptr<Compositor> compositor;
    static inline std::unique_ptr<QApplication> application;
    static inline std::string whyNot;
    static inline int argc = 1;
    static inline char name[] = "velmo";
    static inline char* argv[] = {name, nullptr};

    static void SetUpTestSuite() {
        desktop = PanelDesktop::start(whyNot);
        if (!desktop) return;
        compositor = Compositor::start(desktop->display(), whyNot);
        if (!compositor) return;
        // Windows shown before the compositor runs would be drawn opaque.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!desktop->hasCompositor()) {
            if (std::chrono::steady_clock::now() > deadline) {
                whyNot = "xcompmgr did not start";
                compositor.reset();
                return;
            }
            ::usleep(20000);
        }
        ::setenv("DISPLAY", desktop->display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        application = std::make_unique<QApplication>(argc, argv);
    }
    static void TearDownTestSuite() {
        application.reset();
        compositor.reset();
        desktop.reset();
    }

    void SetUp() override {
        if (!application) GTEST_SKIP() << whyNot;
        ASSERT_TRUE(desktop->hasCompositor());
        connection = std::make_shared<Platform::X11Connection>(desktop->display());
        windows = std::make_unique<Platform::LinuxWindowList>(connection);
        front = std::make_unique<Platform::LinuxFrontApplication>(connection);
        mainQueue = std::make_unique<QtTaskQueue>();
        tip = FloatingHoverTip::create(*mainQueue, screens, [this](HoverTipModel& model) {
            return std::make_unique<QtFloatingWindow>(std::make_unique<TipView>(model, preferences), true);
        });
        auto button = std::make_unique<CollapseButtonFollower>(
            CollapseButtonFollower::Services{*mainQueue, Time::systemClock(), screens, *tip},
            CollapseButtonView::windowMaker(preferences));
        collapse = button.get();
        panel = PopupPanel::create(
            {*mainQueue, probeQueue, Time::systemClock(), measurer, preferences, screens, *windows, *front,
             nullptr, log, static_cast<std::int32_t>(::getpid())},
            [this](const std::shared_ptr<BarModel>& model) {
                auto made = QtPanelWindow::hostingBar(
                    model, {preferences, velmo::testing::emptyIconStore(), Time::systemClock()});
                panelWindow = made.get();
                return made;
            },
            std::move(button));
        writer = desktop->clientWindow("Writer", 4242, 60, 60, 520, 360, false);
        ASSERT_TRUE(pumpUntil([&] { return desktop->activeWindow() == writer; }))
            << "openbox did not focus it";
    }
    void TearDown() override {
        panel.reset();
        tip.reset();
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

    // A screen rectangle (y up) in root pixels (y down).
    static QRect onRoot(const Rect& rect) {
        return QRect(static_cast<int>(rect.x), static_cast<int>(480 - rect.maxY()),
                     static_cast<int>(rect.width), static_cast<int>(rect.height));
    }

    void showBar(BarAppearance::Theme theme) {
        std::vector<BarItem> items;
        for (int i = 0; i < 8; ++i) {
            BarItem item;
            item.id = "item" + std::to_string(i);
            item.title = item.id;
            item.icon = IconSpec::parse("star");
            items.push_back(item);
        }
        BarAppearance look;
        look.theme = theme;
        look.motion = BarAppearance::Motion::none;
        panel->show(items, false, look, {200, 480 - 226, 100, 16});
        ASSERT_TRUE(pumpUntil([&] {
            return desktop->isViewable(panelWindow->widget()->winId()) && panel->model()->appeared.get();
        }));
        pumpFor(std::chrono::milliseconds(300));
    }

    static int luminance(const QColor& color) {
        return (color.red() * 3 + color.green() * 6 + color.blue()) / 10;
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
    CollapseButtonFollower* collapse = nullptr;
    std::shared_ptr<FloatingHoverTip> tip;
    std::shared_ptr<PopupPanel> panel;
};

} // namespace

TEST_F(BarDesktopTest, EachThemeShowsItsBarTipAndButtonWithoutTakingTheFocus) {
    using Theme = BarAppearance::Theme;
    for (const Theme theme : {Theme::glass, Theme::midnight, Theme::chrome}) {
        SCOPED_TRACE(std::string(rawValue(theme)));
        // The desktop as it rests: the writer's window is drawn and composited in its own time, so
        // the screen is read until two readings agree.
        QImage before;
        pumpUntil([&] {
            const QImage first = screenshot();
            pumpFor(std::chrono::milliseconds(100));
            before = screenshot();
            return first == before;
        });
        showBar(theme);
        collapse->show(
            panel, false, [] {}, 0);
        const Rect bar = panel->barRect();
        ASSERT_TRUE(pumpUntil([&] { return collapse->visibleFrame().has_value(); }));
        HoverTip::Request request;
        request.text = "Copy the text as plain one line";
        request.owner = "bar";
        request.near = {bar.x, bar.y, 36, bar.height};
        request.preferAbove = false;
        request.theme = theme;
        tip->show(request);
        ASSERT_TRUE(pumpUntil([&] { return tip->model().shown.get(); }));
        pumpFor(std::chrono::milliseconds(400));

        const QRect body = onRoot(bar);
        const std::array<QPoint, 4> corners{body.topLeft(), body.topRight(), body.bottomLeft(),
                                            body.bottomRight()};
        const auto cornerStep = [&](const QImage& shot, QPoint corner) {
            return std::abs(luminance(shot.pixelColor(corner)) - luminance(before.pixelColor(corner)));
        };
        // The corners of the capsule show the desktop; its inside shows the theme's fill. (The soft
        // shadow may tint them by a step or two.) The compositor redraws in its own time, slowly on a
        // busy machine: the screen is read again until it has caught up or the wait ends.
        QImage shot;
        pumpUntil([&] {
            shot = screenshot();
            return std::all_of(corners.begin(), corners.end(),
                               [&](QPoint corner) { return cornerStep(shot, corner) <= 4; });
        });
        for (const QPoint corner : corners)
            EXPECT_LE(cornerStep(shot, corner), 4) << corner.x() << "," << corner.y();
        const QPoint gap(body.left() + 6, body.center().y());
        const int inside = luminance(shot.pixelColor(gap));
        if (theme == Theme::midnight)
            EXPECT_LT(inside, 110);
        else
            EXPECT_GT(inside, 150);
        // The tip and the button are on screen.
        EXPECT_NE(shot.pixelColor(onRoot(*collapse->visibleFrame()).center()),
                  before.pixelColor(onRoot(*collapse->visibleFrame()).center()));
        EXPECT_TRUE(desktop->isViewable(
            tip->window() ? static_cast<QtFloatingWindow*>(tip->window())->widget()->winId() : 0));

        // The highlight under the hovered item.
        const BarViewLayout layout = panelWindow->barView()->currentLayout();
        const Rect first = layout.itemSlot(0)->frame;
        const QPoint local(static_cast<int>(first.x + 3), static_cast<int>(first.midY()));
        const QPoint root = panelWindow->barView()->mapToGlobal(local);
        const QColor unhovered = shot.pixelColor(root);
        ASSERT_TRUE(Xdotool::run(
            desktop->display(), {"mousemove", std::to_string(root.x() + 10), std::to_string(root.y())},
            [] { QApplication::processEvents(); }, [] { return true; }, std::chrono::seconds(20)));
        const bool hovered =
            pumpUntil([&] { return panel->model()->hovered.get() == std::optional<std::string>("item0"); });
        ASSERT_TRUE(hovered) << "pointer at " << root.x() + 10 << "," << root.y() << " window at "
                             << panelWindow->widget()->geometry().x() << ","
                             << panelWindow->widget()->geometry().y() << " raw "
                             << panel->model()->rawHoverX.value_or(-999) << " hovered "
                             << panel->model()->hovered.get().value_or("none") << " appeared "
                             << panel->model()->appeared.get();
        // Drawn and composited in their own time: the screen is read until the highlight shows.
        EXPECT_TRUE(pumpUntil([&] { return screenshot().pixelColor(root) != unhovered; }))
            << "no highlight under the hovered item";

        EXPECT_EQ(desktop->activeWindow(), writer);
        EXPECT_EQ(desktop->inputFocus(), writer);
        collapse->hide();
        tip->hide();
        ASSERT_TRUE(Xdotool::run(
            desktop->display(), {"mousemove", "5", "5"}, [] { QApplication::processEvents(); },
            [] { return true; }, std::chrono::seconds(20)));
        pumpFor(std::chrono::milliseconds(300));
    }
}

TEST_F(BarDesktopTest, AClickOnTheTipReachesTheWindowBelow) {
    ClickTarget target;
    target.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    target.setGeometry(250, 150, 200, 120);
    target.show();
    ASSERT_TRUE(pumpUntil([&] { return desktop->isViewable(target.winId()); }));
    HoverTip::Request request;
    request.text = "Through";
    request.owner = "plus";
    // Screen coordinates of a 480-tall screen: the tip lands over the target.
    request.near = {330, 480 - 230, 40, 20};
    request.preferAbove = true;
    tip->show(request);
    ASSERT_TRUE(pumpUntil([&] { return tip->model().shown.get(); }));
    pumpFor(std::chrono::milliseconds(300));
    const Rect frame = tip->window()->frame();
    const QRect onScreen = onRoot(frame);
    ASSERT_TRUE(QRect(250, 150, 200, 120).contains(onScreen.center()));
    ASSERT_TRUE(Xdotool::run(
        desktop->display(),
        {"mousemove", std::to_string(onScreen.center().x()), std::to_string(onScreen.center().y()), "click",
         "1"},
        [] { QApplication::processEvents(); }, [] { return true; }, std::chrono::seconds(20)));
    EXPECT_TRUE(pumpUntil([&] { return target.presses == 1; }));
}

} // namespace velmo
