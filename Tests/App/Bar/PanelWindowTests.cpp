// The bar's panel on a private X server managed by openbox, beside another program's window that
// has the focus: where it maps, that it leaves the focus alone, and how it keeps clear of a small
// always-on-top window of a third program. The poof and the summon dot beside it: neither takes the
// focus, clicks pass through the poof, and the dot answers the pointer.

#include "Platform/Sim/SimSoundPlayer.h"
#include "Support/BarPanelDesktop.h"
#include "Support/LogFile.h"
#include "Support/Xdotool.h"
#include "Velmo/Bar/QtPoofWindow.h"
#include "Velmo/Sense/QtSummonDotWindow.h"
#include "VelmoLogic/Bar/PanelAvoidPass.h"
#include "VelmoLogic/Bar/PoofPresenter.h"
#include "VelmoLogic/Sense/SummonDotPanel.h"

#include <QPainter>
#include <QWidget>

namespace velmo {

namespace {

// A plain view of the bar: a rounded rectangle where the bar rests in its panel.
class PlainBarView : public QWidget {
public:
    explicit PlainBarView(std::shared_ptr<BarModel> model) : model_(std::move(model)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double width = model_->currentBarWidth.get();
        const double height = model_->barHeight();
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawRoundedRect(QRectF((this->width() - width) / 2, this->height() - height, width, height),
                                10, 10);
    }

private:
    std::shared_ptr<BarModel> model_;
};

struct PanelWindowTest : velmo::testing::BarPanelDesktopTest {
    void SetUp() override {
        BarPanelDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        makePanel(std::make_unique<velmo::testing::NoCollapseButton>(),
                  [](const std::shared_ptr<BarModel>& model) {
                      return std::make_unique<QtPanelWindow>(std::make_unique<PlainBarView>(model));
                  });
        // The user's application, in front with the focus.
        ASSERT_TRUE(showWriter(100, 100, 400, 300)) << "openbox did not focus it";
    }

    bool mapped() { return desktop->isViewable(panelWindow->widget()->winId()); }

    std::vector<std::string> avoidLines() {
        std::vector<std::string> lines;
        for (const std::string& line : logLines(folder.path() / "velmo.log"))
            if (line.rfind("[avoid] ", 0) == 0) lines.push_back(line.substr(8));
        return lines;
    }

    bool logged(const std::string& text) {
        for (const std::string& line : avoidLines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    void show() {
        std::vector<BarItem> items;
        for (const char* id : {"copy", "search", "translate"}) {
            BarItem item;
            item.id = id;
            item.title = id;
            item.icon = IconSpec::parse("star");
            items.push_back(item);
        }
        panel->show(items, false, BarAppearance{}, selection);
    }

    Rect visibleFrame() { return screens.screens().front().visibleFrame; }

    // Inside the writer's window.
    const Rect selection{200, 250, 100, 16};
};

TEST_F(PanelWindowTest, MapsAtThePlacedFrameAndLeavesTheFocusToTheApplication) {
    show();
    ASSERT_TRUE(pumpUntil([&] { return mapped(); }));
    const Rect expected = panel->place(visibleFrame(), panel->avoidPass().obstacles()).frame;
    EXPECT_EQ(panelWindow->frame(), expected);
    const auto [x, y] = desktop->rootPosition(panelWindow->widget()->winId());
    EXPECT_EQ(x, static_cast<int>(expected.x));
    EXPECT_EQ(y, static_cast<int>(expected.y));

    pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(desktop->activeWindow(), writer);
    EXPECT_EQ(desktop->inputFocus(), writer);
    EXPECT_FALSE(panelWindow->widget()->isActiveWindow());
    EXPECT_TRUE(logged("app=Writer t=0ms windows(cocoa)=0 [] ax(cocoa)=0 [] outcome=kept"));
}

TEST_F(PanelWindowTest, AnAlwaysOnTopWindowMappedLaterMovesTheBarClear) {
    show();
    ASSERT_TRUE(pumpUntil([&] { return mapped(); }));
    const Rect bar = panel->barRect();
    // 100 ms after the show, a palette of a third program where the bar is.
    pumpFor(std::chrono::milliseconds(100));
    desktop->clientWindow("Palette", 5555, static_cast<int>(bar.midX()) - 40,
                          static_cast<int>(bar.midY()) - 20, 80, 40, true);
    ASSERT_TRUE(pumpUntil([&] { return logged("outcome=moved to"); }))
        << ::testing::PrintToString(avoidLines());
    pumpFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(panel->avoidPass().barHitsObstacle(panel->avoidPass().lastWindowObstacles(),
                                                    panelWindow->frame(), 0));
    EXPECT_EQ(desktop->activeWindow(), writer);
}

TEST_F(PanelWindowTest, AnAlwaysOnTopWindowPresentAtTheShowMovesTheBarClear) {
    // Where the bar would go without it.
    show();
    ASSERT_TRUE(pumpUntil([&] { return mapped(); }));
    const Rect bar = panel->barRect();
    desktop->clientWindow("Palette", 5555, static_cast<int>(bar.midX()) - 40,
                          static_cast<int>(bar.midY()) - 20, 80, 40, true);
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& listed : windows->onScreenWindows())
            if (listed.ownerName == "Palette") return true;
        return false;
    }));
    const auto shownBefore = avoidLines().size();
    show();
    // The show's line is written once the window is asked to map.
    ASSERT_TRUE(pumpUntil([&] { return avoidLines().size() > shownBefore; }));
    const auto lines = avoidLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("t=0ms windows(cocoa)=1 ["), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("outcome=moved to"), std::string::npos) << lines.back();
    ASSERT_TRUE(pumpUntil([&] { return mapped(); }));
    EXPECT_FALSE(panel->avoidPass().barHitsObstacle(panel->avoidPass().lastWindowObstacles(),
                                                    panelWindow->frame(), 0));
}

// Runs xdotool on the desktop while the event loop turns, until `done` holds.
bool pointer(const std::string& display, std::vector<std::string> arguments,
             const std::function<bool()>& done) {
    return Xdotool::run(
        display, std::move(arguments), [] { QApplication::processEvents(QEventLoop::AllEvents, 20); }, done,
        std::chrono::seconds(20));
}

TEST_F(PanelWindowTest, ThePoofLetsClicksThroughAndTakesNoFocus) {
    IconImageStore& icons = velmo::testing::emptyIconStore();
    Platform::SimSoundPlayer sounds;
    QtPoofWindow* poofWindow = nullptr;
    auto presenter = PoofPresenter::create({*mainQueue, preferences, sounds}, [&] {
        auto made = std::make_unique<QtPoofWindow>(preferences, icons);
        poofWindow = made.get();
        return made;
    });
    BarItem item;
    item.id = "copy";
    item.icon = IconSpec::parse("star");
    // Over the writer: root (300, 250).
    presenter->show(item, false, true, {300, 250});
    ASSERT_TRUE(pumpUntil([&] { return desktop->isViewable(poofWindow->widget()->winId()); }));
    EXPECT_EQ(desktop->rootPosition(poofWindow->widget()->winId()), std::make_pair(260, 210));
    const int before = desktop->buttonPresses(writer);
    EXPECT_TRUE(pointer(desktop->display(), {"mousemove", "300", "250", "click", "1"},
                        [&] { return desktop->buttonPresses(writer) > before; }));
    EXPECT_EQ(desktop->activeWindow(), writer);
    EXPECT_EQ(desktop->inputFocus(), writer);
    // It takes itself away half a second after the show.
    EXPECT_TRUE(pumpUntil([&] { return !desktop->isViewable(poofWindow->widget()->winId()); }));
}

TEST_F(PanelWindowTest, TheSummonDotAnswersThePointerAndTakesNoFocus) {
    auto made = std::make_unique<QtSummonDotWindow>();
    QtSummonDotWindow* dotWindow = made.get();
    auto dot = SummonDotPanel::create(*mainQueue, std::move(made));
    int summons = 0;
    dot->onSummon = [&] { ++summons; };
    ASSERT_TRUE(pointer(desktop->display(), {"mousemove", "10", "10"}, [] { return true; }));
    dot->show(selection, visibleFrame());
    ASSERT_TRUE(pumpUntil([&] { return desktop->isViewable(dotWindow->widget()->winId()); }));
    // Right of the selection, centred on its line: root (306, 251), 14 x 14.
    EXPECT_EQ(desktop->rootPosition(dotWindow->widget()->winId()), std::make_pair(306, 251));
    EXPECT_TRUE(pointer(desktop->display(), {"mousemove", "313", "258"}, [&] { return summons >= 1; }));
    EXPECT_TRUE(pointer(desktop->display(), {"click", "1"}, [&] { return summons >= 2; }));
    EXPECT_EQ(desktop->activeWindow(), writer);
    EXPECT_EQ(desktop->inputFocus(), writer);
    dot->hide();
    EXPECT_TRUE(pumpUntil([&] { return !desktop->isViewable(dotWindow->widget()->winId()); }));
}

} // namespace

} // namespace velmo
