#include "Store/StoreEntry.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

namespace {

TEST(StoreEntry, LanguageCandidatesOfInterfaceAndOtherCodes) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"en", {"en", "en"}},
        {"ko", {"ko", "ko"}},
        {"zh-Hans", {"zh-hans", "zh-hans", "zh-cn", "zh-sg", "zh"}},
        {"zh-Hant", {"zh-hant", "zh-hant", "zh-tw", "zh-hk"}},
        {"zh-HK", {"zh-hk", "zh-hant", "zh-tw", "zh-hk"}},
        {"zh_Hant_MO", {"zh-hant-mo", "zh-hant", "zh-tw", "zh-hk"}},
        {"zh-mo", {"zh-mo", "zh-hant", "zh-tw", "zh-hk"}},
        {"zh", {"zh", "zh-hans", "zh-cn", "zh-sg", "zh"}},
        {"pt-BR", {"pt-br", "pt", "pt-br", "pt-pt"}},
        {"pt_PT", {"pt-pt", "pt", "pt-br", "pt-pt"}},
        {"de-CH", {"de-ch", "de"}},
        {"--fr--", {"--fr--", "fr"}},
        {"", {""}},
        {"-_", {"--"}},
    };
    for (const auto& [language, candidates] : cases)
        EXPECT_EQ(StoreEntry::languageCandidates(language), candidates) << language;
}

TEST(StoreEntry, LocalizedValueNormalisesCodesAndTriesCandidatesInOrder) {
    using Texts = StoreEntry::LanguageTexts;
    struct Case {
        std::string name;
        std::optional<Texts> texts;
        std::string language;
        std::optional<std::string> value;
    };
    const std::vector<Case> cases{
        {"codes that normalise alike: first in ascending order", Texts{{"pt_br", "B"}, {"pt-BR", "A"}},
         "pt-BR", "A"},
        {"simplified from plain zh", Texts{{"zh", "S"}, {"zh-TW", "T"}}, "zh-Hans", "S"},
        {"traditional", Texts{{"zh", "S"}, {"zh-TW", "T"}}, "zh-Hant", "T"},
        {"Hong Kong through zh-tw", Texts{{"zh", "S"}, {"zh-TW", "T"}}, "zh-HK", "T"},
        {"plain zh is no traditional text", Texts{{"zh", "S"}}, "zh-Hant", std::nullopt},
        {"an empty text counts as missing", Texts{{"ko", ""}}, "ko", std::nullopt},
        {"an empty text leaves room for a later alike code", Texts{{"KO", ""}, {"ko", "K"}}, "ko", "K"},
        {"base language for a region", Texts{{"pt", "P"}}, "pt-BR", "P"},
        {"sister region of Portuguese", Texts{{"pt-PT", "Q"}}, "pt-BR", "Q"},
        {"region code finds the language", Texts{{"DE", "D"}}, "de_AT", "D"},
        {"no fall-back to English", Texts{{"en", "E"}}, "fr", std::nullopt},
        {"a missing map", std::nullopt, "en", std::nullopt},
        {"an empty map", Texts{}, "en", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoreEntry::localizedValue(c.texts, c.language), c.value) << c.name;
}

} // namespace

} // namespace velmo
