// The bar's view on a private X server: from the first show of an 8-item bar to its first paint,
// from the re-show of the kept panel to its paint, and from a pointer move onto another item to the
// repaint that shows its highlight. Each measurement makes the process's Qt application itself, so
// run them apart from the other Qt measurements (--benchmark_filter=BarView).

#include "Bench/PanelBenchDesktop.h"
#include "Support/EmptyIconStore.h"
#include "Velmo/Bar/BarView.h"
#include "Velmo/Bar/QtPanelWindow.h"

#include <QMouseEvent>
#include <benchmark/benchmark.h>

using namespace velmo;
using namespace velmo::panelBench;

namespace {

// Drives a PopupPanel on a desktop from PanelBenchDesktop and pumps events until the bar has
// painted. One function serves three measures chosen by its argument. It shows a panel once
// untimed; then each iteration prepares its starting state with the clock paused and times the
// action up to the next paint. Painting is detected by the view's paint count, read through the
// window pointer that makePanel refreshes.
std::vector<BarItem> eightItems() {
    std::vector<BarItem> items;
    for (int index = 0; index < 8; ++index) {
        BarItem item;
        item.id = "item" + std::to_string(index);
        item.title = item.id;
        item.icon = IconSpec::parse("star");
        items.push_back(item);
    }
    return items;
}

enum class Measure { firstShow, reshow, hover };

void BarViewOnDesktop(benchmark::State& state) {
    // Qt allows one application object at a time, and one kept in a static by another benchmark
    // would still exist here.
    if (QCoreApplication::instance()) {
        state.SkipWithError("another Qt application runs in this process: run this measurement alone");
        return;
    }
    std::string whyNot;
    PanelDesktop* desktop = panelBench::desktop(whyNot);
    if (!desktop) {
        state.SkipWithError(whyNot.c_str());
        return;
    }
    auto qt = application(*desktop);
    desktop->clientWindow("Writer", 4242, 60, 60, 520, 360, false);
    {
        // The block ends the services and the panel before the windows are destroyed and before
        // the application goes.
        PanelServices parts(*desktop);
        // A borrowed pointer, replaced whenever makePanel hosts a new bar; the window itself is
        // handed to the panel.
        QtPanelWindow* window = nullptr;
        const Rect selection{200, 480 - 226, 100, 16};
        const auto makePanel = [&] {
            return PopupPanel::create(
                parts.services(),
                [&](const std::shared_ptr<BarModel>& model) {
                    auto made = QtPanelWindow::hostingBar(
                        model, {parts.preferences, velmo::testing::emptyIconStore(), Time::systemClock()});
                    window = made.get();
                    return made;
                },
                std::make_unique<NoCollapseButton>());
        };
        const auto painted = [&](std::uint64_t before) {
            // window is captured by reference, so the check follows a panel made later; before is
            // copied because the parameter is gone when the check runs.
            return [&, before] {
                return desktop->isViewable(window->widget()->winId()) &&
                       window->barView()->paintCount() > before;
            };
        };
        BarAppearance look;
        look.motion = BarAppearance::Motion::none;
        const auto measure = static_cast<Measure>(state.range(0));
        std::shared_ptr<PopupPanel> panel = makePanel();
        // This untimed show gives the reshow and hover measures a visible bar to start from.
        panel->show(eightItems(), false, look, selection);
        if (!pumpUntil(painted(0))) {
            state.SkipWithError("the bar did not paint");
            return;
        }
        int step = 0;
        for (auto _ : state) {
            state.PauseTiming();
            if (measure == Measure::firstShow) {
                panel.reset();
                pumpUntil([] { return true; });
                panel = makePanel();
            } else if (measure == Measure::reshow) {
                window->widget()->hide();
                // Waiting until the window is gone keeps the viewable test from passing on the old
                // state.
                pumpUntil([&] { return !desktop->isViewable(window->widget()->winId()); });
            }
            const std::uint64_t before = window ? window->barView()->paintCount() : 0;
            state.ResumeTiming();
            if (measure == Measure::hover) {
                BarView* view = window->barView();
                const BarViewLayout layout = view->currentLayout();
                // Slots 0 and 1 alternate, so the pointer lands on another item each time and the
                // highlight has to move: steps 0, 1, 2 go to slots 0, 1, 0.
                const Rect frame = layout.itemSlot(step++ % 2)->frame;
                QMouseEvent move(QEvent::MouseMove, QPointF(frame.midX(), frame.midY()),
                                 view->mapToGlobal(QPointF(frame.midX(), frame.midY())), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(view, &move);
                pumpUntil(painted(before));
            } else {
                panel->show(eightItems(), false, look, selection);
                // A new view counts from zero, so one paint is enough; a kept view has painted
                // before and must exceed its earlier count.
                pumpUntil(painted(measure == Measure::firstShow ? 0 : before));
            }
        }
        panel.reset();
    }
    desktop->destroyWindows();
}
BENCHMARK(BarViewOnDesktop)
    ->ArgName("measure")
    ->Arg(static_cast<int>(Measure::firstShow))
    ->Arg(static_cast<int>(Measure::reshow))
    ->Arg(static_cast<int>(Measure::hover))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

} // namespace
