#pragma once

// Spelling guesses for a selected word. A word of Latin letters counts as misspelled only when
// every Latin-script language the user writes in, whose dictionary really answers, finds it wrong;
// its guesses then come from the first of those languages. Any other word is left to the checker's
// own choice of language; a word whose letters mix scripts ("Tokyo東京") gets none, since taking a
// guess for one part would delete the other.
//
// Thread contract: main thread only, like the spell checker itself; the record of languages whose
// dictionary answered is touched nowhere else, so it has no lock.

#include "Platform/SpellChecker.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace SpellingCheck {

// Base codes of the languages written in Latin script.
const std::set<std::string>& latinLanguages();
// A word no dictionary knows: a language whose checker calls it correct has no usable dictionary.
inline constexpr std::string_view probeWord = "zzzxqvbnmqjklw";
// Longest word (in characters) that is checked at all.
inline constexpr std::size_t maximumLength = 40;

// Languages whose dictionary has answered the probe. It only grows: a language that passed once is
// not probed again, one that failed is probed again at the next check.
class VerifiedLanguages {
public:
    bool contains(const std::string& language) const { return languages_.count(language) != 0; }
    void insert(const std::string& language) { languages_.insert(language); }
    // The record of the process.
    static VerifiedLanguages& shared();

private:
    std::set<std::string> languages_;
};

// The guesses for `word`, or nothing to correct (an empty list): a word that is empty, longer than
// `maximumLength`, holds white space, mixes scripts, or is spelled right in one of the user's
// languages.
std::vector<std::string> guesses(std::string_view word, Platform::SpellChecker& checker,
                                 VerifiedLanguages& verified = VerifiedLanguages::shared());

// Characters (grapheme clusters) at the start of a text whose misspelled words are counted.
inline constexpr std::size_t countedCharacters = 600;
// Misspelled words counted at most.
inline constexpr std::size_t maximumMisspelledWords = 20;

// How many words of the first `countedCharacters` of `text` are misspelled in `language` (a code
// of the checker's available languages), up to `maximumMisspelledWords`: how much of a text looks
// like typing mistakes in its own language.
std::size_t misspelledWordCount(std::string_view text, const std::string& language,
                                Platform::SpellChecker& checker);

} // namespace SpellingCheck

} // namespace velmo
