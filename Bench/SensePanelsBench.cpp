// The intent circles' animation tick with five orbit circles beside a bar that stands still (the
// placement cached), against moving and fading five bare Qt tool windows in the same run; and the
// sense finder from opening to its first paint, against a plain window's first paint. Offscreen.

#include "Base/Queue.h"
#include "Base/Time.h"
#include "Base/VelmoLog.h"
#include "Platform/Sim/SimAccessibility.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Platform/Sim/SimFrontApplication.h"
#include "Platform/Sim/SimScreens.h"
#include "Platform/Sim/SimTextMeasurer.h"
#include "Platform/Sim/SimWindowList.h"
#include "Sense/Classifier/SenseIntentReport.h"
#include "Support/EmptyIconStore.h"
#include "Velmo/Bar/IconImageStore.h"
#include "Velmo/Sense/IntentCircleViews.h"
#include "Velmo/Sense/SenseFinderPanel.h"
#include "VelmoLogic/Bar/CollapseButtonPanel.h"
#include "VelmoLogic/Bar/PopupPanel.h"
#include "VelmoLogic/Sense/IntentCirclesPresenter.h"

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>

namespace velmo {
namespace {

// Qt allows one application object per process, so the window benchmarks share this one. It keeps
// references to argc and argv, which is why they are static. The platform variable must be set
// before the constructor reads it. The object is never deleted, so no Qt teardown runs among the
// static destructors at exit.
QApplication& application() {
    static int argc = 1;
    static char name[] = "velmo-bench";
    static char* argv[] = {name, nullptr};
    static QApplication* made = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *made;
}

// Stands in for the bar's real window: it remembers a frame and a visible flag and draws nothing,
// so the tick measurement holds no painting of the bar.
class StillWindow : public PanelWindow {
public:
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override { frame_ = frame; }
    // Jumps straight to the final frame and drops the completion callback, so no bar animation
    // runs during the measurement.
    void animateFrame(const Rect& frame, double, std::function<void()>) override { frame_ = frame; }
    void stopAnimation() override {}
    void orderFront() override { visible_ = true; }
    void orderOut() override { visible_ = false; }
    bool isVisible() const override { return visible_; }
    void setDarkAppearance(bool) override {}

private:
    Rect frame_;
    bool visible_ = false;
};

struct NoCollapseButton : CollapseButtonPanel {
    void hide() override {}
    std::optional<Rect> visibleFrame() const override { return std::nullopt; }
};

void IntentCirclesTick(benchmark::State& state) {
    application();
    // Time moves only when the benchmark advances it, which makes the state that the ticks see the
    // same on each run.
    Time::FakeClock clock;
    ManualQueue queue{clock};
    Platform::SimTextMeasurer measurer;
    Platform::SimDesktopPreferences preferences;
    Platform::SimScreens screens;
    screens.setScreens({{{0, 0, 1440, 900}, {0, 0, 1440, 875}}});
    Platform::SimWindowList windows;
    Platform::SimFrontApplication front;
    VelmoLog log{std::filesystem::temp_directory_path() / "velmo-bench-circles.log", 1 << 20, false};
    auto panel = PopupPanel::create(
        {queue, queue, clock, measurer, preferences, screens, windows, front, nullptr, log, 1},
        [](const std::shared_ptr<BarModel>&) { return std::make_unique<StillWindow>(); },
        std::make_unique<NoCollapseButton>());
    std::vector<BarItem> items(3);
    for (std::size_t index = 0; index < items.size(); ++index) {
        items[index].id = "item" + std::to_string(index);
        items[index].title = items[index].id;
    }
    panel->show(items, false, BarAppearance{}, {400, 500, 100, 20});
    // The bar's window is a stub with no view behind it, so the model's appeared effect is set
    // directly.
    panel->model()->effects.appeared.set(true);
    const CircleViewServices views{preferences, velmo::testing::emptyIconStore(), clock};
    // The bar is handed over as a function that reads the local panel by reference. The presenter
    // is declared after the panel and is therefore released first.
    auto presenter = IntentCirclesPresenter::create({
        .mainQueue = queue,
        .clock = clock,
        .preferences = preferences,
        .screens = screens,
        .tip = nullptr,
        .bar = [&] { return panel; },
        .makeCircleWindow = QtCircleWindow::circleMaker(views),
        .makeDrawerWindow = QtCircleWindow::drawerMaker(views),
    });
    // Five specs with distinct ids, intent0 to intent4, all certain and installed, so the circles
    // differ only in id and place.
    std::vector<IntentCircleSpec> specs;
    for (int index = 0; index < 5; ++index)
        specs.push_back({.id = "intent" + std::to_string(index),
                         .symbol = "star",
                         .name = "Intent",
                         .hint = "Runs it",
                         .tip = "Tip",
                         .certainty = SenseCertainty::certain,
                         .installed = true});
    presenter->show(specs, IntentCircleLayout::orbit, BarAppearance::Theme::glass, false, {});
    // Moves the clock a tenth of a second past the showing. The loop never advances it again, so
    // the ticks all work at this same moment while the bar stands still.
    clock.advance(std::chrono::milliseconds(100));
    for (auto _ : state) {
        // Called directly, so the figure is the cost of the tick itself, without the wait for a
        // timer. Showing and hiding the circles stay outside the loop.
        presenter->tick();
        benchmark::DoNotOptimize(presenter->progress().data());
    }
    presenter->hide();
}

// The floor for the circle tick: five windows of the same kind of flags, moved and faded by plain
// Qt calls. The loop does not run the event loop, so work that Qt puts off until then is not
// counted.
void BareToolWindows(benchmark::State& state) {
    application();
    std::vector<std::unique_ptr<QWidget>> windows;
    for (int index = 0; index < 5; ++index) {
        auto window = std::make_unique<QWidget>();
        window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        window->setAttribute(Qt::WA_TranslucentBackground);
        window->setGeometry(400 + index * 40, 400, 50, 50);
        window->show();
        windows.push_back(std::move(window));
    }
    int step = 0;
    for (auto _ : state) {
        // The parity of step makes each call set a value different from the last one. At step 1
        // the first window goes to x 401 with opacity 1.0, at step 2 back to x 400 with opacity
        // 0.5. Setting the same position again could cost almost nothing.
        ++step;
        for (std::size_t index = 0; index < windows.size(); ++index) {
            windows[index]->move(400 + static_cast<int>(index) * 40 + step % 2, 400);
            windows[index]->setWindowOpacity(0.5 + 0.5 * (step % 2));
        }
    }
}

// Counts the paints of one window.
class PaintWatch : public QObject {
public:
    // Stays true once set, so each round needs a new watch.
    bool painted = false;

protected:
    // The filter sees the event before the window does. Returning false lets it go on to the
    // window, so the paint really happens, and it has finished by the time processEvents returns.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

void FinderFirstPaint(benchmark::State& state) {
    application();
    Platform::SimScreens screens;
    screens.setScreens({{{0, 0, 1440, 900}, {0, 0, 1440, 875}}});
    Platform::SimDesktopPreferences preferences;
    std::vector<StoreEntry> entries(3);
    for (std::size_t index = 0; index < entries.size(); ++index) {
        entries[index].shortcode = "entry" + std::to_string(index);
        entries[index].name = "Entry " + std::to_string(index);
    }
    // The panel is built and destroyed inside the loop, so its construction and destruction are
    // part of the time along with the first paint.
    for (auto _ : state) {
        PaintWatch watch;
        SenseFinderPanel panel(screens, preferences, velmo::testing::emptyIconStore());
        // The entries and the step are set before the panel is shown, so the first paint already
        // has the store list to draw.
        panel.model().storeEntries.set(entries);
        panel.model().step.set(SenseFinderModel::Step::store);
        panel.window()->installEventFilter(&watch);
        panel.showNear({600, 600, 100, 20});
        // Runs events until the first paint arrives. The limit of 1,000 rounds ends the wait when
        // no paint comes, so the benchmark cannot hang.
        for (int round = 0; round < 1000 && !watch.painted; ++round)
            QApplication::processEvents();
        panel.window()->removeEventFilter(&watch);
        benchmark::DoNotOptimize(watch.painted);
    }
}

// What any first window of a process pays before the finder's own work: a frameless see-through
// tool window of the finder's width from showing to its first paint, bare, and with one line of
// text (the font database and the first glyphs).
void PlainWindowFirstPaint(benchmark::State& state, bool withText) {
    application();
    for (auto _ : state) {
        // Declared before the window so that it outlives it; the filter is also removed before
        // either goes away.
        PaintWatch watch;
        QWidget window;
        window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        window.setAttribute(Qt::WA_TranslucentBackground);
        if (withText) {
            // The layout belongs to the window, and adding the label to it makes the window the
            // label's parent. Both are therefore deleted with the window at the end of the round.
            auto* layout = new QVBoxLayout(&window);
            layout->addWidget(new QLabel(QStringLiteral("Install and run")));
        }
        window.setGeometry(600, 600, 500, 240);
        window.installEventFilter(&watch);
        window.show();
        for (int round = 0; round < 1000 && !watch.painted; ++round)
            QApplication::processEvents();
        window.removeEventFilter(&watch);
        benchmark::DoNotOptimize(watch.painted);
    }
}

BENCHMARK(IntentCirclesTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareToolWindows)->Unit(benchmark::kMicrosecond);
// Repeats in one process, so the one-time costs of a first window weigh on the first round only.
// The single-iteration registrations below measure those costs by themselves.
BENCHMARK(FinderFirstPaint)->Unit(benchmark::kMillisecond);
// The first opening in a process that has shown nothing yet: run it alone
// (--benchmark_filter=FinderFirstPaintInANewProcess).
BENCHMARK(FinderFirstPaint)
    ->Name("FinderFirstPaintInANewProcess")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// Its baselines, each alone in a new process too (--benchmark_filter=BareWindowFirstPaintInANewProcess,
// --benchmark_filter=TextWindowFirstPaintInANewProcess).
BENCHMARK_CAPTURE(PlainWindowFirstPaint, bare, false)
    ->Name("BareWindowFirstPaintInANewProcess")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// The last argument becomes withText, so this baseline differs from the bare one only in the
// layout and its label.
BENCHMARK_CAPTURE(PlainWindowFirstPaint, text, true)
    ->Name("TextWindowFirstPaintInANewProcess")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmo
