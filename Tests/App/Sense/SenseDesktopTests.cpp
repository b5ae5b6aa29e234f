// The intent circles as real windows beside a bar on a private X server with openbox: they are on
// screen beside the bar, a click on a circle window's margin reaches the window below, and the
// user's application keeps the focus.

#include "Sense/Classifier/SenseIntentReport.h"
#include "Support/AppServicesTesting.h"
#include "Support/BarPanelDesktop.h"
#include "Support/Xdotool.h"
#include "Velmo/Bar/IconImageStore.h"
#include "Velmo/Sense/IntentCircleViews.h"
#include "Velmo/Sense/QtSensePanels.h"

#include <algorithm>

namespace velmo {

namespace {

struct SenseDesktopTest : velmo::testing::BarPanelDesktopTest {
    void SetUp() override {
        BarPanelDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The bar here has no collapse button.
        makePanel(std::make_unique<velmo::testing::NoCollapseButton>());
        services = std::make_unique<velmo::testing::TestAppServices>(
            *mainQueue, Time::systemClock(), preferences, screens, velmo::testing::emptyIconStore());
        panels = std::make_unique<QtSensePanels>(services->services, QtSensePanels::Parts{
                                                                         .tip = nullptr,
                                                                         .bar = [this] { return panel; },
                                                                     });
        ASSERT_TRUE(showWriter(60, 60, 520, 360)) << "openbox did not focus it";
    }
    void TearDown() override {
        panels.reset();
        BarPanelDesktopTest::TearDown();
    }

    void showBar() {
        BarAppearance look;
        look.motion = BarAppearance::Motion::none;
        // A selection near the top of the screen: the bar goes below it, and the circles below the
        // bar, clear of the selection and of the bar's window.
        panel->show(starItems(4), false, look, {200, 24, 100, 16});
        ASSERT_TRUE(pumpUntil([&] { return panelAppeared(); }));
    }

    std::unique_ptr<velmo::testing::TestAppServices> services;
    std::unique_ptr<QtSensePanels> panels;
};

} // namespace

TEST_F(SenseDesktopTest, CirclesStandBesideTheBarLetMarginClicksThroughAndTakeNoFocus) {
    const QImage before = restingScreen();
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
