/*
 * Translates engines to and from the texts kept in the settings, with one table serving both
 * directions so they can't drift apart. Reading from JSON first requires a text and then uses the
 * same lookup.
 */
#include "Settings/SearchEngine.h"

#include "Base/RawNames.h"

namespace velmo {

namespace {

// These texts are what saved settings contain, so changing one makes existing choices unreadable.
// A new engine needs a row here and a larger table size.
constexpr RawNameTable<SearchEngine, 10> engineNames = {{
    {SearchEngine::google, "google"},
    {SearchEngine::naver, "naver"},
    {SearchEngine::daum, "daum"},
    {SearchEngine::duckduckgo, "duckduckgo"},
    {SearchEngine::duckai, "duckai"},
    {SearchEngine::chatgpt, "chatgpt"},
    {SearchEngine::claude, "claude"},
    {SearchEngine::gemini, "gemini"},
    {SearchEngine::grok, "grok"},
    {SearchEngine::perplexity, "perplexity"},
}};

} // namespace

std::string_view rawValue(SearchEngine engine) {
    return RawNames::nameOf(engineNames, engine);
}

std::optional<SearchEngine> searchEngineFromRaw(std::string_view raw) {
    return RawNames::valueOf(engineNames, raw);
}

std::optional<SearchEngine> searchEngineFromJSON(const JSONValue& json) {
    const std::string* text = json.stringPayload();
    return text ? searchEngineFromRaw(*text) : std::nullopt;
}

} // namespace velmo
