// One pointer move while a tile is dragged across a bar of 60 items on the layout designer's
// canvas — the live plan and the canvas's repaint — against a plain Qt list in icon mode moving one
// item among the same 60 and repainting, in the same run.

#include "Base/Defaults.h"
#include "Locale/Localizer.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Support/SettingsLookTesting.h"
#include "Velmo/Settings/LayoutDesignerPage.h"
#include "VelmoLogic/Settings/SettingsModel.h"

#include <QApplication>
#include <QListView>
#include <QStandardItemModel>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

namespace velmo {
namespace {

constexpr int itemCount = 60;

std::vector<ActionItem> benchActions() {
    std::vector<ActionItem> items;
    for (int index = 0; index < itemCount; ++index) {
        const std::string id = "bench.action" + std::to_string(index);
        items.emplace_back(id, "Action " + std::to_string(index), IconSpec::symbol("star"),
                           std::vector<Requirement>{}, ActionKind::builtin(BuiltinKind::copy));
    }
    return items;
}

// Each measurement makes its own application, as the other Qt measurements do: one at a time.
std::unique_ptr<QApplication> application() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "velmo-bench";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

void DesignerDragMove(benchmark::State& state) {
    const auto app = application();
    MemoryDefaults defaults;
    Platform::SimDesktopPreferences desktop;
    auto language =
        std::make_shared<LanguageModel>(AppLanguage::en, DevicePrefs(defaults), Localizer::shared());
    auto model = SettingsModel::make(VelmoSettings(), language, [](const VelmoSettings&) {}, {});
    model->allActions.set(benchActions());
    LayoutDesignerPage page(model, desktop, testing::desktopLook());
    page.resize(1200, 1400);
    page.show();
    QApplication::processEvents();
    DesignerCanvas* canvas = page.canvas();
    const auto tiles = canvas->tiles();
    const QPointF start = canvas->mapTo(page.block(), tiles.at(30).frame.center());
    page.designer().dragChanged({start.x() + 5, start.y()}, {start.x(), start.y()}, tiles.at(30).id,
                                DesignerModel::Source::canvas);
    double step = 0;
    for (auto _ : state) {
        // Back and forth over ten tiles, so that the target and the offsets change.
        step = step >= 360 ? -360 : step + 37;
        page.designer().dragChanged({start.x() + step, start.y() + 3}, {start.x(), start.y()},
                                    tiles.at(30).id, DesignerModel::Source::canvas);
        canvas->repaint();
    }
    page.designer().pageDisappeared();
}

void IconListMove(benchmark::State& state) {
    const auto app = application();
    QStandardItemModel items;
    for (int index = 0; index < itemCount; ++index)
        items.appendRow(new QStandardItem(QString("Action %1").arg(index)));
    QListView view;
    view.setViewMode(QListView::IconMode);
    view.setMovement(QListView::Snap);
    view.setModel(&items);
    view.resize(1200, 400);
    view.show();
    QApplication::processEvents();
    int from = 30;
    for (auto _ : state) {
        const int to = from == 30 ? 40 : 30;
        items.moveRow(QModelIndex(), from, QModelIndex(), to > from ? to + 1 : to);
        from = to;
        view.viewport()->repaint();
    }
}

BENCHMARK(DesignerDragMove)->Unit(benchmark::kMillisecond);
BENCHMARK(IconListMove)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmo
