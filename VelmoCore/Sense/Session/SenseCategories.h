#pragma once

// The fixed categories of actions that the remote judge chooses among. Extensions declare one of
// them as their sense category; the keys are compared exactly, case included.

#include <array>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace velmo {

namespace SenseCategories {

struct Category {
    std::string_view key;
    std::string_view description; // the judge's English instruction text for the category
};

inline constexpr std::array<Category, 15> all = {{
    {"calendar", "Calendar events, reminders, to-dos and task managers"},
    {"math", "Calculations, unit, currency and time conversions, colors"},
    {"language", "Translation and translators"},
    {"writing", "Spelling, grammar, rewriting, summarizing, counting or cleaning up text"},
    {"dictionary", "Dictionaries, word definitions and encyclopedias"},
    {"search", "Web, image or site-specific search engines"},
    {"maps", "Maps, places and addresses"},
    {"developer", "Code, JSON, shell commands, developer tools and GitHub"},
    {"notes", "Notes, bookmarks, read-later and knowledge apps"},
    {"social", "Social networks, messaging, sharing and email"},
    {"shopping", "Shopping, product search and parcel tracking"},
    {"privacy", "Hiding or protecting sensitive data"},
    {"contacts", "Saving people and contact details"},
    {"media", "Music, video and other media"},
    {"other", "Anything else"},
}};

// The keys of `all`, for exact membership tests.
const std::set<std::string, std::less<>>& keys();

} // namespace SenseCategories

} // namespace velmo
