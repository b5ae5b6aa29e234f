#include "Actions/SpellingCheck.h"
#include "Platform/Sim/SimSpellChecker.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using Checks = std::vector<std::pair<std::string, std::string>>;
using Words = std::vector<std::string>;

// English and German dictionaries that answer, and the checker's own choice of language.
class SpellingCheckTests : public ::testing::Test {
protected:
    SpellingCheckTests() {
        checker.preferred = {"en", "de"};
        checker.available = {"en", "de", "fr"};
        checker.dictionaries["en"] = {
            {"house"}, {{"hause", {"house", "haze"}}, {"helo", {"hello", "halo"}}}, true};
        checker.dictionaries["de"] = {{"hause", "haus"}, {{"helo", {"hallo"}}}, true};
        checker.dictionaries[""] = {{}, {{"abc1", {"abc"}}}, true};
    }

    Words guesses(std::string_view word) { return SpellingCheck::guesses(word, checker, verified); }

    Platform::SimSpellChecker checker;
    SpellingCheck::VerifiedLanguages verified;
};

TEST_F(SpellingCheckTests, WordsNotWorthCheckingGiveNothing) {
    for (const std::string& word : Words{"", "   \n", "two words", "a\u00A0b", std::string(41, 'x')}) {
        EXPECT_EQ(guesses(word), Words{}) << word;
    }
    EXPECT_EQ(checker.checks, Checks{});

    checker.dictionaries["en"].guesses[std::string(40, 'x')] = {"long"};
    EXPECT_EQ(guesses(" " + std::string(40, 'x') + "\n"), Words{"long"});
}

TEST_F(SpellingCheckTests, LatinWordsAreJudgedInEveryLanguageOfTheUser) {
    struct Case {
        std::string word;
        Words expected;
    } cases[] = {
        {"house", {}},               // right in the first language
        {"hause", {}},               // wrong in English, right in German
        {"helo", {"hello", "halo"}}, // wrong in both: the first language's guesses
        {"don\u2019t", {}},          // a curly apostrophe is part of a Latin word
        {"xyz", {}},                 // wrong everywhere, but nobody has a guess
    };
    for (const auto& c : cases)
        EXPECT_EQ(guesses(c.word), c.expected) << c.word;
    // "don’t" went to the language dictionaries, not to the checker's own choice.
    EXPECT_EQ(std::count(checker.checks.begin(), checker.checks.end(),
                         std::pair<std::string, std::string>{"don\u2019t", "en"}),
              1);
    EXPECT_EQ(std::count(checker.checks.begin(), checker.checks.end(),
                         std::pair<std::string, std::string>{"don\u2019t", ""}),
              0);
}

TEST_F(SpellingCheckTests, OtherWordsAreLeftToTheCheckersOwnLanguage) {
    EXPECT_EQ(guesses("abc1"), Words{"abc"});
    EXPECT_EQ(guesses("привет"), Words{});
    // A guess replaces the whole word: one for a part in one script would delete the other part.
    checker.dictionaries[""].guesses["Tokyo東京"] = {"Tokyo"};
    EXPECT_EQ(guesses("Tokyo東京"), Words{});
    EXPECT_EQ(checker.checks, (Checks{{"abc1", ""}, {"привет", ""}}));
}

TEST_F(SpellingCheckTests, LanguagesWithoutAnAnsweringDictionaryAreSkippedAndProbedAgain) {
    const std::string probe(SpellingCheck::probeWord);
    checker.dictionaries["de"].answers = false;
    EXPECT_EQ(guesses("hause"), (Words{"house", "haze"})); // German cannot vouch for it
    EXPECT_EQ(checker.checks, (Checks{{probe, "en"}, {probe, "de"}, {"hause", "en"}}));

    checker.checks.clear();
    checker.dictionaries["de"].answers = true;
    EXPECT_EQ(guesses("hause"), Words{});
    // English passed before and is not probed again; German is.
    EXPECT_EQ(checker.checks, (Checks{{probe, "de"}, {"hause", "en"}, {"hause", "de"}}));
}

TEST_F(SpellingCheckTests, WithoutAUsableLatinLanguageEnglishJudges) {
    struct Case {
        Words preferred;
    } cases[] = {
        {{"ja", "ko"}},       // not Latin script
        {{"fr-CA", "pt_BR"}}, // Latin, but no dictionary for the full code
    };
    for (const auto& c : cases) {
        checker.preferred = c.preferred;
        checker.checks.clear();
        EXPECT_EQ(guesses("helo"), (Words{"hello", "halo"}));
        EXPECT_EQ(checker.checks.back(), (std::pair<std::string, std::string>{"helo", "en"}));
    }
}

} // namespace
} // namespace velmo
