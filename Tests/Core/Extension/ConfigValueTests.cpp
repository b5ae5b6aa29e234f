/*
 * Checks how ConfigValue reads, localises, converts and compares configuration data. Most tests
 * run a table of named cases through one or two calls and print the case name on failure, so a new
 * rule is usually one more row. ConfigValue trees come from short builders such as text, integer
 * and dict, while the conversion tests build an AnyValue tree first and pass it to
 * ConfigValue::fromAny. Those tests compare whole trees with ==, so they rest on the equality
 * rules checked at the end.
 */
#include "Extension/AnyValue.h"
#include "Extension/ConfigValue.h"
#include "Support/ConfigValueTesting.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

namespace {

using namespace ConfigValueBuilders;

// Builds an AnyValue map with text keys out of string pairs. Entries are appended one by one, so
// their order is kept and a repeated key stays in twice.
AnyValue anyMap(std::vector<std::pair<std::string, AnyValue>> entries) {
    AnyValue::Map map;
    // The bindings refer to the by-value argument and are not const, so each value can be moved
    // out of it.
    for (auto& [key, value] : entries)
        map.push_back({AnyValue::text(key), std::move(value)});
    return AnyValue::map(std::move(map));
}

// --- Readings ------------------------------------------------------------------------------------

struct StringCase {
    const char* name;
    ConfigValue value;
    // No value means that there is no text reading at all, which is not the same as an expected
    // empty string.
    std::optional<std::string> expected;
};

// Doubles without a fraction read as integer text only while their magnitude is below 1e15:
// 999999999999999.0 gives "999999999999999", but 1e15 gives "1e+15". Negative zero loses its sign.
// Flags, lists, dicts and null have no text.
TEST(ConfigValueReadings, StringValue) {
    // The smallest integer comes from numeric_limits because 9223372036854775808 does not fit a
    // signed 64-bit literal, so it cannot be written with a minus sign in front.
    const StringCase cases[] = {
        {"text", text("a b"), "a b"},
        {"empty text", text(""), ""},
        {"negative int", integer(-42), "-42"},
        {"int min", integer(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {"integral double", real(2.0), "2"},
        {"negative zero", real(-0.0), "0"},
        {"fraction", real(2.5), "2.5"},
        {"largest integral below 1e15", real(999999999999999.0), "999999999999999"},
        {"negative below 1e15", real(-999999999999999.0), "-999999999999999"},
        {"1e15 is not integer text", real(1e15), "1e+15"},
        {"tenth", real(0.1), "0.1"},
        {"flag", flag(true), std::nullopt},
        {"list", list({text("a")}), std::nullopt},
        {"dict", dict({}), std::nullopt},
        {"null", ConfigValue::null(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.stringValue(), c.expected) << c.name;
}

struct IntCase {
    const char* name;
    ConfigValue value;
    std::optional<std::int64_t> expected;
};

// Doubles round half away from zero, so 2.5 gives 3 and -2.5 gives -3, while NaN and infinity give
// nothing. The range is lopsided: -2^63 is exactly the smallest 64-bit integer and fits, but 2^63
// is one more than the largest.
TEST(ConfigValueReadings, IntValue) {
    // A text must be one whole integer. Blanks around it go, a no-break space included, but a line
    // break does not. In hex the sign follows the prefix, so "0x-1f" gives -31. A fraction in a
    // text is refused instead of rounded: "1.5" gives nothing, although the double 2.5 gives 3.
    const IntCase cases[] = {
        {"int", integer(7), 7},
        {"half rounds away from zero", real(2.5), 3},
        {"negative half", real(-2.5), -3},
        {"below half", real(2.4999), 2},
        {"nan", real(std::nan("")), std::nullopt},
        {"infinity", real(HUGE_VAL), std::nullopt},
        {"2^63 is out of range", real(9223372036854775808.0), std::nullopt},
        {"-2^63 fits", real(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min()},
        {"hex with blanks", text(" \t0x1f\u00a0"), 31},
        {"upper-case hex prefix", text("0X1F"), 31},
        {"signed hex", text("0x-1f"), -31},
        {"hex without digits", text("0x"), std::nullopt},
        {"hex sign only", text("0x+"), std::nullopt},
        {"hex out of range", text("0x8000000000000000"), std::nullopt},
        {"plus sign", text("+12"), 12},
        {"minus sign", text("-12"), -12},
        {"fraction text", text("1.5"), std::nullopt},
        {"exponent text", text("1e3"), std::nullopt},
        {"unit", text("12px"), std::nullopt},
        {"line break is not trimmed", text("12\n"), std::nullopt},
        {"decimal out of range", text("9223372036854775808"), std::nullopt},
        {"decimal minimum", text("-9223372036854775808"), std::numeric_limits<std::int64_t>::min()},
        {"empty", text(""), std::nullopt},
        {"flag", flag(true), std::nullopt},
        {"null", ConfigValue::null(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.intValue(), c.expected) << c.name;
}

struct BoolCase {
    const char* name;
    ConfigValue value;
    // Three outcomes: true, false, and no value for input that is not a flag. An unreadable value
    // must not turn into false.
    std::optional<bool> expected;
};

// Words such as "YES" and "No" are read whatever their letter case here, but without trimming, so
// " true" gives nothing. An integer is true when it is not zero, as 2 shows, whereas a double
// gives nothing even when it is 1.0.
TEST(ConfigValueReadings, BoolValue) {
    const BoolCase cases[] = {
        {"flag", flag(false), false},
        {"YES", text("YES"), true},
        {"1", text("1"), true},
        {"No", text("No"), false},
        {"0", text("0"), false},
        {"on is no flag", text("on"), std::nullopt},
        {"leading blank", text(" true"), std::nullopt},
        {"int 2", integer(2), true},
        {"int 0", integer(0), false},
        {"double 1.0", real(1.0), std::nullopt},
        {"null", ConfigValue::null(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.boolValue(), c.expected) << c.name;
}

TEST(ConfigValueReadings, StringListAndNullish) {
    using List = std::vector<std::string>;
    // Elements with no text reading are dropped and do not spoil the list. Of these six, the flag,
    // the null and the inner list go, which leaves "a", "2" and "0.5".
    EXPECT_EQ(
        list({text("a"), flag(true), integer(2), ConfigValue::null(), list({}), real(0.5)}).stringList(),
        (List{"a", "2", "0.5"}));
    // A lone text or number counts as a list of one. A flag, a dict or null gives no list, which
    // differs from an empty list.
    EXPECT_EQ(text("one").stringList(), List{"one"});
    EXPECT_EQ(real(3.0).stringList(), List{"3"});
    EXPECT_EQ(flag(true).stringList(), std::nullopt);
    EXPECT_EQ(dict({{"a", text("b")}}).stringList(), std::nullopt);
    EXPECT_EQ(ConfigValue::null().stringList(), std::nullopt);

    // Null and false count as nullish. Empty text, the number 0 and an empty list do not, so a
    // test for nullish is not a test for empty.
    EXPECT_TRUE(ConfigValue::null().isNullish());
    EXPECT_TRUE(flag(false).isNullish());
    EXPECT_FALSE(flag(true).isNullish());
    EXPECT_FALSE(text("").isNullish());
    EXPECT_FALSE(integer(0).isNullish());
    EXPECT_FALSE(list({}).isNullish());
}

TEST(ConfigValueReadings, SubscriptTakesTheKeyAsGiven) {
    // The dict holds keys already in canonical form. The subscript does not fold what it is given,
    // so "keycode" is found and "keyCode" is not.
    ConfigValue value = dict({{"keycode", integer(1)}, {"caf\u00e9", integer(2)}});
    // ASSERT rather than EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(value["keycode"], nullptr);
    EXPECT_EQ(*value["keycode"], integer(1));
    EXPECT_EQ(value["keyCode"], nullptr);
    EXPECT_EQ(value["missing"], nullptr);
    // A canonically equivalent spelling is the same text.
    ASSERT_NE(value["cafe\u0301"], nullptr);
    EXPECT_EQ(*value["cafe\u0301"], integer(2));
    // A subscript on something other than a dict gives a null pointer, and "0" does not index a
    // list.
    EXPECT_EQ(text("keycode")["keycode"], nullptr);
    EXPECT_EQ(list({})["0"], nullptr);
}

// --- Localised texts -------------------------------------------------------------------------------

struct LocalizedCase {
    const char* name;
    ConfigValue value;
    std::vector<std::string> languages;
    std::optional<std::string> localized;
    // True when an asked language other than English has a text of its own, wherever it stands in
    // the list. {"en", "ko"} gives true although the English text is the one picked, while {"en"}
    // alone gives false.
    bool hasEntry;
};

// The asked languages are tried in turn, then "en", then the first key in text order. With only
// "fr" and "de" stored and neither asked for, "de" sorts first and gives "Hallo".
TEST(ConfigValueLocalized, PicksPreferredLanguageThenEnglishThenFirstKey) {
    ConfigValue enKo = dict({{"en", text("Hello")}, {"ko", text("안녕")}});
    ConfigValue frDe = dict({{"fr", text("Bonjour")}, {"de", text("Hallo")}});
    // A code is shortened from the right until a key fits: "zh-Hant-TW" stops at "zhhant", while
    // "zh-Hans-CN" finds no script entry and ends at "zh". Stored keys carry no separators, which
    // is why "pt_BR" and "pt-BR" both reach "ptbr".
    ConfigValue chinese = dict({{"zh", text("zh")}, {"zhhant", text("hant")}, {"en", text("en")}});
    ConfigValue portuguese = dict({{"ptbr", text("br")}, {"pt", text("pt")}});
    ConfigValue numbers = dict({{"ko", integer(5)}, {"en", text("five")}});
    // No value here has a text, so every step of the search comes up empty and the result is
    // nothing, not an empty string.
    ConfigValue textless = dict({{"ko", flag(true)}, {"a", list({})}, {"b", ConfigValue::null()}});
    const LocalizedCase cases[] = {
        {"preferred first", enKo, {"ko", "en"}, "안녕", true},
        {"order of preference", enKo, {"en", "ko"}, "Hello", true},
        {"english only is no entry", enKo, {"en"}, "Hello", false},
        {"english fallback", enKo, {"ja"}, "Hello", false},
        {"first key in text order", frDe, {"ko", "en"}, "Hallo", false},
        {"entry for de", frDe, {"de"}, "Hallo", true},
        {"region dropped", enKo, {"ko-KR"}, "안녕", true},
        {"script kept before region", chinese, {"zh-Hant-TW"}, "hant", true},
        {"script unknown falls to language", chinese, {"zh-Hans-CN"}, "zh", true},
        {"underscore and hyphen alike", portuguese, {"pt_BR"}, "br", true},
        {"hyphen", portuguese, {"pt-BR"}, "br", true},
        {"number is text", numbers, {"ko"}, "5", true},
        {"values without text are skipped", textless, {"ko"}, std::nullopt, false},
        {"plain text", text("Hello"), {"ko"}, "Hello", false},
        {"plain number", integer(3), {}, "3", false},
        {"flag", flag(true), {"en"}, std::nullopt, false},
        {"empty dict", dict({}), {"en"}, std::nullopt, false},
        {"null", ConfigValue::null(), {"en"}, std::nullopt, false},
        {"empty code parts", enKo, {"--ko__"}, "안녕", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.localized(c.languages), c.localized) << c.name;
        EXPECT_EQ(c.value.hasLocalizedEntry(c.languages), c.hasEntry) << c.name;
    }
}

// --- Conversion from a generic tree -----------------------------------------------------------------

TEST(ConfigValueFromAny, KeepsKindsAndPrintsOtherValues) {
    // Keys in an AnyValue map need not be texts. A text key is put in canonical form, so "Inner
    // Key" becomes "innerkey", and another key is printed first, so the integer 12 becomes "12".
    AnyValue::Map map;
    map.push_back({AnyValue::text("Text"), AnyValue::text("x")});
    map.push_back({AnyValue::text("Int"), AnyValue::integer(1)});
    map.push_back({AnyValue::text("Double"), AnyValue::floating(1.0)});
    map.push_back({AnyValue::text("Flag"), AnyValue::flag(true)});
    map.push_back({AnyValue::text("Nothing"), AnyValue::null()});
    // ConfigValue has no such kind, so the value arrives as the text it prints.
    map.push_back({AnyValue::text("Date"), AnyValue::other("2001-01-01 00:00:00 +0000")});
    map.push_back({AnyValue::integer(12), AnyValue::text("integer key")});
    map.push_back({AnyValue::list({AnyValue::text("a"), AnyValue::integer(1)}), AnyValue::text("list key")});
    map.push_back({AnyValue::text("List"),
                   AnyValue::list({AnyValue::text("a"), anyMap({{"Inner Key", AnyValue::null()}})})});
    // The double 1.0 has to stay a double. Equality tells it from the integer 1, so a conversion
    // that narrowed it would fail here.
    ConfigValue expected = dict({
        {"text", text("x")},
        {"int", integer(1)},
        {"double", real(1.0)},
        {"flag", flag(true)},
        {"nothing", ConfigValue::null()},
        {"date", text("2001-01-01 00:00:00 +0000")},
        {"12", text("integer key")},
        {"[\"a\",1]", text("list key")}, // printed, then canonical: blanks go
        {"list", list({text("a"), dict({{"innerkey", ConfigValue::null()}})})},
    });
    AnyValue tree = AnyValue::map(map);
    // The same tree is converted as an lvalue and then as an rvalue. The moving call has to come
    // last, because the tree may have been emptied after it.
    EXPECT_EQ(ConfigValue::fromAny(tree), expected);
    EXPECT_EQ(ConfigValue::fromAny(std::move(tree)), expected);
}

struct CollisionCase {
    const char* name;
    std::vector<std::string> keys; // in the order a reader delivered them
    std::string winner;            // the key whose value is kept
};

// Several keys can fold into one. A key already in canonical form wins wherever it stands.
// Otherwise the greatest spelling in text order wins, so the result does not depend on the
// reader's order: "required_apps" beats "requiredApps" because "_" sorts after "A", and both beat
// "Required Apps" because "r" sorts after "R".
TEST(ConfigValueFromAny, CanonicalKeyCollisions) {
    const CollisionCase cases[] = {
        {"canonical spelling wins after", {"Title", "title"}, "title"},
        {"canonical spelling wins before", {"title", "Title"}, "title"},
        {"greatest other spelling", {"Required Apps", "requiredApps", "required_apps"}, "required_apps"},
        {"greatest other spelling, other order",
         {"required_apps", "Required Apps", "requiredApps"},
         "required_apps"},
        {"canonical over all others", {"required-apps", "requiredapps", "requiredApps"}, "requiredapps"},
        {"alias forms", {"JS", "JavaScript", "java script"}, "java script"},
        {"alias target is canonical", {"js", "javascript"}, "javascript"},
        {"same text twice keeps the later", {"Title", "Title"}, "Title#1"},
    };
    for (const auto& c : cases) {
        AnyValue::Map map;
        std::vector<std::string> seen;
        for (const std::string& key : c.keys) {
            // Each value names its key (and its occurrence when a key repeats).
            int occurrence = static_cast<int>(std::count(seen.begin(), seen.end(), key));
            seen.push_back(key);
            // For {"Title", "Title"} the values are "Title" and "Title#1", so the kept value shows
            // which of two identical keys survived.
            std::string label = occurrence == 0 ? key : key + "#" + std::to_string(occurrence);
            map.push_back({AnyValue::text(key), AnyValue::text(label)});
        }
        ConfigValue converted = ConfigValue::fromAny(AnyValue::map(std::move(map)));
        // ASSERT, because the next line reads the first entry, and an empty dict has none.
        ASSERT_EQ(converted.dictValue()->size(), 1u) << c.name;
        EXPECT_EQ(converted.dictValue()->begin()->second, text(c.winner)) << c.name;
    }
}

// Folding reaches maps inside lists and maps inside maps. It can also drop a leading word:
// "Extension Name" becomes "name" and "Option Identifier" becomes "identifier".
TEST(ConfigValueFromAny, CanonicalKeysAtEveryDepthAndInNFC) {
    AnyValue tree = anyMap({
        {"Extension Name", AnyValue::text("n")},
        {"Options", AnyValue::list({anyMap({{"Option Identifier", AnyValue::text("o")}})})},
        {"Localized", anyMap({{"EN", AnyValue::text("e")}, {"zh-Hant", AnyValue::text("z")}})},
        {"Cafe\u0301", AnyValue::integer(1)},
    });
    ConfigValue expected = dict({
        {"name", text("n")},
        {"options", list({dict({{"identifier", text("o")}})})},
        {"localized", dict({{"en", text("e")}, {"zhhant", text("z")}})},
        {"caf\u00e9", integer(1)},
    });
    ConfigValue converted = ConfigValue::fromAny(tree);
    // Equality accepts either normal form of a key, so this line would also pass if the decomposed
    // spelling had been stored. The count below settles which one was.
    EXPECT_EQ(converted, expected);
    // Stored in NFC, so a byte-wise lookup of the composed spelling finds it.
    EXPECT_EQ(converted.dictValue()->count("caf\u00e9"), 1u);
}

// --- Equality -------------------------------------------------------------------------------------

struct EqualityCase {
    const char* name;
    ConfigValue a;
    ConfigValue b;
    bool equal;
};

// The kind counts as well as the payload, so the integer 1 differs from 1.0 and from true. Doubles
// follow numeric comparison: 0.0 equals -0.0, and NaN does not equal NaN. A default-constructed
// ConfigValue is null.
TEST(ConfigValueEquality, ComparesCaseAndPayload) {
    const EqualityCase cases[] = {
        {"int and double differ", integer(1), real(1.0), false},
        {"doubles compare numerically", real(0.0), real(-0.0), true},
        {"nan equals nothing", real(std::nan("")), real(std::nan("")), false},
        {"canonically equivalent texts", text("caf\u00e9"), text("cafe\u0301"), true},
        {"different texts", text("a"), text("A"), false},
        {"flag and int differ", flag(true), integer(1), false},
        {"empty text and null differ", text(""), ConfigValue::null(), false},
        {"empty list and empty dict differ", list({}), dict({}), false},
        {"list order matters", list({integer(1), integer(2)}), list({integer(2), integer(1)}), false},
        {"list length matters", list({integer(1)}), list({integer(1), integer(1)}), false},
        {"dict values", dict({{"a", integer(1)}}), dict({{"a", integer(2)}}), false},
        {"dict keys", dict({{"a", integer(1)}}), dict({{"b", integer(1)}}), false},
        {"dict sizes", dict({{"a", integer(1)}}), dict({{"a", integer(1)}, {"b", integer(1)}}), false},
        {"dict keys in other normal forms", dict({{"caf\u00e9", integer(1)}}),
         dict({{"cafe\u0301", integer(1)}}), true},
        {"nested", dict({{"a", list({dict({{"b", ConfigValue::null()}})})}}),
         dict({{"a", list({dict({{"b", ConfigValue::null()}})})}}), true},
        {"null equals null", ConfigValue::null(), ConfigValue(), true},
    };
    for (const auto& c : cases) {
        // Both directions are checked because a comparison that walks only the left side would
        // miss an extra entry on the right, as with {a} against {a, b}.
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        EXPECT_EQ(c.b == c.a, c.equal) << c.name << " (reversed)";
    }
}

} // namespace

} // namespace velmo
