#pragma once

// The system's spell checker as the selection's spelling guesses use it: the user's languages,
// the languages with a dictionary, a check of a text in one language or with the checker's own
// language choice, and suggestions. Texts are UTF-8; ranges count UTF-16 units of the text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace Platform {

struct SpellingRange {
    std::size_t location = 0;
    std::size_t length = 0;

    // The range of the whole of a UTF-8 text: one unit per sequence, two beyond the basic plane.
    static SpellingRange whole(std::string_view text) {
        std::size_t units = 0;
        for (unsigned char byte : text) {
            if ((byte & 0xC0) != 0x80) ++units;
            if (byte >= 0xF0) ++units;
        }
        return {0, units};
    }
    friend bool operator==(const SpellingRange&, const SpellingRange&) = default;
};

// Implementations say their thread rule; the program asks from its main thread.
class SpellChecker {
public:
    virtual ~SpellChecker() = default;

    // The languages the user writes in, most preferred first ("en", "de_DE", ...).
    virtual std::vector<std::string> userPreferredLanguages() = 0;
    // The languages the checker has a dictionary for, in the same notation.
    virtual std::vector<std::string> availableLanguages() = 0;
    // The first misspelled range of `text` in `language`, or with the checker's own choice of
    // language when none is given; nothing when everything is spelled right or the language has
    // no dictionary.
    virtual std::optional<SpellingRange> checkSpelling(const std::string& text,
                                                       const std::optional<std::string>& language) = 0;
    // Suggestions for the range of `text`, best first; empty when there are none.
    virtual std::vector<std::string> guesses(SpellingRange range, const std::string& text,
                                             const std::optional<std::string>& language) = 0;
};

} // namespace Platform

} // namespace velmo
