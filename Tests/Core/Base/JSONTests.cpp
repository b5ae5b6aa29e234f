/*
 * Checks JSON reading, writing and the value type between them, mostly by running small tables of
 * text through all three. Numbers are the delicate part: a value can hold a whole number exactly
 * beside its nearest double, and writing and equality must both respect the exact one. Strings are
 * held as UTF-8, compared by canonical equivalence, and repaired on writing if their bytes are
 * broken. Reading refuses malformed text and nesting past a fixed depth with a described error.
 * The helpers at the top turn text into values and back, so a fault in the reader can also show up
 * in tests of the other parts.
 */
#include "Base/JSON.h"
#include "Base/JSONValue.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

namespace velmo {

namespace {

using Array = JSONValue::Array;
using Object = JSONValue::Object;

// Reports a failed read and carries on with a null value, so one bad row does not hide the rest of
// a table. It uses EXPECT because the fatal ASSERT forms only work in functions that return void.
JSONValue readValue(const std::string& text) {
    auto result = JSON::read(text);
    EXPECT_TRUE(result.has_value()) << text << ": " << (result ? "" : result.error().description);
    return result ? *result : JSONValue();
}

// Writes with no options given, which escapes slashes: "d/e" comes out as "d\/e".
std::string compact(const JSONValue& value) {
    return JSON::write(value);
}

// Repeats open, then inner, then close: a depth of 2 with brackets gives "[[]]". Objects need an
// inner value, because {"a":} would be malformed whatever its depth.
std::string nested(int depth, const std::string& open, const std::string& close,
                   const std::string& inner = "") {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

// --- Reading -------------------------------------------------------------------------------------

TEST(JSONRead, EachJSONFormGivesItsCase) {
    struct Case {
        const char* text;
        JSONValue::Kind kind;
    };
    // The rows keep lookalikes apart: true and 1 differ in kind, as do 1 and the quoted "1". The
    // last row puts whitespace around and inside the array.
    const Case cases[] = {
        {"null", JSONValue::Kind::null},     {"true", JSONValue::Kind::boolean},
        {"false", JSONValue::Kind::boolean}, {"1", JSONValue::Kind::number},
        {"0", JSONValue::Kind::number},      {"-2.5e3", JSONValue::Kind::number},
        {"\"1\"", JSONValue::Kind::string},  {"[]", JSONValue::Kind::array},
        {"{}", JSONValue::Kind::object},     {" \n\t[ 1 ] \r\n", JSONValue::Kind::array},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readValue(c.text).kind(), c.kind) << c.text;
}

TEST(JSONRead, EveryNumberBecomesTheNearestDouble) {
    struct Case {
        const char* text;
        double value;
    };
    // The largest values do not fit a double exactly, so the nearest is expected: 2^64 - 1 becomes
    // 2^64. Comparison with == treats -0.0 and 0.0 as equal, so that row does not check the sign.
    const Case cases[] = {
        {"1", 1.0},
        {"1.50", 1.5},
        {"-0.0", -0.0},
        {"1e2", 100.0},
        {"9007199254740993", 9007199254740992.0}, // 2^53 + 1 has no double of its own
        {"-9223372036854775808", -9223372036854775808.0},
        {"18446744073709551615", 18446744073709551616.0},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"2.2250738585072014e-308", 2.2250738585072014e-308},
    };
    for (const auto& c : cases) {
        auto value = readValue(c.text);
        // The payload must be present before the next line dereferences it; a failed read gives a
        // null value, which is no number.
        ASSERT_TRUE(value.numberPayload()) << c.text;
        EXPECT_EQ(*value.numberPayload(), c.value) << c.text;
    }
}

// Whole numbers keep their exact value next to the double, decided on the digits: counts and
// sizes past 2^53 must not turn into their neighbours.
TEST(JSONRead, WholeNumbersWithin64BitsAreKeptExactly) {
    struct Case {
        const char* text;
        // Left empty where no exact integer may be kept, because the number has a fraction, is out
        // of range or is a negative zero.
        std::optional<std::int64_t> integer;
        const char* written; // for whole numbers that print as integers
    };
    // Exponents shift the decimal point before the decision, so "120e-1" is the whole number 12
    // and "2.50e1" is 25. The row 4503599627370496.5 shows why the double cannot decide: doubles
    // near 2^52 are 1 apart, so the half is rounded away and the result looks whole.
    const Case cases[] = {
        {"9007199254740993", 9'007'199'254'740'993, "9007199254740993"},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), nullptr}, // a double holds it
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
        {"9007199254740993.0", 9'007'199'254'740'993, "9007199254740993"},
        {"2.0", 2, "2"},
        {"2.50e1", 25, "25"},
        {"1E3", 1000, "1000"},
        {"120e-1", 12, "12"},
        {"-0.0", std::nullopt, nullptr},
        {"0.0e5", 0, "0"},
        {"9223372036854775808", std::nullopt, nullptr},
        {"18446744073709551615", std::nullopt, nullptr},
        {"1e19", std::nullopt, nullptr},
        {"1.5", std::nullopt, nullptr},
        {"4503599627370496.5", std::nullopt, nullptr},
        {"1e-1", std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        const auto value = readValue(c.text);
        ASSERT_TRUE(value.numberPayload()) << c.text;
        const auto* integer = value.integerPayload();
        // Copies the integer into an optional so that a null pointer can be compared with an
        // expected nullopt.
        EXPECT_EQ(integer ? std::optional<std::int64_t>(*integer) : std::nullopt, c.integer) << c.text;
        if (c.written) {
            EXPECT_EQ(compact(value), c.written) << c.text;
        }
    }
    // Both texts round to the same double, 9007199254740992, so only the exact integers can tell
    // them apart.
    EXPECT_FALSE(readValue("9007199254740993") == readValue("9007199254740992"));
    EXPECT_TRUE(readValue("9007199254740993") == readValue("9007199254740993.0"));
    // A value built from a double keeps no integer even when it is whole, unlike the text "2.0",
    // which is read as 2 with its integer. Building from an integer keeps it, as the next line
    // shows.
    EXPECT_EQ(JSONValue(2.0).integerPayload(), nullptr);
    EXPECT_EQ(compact(JSONValue(9'007'199'254'740'993LL)), "9007199254740993");
}

TEST(JSONRead, StringsAreUnescapedToUTF8) {
    struct Case {
        const char* text;
        std::string value;
    };
    const Case cases[] = {
        {R"("a\"b\\c\/d")", "a\"b\\c/d"},          {R"("\n\r\t\b\f")", "\n\r\t\b\f"},
        {R"("\u00e9\u00E9")", "\xc3\xa9\xc3\xa9"}, {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
        {R"("\u0000")", std::string(1, '\0')},     {"\"\xea\xb0\x80\"", "\xea\xb0\x80"},
    };
    for (const auto& c : cases) {
        auto value = readValue(c.text);
        ASSERT_TRUE(value.stringPayload()) << c.text;
        EXPECT_EQ(*value.stringPayload(), c.value) << c.text;
    }
}

TEST(JSONRead, RepeatedMemberNameKeepsTheLastValue) {
    EXPECT_EQ(readValue(R"({"a":1,"b":true,"a":2})"), JSONValue(Object{{"a", 2}, {"b", true}}));
}

TEST(JSONRead, MalformedTextIsAnError) {
    // Rows with a zero byte are built with explicit lengths, because a plain literal would end at
    // it: "[1]\0" would shrink to the valid text "[1]". They prove that the reader looks at the
    // whole input and does not stop at the zero.
    const std::string texts[] = {
        "",
        "   ",
        "[1,]",
        "{\"a\":}",
        "{\"a\" 1}",
        "{a:1}",
        "{'a':1}",
        "tru",
        "[1 2]",
        "1 2",
        "[1]x",
        "\"abc",
        "\"\\x\"",
        "\"a\nb\"",         // raw control character
        "\"\xff\"",         // not UTF-8
        "\"\xc3\"",         // cut-off sequence
        "\"\xed\xa0\x80\"", // encoded surrogate
        "\"\\ud800\"",      // lone surrogate escape
        "NaN",
        "Infinity",
        "-",
        "01",
        "1.",
        ".5",
        "1e400",
        "[1]]",
        std::string("[1]\0", 4),
        std::string("[1]\0garbage", 11),
        std::string("\"a\0b\"", 5),
    };
    for (const auto& text : texts) {
        auto result = JSON::read(text);
        ASSERT_FALSE(result.has_value()) << text;
        // Callers show the description, so an error without one counts as a failure too.
        EXPECT_FALSE(result.error().description.empty()) << text;
    }
}

TEST(JSONRead, NestingIsBounded) {
    // The limit is inclusive and counts open arrays and objects alike; the number inside the
    // innermost object adds no level.
    EXPECT_TRUE(JSON::read(nested(JSON::maxDepth, "[", "]")).has_value());
    EXPECT_TRUE(JSON::read(nested(JSON::maxDepth, "{\"a\":", "}", "1")).has_value());

    // One level too many must fail, and so must depths that could exhaust the stack of a recursive
    // reader. The run of 100000 opening brackets is also unclosed, yet the depth has to be the
    // reported reason. The last row opens two levels per round, so 50000 rounds make 100000
    // levels.
    const std::string tooDeep[] = {
        nested(JSON::maxDepth + 1, "[", "]"),
        nested(JSON::maxDepth + 1, "{\"a\":", "}", "1"),
        nested(100000, "[", "]"),
        std::string(100000, '['),
        nested(50000, "[{\"a\":", "}]", "1"),
    };
    for (const auto& text : tooDeep) {
        auto result = JSON::read(text);
        ASSERT_FALSE(result.has_value()) << text.size();
        // Looking for the limit's own number in the message tells this error apart from an
        // ordinary syntax error.
        EXPECT_NE(result.error().description.find(std::to_string(JSON::maxDepth)), std::string::npos);
    }
}

// --- Writing -------------------------------------------------------------------------------------

TEST(JSONWrite, NumbersAreIntegersUpTo15DigitsElseShortest) {
    struct Case {
        double value;
        const char* text;
    };
    // 999999999999999 has 15 digits and prints as an integer, while 1e15 has 16 and takes the
    // shortest form, "1e+15". The shortest form of 9007199254740992 is still the plain digits,
    // since an exponent would only add characters. Negative zero loses its sign, and NaN and the
    // infinities become null because JSON has no text for them.
    const Case cases[] = {
        {1, "1"},
        {3.0, "3"},
        {-42, "-42"},
        {1.5, "1.5"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {-0.0, "0"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1e+15"},
        {9007199254740992.0, "9007199254740992"},
        {1e-7, "1e-07"},
        {762509730.25, "762509730.25"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compact(JSONValue(c.value)), c.text) << c.text;
}

TEST(JSONWrite, NumbersReadBackAsTheSameDouble) {
    // These include repeating fractions, the smallest subnormal and a whole number of 16 digits,
    // where printing too few digits would read back as a neighbouring double.
    for (double value : {0.1, 1.0 / 3, 1e300, -5e-324, 123456789.123456789, 1e15 + 1, 4.35, 2.0 / 3e10}) {
        auto back = readValue(compact(JSONValue(value)));
        ASSERT_TRUE(back.numberPayload());
        EXPECT_EQ(*back.numberPayload(), value) << compact(JSONValue(value));
    }
}

TEST(JSONWrite, StringEscapes) {
    struct Case {
        std::string text;
        // Affects "/" alone; quotes, backslashes and control characters are escaped either way.
        bool escapeSlashes;
        const char* written;
    };
    const Case cases[] = {
        {"a\"b\\c", true, R"("a\"b\\c")"},
        {"\n\r\t\b\f", true, R"("\n\r\t\b\f")"},
        {std::string("\0\x01\x1f", 3), true, R"("\u0000\u0001\u001f")"},
        {"\x1b", true, R"("\u001b")"},
        {"\x7f", true, "\"\x7f\""},
        {"a/b", true, R"("a\/b")"},
        {"a/b", false, R"("a/b")"},
        {"\xc3\xa9\xea\xb0\x80\xf0\x9f\x98\x80", true, "\"\xc3\xa9\xea\xb0\x80\xf0\x9f\x98\x80\""},
        {"\u2028", true, "\"\u2028\""},
        // Bytes that are not UTF-8 are repaired, so the output is always valid JSON text.
        {"a\xff"
         "b",
         true,
         "\"a\xef\xbf\xbd"
         "b\""},
        {"\xc3", true, "\"\xef\xbf\xbd\""},
    };
    for (const auto& c : cases) {
        JSON::WriteOptions options;
        options.escapeSlashes = c.escapeSlashes;
        EXPECT_EQ(JSON::write(JSONValue(c.text), options), c.written) << c.written;
    }
}

TEST(JSONWrite, MemberNamesAreEscapedAndRepairedLikeStrings) {
    // One name covers three escapes and a repair: the slash, the quote, the newline, and 0xff,
    // which turns into the replacement character U+FFFD.
    EXPECT_EQ(compact(JSONValue(Object{{"a/\"\n\xff", 1}})), "{\"a\\/\\\"\\n\xef\xbf\xbd\":1}");
}

// Members are listed out of name order on purpose, so the expected texts show the order of the
// output. The empty object and array are there because the pretty form treats them differently
// from filled ones.
JSONValue sample() {
    return JSONValue(Object{
        {"b", Object{{"c", "d/e"}}},
        {"a", Array{1, true, JSONValue()}},
        {"f", Object{}},
        {"e", Array{}},
    });
}

TEST(JSONWrite, CompactForm) {
    // No sorting is asked for here, yet the members come out by name, with "a" ahead of "b"
    // although the sample lists "b" first.
    EXPECT_EQ(compact(sample()), R"({"a":[1,true,null],"b":{"c":"d\/e"},"e":[],"f":{}})");
}

TEST(JSONWrite, PrettyFormIndentsByTwoWithSpacedColons) {
    JSON::WriteOptions options;
    options.pretty = true;
    options.sortedKeys = true;
    EXPECT_EQ(JSON::write(sample(), options), "{\n"
                                              "  \"a\" : [\n"
                                              "    1,\n"
                                              "    true,\n"
                                              "    null\n"
                                              "  ],\n"
                                              "  \"b\" : {\n"
                                              "    \"c\" : \"d\\/e\"\n"
                                              "  },\n"
                                              "  \"e\" : [],\n"
                                              "  \"f\" : {}\n"
                                              "}");
    // An empty array stays "[]" on one line at any depth, while each array around it opens a line
    // and adds two spaces.
    EXPECT_EQ(JSON::write(JSONValue(Array{JSONValue(Array{JSONValue(Array{})})}), options),
              "[\n  [\n    []\n  ]\n]");
    // A lone number or string gets no line break or indent, even in the pretty form.
    EXPECT_EQ(JSON::write(JSONValue(7), options), "7");
    EXPECT_EQ(JSON::write(JSONValue("x"), options), "\"x\"");
}

TEST(JSONWrite, SortedKeysFollowCodePointsOfNormalizedText) {
    // "e" + U+0301 is "é" (U+00E9) once normalised, which sorts after "f" and "z" although its bytes
    // sort before them; upper case sorts before lower case; "a" before "aa".
    const std::string decomposedE = "e\xcc\x81";
    // The decomposed name takes its place by its normalized form but is written with its original
    // bytes. The last name, U+AC00, has the highest code point and ends the list.
    JSONValue value(
        Object{{"z", 1}, {decomposedE, 2}, {"f", 3}, {"B", 4}, {"a", 5}, {"aa", 6}, {"\xea\xb0\x80", 7}});
    JSON::WriteOptions options;
    options.sortedKeys = true;
    EXPECT_EQ(JSON::write(value, options),
              "{\"B\":4,\"a\":5,\"aa\":6,\"f\":3,\"z\":1,\"" + decomposedE + "\":2,\"\xea\xb0\x80\":7}");
}

// --- Values --------------------------------------------------------------------------------------

TEST(JSONValue, KeptMembersWriteBackAsRead) {
    struct Case {
        const char* text;
        const char* written;
    };
    // Numbers are written from their value and not their source text, so 1.50 becomes 1.5 and 3.0
    // becomes 3. The integer past 2^53 survives because its exact value is kept. The escaped é
    // comes back as raw UTF-8.
    const Case cases[] = {
        {R"({"n":1})", R"({"n":1})"},
        {R"({"n":1.5})", R"({"n":1.5})"},
        {R"({"n":1.50})", R"({"n":1.5})"},
        {R"({"n":3.0})", R"({"n":3})"},
        {R"({"n":null})", R"({"n":null})"},
        {R"({"n":9007199254740993})", R"({"n":9007199254740993})"},
        {R"([1,[true,null],{"t":"x"}])", R"([1,[true,null],{"t":"x"}])"},
        {R"({"url":"https:\/\/example.org"})", R"({"url":"https:\/\/example.org"})"},
        {R"({"k":"\u00e9"})", "{\"k\":\"\xc3\xa9\"}"},
    };
    for (const auto& c : cases) {
        auto value = readValue(c.text);
        // Holds for these rows because none contains NaN, which makes a value unequal to itself.
        EXPECT_EQ(value, value) << c.text;
        EXPECT_EQ(compact(value), c.written) << c.text;
        // The text may change on the first pass, but reading it again must give an equal value, so
        // nothing is lost.
        EXPECT_EQ(readValue(compact(value)), value) << c.text;
    }
}

TEST(JSONValue, Equality) {
    struct Case {
        JSONValue a;
        JSONValue b;
        bool equal;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Kinds must match before contents count, so false is not 0 and "" is not null. Members are
    // matched by name in any order, while array elements are matched by position. A member holding
    // null is not the same as a missing one: {"a":1} differs from {"a":1,"b":null}.
    const Case cases[] = {
        {readValue("true"), readValue("1"), false},
        {readValue("false"), readValue("0"), false},
        {readValue("1"), readValue("1.0"), true},
        {readValue("1e0"), readValue("1"), true},
        {readValue("-0"), readValue("0.0"), true},
        {JSONValue(nan), JSONValue(nan), false},
        {readValue("[]"), readValue("{}"), false},
        {readValue("\"\""), readValue("null"), false},
        {readValue("null"), JSONValue::null(), true},
        {readValue("\"1\""), readValue("1"), false},
        {readValue(R"({"a":1,"b":[1,2]})"), readValue(R"({"b":[1,2],"a":1.0})"), true},
        {readValue(R"({"a":1})"), readValue(R"({"a":1,"b":null})"), false},
        {readValue(R"({"a":1})"), readValue(R"({"b":1})"), false},
        {readValue("[1,2]"), readValue("[2,1]"), false},
        {readValue("[1]"), readValue("[1,1]"), false},
        {readValue(R"({"a":{"b":[true]}})"), readValue(R"({"a":{"b":[false]}})"), false},
        {readValue(R"([{"x":null}])"), readValue(R"([{"x":null}])"), true},
        // Texts compare by canonical equivalence: precomposed and decomposed "é".
        {JSONValue("\xc3\xa9"), JSONValue("e\xcc\x81"), true},
        {JSONValue("\xc3\xa9"), JSONValue("e"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << compact(c.a) << " vs " << compact(c.b);
        // Asked in reverse as well, because a comparison that walks only the left side's members
        // would accept {"a":1} against {"a":1,"b":null} in one direction.
        EXPECT_EQ(c.b == c.a, c.equal) << compact(c.b) << " vs " << compact(c.a);
    }
}

TEST(JSONValue, MemberLookup) {
    auto value = readValue(R"({"a":{"b":2}})");
    // Fatal on failure, since the next line dereferences this pointer.
    ASSERT_NE(value.member("a"), nullptr);
    EXPECT_EQ(*value.member("a")->member("b"), JSONValue(2));
    // Lookup covers direct members only: "b" exists, but inside "a".
    EXPECT_EQ(value.member("b"), nullptr);
    // Asking an array for a member gives null, the same answer as for a missing name, so callers
    // need not check the kind first.
    EXPECT_EQ(readValue("[1]").member("a"), nullptr);
}

} // namespace

} // namespace velmo
