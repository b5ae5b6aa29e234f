// Opening the settings window over a model with 200 installed extensions, to its first paint,
// against a plain Qt window with the same widgets built directly in the same run: the cost of the
// model, the bindings and the theme over Qt's own.

#include "Base/Defaults.h"
#include "Extension/ExtensionPackage.h"
#include "Locale/Localizer.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Velmo/Settings/SettingsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace velmo {
namespace {

// Counts the paints of one window.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

template <typename Make> void untilFirstPaint(Make&& make) {
    PaintWatch watch;
    auto window = make();
    window->installEventFilter(&watch);
    window->show();
    for (int round = 0; round < 1000 && !watch.painted; ++round)
        QApplication::processEvents();
    window->removeEventFilter(&watch);
    benchmark::DoNotOptimize(watch.painted);
}

std::shared_ptr<SettingsModel> modelWithExtensions(MemoryDefaults& defaults) {
    auto language = std::make_shared<LanguageModel>(AppLanguage::en, DevicePrefs(defaults), Localizer::shared());
    auto model = SettingsModel::make(VelmoSettings(), language, [](const VelmoSettings&) {}, {});
    std::vector<LoadedExtension> extensions;
    std::vector<ActionItem> actions = BuiltinActions::all();
    for (int index = 0; index < 200; ++index) {
        const std::string identifier = "kr.bench.extension" + std::to_string(index);
        auto package = std::make_shared<ExtensionPackage>(identifier, "Extension " + std::to_string(index),
                                                          "/data/Extensions/" + identifier);
        package->actions.emplace_back("Run " + std::to_string(index), ExtensionActionKind::NoOp{});
        extensions.emplace_back(package->directory, *package, 0, false);
        actions.emplace_back(identifier + ".0", package->actions.front().title, std::nullopt,
                             std::vector<Requirement>{},
                             ActionKind::extensionAction(package, package->actions.front()));
    }
    model->extensions.set(std::move(extensions));
    model->allActions.set(std::move(actions));
    return model;
}

// The same widgets as the settings window's sidebar, general page and seven other pages, built
// straight with Qt and no model.
std::unique_ptr<QWidget> plainWindow() {
    auto window = std::make_unique<QWidget>();
    window->setMinimumSize(720, 480);
    window->resize(820, 560);
    auto* columns = new QHBoxLayout(window.get());
    auto* sidebar = new QListWidget;
    sidebar->setFixedWidth(210);
    for (int row = 0; row < 11; ++row)
        sidebar->addItem(QStringLiteral("Page %1").arg(row));
    columns->addWidget(sidebar);
    auto* pages = new QStackedWidget;
    auto* general = new QWidget;
    auto* outer = new QVBoxLayout(general);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* form = new QVBoxLayout(content);
    for (int section = 0; section < 4; ++section) {
        auto* group = new QGroupBox(QStringLiteral("Section %1").arg(section));
        auto* rows = new QVBoxLayout(group);
        for (int line = 0; line < 3; ++line) {
            auto* row = new QWidget;
            auto* layout = new QHBoxLayout(row);
            auto* labels = new QVBoxLayout;
            labels->addWidget(new QLabel(QStringLiteral("Setting title")));
            labels->addWidget(new QLabel(QStringLiteral("A note under the setting that explains it.")));
            layout->addLayout(labels, 1);
            if (line == 2)
                layout->addWidget(new QComboBox);
            else
                layout->addWidget(new QCheckBox);
            rows->addWidget(row);
        }
        form->addWidget(group);
    }
    form->addWidget(new QPushButton(QStringLiteral("Open")));
    scroll->setWidget(content);
    outer->addWidget(scroll);
    pages->addWidget(general);
    for (int page = 0; page < 7; ++page)
        pages->addWidget(new QLabel(QStringLiteral("Page %1").arg(page)));
    columns->addWidget(pages, 1);
    return window;
}

void SettingsWindowFirstPaint(benchmark::State& state, bool plain) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "velmo-bench";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    MemoryDefaults defaults;
    Platform::SimDesktopPreferences desktop;
    const auto model = modelWithExtensions(defaults);
    for (auto _ : state) {
        if (plain)
            untilFirstPaint(plainWindow);
        else
            untilFirstPaint([&] {
                SettingsWindow::Parts parts;
                parts.model = model;
                parts.desktop = &desktop;
                return std::make_unique<SettingsWindow>(parts);
            });
    }
}

BENCHMARK_CAPTURE(SettingsWindowFirstPaint, settingsWindow, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SettingsWindowFirstPaint, plainQtWindow, true)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmo
