#include "Base/JSON.h"
#include "Sense/Classifier/SenseIntentCatalog.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

namespace {

SenseIntentInfo entry(std::string id, std::optional<bool> hidden = std::nullopt) {
    return SenseIntentInfo{id, id + "-ko", id + "-en", "test", std::nullopt, hidden, std::nullopt};
}

std::vector<std::string> ids(const std::vector<SenseIntentInfo>& list) {
    std::vector<std::string> result;
    for (const auto& info : list)
        result.push_back(info.id);
    return result;
}

JSONValue parse(const std::string& text) {
    auto value = JSON::read(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.has_value() ? *value : JSONValue();
}

// A catalogue over a fixed built-in list, counting its log lines.
struct CatalogFixture {
    int logLines = 0;
    SenseIntentCatalog::Catalog catalog;

    explicit CatalogFixture(std::optional<std::vector<SenseIntentInfo>> builtIn)
        : catalog([builtIn] { return builtIn; },
                  [this](std::string_view message, std::string_view source) {
                      EXPECT_EQ(message, "sense-intents.json을 읽지 못함");
                      EXPECT_EQ(source, "SenseIntent");
                      ++logLines;
                  }) {}
};

} // namespace

TEST(SenseIntentCatalog, ShippedListHasEveryIntentInOrderWithItsSymbol) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"open", "link"},
        {"findPlace", "map"},
        {"schedule", "calendar"},
        {"convert", "function"},
        {"lookup", "magnifyingglass"},
        {"protect", "eye.slash"},
        {"developer", "chevron.left.forwardslash.chevron.right"},
        {"contact", "envelope"},
        {"saveContact", "person.crop.circle.badge.plus"},
        {"cleanup", "wand.and.stars"},
        {"otp", "number.square"},
        {"wifi", "wifi"},
        {"runCommand", "terminal"},
        {"fixError", "exclamationmark.triangle"},
        {"table", "tablecells"},
        {"list", "list.bullet"},
        {"reformat", "textformat"},
        {"timer", "timer"},
        {"installExtension", "puzzlepiece.extension"},
        {"play", "play.circle"},
        {"makeQR", "qrcode"},
        {"define", "book"},
        {"translate", "character.bubble"},
        {"spellfix", "textformat.abc"},
        {"listen", "speaker.wave.2"},
        {"pronounce", "waveform"},
        {"memorize", "brain.head.profile"},
        {"findPerson", "person.fill.questionmark"},
        {"plain", "text.alignleft"},
        {"remind", "checklist"},
        {"rewrite", "pencil.and.outline"},
        {"saveForLater", "bookmark"},
        {"share", "square.and.arrow.up"},
        {"quote", "quote.opening"},
        {"explain", "lightbulb"},
        {"reply", "arrowshape.turn.up.left"},
        {"askAI", "sparkles"},
        {"shop", "cart"},
        {"book", "calendar.badge.clock"},
        {"factCheck", "checkmark.seal"},
        {"justCopy", "doc.on.doc"},
    };
    const auto& bundled = SenseIntentCatalog::bundledIntents();
    ASSERT_EQ(bundled.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(bundled[i].id, expected[i].first);
        EXPECT_EQ(bundled[i].symbol, expected[i].second);
        EXPECT_FALSE(bundled[i].ko.empty());
        EXPECT_FALSE(bundled[i].en.empty());
        EXPECT_FALSE(bundled[i].group.empty());
    }
    auto translate = SenseIntentCatalog::info("translate");
    ASSERT_TRUE(translate.has_value());
    EXPECT_EQ(translate->symbol, "character.bubble");
    EXPECT_FALSE(SenseIntentCatalog::info("Translate").has_value());
}

TEST(SenseIntentCatalog, DecodesOptionalMembersAndIgnoresUnknownOnes) {
    auto list = SenseIntentCatalog::decode(parse(R"([
        {"id": "a1", "ko": "가", "en": "A", "group": "g", "symbol": null, "hidden": true, "extra": 3},
        {"id": "b1", "ko": "나", "en": "B", "group": "g", "symbol": "star", "source": "user"}
    ])"));
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0], (SenseIntentInfo{"a1", "가", "A", "g", std::nullopt, true, std::nullopt}));
    EXPECT_EQ((*list)[1], (SenseIntentInfo{"b1", "나", "B", "g", "star", std::nullopt, "user"}));
}

TEST(SenseIntentCatalog, OneMalformedElementSpoilsTheWholeList) {
    const std::string good = R"({"id": "ok", "ko": "k", "en": "e", "group": "g"})";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"missing id", R"({"ko": "k", "en": "e", "group": "g"})"},
        {"missing group", R"({"id": "x1", "ko": "k", "en": "e"})"},
        {"number as name", R"({"id": "x1", "ko": 1, "en": "e", "group": "g"})"},
        {"null required member", R"({"id": "x1", "ko": "k", "en": null, "group": "g"})"},
        {"hidden as text", R"({"id": "x1", "ko": "k", "en": "e", "group": "g", "hidden": "true"})"},
        {"hidden as number", R"({"id": "x1", "ko": "k", "en": "e", "group": "g", "hidden": 1})"},
        {"symbol as number", R"({"id": "x1", "ko": "k", "en": "e", "group": "g", "symbol": 7})"},
        {"source as flag", R"({"id": "x1", "ko": "k", "en": "e", "group": "g", "source": false})"},
        {"element not an object", R"("open")"},
    };
    for (const auto& [name, element] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SenseIntentCatalog::decode(parse("[" + good + "," + element + "]")).has_value());
    }
    EXPECT_FALSE(SenseIntentCatalog::decode(parse(good)).has_value()) << "top level must be an array";
    EXPECT_TRUE(SenseIntentCatalog::decode(parse("[]")).has_value());
}

TEST(SenseIntentCatalog, IdentifierPattern) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"a", false},
        {"aB1", true},
        {"ab", true},
        {"Abc", false},
        {"1abc", false},
        {"a" + std::string(39, 'b'), true},
        {"a" + std::string(40, 'b'), false},
        {"caf\xC3\xA9", false},
        {"my_intent", false},
        {"my-intent", false},
        {"abc\n", false},
        {"", false},
    };
    for (const auto& [id, valid] : cases) {
        EXPECT_EQ(SenseIntentCatalog::isValidID(id), valid) << id;
    }
}

TEST(SenseIntentCatalog, RegistrationSkipsInvalidBuiltInAndRepeatedIds) {
    CatalogFixture fixture({{entry("translate"), entry("define")}});
    auto& catalog = fixture.catalog;

    EXPECT_EQ(catalog.registerIntents({entry("translate")}), 0u);
    EXPECT_EQ(catalog.registerIntents({entry("mine"), entry("mine")}), 1u);
    EXPECT_EQ(catalog.registerIntents({entry("mine"), entry("X"), entry("bad_id"), entry("other")}), 1u);
    EXPECT_EQ(ids(catalog.all()), (std::vector<std::string>{"translate", "define", "mine", "other"}));

    EXPECT_FALSE(catalog.unregister("translate"));
    EXPECT_FALSE(catalog.unregister("nothing"));
    EXPECT_TRUE(catalog.unregister("mine"));
    EXPECT_FALSE(catalog.unregister("mine"));
    EXPECT_EQ(ids(catalog.all()), (std::vector<std::string>{"translate", "define", "other"}));
    EXPECT_EQ(fixture.logLines, 0);
}

TEST(SenseIntentCatalog, LookupMatchesExactlyAmongBuiltInAndRegistered) {
    CatalogFixture fixture({{entry("define")}});
    auto& catalog = fixture.catalog;
    catalog.registerIntents({entry("memo", true)});

    ASSERT_TRUE(catalog.info("define").has_value());
    EXPECT_EQ(catalog.info("define")->ko, "define-ko");
    ASSERT_TRUE(catalog.info("memo").has_value());
    EXPECT_EQ(catalog.info("memo")->hidden, true);
    EXPECT_FALSE(catalog.info("Define").has_value());
    EXPECT_FALSE(catalog.info("").has_value());
}

TEST(SenseIntentCatalog, FailedLoadLeavesOnlyRegisteredIntentsAndLogsOnce) {
    CatalogFixture fixture(std::nullopt);
    auto& catalog = fixture.catalog;
    EXPECT_TRUE(catalog.bundledIntents().empty());
    EXPECT_FALSE(catalog.info("translate").has_value());
    EXPECT_EQ(catalog.registerIntents({entry("translate"), entry("mine")}), 2u);
    EXPECT_EQ(ids(catalog.all()), (std::vector<std::string>{"translate", "mine"}));
    EXPECT_TRUE(catalog.info("translate").has_value());
    EXPECT_EQ(fixture.logLines, 1);
}

} // namespace velmo
