// The bar's window on a private X server with openbox, without a compositing manager, with one, and
// after it stopped while the bar is shown: the window's margin around the capsule shows the window
// below (never black), also in the first frames of the bar's entry, and a click there reaches that
// window.

#include "Platform/Linux/LinuxWindowShapes.h"
#include "Support/BarPanelDesktop.h"
#include "Support/Xdotool.h"
#include "Velmo/Bar/CollapseButtonView.h"
#include "Velmo/Bar/QtFloatingWindow.h"
#include "Velmo/Bar/TipView.h"
#include "Velmo/Shell/ToolkitConnection.h"
#include "VelmoLogic/Bar/CollapseButtonFollower.h"
#include "VelmoLogic/Bar/FloatingHoverTip.h"
#include "VelmoLogic/Bar/SurfaceShaper.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>
#include <optional>

namespace velmo {

namespace {

struct ShapedBarDesktopTest : velmo::testing::BarPanelDesktopTest {
    void SetUp() override {
        BarPanelDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_FALSE(desktop->hasCompositor());
        shaper.emplace(SurfaceShaper::shared(),
                       std::make_shared<SurfaceShaper>(
                           std::make_shared<Platform::LinuxWindowShapes>(connection, toolkitConnection())));
        tip = FloatingHoverTip::create(*mainQueue, screens, [this](HoverTipModel& model) {
            return std::make_unique<QtFloatingWindow>(std::make_unique<TipView>(model, preferences), true);
        });
        makePanel(std::make_unique<CollapseButtonFollower>(
            CollapseButtonFollower::Services{*mainQueue, Time::systemClock(), screens, *tip},
            CollapseButtonView::windowMaker(preferences)));
    }
    void TearDown() override {
        panel.reset();
        tip.reset();
        BarPanelDesktopTest::TearDown();
        shaper.reset();
    }

    // Serves the toolkit and the shared connection, as the program's main loop does.
    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pumpOnce();
        }
        return true;
    }

    void pumpOnce() {
        connection->dispatchPending();
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    std::optional<ProcessWideOverride<std::shared_ptr<SurfaceShaper>>> shaper;
    std::shared_ptr<FloatingHoverTip> tip;
};

} // namespace

TEST_F(ShapedBarDesktopTest, TheMarginShowsAndPassesClicksToTheWindowBelowWithOrWithoutACompositor) {
    // The user's text window under the bar: bright, still (no caret drawn, no frame), its caret at the
    // start until a click moves it.
    QPlainTextEdit text;
    text.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    text.setFrameStyle(QFrame::NoFrame);
    text.setCursorWidth(0);
    QPalette palette = text.palette();
    palette.setColor(QPalette::Base, QColor(255, 0, 255));
    text.setPalette(palette);
    QString lines;
    for (int line = 0; line < 40; ++line)
        lines += QStringLiteral("a line of the user's own text to click into\n");
    text.setPlainText(lines);
    text.setGeometry(0, 0, 640, 480);
    text.show();
    ASSERT_TRUE(pumpUntil([&] { return desktop->isViewable(text.winId()); }));
    ASSERT_TRUE(pumpUntil([&] { return screenshot().pixelColor(320, 470) == QColor(255, 0, 255); }));

    BarAppearance look;
    look.motion = BarAppearance::Motion::none;
    panel->show(starItems(6), false, look, {200, 210, 100, 16});
    ASSERT_TRUE(pumpUntil([&] { return panelAppeared(); }));

    // Points of the window's margin well clear of the capsule and its soft shadow, spread over it.
    const QRect window = panelWindow->widget()->geometry();
    const Rect bar = panel->barRect();
    const QRect capsule(static_cast<int>(bar.x), static_cast<int>(bar.y), static_cast<int>(bar.width),
                        static_cast<int>(bar.height));
    std::vector<QPoint> candidates;
    for (int y = window.top() + 1; y < window.bottom(); y += 3)
        for (int x = window.left() + 1; x < window.right(); x += 7)
            if (!capsule.adjusted(-12, -12, 12, 12).contains(x, y)) candidates.emplace_back(x, y);
    ASSERT_GE(candidates.size(), 20u) << "window " << window.width() << "x" << window.height();
    std::vector<QPoint> margin;
    for (std::size_t i = 0; i < 20; ++i)
        margin.push_back(candidates[i * candidates.size() / 20]);
    const QPoint inside = capsule.center();

    // The text window is painted anew in the phase's colour while the bar is shown: the margin must
    // show it as it is now, not black and not what was there when the bar came.
    QImage below;
    const auto paintBelow = [&](QColor colour) {
        QPalette repainted = text.palette();
        repainted.setColor(QPalette::Base, colour);
        text.setPalette(repainted);
        text.viewport()->update();
        below = text.grab().toImage();
    };
    const auto expected = [&](QPoint point) { return below.pixelColor(point - text.geometry().topLeft()); };
    const auto showsBelow = [&](const QImage& shot) {
        return std::all_of(margin.begin(), margin.end(),
                           [&](QPoint point) { return shot.pixelColor(point) == expected(point); }) &&
               shot.pixelColor(inside) != expected(inside);
    };
    const auto probe = [&](const char* phase, QColor colour) {
        SCOPED_TRACE(phase);
        paintBelow(colour);
        QImage shot;
        // Each frame drawn (or composited) in its own time: the screen is read until it holds.
        pumpUntil([&] {
            shot = screenshot();
            return showsBelow(shot);
        });
        for (const QPoint point : margin) {
            EXPECT_EQ(shot.pixelColor(point), expected(point)) << point.x() << "," << point.y();
            EXPECT_NE(shot.pixelColor(point), QColor(Qt::black)) << point.x() << "," << point.y();
        }
        EXPECT_NE(shot.pixelColor(inside), expected(inside)) << "the capsule is not shown";
    };
    const auto clickReachesText = [&](const char* phase, QPoint point) {
        SCOPED_TRACE(phase);
        QTextCursor start = text.textCursor();
        start.setPosition(0);
        text.setTextCursor(start);
        ASSERT_TRUE(Xdotool::run(
            desktop->display(),
            {"mousemove", std::to_string(point.x()), std::to_string(point.y()), "click", "1"},
            [this] { pumpOnce(); }, [] { return true; }, std::chrono::seconds(20)));
        EXPECT_TRUE(pumpUntil([&] { return text.textCursor().position() > 0; }))
            << "the click at " << point.x() << "," << point.y() << " did not reach the text";
        ASSERT_TRUE(panelWindow->isVisible());
    };

    probe("no compositing manager", QColor(0, 255, 255));
    clickReachesText("no compositing manager", margin.front());

    std::string notStarted;
    auto compositor = Compositor::start(desktop->display(), notStarted);
    ASSERT_TRUE(compositor) << notStarted;
    ASSERT_TRUE(pumpUntil([&] { return desktop->hasCompositor(); })) << "xcompmgr did not start";
    probe("with a compositing manager", QColor(255, 255, 0));
    clickReachesText("with a compositing manager", margin.back());

    compositor.reset();
    ASSERT_TRUE(pumpUntil([&] { return !desktop->hasCompositor(); }));
    probe("after the compositing manager stopped", QColor(0, 255, 0));
}

TEST_F(ShapedBarDesktopTest, TheBarsEntryShowsNoBlackFrameWithoutACompositor) {
    QWidget below;
    below.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    QPalette palette = below.palette();
    palette.setColor(QPalette::Window, QColor(255, 0, 255));
    below.setPalette(palette);
    below.setAutoFillBackground(true);
    below.setGeometry(0, 0, 640, 480);
    below.show();
    ASSERT_TRUE(pumpUntil([&] { return screenshot().pixelColor(320, 470) == QColor(255, 0, 255); }));

    // The default entry fades and springs in, its first frames painting nothing; an entry without
    // motion paints the whole bar in its first frame. Neither is shown uncut before that frame, nor
    // keeps the cut it was shown with after it.
    BarAppearance still;
    still.motion = BarAppearance::Motion::none;
    const std::pair<const char*, BarAppearance> entries[] = {{"fade and spring", BarAppearance{}},
                                                             {"no motion", still}};
    for (const auto& [name, look] : entries) {
        SCOPED_TRACE(name);
        panel->show(starItems(6), false, look, {200, 210, 100, 16});
        const QRect window = panelWindow->widget()->geometry();
        const Rect bar = panel->barRect();
        const QRect drawn(static_cast<int>(bar.x), static_cast<int>(bar.y), static_cast<int>(bar.width),
                          static_cast<int>(bar.height));
        const QRect capsule = drawn.adjusted(-12, -12, 12, 12);
        // Away from the window's centre, where a window cut to its first pixel still shows.
        const QPoint offCentre(drawn.left() + drawn.width() / 4, drawn.center().y());
        // Every frame read from the show until the capsule is drawn: the window's margin never
        // shows black.
        int frames = 0;
        std::optional<QPoint> black;
        ASSERT_TRUE(pumpUntil([&] {
            const QImage shot = screenshot();
            ++frames;
            for (int y = window.top(); y <= window.bottom() && !black; y += 2)
                for (int x = window.left(); x <= window.right() && !black; x += 2)
                    if (!capsule.contains(x, y) && shot.pixelColor(x, y) == QColor(Qt::black))
                        black = QPoint(x, y);
            return black || (panelAppeared() && shot.pixelColor(offCentre) != QColor(255, 0, 255));
        }));
        EXPECT_FALSE(black) << "frame " << frames << " showed black at " << black->x() << "," << black->y();

        panel->dismiss();
        ASSERT_TRUE(pumpUntil([&] { return !desktop->isViewable(panelWindow->widget()->winId()); }));
    }
}

} // namespace velmo
