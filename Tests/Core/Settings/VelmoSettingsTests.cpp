/*
 * Covers reading the settings record from JSON, writing it back, comparing it and stripping
 * secrets from it. Known members become typed fields, while values that cannot be read are kept
 * beside them so that an unchanged record writes them out again. Writing combines the two sources:
 * a field that differs from its default wins, and otherwise the kept value returns. Option values
 * and store installs follow the same idea entry by entry. Most tests therefore go through read and
 * then written, which yields the JSON text of one member.
 */
#include "Base/JSON.h"
#include "Extension/ExtensionPackage.h"
#include "Settings/VelmoSettings.h"
#include "Support/SettingsTesting.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using SettingsTesting::read;
using SettingsTesting::written;

TEST(VelmoSettingsTest, AnEmptyObjectIsTheDefaultRecordAndTheDefaultWritesEveryKnownMember) {
    EXPECT_EQ(read("{}"), VelmoSettings());
    // Sorted keys give the output a fixed order, so the whole record can be compared as one
    // string. A renamed member or a changed default shows up here.
    const std::string defaults = JSON::write(VelmoSettings().toJSON(), {.sortedKeys = true});
    EXPECT_EQ(defaults, R"({"actionOrder":[],"appearance":{"avoidOtherBars":true,"clickRipple":true,)"
                        R"("clickShine":false,"colorTiles":false,"gridColumns":8,"hover":"subtle",)"
                        R"("hoverExpandMore":false,"layout":"row","magnify":true,"motion":"spread",)"
                        R"("shrinkOnDismiss":true,"startExpanded":false,"theme":"auto"},)"
                        R"("autoCopyOnDrag":false,"disabledActionIDs":[],"enabled":true,"excludedApps":[],)"
                        R"("extensionOptions":{},"focusPaste":true,"optionClickPaste":true,)"
                        R"("searchEngine":"google","sense":{"alwaysBarApps":[],"answerOnly":false,)"
                        R"("basicBar":true,"basicBarDoubleClick":true,"circleLayout":"orbit",)"
                        R"("consent":"unknown","enabled":false,"intentCircles":true,"learn":true,)"
                        R"("showDot":true},"showLabels":false,"snippetInstall":"ghost","storeInstalls":{}})");
}

TEST(VelmoSettingsTest, OnlyAnObjectAtTheTopReads) {
    // Each text is valid JSON, so the refusal comes from the type at the top and not from the
    // parser.
    for (const char* json : {"[]", "\"settings\"", "3", "null", "true"}) {
        auto settings = VelmoSettings::fromJSON(*JSON::read(json));
        ASSERT_FALSE(settings.has_value()) << json;
        EXPECT_NE(settings.error().description.find("dictionary"), std::string::npos);
    }
}

// Each member as read from the file and as written back by an unchanged record.
TEST(VelmoSettingsTest, MembersAreWrittenBackAsTheyWereRead) {
    struct Case {
        const char* file;
        const char* key;
        const char* written;
    };
    // Unreadable values come back unchanged, but readable ones take the form of their field.
    // Disabled IDs form a set, so ["b","a","a"] becomes ["a","b"], while one wrong element keeps
    // the list as it was: ["a",1]. The action order keeps its sequence and duplicates. Numbers in
    // options turn into strings, 12 into "12". A null for enabled counts as absent, yet a null for
    // extensionOptions or for an unknown member is kept.
    const Case cases[] = {
        {R"({"enabled": "yes"})", "enabled", R"("yes")"},
        {R"({"enabled": null})", "enabled", "true"},
        {R"({"showLabels": 1})", "showLabels", "1"},
        {R"({"searchEngine": "bing"})", "searchEngine", R"("bing")"},
        {R"({"searchEngine": "Naver"})", "searchEngine", R"("Naver")"},
        {R"({"searchEngine": "perplexity"})", "searchEngine", R"("perplexity")"},
        {R"({"disabledActionIDs": ["b", "a", "a"]})", "disabledActionIDs", R"(["a","b"])"},
        {R"({"disabledActionIDs": ["a", 1]})", "disabledActionIDs", R"(["a",1])"},
        {R"({"excludedApps": "com.a"})", "excludedApps", R"("com.a")"},
        {R"({"actionOrder": ["b", "a", "b"]})", "actionOrder", R"(["b","a","b"])"},
        {R"({"actionOrder": [1]})", "actionOrder", "[1]"},
        {R"({"snippetInstall": "OFF"})", "snippetInstall", R"("OFF")"},
        {R"({"snippetInstall": "off"})", "snippetInstall", R"("off")"},
        {R"({"appearance": "dark"})", "appearance", R"("dark")"},
        {R"({"sense": []})", "sense", "[]"},
        {R"({"extensionOptions": {"x": {"k": true, "j": [1]}}})", "extensionOptions",
         R"({"x":{"j":[1],"k":true}})"},
        {R"({"extensionOptions": {"x": {"j": [1]}}})", "extensionOptions", R"({"x":{"j":[1]}})"},
        {R"({"extensionOptions": {"x": {}}})", "extensionOptions", R"({"x":{}})"},
        {R"({"extensionOptions": {"x": "bad"}})", "extensionOptions", R"({"x":"bad"})"},
        {R"({"extensionOptions": {"x": {"n": 12, "r": 0.5}}})", "extensionOptions",
         R"({"x":{"n":"12","r":"0.5"}})"},
        {R"({"extensionOptions": null})", "extensionOptions", "null"},
        {R"({"extensionOptions": 5})", "extensionOptions", "5"},
        {R"({})", "extensionOptions", "{}"},
        {R"({"storeInstalls": 3})", "storeInstalls", "3"},
        {R"({"storeInstalls": {"e": {"shortcode": "s", "installedAt": "2025-03-01T08:15:30Z"}}})",
         "storeInstalls", R"({"e":{"installedAt":"2025-03-01T08:15:30Z","shortcode":"s"}})"},
        {R"({"storeInstalls": {"e": {"shortcode": "s", "fileID": "f", "installedAt": "2025-03-01"}}})",
         "storeInstalls", R"({"e":{"fileID":"f","installedAt":"2025-03-01","shortcode":"s"}})"},
        {R"({"storeInstalls": {"e": {"shortcode": "s", "fileID": "f", "installedAt": "2025-03-01T08:15:30Z", "note": "x"}}})",
         "storeInstalls",
         R"({"e":{"fileID":"f","installedAt":"2025-03-01T08:15:30Z","note":"x","shortcode":"s"}})"},
        {R"({"storeInstalls": {"e": "gone"}})", "storeInstalls", R"({"e":"gone"})"},
        {R"({"future": {"a": [1, null]}})", "future", R"({"a":[1,null]})"},
        {R"({"future": null})", "future", "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(written(read(c.file), c.key), c.written) << c.file;
}

TEST(VelmoSettingsTest, AKeptValueGivesWayToAnEditAndComesBackWithTheDefault) {
    // None of the four values fits its member, so the fields hold their defaults while the file's
    // values wait beside them.
    VelmoSettings settings =
        read(R"({"enabled": "yes", "searchEngine": "bing", "sense": 7, "appearance": "x"})");
    EXPECT_TRUE(settings.enabled);
    EXPECT_EQ(settings.searchEngine, SearchEngine::google);
    settings.enabled = false;
    settings.searchEngine = SearchEngine::naver;
    settings.sense.enabled = true;
    settings.appearance.colorTiles = true;
    // Once a field differs from its default it is written, and the kept value is passed over but
    // not discarded.
    EXPECT_EQ(written(settings, "enabled"), "false");
    EXPECT_EQ(written(settings, "searchEngine"), R"("naver")");
    EXPECT_EQ(written(settings, "sense").substr(0, 1), "{");
    EXPECT_EQ(written(settings, "appearance").substr(0, 1), "{");
    settings.enabled = true;
    settings.searchEngine = SearchEngine::google;
    // Back at the default, a field can't be told from one that was never edited, so the kept "yes"
    // is written again instead of true.
    EXPECT_EQ(written(settings, "enabled"), R"("yes")");
    EXPECT_EQ(written(settings, "searchEngine"), R"("bing")");
}

TEST(VelmoSettingsTest, StoredEntriesWinOverKeptOnes) {
    VelmoSettings options = read(R"({"extensionOptions": {"x": {"j": [1]}, "y": "bad", "z": {"a": {}}}})");
    // No entry holds a readable option, so the typed map stays empty and all three live only among
    // the kept values.
    EXPECT_TRUE(options.extensionOptions.empty());
    options.extensionOptions["x"].insert_or_assign("k", OptionValue::boolean(false));
    options.extensionOptions["y"].insert_or_assign("k", OptionValue::string("v"));
    // Kept and stored options of one package are merged: x has the kept j and the new k. The kept
    // "bad" for y is no object to merge with, so the stored options replace it whole.
    EXPECT_EQ(written(options, "extensionOptions"),
              R"({"x":{"j":[1],"k":false},"y":{"k":"v"},"z":{"a":{}}})");
    // For the same option key the stored value wins, so the kept {} under a is no longer written.
    options.extensionOptions["z"].insert_or_assign("a", OptionValue::string("fixed"));
    EXPECT_EQ(written(options, "extensionOptions"),
              R"({"x":{"j":[1],"k":false},"y":{"k":"v"},"z":{"a":"fixed"}})");

    VelmoSettings keptWhole = read(R"({"extensionOptions": null, "storeInstalls": []})");
    // The index operator inserts an empty entry for x. That alone makes the map differ from its
    // default, so the kept null gives way, while the untouched storeInstalls still writes its kept
    // [].
    keptWhole.extensionOptions["x"];
    EXPECT_EQ(written(keptWhole, "extensionOptions"), R"({"x":{}})");
    EXPECT_EQ(written(keptWhole, "storeInstalls"), "[]");

    // Entry e has no fileID and f is no object, so both are kept unread. Storing a full record for
    // e replaces the kept one and leaves f as it was.
    VelmoSettings installs = read(R"({"storeInstalls": {"e": {"shortcode": "s"}, "f": 1}})");
    installs.storeInstalls.insert_or_assign(
        "e", StoreInstallRecord("s", "id", *Time::parseISO8601("2024-12-31T23:59:59Z")));
    EXPECT_EQ(written(installs, "storeInstalls"),
              R"({"e":{"fileID":"id","installedAt":"2024-12-31T23:59:59Z","shortcode":"s"},"f":1})");

    VelmoSettings extraKnown;
    // A known member's name among the extra values does not override the field: enabled is written
    // as true, not false.
    extraKnown.extra["enabled"] = false;
    extraKnown.extra["other"] = "kept";
    EXPECT_EQ(written(extraKnown, "enabled"), "true");
    EXPECT_EQ(written(extraKnown, "other"), R"("kept")");
}

TEST(VelmoSettingsTest, StoreInstallDatesMustBeInTheFilesForm) {
    struct Case {
        const char* installedAt;
        bool readable;
    };
    // Whole seconds and a zone are required, either Z or an offset; the first two rows name the
    // same instant, 10:15:30 at +02:00 being 08:15:30Z. Fractions, a space in place of the T and a
    // bare date are refused.
    const Case cases[] = {
        {"2025-03-01T08:15:30Z", true},
        {"2025-03-01T10:15:30+02:00", true},
        {"2025-03-01T08:15:30.5Z", false},
        {"2025-03-01 08:15:30Z", false},
        {"2025-03-01", false},
        {"", false},
    };
    for (const auto& c : cases) {
        JSONValue entry =
            JSONValue::Object{{"shortcode", "s"}, {"fileID", "f"}, {"installedAt", c.installedAt}};
        EXPECT_EQ(StoreInstallRecord::fromJSON(entry).has_value(), c.readable) << c.installedAt;
    }
    JSONValue numberDate = JSONValue::Object{{"shortcode", "s"}, {"fileID", "f"}, {"installedAt", 1.0}};
    EXPECT_FALSE(StoreInstallRecord::fromJSON(numberDate).has_value());
}

TEST(VelmoSettingsTest, EqualityComparesEveryFieldAndKeptValue) {
    // Order and repeats do not count for the disabled IDs, but they do for the action order below.
    EXPECT_EQ(read(R"({"disabledActionIDs": ["a", "b"]})"),
              read(R"({"disabledActionIDs": ["b", "a", "a"]})"));
    EXPECT_NE(read(R"({"actionOrder": ["a", "b"]})"), read(R"({"actionOrder": ["b", "a"]})"));
    // The field is true in both records; only the kept "yes" makes them differ.
    EXPECT_NE(read(R"({"enabled": "yes"})"), VelmoSettings());
    EXPECT_NE(read(R"({"future": 1})"), read(R"({"future": 2})"));
    // An empty entry for x is not the same as no entry.
    EXPECT_NE(read(R"({"extensionOptions": {"x": {}}})"), VelmoSettings());
    // The kind of an option value counts: the string "1" is not the boolean true.
    EXPECT_NE(read(R"({"extensionOptions": {"x": {"k": "1"}}})"),
              read(R"({"extensionOptions": {"x": {"k": true}}})"));
    // The appearance's own kept values take no part.
    EXPECT_EQ(read(R"({"appearance": {"future": 1, "theme": "x"}})"), VelmoSettings());
    EXPECT_EQ(read(R"({"sense": {"alwaysBarApps": ["b", "a"]}})"),
              read(R"({"sense": {"alwaysBarApps": ["a", "b"]}})"));
}

// Builds a package in memory around the identifier and option kinds that the removal goes by;
// nothing has to exist at its path.
ExtensionPackage package(const std::string& identifier,
                         std::vector<std::pair<std::string, ExtensionOption::Kind>> options) {
    ExtensionPackage result(identifier, identifier, "/nowhere");
    for (auto& [option, kind] : options)
        result.options.emplace_back(option, kind, option);
    return result;
}

TEST(VelmoSettingsTest, RemovingSecretsDropsSecretAndPasswordValuesOfTheGivenPackages) {
    using Kind = ExtensionOption::Kind;
    // Secrets can sit in two places: readable ones in extensionOptions, and unreadable ones such
    // as the arrays under raw and keptSecret in preservedOptionValues. Both have to be cleared, or
    // the kept ones would be written out again.
    const VelmoSettings settings = read(R"({"extensionOptions": {
        "mixed": {"token": "s3cr3t", "pass": "pw", "lang": "ko", "raw": [1]},
        "onlySecret": {"token": "s3cr3t"},
        "keptSecret": {"token": [2]},
        "plain": {"token": "not a secret here"},
        "unlisted": {"token": "elsewhere"}}})");
    const std::vector<ExtensionPackage> packages = {
        package("mixed", {{"token", Kind::secret},
                          {"pass", Kind::password},
                          {"lang", Kind::string},
                          {"raw", Kind::secret}}),
        package("onlySecret", {{"token", Kind::secret}}),
        package("keptSecret", {{"token", Kind::secret}}),
        package("plain", {{"token", Kind::string}, {"flag", Kind::boolean}}),
    };
    const VelmoSettings cleaned = settings.removingSecrets(packages);
    // The declared kind decides, not the option's name: token stays under plain, where it is an
    // ordinary string, and under unlisted, which has no package in the list. Of mixed only lang
    // remains.
    EXPECT_EQ(
        written(cleaned, "extensionOptions"),
        R"({"mixed":{"lang":"ko"},"plain":{"token":"not a secret here"},"unlisted":{"token":"elsewhere"}})");
    // An entry whose last value was removed disappears from both maps and does not stay behind as
    // an empty object.
    EXPECT_FALSE(cleaned.extensionOptions.contains("onlySecret"));
    EXPECT_FALSE(cleaned.preservedOptionValues.contains("keptSecret"));
    EXPECT_FALSE(cleaned.preservedOptionValues.contains("mixed"));
    // With no packages nothing is known to be secret, so the result equals the input.
    EXPECT_EQ(settings.removingSecrets({}), settings);

    // An entry already empty is dropped as well when the package has secret options.
    VelmoSettings empty = read(R"({"extensionOptions": {"onlySecret": {}, "plain": {}}})");
    VelmoSettings emptyCleaned = empty.removingSecrets(packages);
    EXPECT_FALSE(emptyCleaned.extensionOptions.contains("onlySecret"));
    // The package plain declares no secret or password option, so its empty entry is left in
    // place.
    EXPECT_TRUE(emptyCleaned.extensionOptions.contains("plain"));
}

} // namespace

} // namespace velmo
