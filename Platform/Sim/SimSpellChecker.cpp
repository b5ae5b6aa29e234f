/*
 * Looks up the whole text as a single word in the dictionary of the asked language, and offers
 * guesses from the same dictionary.
 */
#include "Platform/Sim/SimSpellChecker.h"

namespace velmo {

namespace Platform {

std::optional<SpellingRange> SimSpellChecker::checkSpelling(const std::string& text,
                                                            const std::optional<std::string>& language) {
    // Logged before the lookup, so checks in unknown languages are recorded too.
    checks.emplace_back(text, language.value_or(""));
    auto dictionary = dictionaries.find(language.value_or(""));
    // An empty result means nothing was found misspelled, which includes a language with no
    // dictionary.
    if (dictionary == dictionaries.end() || !dictionary->second.answers ||
        dictionary->second.words.count(text))
        return std::nullopt;
    return SpellingRange::whole(text);
}

std::vector<std::string> SimSpellChecker::guesses(SpellingRange range, const std::string& text,
                                                  const std::optional<std::string>& language) {
    auto dictionary = dictionaries.find(language.value_or(""));
    // Guesses are given only for a range spanning the whole text, the one a check reports.
    if (dictionary == dictionaries.end() || range != SpellingRange::whole(text)) return {};
    auto found = dictionary->second.guesses.find(text);
    return found == dictionary->second.guesses.end() ? std::vector<std::string>{} : found->second;
}

} // namespace Platform

} // namespace velmo
