/*
 * Runs the Linux spell checker on the dictionaries in its default folders, so the results depend
 * on English and German ones being there. The tests follow the data inward: locale variables
 * become language codes, codes select dictionaries, and a text yields its first misspelled range
 * or nothing. Counts and guesses come from SpellingCheck, which is handed the checker and asks it
 * for them.
 */
#include "Actions/SpellingCheck.h"
#include "Platform/Linux/LinuxSpellChecker.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

namespace velmo {

namespace Platform {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// SpellingRange; elsewhere a failed comparison would not print the range this way.
void PrintTo(const SpellingRange& range, std::ostream* out) {
    *out << "{" << range.location << ", " << range.length << "}";
}
} // namespace Platform

namespace {

using Languages = std::vector<std::string>;

// Compares whole codes: "de_DE" in the list does not count as "de".
bool holds(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// LANGUAGE, a colon-separated list, goes before LANG, and LC_ALL before LC_MESSAGES before LANG.
// Encoding and modifier are cut, so "fr_FR.UTF-8@euro" gives "fr_FR"; C and POSIX name no
// language. The order of the result counts too.
TEST(LinuxSpellCheckerTests, UserLanguagesFromTheLocaleEnvironment) {
    struct Case {
        std::map<std::string, std::string> variables;
        Languages expected;
    } cases[] = {
        {{{"LANG", "de_DE.UTF-8"}}, {"de_DE"}},
        {{{"LANGUAGE", "de_AT:de:en_US"}, {"LANG", "de_AT.UTF-8"}}, {"de_AT", "de", "en_US"}},
        {{{"LC_ALL", "fr_FR.UTF-8@euro"}, {"LC_MESSAGES", "it_IT"}, {"LANG", "en_US.UTF-8"}}, {"fr_FR"}},
        {{{"LC_MESSAGES", "it_IT"}, {"LANG", "en_US.UTF-8"}}, {"it_IT"}},
        {{{"LANG", "C.UTF-8"}}, {}},
        {{{"LANGUAGE", ""}, {"LANG", "POSIX"}}, {}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::LinuxSpellChecker::languagesFromEnvironment(c.variables), c.expected);
}

TEST(LinuxSpellCheckerTests, DictionariesAndTheirBaseCodes) {
    Platform::LinuxSpellChecker checker(Platform::LinuxSpellChecker::defaultFolders(), Languages{});
    auto available = checker.availableLanguages();
    for (const char* language : {"en_US", "de_DE", "en", "de"})
        EXPECT_TRUE(holds(available, language)) << language;
    // A base code stands for the dictionary of its own country.
    EXPECT_FALSE(checker.checkSpelling("Haus", "de"));
    EXPECT_TRUE(checker.checkSpelling("Haus", "en_US"));
    EXPECT_FALSE(checker.checkSpelling("house", std::nullopt)); // English when the user names nothing
    EXPECT_FALSE(checker.checkSpelling("house", "xx_XX"));      // no dictionary, nothing to report
    // Five UTF-16 units, though the word takes seven bytes in UTF-8: ü and ß are two bytes each.
    EXPECT_EQ(checker.checkSpelling("Grüße", "en_US"), (Platform::SpellingRange{0, 5}));
}

TEST(LinuxSpellCheckerTests, ATextIsCheckedWordByWord) {
    Platform::LinuxSpellChecker checker(Platform::LinuxSpellChecker::defaultFolders(), Languages{"en_US"});
    struct Case {
        std::string text;
        std::optional<Platform::SpellingRange> firstMisspelled;
    } cases[] = {
        {"I recieve teh mail", Platform::SpellingRange{2, 7}},
        {"I receive the mail, don\u2019t I?", std::nullopt},
        // Numbers and punctuation are no words; words joined by a hyphen are one.
        {"3.14 and 42 (well-known)!", std::nullopt},
        {"well-known re-cieve", Platform::SpellingRange{11, 8}},
        // Ranges count UTF-16 units.
        {"\U0001F600 teh", Platform::SpellingRange{3, 3}},
        {"Tokyo\u6771\u4EAC", Platform::SpellingRange{5, 2}},
    };
    // No language is passed, so the checker's own list, here only en_US, decides.
    for (const auto& c : cases)
        EXPECT_EQ(checker.checkSpelling(c.text, std::nullopt), c.firstMisspelled) << c.text;

    // Before, the text was judged as one word and guessed as "Tokyo", a guess that would delete the
    // other script's part of the selected word.
    SpellingCheck::VerifiedLanguages verified;
    EXPECT_EQ(SpellingCheck::guesses("Tokyo\u6771\u4EAC", checker, verified), Languages{});
}

TEST(LinuxSpellCheckerTests, CountsMisspelledWordsAtTheStartOfAText) {
    Platform::LinuxSpellChecker checker(Platform::LinuxSpellChecker::defaultFolders(), Languages{"en_US"});
    std::string typos; // 25 misspelled words in 260 characters
    for (int sentence = 0; sentence < 12; ++sentence)
        typos += "We recieve teh mail. ";
    typos += "Teh end.";
    std::string correct; // 600 characters
    for (int word = 0; word < 150; ++word)
        correct += "the ";
    // Only the first 600 characters count, and at most twenty words. In the fourth case 149 times
    // "the " fills 596 characters, "teh" takes offsets 596 to 598 and "recieve" starts at 600, so
    // one word counts; in the fifth "teh" itself starts at 600.
    struct Case {
        std::string name;
        std::string text;
        std::size_t count;
    } cases[] = {
        {"none", "I receive the mail", 0},
        {"two", "I recieve teh mail", 2},
        {"at most twenty", typos, 20},
        {"the last counted character", correct.substr(0, 596) + "teh recieve", 1},
        {"after the counted characters", correct + "teh recieve", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpellingCheck::misspelledWordCount(c.text, "en_US", checker), c.count) << c.name;
}

TEST(LinuxSpellCheckerTests, GuessesInTheUsersLanguages) {
    struct Case {
        Languages preferred;
        std::string word;
        std::string expectedGuess; // empty: nothing to correct
    } cases[] = {
        {{"en_US", "de_DE"}, "recieve", "receive"},
        {{"en_US", "de_DE"}, "Haus", ""}, // wrong in English, right in German
        {{"en_US"}, "Haus", "Hays"},
        {{"de_DE", "en_US"}, "Strase", "Straße"},
        {{"ja_JP"}, "recieve", "receive"}, // no Latin-script language: English judges
        {{"en_US", "de_DE"}, "don\u2019t", ""},
    };
    for (const auto& c : cases) {
        Platform::LinuxSpellChecker checker(Platform::LinuxSpellChecker::defaultFolders(), c.preferred);
        // A new set for each case, so that languages verified by one cannot satisfy the check at
        // the end of the next.
        SpellingCheck::VerifiedLanguages verified;
        auto guesses = SpellingCheck::guesses(c.word, checker, verified);
        if (c.expectedGuess.empty()) {
            EXPECT_EQ(guesses, Languages{}) << c.word;
        } else {
            // Being among the guesses is enough; their order and number are left open.
            EXPECT_TRUE(holds(guesses, c.expectedGuess)) << c.word << " gave " << guesses.size();
        }
        // Guessing records the preferred languages it could use, even when the word turned out
        // right; ja_JP stays out.
        for (const auto& language : c.preferred)
            EXPECT_EQ(verified.contains(language), language != "ja_JP") << language;
    }
}

} // namespace
} // namespace velmo
