// The bar, its hover tip and its collapse button as real windows on a private X server with openbox
// and a compositing manager (real translucency): what each theme puts on screen, that the pointer
// passes through the tip, and that none of them takes the focus from the user's application.

#include "Support/BarPanelDesktop.h"
#include "Support/Xdotool.h"
#include "Velmo/Bar/BarView.h"
#include "Velmo/Bar/CollapseButtonView.h"
#include "Velmo/Bar/QtFloatingWindow.h"
#include "Velmo/Bar/TipView.h"
#include "VelmoLogic/Bar/CollapseButtonFollower.h"
#include "VelmoLogic/Bar/FloatingHoverTip.h"

#include <QMouseEvent>
#include <algorithm>
#include <array>

namespace velmo {

namespace {

// A window of our own below the tip that counts the clicks it gets.
class ClickTarget : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

struct BarDesktopTest : velmo::testing::BarPanelDesktopTest {
    static void SetUpTestSuite() { startDesktop(Compositing::on); }

    void SetUp() override {
        BarPanelDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(desktop->hasCompositor());
        tip = FloatingHoverTip::create(*mainQueue, screens, [this](HoverTipModel& model) {
            return std::make_unique<QtFloatingWindow>(std::make_unique<TipView>(model, preferences), true);
        });
        auto button = std::make_unique<CollapseButtonFollower>(
            CollapseButtonFollower::Services{*mainQueue, Time::systemClock(), screens, *tip},
            CollapseButtonView::windowMaker(preferences));
        collapse = button.get();
        makePanel(std::move(button));
        ASSERT_TRUE(showWriter(60, 60, 520, 360)) << "openbox did not focus it";
    }
    void TearDown() override {
        panel.reset();
        tip.reset();
        BarPanelDesktopTest::TearDown();
    }

    // A screen rectangle in whole root pixels.
    static QRect onRoot(const Rect& rect) {
        return QRect(static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.width),
                     static_cast<int>(rect.height));
    }

    void showBar(BarAppearance::Theme theme) {
        BarAppearance look;
        look.theme = theme;
        look.motion = BarAppearance::Motion::none;
        panel->show(starItems(8), false, look, {200, 210, 100, 16});
        ASSERT_TRUE(pumpUntil([&] { return panelAppeared(); }));
        pumpFor(std::chrono::milliseconds(300));
    }

    static int luminance(const QColor& color) {
        return (color.red() * 3 + color.green() * 6 + color.blue()) / 10;
    }

    CollapseButtonFollower* collapse = nullptr;
    std::shared_ptr<FloatingHoverTip> tip;
};

} // namespace

TEST_F(BarDesktopTest, EachThemeShowsItsBarTipAndButtonWithoutTakingTheFocus) {
    using Theme = BarAppearance::Theme;
    for (const Theme theme : {Theme::glass, Theme::midnight, Theme::chrome}) {
        SCOPED_TRACE(std::string(rawValue(theme)));
        // The desktop as it rests, the writer's window drawn and composited.
        const QImage before = restingScreen();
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
        const bool hovered = pumpUntil(
            [&] { return panel->model()->hover.hovered.get() == std::optional<std::string>("item0"); });
        ASSERT_TRUE(hovered) << "pointer at " << root.x() + 10 << "," << root.y() << " window at "
                             << panelWindow->widget()->geometry().x() << ","
                             << panelWindow->widget()->geometry().y() << " raw "
                             << panel->model()->hover.rawHoverX.value_or(-999) << " hovered "
                             << panel->model()->hover.hovered.get().value_or("none") << " appeared "
                             << panel->model()->effects.appeared.get();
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
    // The tip lands over the target.
    request.near = {330, 210, 40, 20};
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
