/*
 * Decides whether a single word is misspelled and offers corrections, and counts misspellings in a
 * longer text. Latin words are judged by the user's own languages, after a probe has shown that
 * each dictionary really answers; other words go to the checker without a language. A word is
 * corrected only if every judging language rejects it. Probe results are kept in a record that the
 * caller passes in, so later calls can skip the probe.
 */
#include "Actions/SpellingCheck.h"

#include "Base/Regex.h"
#include "Base/Text.h"

#include <algorithm>
#include <optional>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

namespace velmo {

namespace SpellingCheck {

namespace {

bool isLatinWord(const std::string& word) {
    // Compiled once. If the pattern could not be built, every word counts as not Latin.
    static const auto pattern = Regex::make("^[\\p{Latin}'\u2019-]+$");
    return pattern && pattern->matchesWhole(word);
}

// Letters of more than one script; digits, marks and letters shared by scripts go with any.
bool mixesScripts(const std::string& word) {
    // Stays invalid until a letter with a script of its own is met; later letters are compared
    // with that one. A Latin letter followed by a Cyrillic one gives true, digits between two
    // Latin letters change nothing.
    UScriptCode first = USCRIPT_INVALID_CODE;
    for (char32_t c : Text::codePoints(word)) {
        const auto point = static_cast<UChar32>(c);
        if (!u_isalpha(point)) continue;
        UErrorCode status = U_ZERO_ERROR;
        const UScriptCode script = uscript_getScript(point, &status);
        if (U_FAILURE(status) || script == USCRIPT_COMMON || script == USCRIPT_INHERITED) continue;
        if (first == USCRIPT_INVALID_CODE)
            first = script;
        else if (script != first)
            return true;
    }
    return false;
}

// "pt_BR" and "pt-BR" both give "pt"; a code without a separator is used whole.
std::string baseCode(const std::string& language) {
    auto cut = language.find_first_of("-_");
    return Text::asciiLowercased(language.substr(0, cut));
}

// The user's Latin-script languages that have a dictionary which answers, in the user's order.
std::vector<std::string> judgingLanguages(Platform::SpellChecker& checker, VerifiedLanguages& verified) {
    auto available = checker.availableLanguages();
    std::vector<std::string> languages;
    for (const auto& language : checker.userPreferredLanguages()) {
        if (!latinLanguages().count(baseCode(language))) continue;
        if (std::find(available.begin(), available.end(), language) == available.end()) continue;
        if (!verified.contains(language)) {
            // A dictionary that finds nothing wrong with the probe word is taken as not answering.
            // Only successes are recorded, so such a language is probed again next time.
            if (!checker.checkSpelling(std::string(probeWord), language)) continue;
            verified.insert(language);
        }
        languages.push_back(language);
    }
    // Keeps the list from being empty, which the caller relies on when it takes the first
    // language.
    if (languages.empty()) languages.push_back("en");
    return languages;
}

} // namespace

const std::set<std::string>& latinLanguages() {
    static const std::set<std::string> languages{
        "en", "de", "fr", "es", "it", "pt", "nl", "sv", "da", "nb", "nn", "fi", "pl", "cs", "tr", "hu",
        "ro", "sk", "sl", "hr", "et", "lv", "lt", "is", "ca", "eu", "gl", "af", "id", "ms", "vi"};
    return languages;
}

// One record for the whole process, created on first use.
VerifiedLanguages& VerifiedLanguages::shared() {
    static VerifiedLanguages record;
    return record;
}

std::vector<std::string> guesses(std::string_view input, Platform::SpellChecker& checker,
                                 VerifiedLanguages& verified) {
    // Composing first lets a letter typed as base and accent be measured and matched as one
    // character.
    const std::string word = Text::nfc(Text::trimmed(input, Text::Whitespace::whiteSpaceAndNewlines));
    if (word.empty() || Text::graphemeCount(word) > maximumLength) return {};
    for (char32_t c : Text::codePoints(word))
        if (Text::isWhitespace(c, Text::Whitespace::whiteSpaceAndNewlines)) return {};

    if (!isLatinWord(word)) {
        if (mixesScripts(word)) return {};
        // No language is named here, which leaves the choice to the checker.
        auto misspelled = checker.checkSpelling(word, std::nullopt);
        if (!misspelled) return {};
        return checker.guesses(*misspelled, word, std::nullopt);
    }

    auto languages = judgingLanguages(checker, verified);
    // The first language decides whether there is anything to correct and later supplies the
    // guesses; the others can only acquit. With English before German, a German noun that English
    // rejects but German accepts yields no guesses.
    auto misspelled = checker.checkSpelling(word, languages.front());
    if (!misspelled) return {};
    for (std::size_t i = 1; i < languages.size(); ++i)
        if (!checker.checkSpelling(word, languages[i])) return {};
    return checker.guesses(*misspelled, word, languages.front());
}

std::size_t misspelledWordCount(std::string_view text, const std::string& language,
                                Platform::SpellChecker& checker) {
    // Offsets into the text are counted in UTF-16 units, so the text is converted once and sliced
    // in that form.
    const std::u16string looked = Text::toUTF16(Text::graphemePrefix(text, countedCharacters));
    std::size_t count = 0, offset = 0;
    // Each check starts after the word found last.
    while (count < maximumMisspelledWords && offset < looked.size()) {
        auto misspelled =
            checker.checkSpelling(Text::fromUTF16(std::u16string_view(looked).substr(offset)), language);
        // A find of zero length would leave the offset where it is and repeat the same check.
        if (!misspelled || misspelled->length == 0) break;
        ++count;
        // The location is relative to the slice: at offset 10, a word found at 4 with length 5
        // moves the offset to 19.
        offset += misspelled->location + misspelled->length;
    }
    return count;
}

} // namespace SpellingCheck

} // namespace velmo
