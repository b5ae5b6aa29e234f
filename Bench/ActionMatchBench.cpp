// A selection reaching the bar: detection of a 20,000-character selection and matching of 50
// actions (the nine built-ins and extension actions with requirements, application lists and
// regular expressions, some of which find nothing and so scan the whole searched text).

#include "Actions/ActionRegistry.h"
#include "Selection/SelectionContext.h"
#include "Settings/VelmoSettings.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

using namespace velmo;

namespace {

// Times ActionRegistry::availableMatches over one synthetic text and one list of 50 items. Both
// benchmarks take the text length from their argument and build the items before the timed loop.
// The first constructs a new SelectionContext in the loop, so its cost is part of the time; the
// second shares one const context across iterations. The gap between them at 20,000 characters is
// thus roughly the cost of the context, plus what the custom action order adds.
std::string selectionText(std::size_t length) {
    const std::string piece =
        "Meeting notes: see https://example.com/plan?id=42 and mail team@example.org about "
        "src/app/main.cpp before 2024-03-01. Budget $1200.50, call 555-0134. TODO: tidy "
        "the README.md, then ping www.example.net/status. ";
    std::string text;
    while (text.size() < length)
        text += piece;
    // The loop can overshoot, so the text is cut to the exact length. One piece has 210
    // characters: for 20,000 the loop appends 96 pieces (20,160) and 160 characters are dropped,
    // which ends the text inside a piece. A length of 0 gives an empty text.
    text.resize(length);
    return text;
}

std::vector<ActionItem> benchItems() {
    std::vector<ActionItem> items = BuiltinActions::all();
    // One package is shared by the extension actions. Its "mode" option is the one the option
    // requirement below asks about.
    auto package = std::make_shared<ExtensionPackage>("kr.example.bench", "Bench", "/ext/Bench.zozuvidozi");
    package->options.emplace_back("mode", ExtensionOption::Kind::string, "Mode");
    const char* patterns[] = {
        "\\b\\d{4}-\\d{2}-\\d{2}\\b",
        "\\$(\\d+)(\\.\\d\\d)?",
        "(?i)todo:\\s*(.*)",
        "#[0-9a-fA-F]{6}\\b",
        "\\b\\d{3}-\\d{4}\\b",
        "QX\\d{9}",
        "[A-Z]{5}\\d{7}",
        "(\\w+)@(\\w+)\\.org",
        "\\bISBN[- ]?\\d{10}\\b",
        "(?i)lorem ipsum",
        "\\u00e9t\\u00e9",
        "\\bv\\d+\\.\\d+\\.\\d+\\b",
        "```[a-z]*\\n",
        "(?m)^>\\s",
        "\\bRFC ?\\d{3,4}\\b",
    };
    std::vector<std::vector<Requirement>> requirementSets = {
        {Requirement::text()},
        {Requirement::urls()},
        {Requirement::url()},
        {Requirement::emails()},
        {Requirement::fileRefs()},
        {Requirement::word()},
        {Requirement::option("mode", "fast")},
        {Requirement::not_(Requirement::html())},
        {Requirement::cut()},
        {Requirement::path()},
    };
    std::size_t made = 0;
    while (items.size() < 50) {
        ExtensionAction action("Action " + std::to_string(made),
                               ExtensionActionKind(ExtensionActionKind::NoOp{}));
        // The index wraps, so requirement sets repeat after ten actions while the fifteen patterns
        // are used once: action 12 gets the url set and the thirteenth pattern, action 15 the word
        // set and no pattern.
        action.requirements = requirementSets[made % requirementSets.size()];
        if (made < std::size(patterns)) action.regex = *Regex::make(patterns[made]);
        // Actions 3, 10, 17 and so on carry a list whose second entry is the application the
        // contexts below report.
        if (made % 7 == 3) action.requiredApps = {"com.example.Other", "com.example.Editor"};
        if (made % 11 == 5) action.excludedApps = {"com.example.Terminal"};
        std::string id = "ext.kr.example.bench." + std::to_string(made);
        items.emplace_back(std::move(id), action.title, std::nullopt, std::vector<Requirement>{},
                           ActionKind::extensionAction(package, std::move(action)));
        ++made;
    }
    return items;
}

void ActionMatchSelectionToBar(benchmark::State& state) {
    const std::string text = selectionText(static_cast<std::size_t>(state.range(0)));
    const std::vector<ActionItem> items = benchItems();
    VelmoSettings settings;
    settings.actionOrder = {"builtin.copy", "spacer.1", "builtin.search", "separator.2"};
    std::size_t shown = 0;
    for (auto _ : state) {
        SelectionContext context(text, std::nullopt, "com.example.Editor", "Editor", true, true, {});
        auto bar = ActionRegistry::availableMatches(items, context, settings);
        shown = bar.size();
        benchmark::DoNotOptimize(bar);
    }
    state.counters["shown"] = static_cast<double>(shown);
}
BENCHMARK(ActionMatchSelectionToBar)->Arg(20'000)->Unit(benchmark::kMillisecond);

// Matching alone, the selection detected once.
void ActionMatchOnly(benchmark::State& state) {
    const std::vector<ActionItem> items = benchItems();
    const SelectionContext context(selectionText(static_cast<std::size_t>(state.range(0))), std::nullopt,
                                   "com.example.Editor", "Editor", true, true, {});
    VelmoSettings settings;
    for (auto _ : state)
        benchmark::DoNotOptimize(ActionRegistry::availableMatches(items, context, settings));
}
BENCHMARK(ActionMatchOnly)->Arg(20'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace
