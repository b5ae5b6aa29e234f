// Opening the settings window over a model with 200 installed extensions, to its first paint,
// against a plain Qt window with the same widgets built directly in the same run: the cost of the
// model, the bindings and the theme over Qt's own.

#include "Base/Defaults.h"
#include "Extension/ExtensionPackage.h"
#include "Locale/Localizer.h"
#include "Platform/Sim/SimDesktopPreferences.h"
#include "Support/SettingsLookTesting.h"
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
    // Set by the first paint and never cleared, so each window needs a watch of its own.
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        // Returning false passes the event on, so the window still does its painting; true would
        // swallow the paint being measured.
        return false;
    }
};

// Makes a window, shows it and runs the event loop until it paints. The window is local, so its
// destruction also falls within the caller's timed iteration. It is declared after the watch and
// therefore goes first.
template <typename Make> void untilFirstPaint(Make&& make) {
    PaintWatch watch;
    auto window = make();
    window->installEventFilter(&watch);
    window->show();
    // A paint may need several rounds of events, as showing a window only queues work. The limit
    // of 1000 rounds ends the wait for a window that never paints.
    for (int round = 0; round < 1000 && !watch.painted; ++round)
        QApplication::processEvents();
    window->removeEventFilter(&watch);
    benchmark::DoNotOptimize(watch.painted);
}

// Fills a model with the built-in actions followed by one action for each of 200 extensions, all
// in memory: the directories are just paths put into the packages, and nothing here creates them.
std::shared_ptr<SettingsModel> modelWithExtensions(MemoryDefaults& defaults) {
    auto language =
        std::make_shared<LanguageModel>(AppLanguage::en, DevicePrefs(defaults), Localizer::shared());
    // The change callback does nothing, so edits to the model are not written anywhere by this
    // benchmark.
    auto model = SettingsModel::make(VelmoSettings(), language, [](const VelmoSettings&) {}, {});
    std::vector<LoadedExtension> extensions;
    std::vector<ActionItem> actions = BuiltinActions::all();
    for (int index = 0; index < 200; ++index) {
        const std::string identifier = "kr.bench.extension" + std::to_string(index);
        auto package = std::make_shared<ExtensionPackage>(identifier, "Extension " + std::to_string(index),
                                                          "/data/Extensions/" + identifier);
        package->actions.emplace_back("Run " + std::to_string(index), ExtensionActionKind::NoOp{});
        extensions.emplace_back(package->directory, *package, 0, false);
        // The identifier ends in the action's position within its package, here always 0:
        // extension 7 gives "kr.bench.extension7.0". The action's kind is built from the shared
        // package and its first action, so the action must be in the package before this.
        actions.emplace_back(identifier + ".0", package->actions.front().title, std::nullopt,
                             std::vector<Requirement>{},
                             ActionKind::extensionAction(package, package->actions.front()));
    }
    // Both lists are in place before any window is built over the model, so a window starts with
    // the full content.
    model->listing.extensions.set(std::move(extensions));
    model->allActions.set(std::move(actions));
    return model;
}

// The settings window's widgets, built straight with Qt and no model: the sidebar, the general
// page's four sections, the sync and excluded-applications pages and five titled empty pages.
QLabel* note(const QString& text) {
    // Created without a parent; the layout it is added to hands it to the widget that owns the
    // layout. The helpers below rely on the same rule.
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

// Adds one row, with title and note on the left and the given control on the right. The control
// passes to the row, so each call needs a fresh one.
void settingRow(QVBoxLayout* rows, QWidget* control) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    auto* labels = new QWidget;
    auto* stack = new QVBoxLayout(labels);
    stack->addWidget(new QLabel(QStringLiteral("Setting title")));
    stack->addWidget(note(QStringLiteral("A note under the setting that explains it.")));
    // The stretch of 1 gives spare width to the labels and leaves the control at its natural size
    // at the edge.
    layout->addWidget(labels, 1);
    layout->addWidget(control);
    rows->addWidget(row);
}

QComboBox* combo(int items) {
    auto* box = new QComboBox;
    for (int item = 0; item < items; ++item)
        box->addItem(QStringLiteral("Choice %1").arg(item));
    return box;
}

// Returns the page to put in the stack and sets `form` to the layout inside its scroll area, where
// the caller adds the content.
QWidget* scrollingPage(QVBoxLayout*& form) {
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    auto* scroll = new QScrollArea;
    // Lets the content follow the width of the view, so the notes wrap instead of forcing a
    // sideways scroll.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    // The layout has to be on the content before setWidget: Qt does not show a scroll area's
    // widget whose layout is added later.
    form = new QVBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return page;
}

// Appends a titled box to the form and returns the layout for its rows; the box belongs to the
// form's widget.
QVBoxLayout* group(QVBoxLayout* form) {
    auto* box = new QGroupBox(QStringLiteral("Section"));
    auto* rows = new QVBoxLayout(box);
    form->addWidget(box);
    return rows;
}

// Returns the sole owner of the whole tree: deleting the window deletes every widget below it, as
// all end up as its descendants through the layouts.
std::unique_ptr<QWidget> plainWindow() {
    auto window = std::make_unique<QWidget>();
    window->setMinimumSize(720, 480);
    window->resize(820, 560);
    auto* outer = new QVBoxLayout(window.get());
    outer->addWidget(note(QString()));
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns, 1);
    auto* side = new QWidget;
    side->setFixedWidth(210);
    auto* sideStack = new QVBoxLayout(side);
    auto* sidebar = new QListWidget;
    for (int row = 0; row < 11; ++row)
        sidebar->addItem(QStringLiteral("Page %1").arg(row));
    sideStack->addWidget(sidebar, 1);
    sideStack->addWidget(new QLabel(QStringLiteral("Velmo 1.0")));
    columns->addWidget(side);
    auto* pages = new QStackedWidget;

    // Reused for both scrolling pages: scrollingPage points it at the general page's layout first
    // and at the sync page's later, so a page must be filled before the next call.
    QVBoxLayout* form = nullptr;
    QWidget* general = scrollingPage(form);
    form->addWidget(note(QString()));
    auto* basic = group(form);
    settingRow(basic, new QCheckBox);
    settingRow(basic, new QCheckBox);
    basic->addWidget(note(QString()));
    settingRow(basic, new QPushButton(QStringLiteral("Open with")));
    basic->addWidget(note(QString()));
    auto* bar = group(form);
    settingRow(bar, new QLabel(QStringLiteral("⌃⌥⌘P")));
    for (int index = 0; index < 3; ++index)
        settingRow(bar, new QCheckBox);
    settingRow(bar, combo(10));
    settingRow(bar, new QCheckBox);
    auto* snippets = group(form);
    settingRow(snippets, combo(3));
    snippets->addWidget(note(QStringLiteral("How snippets are offered.")));
    auto* languages = group(form);
    settingRow(languages, combo(13));
    languages->addWidget(note(QStringLiteral("Changes apply at once.")));
    // The first page added becomes the stack's current one, so the general page is the one
    // painted. The others are built, and so cost time, but stay hidden.
    pages->addWidget(general);
    for (int page = 0; page < 4; ++page)
        pages->addWidget(note(QStringLiteral("Page %1").arg(page)));
    auto* excluded = new QWidget;
    auto* excludedStack = new QVBoxLayout(excluded);
    excludedStack->addWidget(note(QStringLiteral("Never in these applications.")));
    excludedStack->addWidget(new QListWidget, 1);
    excludedStack->addWidget(new QPushButton(QStringLiteral("Add")));
    excludedStack->addWidget(new QPushButton(QStringLiteral("Remove")));
    pages->addWidget(note(QStringLiteral("Store")));
    pages->addWidget(excluded);
    QWidget* sync = scrollingPage(form);
    form->addWidget(note(QString()));
    auto* syncRows = group(form);
    settingRow(syncRows, new QCheckBox);
    syncRows->addWidget(note(QStringLiteral("Sync note")));
    syncRows->addWidget(note(QStringLiteral("Preparing")));
    syncRows->addWidget(note(QString()));
    pages->addWidget(sync);
    columns->addWidget(pages, 1);
    return window;
}

// Runs one of the two windows through the same measuring function, chosen by `plain`, so the two
// results differ by the window alone.
void SettingsWindowFirstPaint(benchmark::State& state, bool plain) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to the argument count and array, so they are static and
    // outlive every application made here, also when the benchmark library calls this function
    // again with more iterations.
    static int argc = 1;
    static char name[] = "velmo-bench";
    static char* argv[] = {name, nullptr};
    // Must exist before any widget is created. Being declared ahead of the model and the windows,
    // it is also destroyed after them.
    QApplication application(argc, argv);
    MemoryDefaults defaults;
    Platform::SimDesktopPreferences desktop;
    // Built once and shared by all iterations, so filling the model is not timed, while building a
    // window over it is.
    const auto model = modelWithExtensions(defaults);
    for (auto _ : state) {
        if (plain)
            untilFirstPaint(plainWindow);
        else
            untilFirstPaint([&] {
                SettingsWindow::Parts parts;
                parts.model = model;
                // A plain pointer to a local of this function; it stays valid because each window
                // is destroyed inside untilFirstPaint, before the loop ends.
                parts.desktop = &desktop;
                parts.look = testing::desktopLook();
                return std::make_unique<SettingsWindow>(parts);
            });
    }
}

BENCHMARK_CAPTURE(SettingsWindowFirstPaint, settingsWindow, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SettingsWindowFirstPaint, plainQtWindow, true)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmo
