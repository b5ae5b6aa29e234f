#include "Actions/SpellingCheck.h"
#include "Platform/Linux/LinuxSpellChecker.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace velmo {
namespace {

using Languages = std::vector<std::string>;

bool holds(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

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
    EXPECT_EQ(checker.checkSpelling("Grüße", "en_US"), (Platform::SpellingRange{0, 5}));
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
        SpellingCheck::VerifiedLanguages verified;
        auto guesses = SpellingCheck::guesses(c.word, checker, verified);
        if (c.expectedGuess.empty()) {
            EXPECT_EQ(guesses, Languages{}) << c.word;
        } else {
            EXPECT_TRUE(holds(guesses, c.expectedGuess)) << c.word << " gave " << guesses.size();
        }
        for (const auto& language : c.preferred)
            EXPECT_EQ(verified.contains(language), language != "ja_JP") << language;
    }
}

} // namespace
} // namespace velmo
