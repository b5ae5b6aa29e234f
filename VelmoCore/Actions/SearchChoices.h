#pragma once

// What the engines of the built-in search action open and how they look, and the longer list of
// search choices: the engines followed by installed extensions that act as search engines.
//
// Thread contract: plain values and pure functions; safe from any thread (display names read the
// localisation tables, which are).

#include "Settings/SearchEngine.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmo {

// The small coloured badge that stands for a search choice on the bar.
struct SearchBadge {
    // One or two characters, or "symbol:" and the name of a symbol of the icon set.
    std::string glyph;
    std::uint32_t rgb = 0; // 0xRRGGBB
    bool needsRing = false;

    // The symbol's name when the glyph is one.
    std::optional<std::string> symbolName() const;

    static constexpr std::array<std::uint32_t, 8> customPalette = {0xD9534F, 0xE08A1E, 0x8A7A12, 0x2E9E5B,
                                                                   0x1F8A9A, 0x3F6FE0, 0x7A5AE0, 0xC2457F};
    // An extension's badge: a colour from the palette by a hash of the name, so that a name keeps
    // its colour; the first two characters of the icon text, else the name's first upper-cased.
    static SearchBadge custom(std::string_view name, const std::optional<std::string>& iconText);

    friend bool operator==(const SearchBadge&, const SearchBadge&) = default;
};

namespace SearchEngines {

// False for engines whose page takes no query (the query then goes to the pasteboard).
bool supportsQuery(SearchEngine engine);
// The query URL with the whole text percent-encoded; nothing for an engine without queries.
std::optional<std::string> url(SearchEngine engine, std::string_view text);
// The engine's start page.
std::string homeURL(SearchEngine engine);
std::string displayName(SearchEngine engine);
SearchBadge badge(SearchEngine engine);

} // namespace SearchEngines

struct SearchChoice {
    struct Engine {
        SearchEngine engine;
        friend bool operator==(const Engine&, const Engine&) = default;
    };
    struct Custom {
        std::string extensionIdentifier;
        friend bool operator==(const Custom&, const Custom&) = default;
    };
    std::variant<Engine, Custom> source;
    std::string title;
    SearchBadge badge;

    // "search." and the engine's raw value, or "search.ext." and the extension identifier.
    std::string id() const;

    friend bool operator==(const SearchChoice&, const SearchChoice&) = default;
};

struct ExtensionPackage;

namespace SearchChoices {

// The intent an extension must serve to be offered as a search engine.
inline constexpr std::string_view lookupIntent = "lookup";

// The ten engines, then in the given order every package that serves the lookup intent (by
// `intents`, extension identifier to intent identifiers) with exactly one action, a URL action.
std::vector<SearchChoice> build(const std::vector<ExtensionPackage>& packages,
                                const std::map<std::string, std::vector<std::string>>& intents);

} // namespace SearchChoices

} // namespace velmo
