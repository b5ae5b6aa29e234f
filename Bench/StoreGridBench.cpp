// One search keystroke on the store page with 1,000 catalogue entries, from the new query to the
// repainted page, against a QListView filtered by a QSortFilterProxyModel over the same names in
// the same run: the cost of the model's search, the cards and the lazily built grid over Qt's own
// filtered list.

#include "Base/Queue.h"
#include "Locale/Localizer.h"
#include "Storefront/StoreModel.h"
#include "Support/StoreTesting.h"
#include "Velmo/Settings/StorePage.h"

#include <QApplication>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace velmo {
namespace {

const char* const words[] = {"Translate", "Count",   "Upper", "Search",
                             "Define",    "Convert", "Share", "Summarise"};

std::vector<StoreEntry> catalogue() {
    std::vector<StoreEntry> entries;
    for (int i = 0; i < 1000; ++i) {
        auto entry = listedPackage("entry-" + std::to_string(i), "1.0", "bytes");
        entry.name = std::string(words[i % 8]) + " " + words[(i / 8) % 8] + " " + std::to_string(i);
        entry.description = "Does something useful with the selected text, number " + std::to_string(i) + ".";
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The keystrokes typed over and over: one more letter, then one less.
const char* const keystrokes[] = {"co", "con", "conv", "con"};

void StoreSearchKeystroke(benchmark::State& state, bool plain) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "velmo-bench";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    Localizer::shared().setChoice(AppLanguage::en);
    const auto entries = catalogue();
    std::size_t next = 0;

    if (plain) {
        QStringList names;
        for (const auto& entry : entries)
            names << QString::fromStdString(entry.name);
        QStringListModel list(names);
        QSortFilterProxyModel filtered;
        filtered.setSourceModel(&list);
        filtered.setFilterCaseSensitivity(Qt::CaseInsensitive);
        QListView view;
        view.setModel(&filtered);
        view.resize(900, 640);
        view.show();
        QApplication::processEvents();
        for (auto _ : state) {
            filtered.setFilterFixedString(QString::fromUtf8(keystrokes[next++ % 4]));
            QApplication::processEvents();
            view.repaint();
        }
        return;
    }

    ManualQueue main;
    StoreModel::Environment environment;
    environment.main = &main;
    environment.background = [](std::function<void()>) {};
    environment.makeClient = [] { return std::make_shared<QuietStore>(); };
    environment.now = [] { return Time::SystemTime(std::chrono::seconds(1'800'000'000)); };
    auto model = StoreModel::make(environment);
    model->setIndex(StoreIndex{Time::SystemTime(std::chrono::seconds(1'800'000'000)), entries});
    StorePage page({model, nullptr, nullptr, {}});
    page.resize(900, 640);
    page.show();
    QApplication::processEvents();
    for (auto _ : state) {
        model->setQuery(keystrokes[next++ % 4]);
        QApplication::processEvents();
        page.repaint();
    }
}

BENCHMARK_CAPTURE(StoreSearchKeystroke, storeGrid, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StoreSearchKeystroke, filteredListView, true)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmo
