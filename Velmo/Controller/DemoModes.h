#pragma once

// The launch options of the demonstration modes ("--demo-bar" and what it reads) and the made-up
// items of the demonstration bar. An option is a flag when some argument equals it, or a value
// taken from the first argument that begins with its prefix ("--count="); an integer value is
// decimal with an optional sign and nothing else, and anything else counts as absent.
//
// Thread contract: pure functions; safe from any thread.

#include "Bar/BarAppearance.h"
#include "Velmo/Bar/BarModel.h"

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

} // namespace velmo
