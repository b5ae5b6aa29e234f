/*
 * Checks how a store entry picks localized texts, builds its search text and source link, and
 * survives a trip through its cached JSON. A language code becomes an ordered list of candidates,
 * a lookup walks that list over a map of texts, and the name and description accessors end at the
 * base text when the lookup finds nothing. The tests build their entries in memory, mostly by
 * altering one sample, and share no state, so they can run in any order.
 */
#include "Base/JSONValue.h"
#include "Store/StoreEntry.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

namespace {

// The whole code comes first, in lower case and with underscores turned into hyphens; the
// candidates of its language family follow in a fixed order, repeats included. So zh_Hant_MO gives
// zh-hant-mo, then zh-hant, zh-tw and zh-hk, without plain zh, which counts as simplified. The
// base language is the first part that is not empty: --fr-- still yields fr, while -_ has no such
// part and yields just its normalised form.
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

// Map keys are normalised like the requested code, so two keys can collide; the one that sorts
// first wins if its text is not empty. The hyphen sorts before the underscore, so pt-BR gives A
// and pt_br is passed over. A request for pt-BR tries pt-br, pt and then pt-pt, which is how a map
// with just pt-PT answers Q. When no candidate has a text the result is empty, and any further
// fall-back is left to the caller.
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

namespace velmo {

namespace {

// Leaves the optional fields unset, so a test sees the effect of just those it sets itself.
StoreEntry sampleEntry() {
    StoreEntry::Fields fields;
    fields.shortcode = "word-count";
    fields.name = "Word Count";
    fields.description = "Counts words";
    fields.version = "1.2";
    fields.downloadURL = "https://store.test/velmo-extensions/dl/word-count-1.2.vizivaruzov";
    fields.sha256 = std::string(64, 'a');
    fields.size = 1234;
    fields.license = "MIT";
    return StoreEntry::make(std::move(fields));
}

// The file identifier joins shortcode and version with an at sign, while id() stays the bare
// shortcode and so does not change with the version.
TEST(StoreEntry, MakeFormsTheFileIdentifier) {
    const auto entry = sampleEntry();
    EXPECT_EQ(entry.fileID, "word-count@1.2");
    EXPECT_EQ(entry.id(), "word-count");
}

TEST(StoreEntry, LocalizedAccessorsFallBackToTheBaseTexts) {
    auto entry = sampleEntry();
    // A request for zh-HK reaches the zh-TW text as its third candidate, after zh-hk and zh-hant.
    // The empty Korean text must behave as if it were missing.
    entry.names = StoreEntry::LanguageTexts{{"zh-TW", "字數"}, {"ko", ""}};
    entry.descriptions = StoreEntry::LanguageTexts{{"pt-BR", "A"}, {"pt_br", "B"}};
    entry.titles = StoreEntry::TitleTexts{{"Count", {{"de", "Zählen"}}}};
    EXPECT_EQ(entry.localizedName("zh-HK"), "字數");
    EXPECT_EQ(entry.localizedName("ko"), "Word Count");
    // Unlike localizedName, storeName has no base text to fall back on, so a caller can tell that
    // the store gave no name for this language.
    EXPECT_EQ(entry.storeName("ko"), std::nullopt);
    EXPECT_EQ(entry.localizedDescription("pt-BR"), "A");
    EXPECT_EQ(entry.localizedDescription("fr"), "Counts words");
    EXPECT_EQ(entry.storeTitle("Count", "de"), "Zählen");
    // Title keys are compared with their case, unlike language codes.
    EXPECT_EQ(entry.storeTitle("count", "de"), std::nullopt);
    EXPECT_EQ(entry.storeTitle("Count", "fr"), std::nullopt);
}

TEST(StoreEntry, SearchTextJoinsTheTextsLowerCased) {
    auto entry = sampleEntry();
    entry.name = "Upper";
    entry.description = "Makes Text Upper";
    entry.origin = "DurAdor";
    // Without a category its place stays empty between two separators, hence the two spaces before
    // the origin. A missing localized name adds no gap.
    EXPECT_EQ(entry.searchText("en"), "upper makes text upper  durador");
    entry.names = StoreEntry::LanguageTexts{{"ko", "대문자"}};
    entry.category = "Text";
    entry.origin.reset();
    // The localized name joins the base name instead of replacing it, so a search in either
    // language finds the entry. For English the Korean name is left out.
    EXPECT_EQ(entry.searchText("ko"), "upper 대문자 makes text upper text");
    EXPECT_EQ(entry.searchText("en"), "upper makes text upper text");
}

// Case is ignored, but the whole value must match: a trailing space or a mere prefix does not
// count, nor does a missing origin.
TEST(StoreEntry, DurAdorOriginInAnyCaseButExactly) {
    const std::vector<std::pair<std::optional<std::string>, bool>> cases{
        {"DURADOR", true}, {"durador", true}, {"durador ", false}, {"dur", false}, {std::nullopt, false}};
    for (const auto& [origin, expected] : cases) {
        auto entry = sampleEntry();
        entry.origin = origin;
        EXPECT_EQ(entry.isDurAdor(), expected) << origin.value_or("<none>");
    }
}

// An upstream reads as owner/repository@ref:path, and its parts are placed into the GitHub tree
// address. Characters beyond ASCII are percent-encoded as UTF-8, so é becomes %C3%A9, while a
// space or line break rejects the whole value. Segments of one or two dots are refused in the
// path, and two dots also as repository or ref, because they would make the link resolve to
// another place. Doubled and trailing slashes pass through unchanged.
TEST(StoreEntry, UpstreamLinksOnlyForSafeSources) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"acme/text-tools@stable:extensions/UpperCase.zozuvidozi",
         "https://github.com/acme/text-tools/tree/stable/extensions/UpperCase.zozuvidozi"},
        {"acme/tools@main:a//b/", "https://github.com/acme/tools/tree/main/a//b/"},
        {"acme/tools@main:caf\u00e9", "https://github.com/acme/tools/tree/main/caf%C3%A9"},
        {"acme/text-tools@main:extensions/Upper Case.zozuvidozi", std::nullopt},
        {"acme/tools@main:/abs", std::nullopt},
        {"acme/../x@main:p", std::nullopt},
        {"acme/..@main:p", std::nullopt},
        {"acme/tools@..:p", std::nullopt},
        {"acme/tools@main:a/../b", std::nullopt},
        {"acme/tools@main:./b", std::nullopt},
        {" acme/tools@main:p", std::nullopt},
        {"acme/tools@main:p\n", std::nullopt},
    };
    for (const auto& [upstream, url] : cases) {
        auto entry = sampleEntry();
        entry.upstream = upstream;
        EXPECT_EQ(entry.upstreamURL(), url) << upstream;
    }
    EXPECT_EQ(sampleEntry().upstreamURL(), std::nullopt);
}

TEST(StoreEntry, IconSpecIsTheParsedIconWhenThereIsOne) {
    const std::pair<std::optional<std::string>, std::optional<IconSpec>> cases[] = {
        {std::nullopt, std::nullopt},
        {"symbol:textformat", IconSpec::symbol("textformat")},
        {"square circle", std::nullopt}, // modifiers with nothing to draw
    };
    for (const auto& [icon, expected] : cases) {
        StoreEntry entry;
        entry.icon = icon;
        EXPECT_EQ(entry.iconSpec(), expected) << icon.value_or("<none>");
    }
}

// Covers the sparse and the full entry, so a field lost in writing or reading shows up as an
// inequality.
TEST(StoreEntry, CacheFormRoundTripsAndReadsStrictly) {
    auto full = sampleEntry();
    full.identifier = "com.acme.words";
    full.names = StoreEntry::LanguageTexts{{"ko", "단어"}};
    full.descriptions = StoreEntry::LanguageTexts{{"de", "Zählt"}};
    full.titles = StoreEntry::TitleTexts{{"Count", {{"ko", "세기"}}}};
    full.icon = "sf:textformat";
    full.category = "Text";
    full.upstream = "acme/tools@main:p";
    full.unlisted = true;
    full.origin = "durador";
    full.senseCategory = "text";
    full.intents = std::vector<std::string>{"count"};
    for (const auto& entry : {sampleEntry(), full})
        EXPECT_EQ(StoreEntry::fromJSON(entry.toJSON()), entry);

    const auto minimal = sampleEntry().toJSON();
    // Unset optional fields are left out of the JSON altogether, not written as null.
    EXPECT_EQ(minimal.member("identifier"), nullptr);
    EXPECT_EQ(minimal.member("intents"), nullptr);

    // A stored file identifier is taken as it stands.
    auto stored = minimal;
    (*stored.objectPayload())["fileID"] = "other@9";
    EXPECT_EQ(StoreEntry::fromJSON(stored)->fileID, "other@9");

    // Each case changes one key of a full entry. Required keys must be present with the exact
    // type: 0 is no boolean and 1.5 no integer. An optional key may be null but not of a wrong
    // type, and unknown keys are ignored.
    struct Case {
        std::string key;
        JSONValue value; // null: the key is removed
        bool reads;
    };
    const std::vector<Case> cases{
        {"fileID", JSONValue::null(), false},    {"unlisted", JSONValue::null(), false},
        {"size", JSONValue("12"), false},        {"size", JSONValue(1.5), false},
        {"unlisted", JSONValue(0), false},       {"names", JSONValue(JSONValue::Array{}), false},
        {"identifier", JSONValue(3), false},     {"downloadURL", JSONValue::null(), false},
        {"identifier", JSONValue::null(), true}, {"unknown", JSONValue(1), true},
    };
    for (const auto& c : cases) {
        auto json = full.toJSON();
        auto& object = *json.objectPayload();
        if (c.value.isNull())
            object.erase(c.key);
        else
            object[c.key] = c.value;
        // The branch above has just removed the key. Putting an explicit null back makes this case
        // test a present null rather than an absent key.
        if (c.key == "identifier" && c.value.isNull()) object["identifier"] = JSONValue::null();
        EXPECT_EQ(StoreEntry::fromJSON(json).has_value(), c.reads) << c.key;
    }
}

} // namespace

} // namespace velmo
