/*
 * Turns search engines and suitable extensions into one list of choices with a title, a badge and
 * an id. A fixed table holds the address parts and badge of each engine, and the functions for
 * query URLs, start pages and badges read from it. Extensions have no table row: their badge is
 * derived from name and icon text, and they join the list only after passing the intent and action
 * checks.
 */
#include "Actions/SearchChoices.h"

#include "Base/Hash.h"
#include "Base/Text.h"
#include "Base/URL.h"
#include "Extension/ExtensionPackage.h"
#include "Locale/L10n.h"
#include "Run/ScriptVariables.h"

#include <algorithm>

namespace velmo {

namespace {

// One table row. The views point at string literals, so copying or keeping a row is cheap and
// leaves nothing dangling.
struct EngineFacts {
    std::string_view host;
    // Empty: the engine takes no query.
    std::string_view queryPath;
    // Everything between the "?" and the encoded text, so fixed parameters can come before the
    // query, as in "ia=chat&q=".
    std::string_view queryPrefix;
    // Kept apart from the query path because an engine without queries still has a page to open,
    // such as "/app".
    std::string_view homePath;
    SearchBadge badge;
};

const EngineFacts& facts(SearchEngine engine) {
    // Built on first use and never changed, so the returned references stay valid. An engine
    // without a row makes the lookup below throw, so a new enumerator needs a row here too.
    static const std::map<SearchEngine, EngineFacts> table = {
        {SearchEngine::google, {"www.google.com", "/search", "q=", "/search", {"G", 0x4285F4, false}}},
        {SearchEngine::naver,
         {"search.naver.com", "/search.naver", "query=", "/search.naver", {"N", 0x03C75A, false}}},
        {SearchEngine::daum, {"search.daum.net", "/search", "q=", "/search", {"D", 0x2E7DF6, false}}},
        {SearchEngine::duckduckgo, {"duckduckgo.com", "/", "q=", "/", {"D", 0xDE5833, false}}},
        {SearchEngine::duckai,
         {"duckduckgo.com", "/", "ia=chat&q=", "/", {"symbol:bubble.left.fill", 0xE8833A, false}}},
        {SearchEngine::chatgpt, {"chatgpt.com", "/", "q=", "/", {"symbol:sparkle", 0x10A37F, false}}},
        {SearchEngine::claude, {"claude.ai", "/new", "q=", "/new", {"C", 0xD97757, false}}},
        {SearchEngine::gemini, {"gemini.google.com", "", "", "/app", {"symbol:sparkles", 0x8E75FF, false}}},
        {SearchEngine::grok, {"grok.com", "/", "q=", "/", {"X", 0x000000, true}}},
        {SearchEngine::perplexity, {"www.perplexity.ai", "/search", "q=", "/search", {"P", 0x20808D, false}}},
    };
    return table.at(engine);
}

} // namespace

std::optional<std::string> SearchBadge::symbolName() const {
    constexpr std::string_view prefix = "symbol:";
    // "symbol:sparkle" gives "sparkle"; a letter glyph such as "G" gives nothing.
    if (!glyph.starts_with(prefix)) return std::nullopt;
    return glyph.substr(prefix.size());
}

SearchBadge SearchBadge::custom(std::string_view name, const std::optional<std::string>& iconText) {
    SearchBadge badge;
    // The hash modulo 8 picks the colour, so reordering or resizing the palette recolours existing
    // extensions. An empty name takes index 5, 0x3F6FE0.
    badge.rgb = customPalette[name.empty() ? 5 : Hash::fnv1a32(name) % customPalette.size()];
    // Trimming comes before the cut, so " abc" gives "ab". Blank icon text leaves the glyph empty
    // and the name decides; a blank name ends in "?".
    if (iconText)
        badge.glyph = Text::graphemePrefix(Text::trimmed(*iconText, Text::Whitespace::blanksAndTabs), 2);
    if (badge.glyph.empty())
        badge.glyph =
            Text::uppercased(Text::graphemePrefix(Text::trimmed(name, Text::Whitespace::blanksAndTabs), 1));
    if (badge.glyph.empty()) badge.glyph = "?";
    return badge;
}

bool SearchEngines::supportsQuery(SearchEngine engine) {
    return !facts(engine).queryPath.empty();
}

std::optional<std::string> SearchEngines::url(SearchEngine engine, std::string_view text) {
    const EngineFacts& engineFacts = facts(engine);
    if (engineFacts.queryPath.empty()) return std::nullopt;
    std::string prefix = "https://" + std::string(engineFacts.host) + std::string(engineFacts.queryPath) +
                         "?" + std::string(engineFacts.queryPrefix);
    return URLText::lenient(prefix + zubURLEncoded(text));
}

std::string SearchEngines::homeURL(SearchEngine engine) {
    const EngineFacts& engineFacts = facts(engine);
    return "https://" + std::string(engineFacts.host) + std::string(engineFacts.homePath);
}

// Two names come from the localisation tables; the others are brand names that read the same in
// every language.
std::string SearchEngines::displayName(SearchEngine engine) {
    switch (engine) {
    case SearchEngine::google:
        return "Google";
    case SearchEngine::naver:
        return L10n::t("search.engine.naver");
    case SearchEngine::daum:
        return L10n::t("search.engine.daum");
    case SearchEngine::duckduckgo:
        return "DuckDuckGo";
    case SearchEngine::duckai:
        return "Duck.ai";
    case SearchEngine::chatgpt:
        return "ChatGPT";
    case SearchEngine::claude:
        return "Claude";
    case SearchEngine::gemini:
        return "Gemini";
    case SearchEngine::grok:
        return "Grok";
    case SearchEngine::perplexity:
        return "Perplexity";
    }
    // Reached only by a value that matches no case above.
    return std::string(rawValue(engine));
}

SearchBadge SearchEngines::badge(SearchEngine engine) {
    return facts(engine).badge;
}

// The variant has two alternatives, so once it is not an engine, reading it as an extension cannot
// throw.
std::string SearchChoice::id() const {
    if (const Engine* engine = std::get_if<Engine>(&source))
        return "search." + std::string(rawValue(engine->engine));
    return "search.ext." + std::get<Custom>(source).extensionIdentifier;
}

std::vector<SearchChoice>
SearchChoices::build(const std::vector<ExtensionPackage>& packages,
                     const std::map<std::string, std::vector<std::string>>& intents) {
    std::vector<SearchChoice> choices;
    for (SearchEngine engine : allSearchEngines)
        choices.push_back(
            {SearchChoice::Engine{engine}, SearchEngines::displayName(engine), SearchEngines::badge(engine)});
    for (const ExtensionPackage& package : packages) {
        // A package that is absent from the map is treated like one that does not serve the
        // intent.
        auto known = intents.find(package.identifier);
        if (known == intents.end() || std::ranges::find(known->second, lookupIntent) == known->second.end())
            continue;
        if (package.actions.size() != 1 || !package.actions.front().kind.is<ExtensionActionKind::Url>())
            continue;
        // Icon texts that name a symbol or an icon collection cannot be drawn as badge letters.
        std::optional<std::string> iconText = package.icon;
        // Dropping the text makes the badge fall back to the name: icon "symbol:map" with the name
        // "atlas" shows "A".
        if (iconText && iconText->find(':') != std::string::npos) iconText.reset();
        choices.push_back({SearchChoice::Custom{package.identifier}, package.name,
                           SearchBadge::custom(package.name, iconText)});
    }
    return choices;
}

} // namespace velmo
