#pragma once

// The launch options of the demonstration modes ("--demo-bar", "--demo-finder" and what they read)
// and their made-up content: the items of the demonstration bar, the intent circles beside it and
// the store entries of the finder. An option is a flag when some argument equals it, or a value
// taken from the first argument that begins with its prefix ("--count="); a name is one of its
// enumeration's raw names exactly; an integer value is decimal with an optional sign and nothing
// else, and anything else counts as absent.
//
// Thread contract: pure functions; safe from any thread.

#include "Bar/BarAppearance.h"
#include "Sense/Display/IntentCircleLayout.h"
#include "Store/StoreEntry.h"
#include "VelmoLogic/Bar/BarModel.h"
#include "VelmoLogic/Controller/SenseFinderModel.h"
#include "VelmoLogic/Controller/SensePorts.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace DemoOptions {

using Arguments = std::vector<std::string>;

bool flag(const Arguments& arguments, std::string_view name);
std::optional<std::string> value(const Arguments& arguments, std::string_view prefix);
std::optional<std::int64_t> integer(std::string_view text);

// "--count=": at least 1, 7 when absent or unusable.
std::int64_t barCount(const Arguments& arguments);
// "--circles=": between 1 and 5, 5 when absent or unusable.
std::int64_t circleCount(const Arguments& arguments);
// "--installed=": the integer pieces of the comma-separated list; {0} when absent.
std::set<std::int64_t> installedCircles(const Arguments& arguments);
// The default appearance with the bar demo's options applied in order.
BarAppearance barAppearance(const Arguments& arguments);

// "--tip=": what the circles demonstration hovers once its circles are up.
struct CircleTip {
    enum class Target { finderDot, circle };
    Target target = Target::finderDot;
    std::int64_t circle = 0;
    friend bool operator==(const CircleTip&, const CircleTip&) = default;
};

// What the circles demonstration reads.
struct Circles {
    std::int64_t count = 5;
    std::set<std::int64_t> installed{0};
    // "--layout=": orbit when absent or not a layout's name.
    IntentCircleLayout layout = IntentCircleLayout::orbit;
    // "plus" hovers the finder dot, an integer that circle; nothing for any other value.
    std::optional<CircleTip> tip;
};
Circles circles(const Arguments& arguments);

// What the finder demonstration reads.
struct Finder {
    // "--theme=": glass when absent or not a theme's name.
    BarAppearance::Theme theme = BarAppearance::Theme::glass;
    bool tiles = false;
    // "--step=": ask, make or review by name; any other value, or none, the store step.
    SenseFinderModel::Step step = SenseFinderModel::Step::store;
    // "--installing": the first entry shows its install under way.
    bool installing = false;
    // "--error": the second entry shows a failed install.
    bool error = false;
};
Finder finder(const Arguments& arguments);

} // namespace DemoOptions

namespace DemoBar {

inline constexpr std::string_view symbols[] = {
    "scissors", "doc.on.doc", "doc.on.clipboard",     "magnifyingglass",
    "link",     "folder",     "character.book.closed"};
inline constexpr std::string_view alternateFlags[] = {"KR", "JP", "CN", "DE", "FR", "ES"};

// The flag emoji of a two-letter region.
std::string flag(std::string_view region);
bool isLanguageItem(std::int64_t index);
// Items 0 to count - 1; `tap` and `openAlternates` give each item's actions by index.
std::vector<BarItem> items(std::int64_t count, const std::function<std::function<void()>(std::int64_t)>& tap,
                           const std::function<std::function<void()>(std::int64_t)>& openAlternates);
// The six alternates of the language item at `index`; `tap` is each one's action.
std::vector<BarItem> alternates(std::int64_t index, const std::function<void()>& tap);

} // namespace DemoBar

namespace DemoCircles {

// How long after the circles appear "--tip=" hovers its target.
inline constexpr std::chrono::milliseconds tipDelay{1500};
inline constexpr std::string_view intents[] = {"translate", "define", "pronounce",    "memorize", "lookup",
                                               "askAI",     "share",  "saveForLater", "quote"};
// The action an installed demo circle runs.
inline constexpr std::string_view installedAction = "DeepL";

// The first `count` demo intents (at most five) as circles; those in `installed` run the made-up
// action, the others offer to find one.
std::vector<IntentCircleSpec> specs(const DemoOptions::Circles& options);

} // namespace DemoCircles

namespace DemoFinder {

inline constexpr std::string_view snippet = "// demo\nreturn text.trim()";
inline constexpr std::string_view installError = "Download failed: the file is damaged.";

// The three made-up store entries; their downloads point at a host that never resolves.
std::vector<StoreEntry> storeEntries();
// Fills `model` with the demonstration's content for `options`: the entries for "rewrite", three
// other intents, a made snippet, the step, and the install under way or failed. The look and the
// callbacks are left to the caller.
void fill(SenseFinderModel& model, const DemoOptions::Finder& options);

} // namespace DemoFinder

} // namespace velmo
