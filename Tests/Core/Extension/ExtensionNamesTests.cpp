/*
 * Checks how ExtensionNames finds the store entry for an extension and uses it to translate the
 * package's name and action titles. Small helpers build store entries, actions and one sample
 * package. The first test covers the lookup alone, and the later ones pass a package through
 * localized() and compare the name, the flattened titles and the default title. The input package
 * must stay as it was, so the result is a separate package.
 */
#include "Extension/ExtensionNames.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo {

namespace {

using Texts = StoreEntry::LanguageTexts;
using Titles = std::map<std::string, Texts>;

// Identifier, names and titles can each be absent, which is what nullopt stands for. Titles come
// last with a default, so entries that only translate the name can leave them out.
StoreEntry storeEntry(std::string shortcode, std::optional<std::string> identifier,
                      std::optional<Texts> names, std::optional<Titles> titles = std::nullopt) {
    StoreEntry entry;
    entry.shortcode = std::move(shortcode);
    entry.identifier = std::move(identifier);
    entry.names = std::move(names);
    entry.titles = std::move(titles);
    return entry;
}

// The kind is a no-op because these tests look only at titles and at whether a title is already
// localised.
ExtensionAction action(std::string title, bool localized = false, std::vector<ExtensionAction> submenu = {}) {
    ExtensionAction result(std::move(title), ExtensionActionKind::NoOp{});
    result.hasLocalizedTitle = localized;
    result.submenu = std::move(submenu);
    return result;
}

// The package every case starts from: named "Word Tools", an action named like the package, a
// translated and an untranslated title, and a localised title inside a submenu.
ExtensionPackage wordTools() {
    // The two actions called "Count" are there on purpose. The one in the submenu is marked as
    // localised and must keep its text, while the one at the top is open to translation.
    ExtensionPackage package("com.example.words", "Word Tools", "/ext/words");
    package.actions = {action("Word Tools"), action("Count"),
                       action("Menu", false, {action("Count", true), action("Other")})};
    package.actionDefaults["title"] = ConfigValue::string("Word Tools");
    return package;
}

// Parents come before the actions of their submenus, so the sample package gives "Word Tools",
// "Count", "Menu", "Count", "Other".
std::vector<std::string> allTitles(const ExtensionPackage& package) {
    std::vector<std::string> titles;
    for (const auto& a : package.allActions())
        titles.push_back(a.title);
    return titles;
}

// "KO" shows that language codes in the store are matched in any letter case. The empty German
// text stands for a translation that must count as missing.
const Titles countTitles{{"Count", {{"ko", "세기"}, {"de", ""}}}, {"Menu", {{"KO", "메뉴"}}}};

TEST(ExtensionNames, FindsEntriesByIdentifierThenShortcode) {
    // Two entries share one identifier in different letter case, and the earlier one is kept. The
    // entry "plain" has an empty title table and no names, so it can be found neither by its
    // identifier nor by its shortcode.
    const ExtensionNames names({
        storeEntry("plain", "com.example.none", std::nullopt, Titles{}), // no translation: not indexed
        storeEntry("first", "COM.Example.Words", Texts{{"ko", "첫째"}}),
        storeEntry("second", "com.example.words", Texts{{"ko", "둘째"}}),
        storeEntry("Other", "com.example.other", Texts{{"ko", "다른"}}),
        storeEntry("titles-only", std::nullopt, std::nullopt, countTitles),
    });
    struct Case {
        std::string identifier;
        std::optional<std::string> shortcode;
        std::optional<std::string> found; // its shortcode
    };
    // The shortcode is used only after the identifier has found nothing: "OTHER" is reached
    // because "com.unknown" has no entry, and it matches "Other" in spite of the letter case.
    const std::vector<Case> cases{
        {"com.example.words", std::nullopt, "first"},
        {"Com.Example.WORDS", "other", "first"}, // the identifier wins over the shortcode
        {"com.unknown", "OTHER", "Other"},
        {"com.unknown", "titles-only", "titles-only"},
        {"com.example.none", "plain", std::nullopt},
        {"com.unknown", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto entry = names.entry(c.identifier, c.shortcode);
        // Entry and expectation are both reduced to an optional shortcode, so a missing entry and
        // a wrong one fail in the same comparison.
        EXPECT_EQ(entry ? std::optional(entry->shortcode) : std::nullopt, c.found) << c.identifier;
        EXPECT_FALSE(ExtensionNames::empty().entry(c.identifier, c.shortcode)) << c.identifier;
    }
}

TEST(ExtensionNames, LocalizesNamesAndTitles) {
    struct Case {
        std::string name;
        std::vector<StoreEntry> entries;
        std::string language;
        // Says that the extension brought its own translated name. The store name is then ignored,
        // but the titles are still looked up.
        bool nameLocalized = false;
        std::string expectedName;
        std::vector<std::string> expectedTitles;
        std::string expectedDefaultTitle;
    };
    const std::vector<std::string> ownTitles{"Word Tools", "Count", "Menu", "Count", "Other"};
    // In the first row "Word Tools" equals the package name and takes the new name, "Count" and
    // "Menu" come from the title table, the "Count" in the submenu is already localised, and
    // "Other" has no entry. Title keys are compared in exact letter case, so "count" does not
    // translate "Count". A region falls back to its language, so "de-AT" uses "de".
    const std::vector<Case> cases{
        {"name and titles",
         {storeEntry("words", "com.example.words", Texts{{"ko", "낱말 도구"}}, countTitles)},
         "ko",
         false,
         "낱말 도구",
         {"낱말 도구", "세기", "메뉴", "Count", "Other"},
         "낱말 도구"},
        {"a localised name stays, titles are still translated",
         {storeEntry("words", "com.example.words", Texts{{"ko", "낱말 도구"}}, countTitles)},
         "ko",
         true,
         "Word Tools",
         {"Word Tools", "세기", "메뉴", "Count", "Other"},
         "Word Tools"},
        {"name only",
         {storeEntry("words", "com.example.words", Texts{{"de", "Wortwerkzeug"}})},
         "de-AT",
         false,
         "Wortwerkzeug",
         {"Wortwerkzeug", "Count", "Menu", "Count", "Other"},
         "Wortwerkzeug"},
        {"an empty store text counts as missing",
         {storeEntry("words", "com.example.words", Texts{{"de", ""}}, countTitles)},
         "de",
         false,
         "Word Tools",
         ownTitles,
         "Word Tools"},
        {"another language",
         {storeEntry("words", "com.example.words", Texts{{"ko", "낱말 도구"}}, countTitles)},
         "fr",
         false,
         "Word Tools",
         ownTitles,
         "Word Tools"},
        {"titles match in letter case",
         {storeEntry("words", "com.example.words", std::nullopt, Titles{{"count", {{"ko", "세기"}}}})},
         "ko",
         false,
         "Word Tools",
         ownTitles,
         "Word Tools"},
        {"found by shortcode",
         {storeEntry("WORDS", "com.example.elsewhere", Texts{{"ko", "낱말 도구"}})},
         "ko",
         false,
         "낱말 도구",
         {"낱말 도구", "Count", "Menu", "Count", "Other"},
         "낱말 도구"},
    };
    for (const auto& c : cases) {
        // A new package for each row, because the flags set below would otherwise carry over to
        // the next one.
        auto package = wordTools();
        package.hasLocalizedName = c.nameLocalized;
        package.actions[0].hasLocalizedTitle = true; // still follows the package's new name
        // The shortcode is passed in every row but matters only where the identifier differs, as
        // in the entry stored as "WORDS".
        const auto result = ExtensionNames(c.entries).localized(package, "words", c.language);
        EXPECT_EQ(result.name, c.expectedName) << c.name;
        // The flag reports what the extension itself brought, so a name taken from the store does
        // not set it.
        EXPECT_EQ(result.hasLocalizedName, c.nameLocalized) << c.name;
        EXPECT_EQ(allTitles(result), c.expectedTitles) << c.name;
        EXPECT_EQ(result.actionDefaults.at("title"), ConfigValue::string(c.expectedDefaultTitle)) << c.name;
        EXPECT_EQ(allTitles(package), ownTitles) << c.name; // the input is not changed
    }
}

TEST(ExtensionNames, RenamingComparesCanonicallyAndLeavesOtherDefaults) {
    const ExtensionNames names({storeEntry("cafe", "com.example.cafe", Texts{{"ko", "카페"}})});
    // The package name uses the composed "é", the action and the default title the decomposed one.
    // They are canonically equal, so both follow the new name. "Caf" is only the beginning of the
    // name and stays.
    ExtensionPackage package("com.example.cafe", "Caf\xC3\xA9", "/ext/cafe");
    package.actions = {action("Cafe\xCC\x81"), action("Caf")};
    package.actionDefaults["title"] = ConfigValue::string("Cafe\xCC\x81");
    EXPECT_EQ(names.displayName(package.identifier, std::nullopt, package.name, false, "ko"), "카페");

    // Without a shortcode the entry has to be found by its identifier.
    const auto renamed = names.localized(package, std::nullopt, "ko");
    EXPECT_EQ(allTitles(renamed), (std::vector<std::string>{"카페", "Caf"}));
    EXPECT_EQ(renamed.actionDefaults.at("title"), ConfigValue::string("카페"));

    package.actionDefaults["title"] = ConfigValue::integer(1);
    // A default title that is not a text cannot equal the package name, so the number stays as it
    // is.
    EXPECT_EQ(names.localized(package, std::nullopt, "ko").actionDefaults.at("title"),
              ConfigValue::integer(1));
}

TEST(ExtensionNames, WithNothingToTranslateThePackageComesBackAsItIs) {
    const ExtensionNames names({storeEntry("words", "com.example.words", Texts{{"ko", "낱말 도구"}})});
    auto package = wordTools();
    // The store has only a Korean name, and neither "en" nor "ja" may fall back to it.
    for (const auto& language : {"en", "ja"}) {
        const auto result = names.localized(package, std::nullopt, language);
        // The defaults are compared as a whole, so an added or removed key would fail as well as a
        // changed title.
        EXPECT_EQ(result.actionDefaults, package.actionDefaults);
        EXPECT_EQ(allTitles(result), allTitles(package));
        EXPECT_EQ(result.name, package.name);
    }
}

} // namespace

} // namespace velmo
