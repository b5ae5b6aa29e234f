// The simulated spell checker held to the one over hunspell for the one word the spelling guesses
// ask about: a known word is right, an unknown one is misspelled whole and offered its correction,
// and a language without a dictionary finds nothing wrong and offers nothing.

#include "Platform/Linux/LinuxSpellChecker.h"
#include "Platform/Sim/SimSpellChecker.h"
#include "Support/BackendTest.h"

#include <algorithm>

namespace velmo {

namespace {

using Platform::SpellingRange;

struct SimSpellingBackend {
    static constexpr const char* name = "Sim";
    static std::unique_ptr<SimSpellingBackend> start(std::string&) {
        auto backend = std::make_unique<SimSpellingBackend>();
        auto& sim = backend->sim;
        sim.available = {"en_US", "de_DE"};
        sim.dictionaries["en_US"].words = {"hello", "world"};
        sim.dictionaries["en_US"].guesses["helo"] = {"hello", "halo"};
        sim.dictionaries["de_DE"].words = {"Grüße"};
        sim.dictionaries["de_DE"].guesses["Grüsse"] = {"Grüße"};
        return backend;
    }
    Platform::SpellChecker& checker() { return sim; }

    Platform::SimSpellChecker sim;
};

// The installed dictionaries; the user's languages are left out, so only the asked language counts.
struct LinuxSpellingBackend {
    static constexpr const char* name = "Linux";
    static std::unique_ptr<LinuxSpellingBackend> start(std::string& whyNot) {
        auto backend = std::make_unique<LinuxSpellingBackend>();
        auto available = backend->real.availableLanguages();
        for (const char* language : {"en_US", "de_DE"}) {
            if (std::find(available.begin(), available.end(), language) == available.end()) {
                whyNot = std::string("no hunspell dictionary for ") + language +
                         " (scripts/setup-deps installs hunspell-en-us and hunspell-de-de)";
                return nullptr;
            }
        }
        return backend;
    }
    Platform::SpellChecker& checker() { return real; }

    Platform::LinuxSpellChecker real{Platform::LinuxSpellChecker::defaultFolders(),
                                     std::vector<std::string>{}};
};

template <typename Backend> struct SpellCheckerBackends : BackendTest<Backend> {};
using Backends = ::testing::Types<SimSpellingBackend, LinuxSpellingBackend>;
TYPED_TEST_SUITE(SpellCheckerBackends, Backends, BackendName);

TYPED_TEST(SpellCheckerBackends, OneWordIsRightOrMisspelledWholeWithItsCorrection) {
    auto& checker = this->backend->checker();
    struct Case {
        std::string word;
        std::string language;
        std::optional<std::string> correction; // none: spelled right
    };
    const Case cases[] = {
        {"hello", "en_US", std::nullopt},
        {"world", "en_US", std::nullopt},
        {"helo", "en_US", "hello"},
        {"Grüße", "de_DE", std::nullopt},
        // Two units more in UTF-8 than in UTF-16: the range counts the latter.
        {"Grüsse", "de_DE", "Grüße"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        auto misspelled = checker.checkSpelling(c.word, c.language);
        if (!c.correction) {
            EXPECT_EQ(misspelled, std::nullopt);
            continue;
        }
        ASSERT_TRUE(misspelled);
        EXPECT_TRUE(*misspelled == SpellingRange::whole(c.word))
            << misspelled->location << " +" << misspelled->length;
        auto guesses = checker.guesses(*misspelled, c.word, c.language);
        EXPECT_NE(std::find(guesses.begin(), guesses.end(), *c.correction), guesses.end());
    }
}

TYPED_TEST(SpellCheckerBackends, ALanguageWithoutADictionaryFindsNothingWrong) {
    auto& checker = this->backend->checker();
    auto available = checker.availableLanguages();
    EXPECT_EQ(std::find(available.begin(), available.end(), "xx_XX"), available.end());
    const std::string word = "helo";
    EXPECT_EQ(checker.checkSpelling(word, std::string("xx_XX")), std::nullopt);
    EXPECT_TRUE(checker.guesses(SpellingRange::whole(word), word, std::string("xx_XX")).empty());
}

} // namespace

} // namespace velmo
