#include "Sense/Classifier/SenseSpell.h"

#include <gtest/gtest.h>

namespace velmo {

TEST(SenseSpellTest, OnlyTheChecksLanguagesAsWrittenUseTheSpellChecker) {
    struct Case {
        std::optional<std::string_view> language;
        bool uses;
    };
    const Case cases[] = {
        {std::nullopt, false}, {"", false},    {"en", true},  {"en-GB", true},
        {"--pt-BR", true},     {"EN", false},  {"ko", false}, {"en_US", false},
        {"-", false},          {"dea", false}, {"it-", true}, {"fr-CA-x", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SenseSpell::usesSpellChecker(c.language), c.uses) << c.language.value_or("(none)");
}

} // namespace velmo
