/*
 * Checks which addresses the store accepts, how its errors read, and how the index text becomes a
 * list of entries. Parsing has two levels: a fault in the envelope, such as a wrong schema, fails
 * the whole index with an error, while a fault in one entry drops that entry and keeps its
 * neighbours. A list that had elements but lost all of them counts as a failure again. The helpers
 * build a valid index in memory, and the tests then spoil one part of it at a time.
 */
#include "Base/JSON.h"
#include "Base/JSONValue.h"
#include "Locale/AppLanguage.h"
#include "Locale/Localizer.h"
#include "Store/StoreError.h"
#include "Store/StoreIndexParser.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

namespace {

// The tests' store host is "store.test" (set by the test main).
const std::string kDownload = "https://store.test/velmo-extensions/dl/upper-1.2.vizivaruzov";

// Holds the required keys with values that pass, so changing a single key shows the effect of that
// key alone. The description is empty on purpose, since an empty one is allowed.
JSONValue::Object validEntry(const std::string& shortcode = "upper") {
    return {
        {"shortcode", shortcode},
        {"name", "Upper"},
        {"description", ""},
        {"version", "1.2"},
        {"download", kDownload},
        {"sha256", std::string(64, 'a')},
        {"size", 100},
        {"license", "MIT"},
        {"unlisted", false},
    };
}

// The schema is a JSON value rather than a number so that tests can pass text, null or a fraction.
std::string indexText(JSONValue::Array extensions, JSONValue schema = JSONValue(1)) {
    return JSON::write(
        JSONValue::Object{{"schema", std::move(schema)}, {"extensions", std::move(extensions)}});
}

std::vector<std::string> shortcodes(const std::vector<StoreEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries)
        result.push_back(entry.shortcode);
    return result;
}

// The comparison is strict about spelling, not just meaning: an upper-case scheme and the explicit
// default port are refused although they would lead to the same server. The host must match as a
// whole, so store.test.evil fails even though it begins with the store's name.
TEST(StoreEndpoint, TheURLRuleAllowsHTTPSToTheStoreHostOnly) {
    EXPECT_EQ(StoreEndpoint::indexURL(), "https://store.test/velmo-extensions/index.json");
    const std::vector<std::pair<std::string, bool>> cases{
        {"https://store.test/velmo-extensions/index.json", true},
        {"HTTPS://store.test/velmo-extensions/index.json", false},
        {"http://store.test/velmo-extensions/index.json", false},
        {"https://store.test:443/velmo-extensions/index.json", false},
        {"https://store.test:/velmo-extensions/index.json", false},
        {"https://me@store.test/velmo-extensions/index.json", false},
        {"https://other.test/velmo-extensions/index.json", false},
        {"https://store.test.evil/x", false},
        {"https:///x", false},
        {"https://store.test/a b", false},
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(StoreEndpoint::isAllowed(url), allowed) << url;
}

TEST(StoreError, TextsAndEquality) {
    // The language choice is shared by the whole process. It is kept here and put back at the end
    // so that tests running later see what they had; the checks between are non-fatal, so a
    // mismatch does not skip the restoring step.
    const auto previous = Localizer::shared().choice();
    Localizer::shared().setChoice(AppLanguage::en);
    // Megabytes are counted in whole millions and rounded down: 5,000,000 reads as 5 MB, 999,999
    // as 0 MB.
    const std::vector<std::pair<StoreError, std::string>> cases{
        {StoreError::tooLarge(5'000'000), "The download is larger than the store allows (5 MB)."},
        {StoreError::tooLarge(999'999), "The download is larger than the store allows (0 MB)."},
        {StoreError::http(404), "The store answered with HTTP status 404."},
        {StoreError::insecure("http://x"), "The store refused an insecure address: http://x"},
        {StoreError::formatChanged(), "The store catalogue could not be read."},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(error.description(), text);
    EXPECT_NE(StoreError::network("a"), StoreError::network("b"));
    EXPECT_EQ(StoreError::formatChanged(), StoreError::formatChanged());
    // The same number under different kinds must not compare equal.
    EXPECT_NE(StoreError::http(404), StoreError::tooLarge(404));
    Localizer::shared().setChoice(previous);
}

// A newer schema has its own error, while a schema that is no positive integer counts as a changed
// format.
TEST(StoreIndexParser, WholeFileFailures) {
    struct Case {
        std::string name;
        std::string text;
        std::optional<StoreError> error; // nothing: parses
        std::size_t count = 0;
    };
    // The row with schema 2 also carries an unusable element, which shows that the schema is
    // judged before the entries. An empty list is a valid index with no entries, but a list
    // holding just 5 and "x" is an error. The NUL row passes an explicit length, since a string
    // made from the pointer alone would end before the NUL byte.
    const std::vector<Case> cases{
        {"empty list", indexText({}), std::nullopt, 0},
        {"schema 2", indexText({JSONValue(5)}, JSONValue(2)), StoreError::unsupportedSchema(2)},
        {"schema as text", indexText({}, JSONValue("1")), StoreError::formatChanged()},
        {"schema 0", indexText({}, JSONValue(0)), StoreError::formatChanged()},
        {"schema -1", indexText({}, JSONValue(-1)), StoreError::formatChanged()},
        {"schema null", indexText({}, JSONValue::null()), StoreError::formatChanged()},
        {"schema 1.5", indexText({}, JSONValue(1.5)), StoreError::formatChanged()},
        {"schema missing", R"({"extensions":[]})", StoreError::formatChanged()},
        {"top-level array", "[1]", StoreError::formatChanged()},
        {"not JSON", "{", StoreError::formatChanged()},
        {"NUL byte", std::string("{\"schema\":1,\"extensions\":[]}\0", 30), StoreError::formatChanged()},
        {"extensions an object", R"({"schema":1,"extensions":{}})", StoreError::formatChanged()},
        {"extensions missing", R"({"schema":1})", StoreError::formatChanged()},
        {"nothing usable", indexText({JSONValue(5), JSONValue("x")}), StoreError::formatChanged()},
        {"one usable among junk", indexText({JSONValue(5), JSONValue("x"), validEntry()}), std::nullopt, 1},
    };
    for (const auto& c : cases) {
        const auto parsed = StoreIndexParser::parse(c.text);
        if (c.error) {
            // The check must be fatal, because reading the error of a successful result on the
            // next line would be invalid.
            ASSERT_FALSE(parsed) << c.name;
            EXPECT_EQ(parsed.error(), *c.error) << c.name;
        } else {
            ASSERT_TRUE(parsed) << c.name;
            EXPECT_EQ(parsed->size(), c.count) << c.name;
        }
    }
}

// Wrong types are not treated alike: a number as identifier or a boolean as category drops the
// entry, while a number as origin or an array as names leaves it in place. A digest needs exactly
// 64 characters in lower case, so 63, 65 or one capital letter drop the entry.
TEST(StoreIndexParser, EntryRulesDropOrKeep) {
    struct Case {
        std::string key;
        JSONValue value; // the value set; "<remove>" removes the key
        bool kept;
    };
    // A text marks removal because null is itself a value under test: a null identifier keeps the
    // entry.
    const JSONValue remove("<remove>");
    const std::vector<Case> cases{
        {"shortcode", JSONValue("a.b_c-1"), true},
        {"shortcode", JSONValue("a..b"), false},
        {"shortcode", JSONValue("-upper"), false},
        {"shortcode", JSONValue("up per"), false},
        {"version", JSONValue("1.0.0+build.5"), true},
        {"version", JSONValue("2024-01"), true},
        {"version", JSONValue(".1"), false},
        {"version", JSONValue("1.0 beta"), false},
        {"sha256", JSONValue(std::string(63, 'a')), false},
        {"sha256", JSONValue(std::string(65, 'a')), false},
        {"sha256", JSONValue(std::string(63, 'a') + "A"), false},
        {"size", JSONValue(0), false},
        {"size", JSONValue("100"), false},
        {"size", JSONValue(1.5), false},
        {"name", JSONValue(""), false},
        {"license", JSONValue(""), false},
        {"description", JSONValue(""), true},
        {"unlisted", remove, false},
        {"unlisted", JSONValue(0), false},
        {"identifier", JSONValue(3), false},
        {"identifier", JSONValue::null(), true},
        {"category", JSONValue(true), false},
        {"origin", JSONValue(3), true},
        {"names", JSONValue(JSONValue::Array{}), true},
        {"download", JSONValue("not a url"), false},
        {"download", JSONValue(7), false},
    };
    for (const auto& c : cases) {
        auto entry = validEntry();
        if (c.value == remove)
            entry.erase(c.key);
        else
            entry[c.key] = c.value;
        // The second entry is always valid. Without it, dropping the tested entry would leave
        // nothing usable and the whole parse would fail, so a dropped entry could not be told from
        // a broken index. The count is therefore 2 when the entry is kept and 1 when it is
        // dropped.
        const auto parsed = StoreIndexParser::parse(indexText({entry, validEntry("other")}));
        ASSERT_TRUE(parsed) << c.key;
        EXPECT_EQ(parsed->size(), c.kept ? 2u : 1u) << c.key << " = " << JSON::write(c.value);
    }
}

// Sizes are read from the text exactly: a double would read 2^53 + 1 as 2^53, and a size past
// the 64-bit range or with a fraction is no integer, which drops the entry.
TEST(StoreIndexParser, SizesAreReadExactlyOrDropTheEntry) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> size; // nothing: the entry is dropped
    };
    // The notation does not matter, the value does: 2.50e1 is 25 and a fraction of zero is
    // accepted. 9223372036854775807 is the largest 64-bit value and passes, while one more is
    // dropped. Zero and negative sizes are dropped even though they are integers.
    const std::vector<Case> cases{
        {"9007199254740992", 9'007'199'254'740'992},
        {"9007199254740993", 9'007'199'254'740'993},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9007199254740993.0", 9'007'199'254'740'993},
        {"2.50e1", 25},
        {"1E3", 1000},
        {"9223372036854775808", std::nullopt},
        {"18446744073709551617", std::nullopt},
        {"1e19", std::nullopt},
        {"-1", std::nullopt},
        {"-9007199254740993", std::nullopt},
        {"0", std::nullopt},
        {"-0.0", std::nullopt},
        {"1.5", std::nullopt},
        {"100.000001", std::nullopt},
        {"4503599627370496.5", std::nullopt}, // its nearest double is a whole number
        {"1e-1", std::nullopt},
    };
    const std::string original = indexText({validEntry(), validEntry("other")});
    const std::string written = "\"size\":100";
    // The replacement below relies on the exact text the writer produces. Should that change, the
    // test stops here with a clear failure instead of an exception from replace.
    ASSERT_NE(original.find(written), std::string::npos);
    for (const auto& c : cases) {
        std::string text = original;
        // Both entries contain the same size text; find returns the first occurrence, so just the
        // first entry changes. The number goes in as raw text because a JSON value built from a
        // double would already have lost the digits under test.
        text.replace(text.find(written), written.size(), "\"size\":" + c.text);
        const auto parsed = StoreIndexParser::parse(text);
        ASSERT_TRUE(parsed) << c.text;
        // The surviving entry must not be mistaken for the changed one, so the count is settled
        // before the front entry is read.
        ASSERT_EQ(parsed->size(), c.size ? 2u : 1u) << c.text;
        if (c.size) {
            EXPECT_EQ(parsed->front().size, *c.size) << c.text;
        }
    }
}

// Shortcodes are compared with their case and the order of the list is kept, so upper and Upper
// live side by side while the second upper is discarded.
TEST(StoreIndexParser, FirstSurvivingShortcodeWins) {
    auto first = validEntry("upper");
    first["name"] = "First";
    auto second = validEntry("upper");
    second["name"] = "Second";
    auto parsed = StoreIndexParser::parse(indexText({first, second, validEntry("Upper")}));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(shortcodes(*parsed), (std::vector<std::string>{"upper", "Upper"}));
    EXPECT_EQ(parsed->front().name, "First");
    EXPECT_EQ(parsed->front().fileID, "upper@1.2");

    // A dropped first entry does not block a later one.
    first["size"] = 0;
    // Duplicates are judged among valid entries: the size of 0 removes the first entry, which
    // leaves its shortcode free for the second.
    parsed = StoreIndexParser::parse(indexText({first, second}));
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), 1u);
    EXPECT_EQ(parsed->front().name, "Second");
}

// Unusable elements are filtered out of the optional collections without losing the entry. What
// remains when nothing is left differs by field: an empty descriptions object stays an empty map,
// while titles and intents become absent.
TEST(StoreIndexParser, TolerantExtras) {
    auto entry = validEntry();
    entry["origin"] = 3;
    entry["senseCategory"] = "text";
    // The number is skipped, but the empty French text is kept here; treating it as missing is
    // left to the lookup.
    entry["names"] = JSONValue::Object{{"ko", 1}, {"de", "Groß"}, {"fr", ""}};
    entry["descriptions"] = JSONValue::Object{};
    entry["titles"] = JSONValue::Object{{"A", "x"}, {"B", JSONValue::Object{{"ko", 1}}}};
    // Empty, repeated and non-text elements go, and the order of first appearance stays, which
    // leaves open and lookup.
    entry["intents"] = JSONValue::Array{"open", "", "open", 7, "lookup"};
    auto parsed = StoreIndexParser::parse(indexText({entry}));
    ASSERT_TRUE(parsed);
    const auto& read = parsed->front();
    EXPECT_EQ(read.origin, std::nullopt);
    EXPECT_EQ(read.senseCategory, "text");
    EXPECT_EQ(read.names, (StoreEntry::LanguageTexts{{"de", "Groß"}, {"fr", ""}}));
    EXPECT_EQ(read.descriptions, StoreEntry::LanguageTexts{});
    EXPECT_EQ(read.titles, std::nullopt);
    EXPECT_EQ(read.intents, (std::vector<std::string>{"open", "lookup"}));

    // Filtering works inside a title too: the German number goes and the Korean text keeps title A
    // alive.
    entry["titles"] = JSONValue::Object{{"A", JSONValue::Object{{"ko", "가"}, {"de", 2}}}};
    entry["intents"] = JSONValue::Array{""};
    entry["names"] = JSONValue::Array{"x"};
    parsed = StoreIndexParser::parse(indexText({entry}));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->front().titles, (StoreEntry::TitleTexts{{"A", {{"ko", "가"}}}}));
    EXPECT_EQ(parsed->front().intents, std::nullopt);
    EXPECT_EQ(parsed->front().names, std::nullopt);
}

// A package must lie directly in the dl folder, with a name in lower case, a hyphen and a version.
// Escapes are decoded before the path is judged: %64l is accepted as dl, while %2F counts as a
// slash and is refused like a real subfolder. A path with two dots is refused even where it would
// resolve to an allowed address, and so are a query, a fragment, a port or a user name.
TEST(StoreIndexParser, PackageAddresses) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"https://store.test/velmo-extensions/dl/upper-1.2.vizivaruzov", true},
        {"https://store.test/velmo-extensions/dl/a-b-c-1.0+x_y.vizivaruzov", true},
        {"https://store.test/velmo-extensions/dl/upper.vizivaruzov", false},
        {"https://store.test/velmo-extensions/dl/Upper-1.2.vizivaruzov", false},
        {"https://store.test/velmo-extensions/dl/x/upper-1.2.vizivaruzov", false},
        {"https://store.test/velmo-extensions/dl/x%2Fupper-1.2.vizivaruzov", false},
        {"https://store.test/velmo-extensions/%64l/upper-1.2.vizivaruzov", true},
        {"https://store.test/velmo-extensions/dl/../dl/upper-1.2.vizivaruzov", false},
        {"https://store.test/velmo-extensions/dl/upper-1.2.vizivaruzov/", false},
        {"http://store.test/velmo-extensions/dl/upper-1.2.vizivaruzov", false},
        {"https://store.test:443/velmo-extensions/dl/upper-1.2.vizivaruzov", false},
        {"https://store.test/velmo-extensions/dl/upper-1.2.vizivaruzov?v=2", false},
        {"https://store.test/velmo-extensions/dl/upper-1.2.vizivaruzov#top", false},
        {"https://other.test/velmo-extensions/dl/upper-1.2.vizivaruzov", false},
        {"https://u@store.test/velmo-extensions/dl/upper-1.2.vizivaruzov", false},
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(StoreIndexParser::isAllowedDownload(url), allowed) << url;
}

} // namespace

} // namespace velmo
