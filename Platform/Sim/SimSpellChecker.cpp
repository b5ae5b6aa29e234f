#include "Sim/SimSpellChecker.h"

namespace velmo {

namespace Platform {

namespace {

// UTF-16 units of a UTF-8 text: one per sequence, two for those beyond the basic plane.
std::size_t utf16Units(const std::string& text) {
    std::size_t units = 0;
    for (unsigned char byte : text) {
        if ((byte & 0xC0) != 0x80) ++units;
        if (byte >= 0xF0) ++units;
    }
    return units;
}

} // namespace

std::optional<SpellingRange> SimSpellChecker::checkSpelling(const std::string& text,
                                                            const std::optional<std::string>& language) {
    checks.emplace_back(text, language.value_or(""));
    auto dictionary = dictionaries.find(language.value_or(""));
    if (dictionary == dictionaries.end() || !dictionary->second.answers ||
        dictionary->second.words.count(text))
        return std::nullopt;
    return SpellingRange{0, utf16Units(text)};
}

std::vector<std::string> SimSpellChecker::guesses(SpellingRange range, const std::string& text,
                                                  const std::optional<std::string>& language) {
    auto dictionary = dictionaries.find(language.value_or(""));
    if (dictionary == dictionaries.end() || range != SpellingRange{0, utf16Units(text)}) return {};
    auto found = dictionary->second.guesses.find(text);
    return found == dictionary->second.guesses.end() ? std::vector<std::string>{} : found->second;
}

} // namespace Platform

} // namespace velmo
