/*
 * Checks how a search choice is made, from the engine's URL and badge up to the full list. The
 * built-in engines come first, and extension packages are appended after them when their actions
 * and intents qualify. Custom badges are computed from a name and an optional icon text, and the
 * list test compares its entries against that same badge function.
 */
#include "Actions/SearchChoices.h"
#include "Extension/ExtensionPackage.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

TEST(SearchEngineTest, QueryAndHomeURLs) {
    // "&" and "+" have to be encoded, or the query would end early or read back with a space; the
    // space itself becomes %20.
    EXPECT_EQ(SearchEngines::url(SearchEngine::google, "a&b+c d"),
              "https://www.google.com/search?q=a%26b%2Bc%20d");
    EXPECT_EQ(SearchEngines::url(SearchEngine::naver, "x"), "https://search.naver.com/search.naver?query=x");
    EXPECT_EQ(SearchEngines::url(SearchEngine::duckai, "x"), "https://duckduckgo.com/?ia=chat&q=x");
    EXPECT_EQ(SearchEngines::url(SearchEngine::gemini, "x"), std::nullopt);
    EXPECT_EQ(SearchEngines::homeURL(SearchEngine::gemini), "https://gemini.google.com/app");
    EXPECT_EQ(SearchEngines::homeURL(SearchEngine::naver), "https://search.naver.com/search.naver");
    EXPECT_EQ(SearchEngines::homeURL(SearchEngine::claude), "https://claude.ai/new");
    // An engine without query support gives no URL, so the inner check is skipped for it. For the
    // others the home page must be exactly the part of the query URL ahead of "?".
    for (SearchEngine engine : allSearchEngines) {
        EXPECT_EQ(SearchEngines::supportsQuery(engine), engine != SearchEngine::gemini) << rawValue(engine);
        if (auto url = SearchEngines::url(engine, "q")) {
            EXPECT_TRUE(url->starts_with(SearchEngines::homeURL(engine) + "?")) << *url;
        }
    }
    // Getting the lookup key back would mean that the name has no translation.
    EXPECT_NE(SearchEngines::displayName(SearchEngine::naver), "search.engine.naver");
    EXPECT_EQ(SearchEngines::displayName(SearchEngine::duckduckgo), "DuckDuckGo");
}

TEST(SearchEngineTest, Badges) {
    EXPECT_EQ(SearchEngines::badge(SearchEngine::grok), (SearchBadge{"X", 0x000000, true}));
    EXPECT_EQ(SearchEngines::badge(SearchEngine::duckai).symbolName(), "bubble.left.fill");
    EXPECT_EQ(SearchEngines::badge(SearchEngine::google).symbolName(), std::nullopt);

    // Icon text is trimmed and wins over the name, with its case kept. A missing or blank icon
    // falls back to the first letter of the trimmed name in upper case, which can be two
    // characters, as "ß" becomes "SS". An empty name ends at "?".
    struct Case {
        const char* name;
        std::optional<std::string> icon;
        const char* glyph;
    } cases[] = {
        {"weather", std::nullopt, "W"}, {"  straße", std::nullopt, "S"}, {"weather", " \tAb\t ", "Ab"},
        {"weather", "🇰🇷x", "🇰🇷x"},      {"weather", "  ", "W"},          {"ßig", std::nullopt, "SS"},
        {"", std::nullopt, "?"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchBadge::custom(c.name, c.icon).glyph, c.glyph) << c.name;

    // FNV-1a of "a" is 0xE40C292C, which selects index 4.
    EXPECT_EQ(SearchBadge::custom("a", std::nullopt).rgb, SearchBadge::customPalette[4]);
    EXPECT_EQ(SearchBadge::custom("", std::nullopt).rgb, SearchBadge::customPalette[5]);
    // The colour hangs on the name alone, so changing the icon text keeps it.
    EXPECT_EQ(SearchBadge::custom("Dict", "x").rgb, SearchBadge::custom("Dict", "y").rgb);
}

// Builds a package with one action for each kind given, so the length of the list decides whether
// the package has a single action.
ExtensionPackage searchPackage(std::string identifier, std::vector<ExtensionActionKind> kinds,
                               std::optional<std::string> icon = std::nullopt) {
    ExtensionPackage package(identifier, "Dict " + identifier, "/tmp/" + identifier);
    package.icon = std::move(icon);
    for (ExtensionActionKind& kind : kinds)
        package.actions.emplace_back("go", std::move(kind));
    return package;
}

TEST(SearchEngineTest, ChoicesAreTheEnginesThenLookupExtensions) {
    const ExtensionActionKind url = ExtensionActionKind::Url{"https://d.example/?q=***"};
    // Only a package with a single URL action and the "lookup" intent qualifies. "two-actions" has
    // one action too many, "keys" has the wrong kind and "no-intent" lacks the intent, which
    // leaves "one", "three" and the second "one".
    const std::vector<ExtensionPackage> packages = {
        searchPackage("one", {url}, "symbol:book"),
        searchPackage("two-actions", {url, url}),
        searchPackage("keys", {ExtensionActionKind::KeyStrokes{}}),
        searchPackage("no-intent", {url}),
        searchPackage("three", {url}, " Di "),
        searchPackage("one", {url}),
    };
    const std::map<std::string, std::vector<std::string>> intents = {
        {"one", {"translate", "lookup"}}, {"two-actions", {"lookup"}}, {"keys", {"lookup"}},
        {"no-intent", {"translate"}},     {"three", {"lookup"}},
    };
    std::vector<SearchChoice> choices = SearchChoices::build(packages, intents);
    ASSERT_EQ(choices.size(), allSearchEngines.size() + 3);
    EXPECT_EQ(choices[0].id(), "search.google");
    EXPECT_EQ(choices[0].title, "Google");
    EXPECT_EQ(choices[9].id(), "search.perplexity");
    // The icon "symbol:book" is not used as glyph text: the badge equals the one made without an
    // icon, so "Dict one" shows "D".
    EXPECT_EQ(choices[10],
              (SearchChoice{SearchChoice::Custom{"one"}, "Dict one", SearchBadge::custom("Dict one", {})}));
    EXPECT_EQ(choices[10].badge.glyph, "D");
    EXPECT_EQ(choices[11].id(), "search.ext.three");
    EXPECT_EQ(choices[11].badge.glyph, "Di");
    // A repeated identifier is not merged; both packages named "one" stay, in package order.
    EXPECT_EQ(choices[12].id(), "search.ext.one");

    EXPECT_EQ(SearchChoices::build(packages, {}).size(), allSearchEngines.size());
}

} // namespace

} // namespace velmo
