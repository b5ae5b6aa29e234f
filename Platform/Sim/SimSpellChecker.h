#pragma once

// A scriptable spell checker: per language the words it knows and the guesses it offers, whether
// its dictionary answers at all, and a log of the checks made. The checker's own choice of
// language is the dictionary under the empty name. Main thread only, as the real one.

#include "Platform/SpellChecker.h"

#include <map>
#include <set>
#include <utility>

namespace velmo {

namespace Platform {

class SimSpellChecker : public SpellChecker {
public:
    struct Dictionary {
        std::set<std::string> words;
        std::map<std::string, std::vector<std::string>> guesses;
        // A dictionary that does not answer reports nothing as misspelled.
        bool answers = true;
    };

    std::vector<std::string> userPreferredLanguages() override { return preferred; }
    std::vector<std::string> availableLanguages() override { return available; }
    std::optional<SpellingRange> checkSpelling(const std::string& text,
                                               const std::optional<std::string>& language) override;
    std::vector<std::string> guesses(SpellingRange range, const std::string& text,
                                     const std::optional<std::string>& language) override;

    std::vector<std::string> preferred;
    std::vector<std::string> available;
    std::map<std::string, Dictionary> dictionaries;
    // Every check in order: the text and the language asked for ("" for the checker's own).
    std::vector<std::pair<std::string, std::string>> checks;
};

} // namespace Platform

} // namespace velmo
