#pragma once

// The engines of the built-in search action, as the settings store the user's choice: by the
// engine's raw value. What an engine's page and badge are lives with the search action
// (Actions/SearchChoices.h).
//
// Thread contract: plain values and pure functions; safe from any thread.

#include "Base/JSONValue.h"

#include <array>
#include <optional>
#include <string_view>

namespace velmo {

enum class SearchEngine {
    google,
    naver,
    daum,
    duckduckgo,
    duckai,
    chatgpt,
    claude,
    gemini,
    grok,
    perplexity
};

// In the order the settings list them.
inline constexpr std::array<SearchEngine, 10> allSearchEngines = {
    SearchEngine::google, SearchEngine::naver,     SearchEngine::daum,   SearchEngine::duckduckgo,
    SearchEngine::duckai, SearchEngine::chatgpt,   SearchEngine::claude, SearchEngine::gemini,
    SearchEngine::grok,   SearchEngine::perplexity};

std::string_view rawValue(SearchEngine engine);
// Exact, case-sensitive.
std::optional<SearchEngine> searchEngineFromRaw(std::string_view raw);
// A JSON text equal to a raw value; anything else is nothing.
std::optional<SearchEngine> searchEngineFromJSON(const JSONValue& json);

} // namespace velmo
