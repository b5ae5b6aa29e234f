/*
 * Feeds small YAML, JSON and property list inputs to ConfigParser and compares what comes back
 * with values made by the ConfigValueBuilders helpers. Accepted inputs are compared by equality,
 * while most refused ones go through refusedWith, which checks the error key and a fragment of the
 * reader's description. Canonical mapping keys and the bound on nesting are tested for all three
 * formats. YAML and property lists are also tested for the size of the expanded tree, since an
 * alias or a shared reference lets a few bytes stand for a huge value. Binary property lists are
 * assembled by BinaryPlist, whose objects refer to each other by index and must all be added
 * before the bytes are taken.
 */
#include "Extension/ConfigParser.h"
#include "Support/ConfigValueTesting.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmo {

namespace {

using namespace ConfigValueBuilders;
using namespace std::string_literals;

// Joins count copies of the piece; a count of zero or less gives an empty string.
std::string repeated(const std::string& piece, int count) {
    std::string result;
    for (int i = 0; i < count; ++i)
        result += piece;
    return result;
}

// The message of a failed parse, or a note that it did not fail.
std::string failure(const Expected<ConfigValue, ExtensionLoadError>& result) {
    if (result) return "<parsed>";
    // EXPECT is needed here: the ASSERT macros return without a value and do not compile in a
    // function that returns a string.
    EXPECT_EQ(result.error().kind, ExtensionLoadError::Kind::invalid);
    return result.error().description();
}

// Whether the parse failed with the error `key` whose one argument, the reader's description,
// contains `detail`.
::testing::AssertionResult refusedWith(const Expected<ConfigValue, ExtensionLoadError>& result,
                                       const char* key, const std::string& detail) {
    if (result) return ::testing::AssertionFailure() << "parsed";
    const ExtensionLoadError& error = result.error();
    // Stays null when the number of arguments is not one or the argument is not a text, and the
    // next check turns that into a failure before the pointer is used.
    const std::string* description =
        error.args.size() == 1 ? std::get_if<std::string>(&error.args.front()) : nullptr;
    if (error.kind != ExtensionLoadError::Kind::invalid || error.key != key || !description) {
        return ::testing::AssertionFailure() << ::testing::PrintToString(error) << " is not " << key;
    }
    if (description->find(detail) == std::string::npos) {
        return ::testing::AssertionFailure() << "\"" << *description << "\" lacks \"" << detail << "\"";
    }
    return ::testing::AssertionSuccess();
}

// Parses a text that is expected to be valid. A failure is recorded along with the text, and null
// is returned so that the caller can go on without dereferencing an empty result.
ConfigValue parsedYAML(const std::string& yaml) {
    auto result = ConfigParser::parseYAML(yaml);
    EXPECT_TRUE(result) << yaml << "\n" << failure(result);
    return result ? *result : ConfigValue::null();
}

// --- Formats --------------------------------------------------------------------------------------

TEST(ConfigFormatTest, RawValues) {
    // Each format must survive the trip to its raw name and back. The lookups below show that the
    // match is exact: neither another case nor the file extension "yml" is accepted.
    for (ConfigFormat format : {ConfigFormat::yaml, ConfigFormat::json, ConfigFormat::plist}) {
        EXPECT_EQ(configFormatFromRaw(rawValue(format)), format);
    }
    EXPECT_EQ(rawValue(ConfigFormat::plist), "plist");
    EXPECT_EQ(configFormatFromRaw("YAML"), std::nullopt);
    EXPECT_EQ(configFormatFromRaw("yml"), std::nullopt);
    EXPECT_EQ(configFormatFromRaw(""), std::nullopt);
}

// --- YAML scalars ---------------------------------------------------------------------------------

struct ScalarCase {
    const char* written; // the value of the key v
    ConfigValue expected;
};

// Untagged scalars follow a narrow table, and whatever falls outside it stays a text instead of
// failing. So "yes" and "012" are texts, while 0o12 is 8 + 2 = 10 and 0x1F is 16 + 15 = 31. An
// integer beyond 64 bits also becomes a text, not a rounded floating value, but 1e400 is written
// as a floating value and overflows to infinity.
TEST(ConfigParserYAML, TypesPlainScalarsByTheTable) {
    const double inf = std::numeric_limits<double>::infinity();
    const ScalarCase cases[] = {
        // flags: only the three spellings of true and false
        {"True", flag(true)},
        {"TRUE", flag(true)},
        {"false", flag(false)},
        {"tRUE", text("tRUE")},
        {"yes", text("yes")},
        {"on", text("on")},
        {"No", text("No")},
        // integers
        {"0", integer(0)},
        {"-0", integer(0)},
        {"+12", integer(12)},
        {"0o12", integer(10)},
        {"0x1F", integer(31)},
        {"0xff", integer(255)},
        {"012", text("012")},
        {"0X1F", text("0X1F")},
        {"-0x1F", text("-0x1F")},
        {"+0o7", text("+0o7")},
        {"0o8", text("0o8")},
        {"0b101", text("0b101")},
        {"1_000", text("1_000")},
        {"9223372036854775807", integer(std::numeric_limits<std::int64_t>::max())},
        {"-9223372036854775808", integer(std::numeric_limits<std::int64_t>::min())},
        {"12345678901234567890", text("12345678901234567890")},
        {"0x8000000000000000", text("0x8000000000000000")},
        // floating values
        {"1e3", real(1000.0)},
        {".5", real(0.5)},
        {"-.5", real(-0.5)},
        {"1.", real(1.0)},
        {"1.e3", real(1000.0)},
        {"0.25", real(0.25)},
        {"1E-2", real(0.01)},
        {"1e400", real(inf)},
        {"-.inf", real(-inf)},
        {"+.Inf", real(inf)},
        {".INF", real(inf)},
        {"01.5", text("01.5")},
        {"1e", text("1e")},
        {".e3", text(".e3")},
        {".", text(".")},
        {"-.nan", text("-.nan")},
        {".Nan", text(".Nan")},
        // null
        {"", null()},
        {"~", null()},
        {"null", null()},
        {"Null", null()},
        {"NULL", null()},
        {"nULL", text("nULL")},
        // merge and value words are texts as values
        {"<<", text("<<")},
        {"=", text("=")},
        // dates, times and base-60 forms are texts
        {"2024-01-31", text("2024-01-31")},
        {"2024-01-31 10:00:00", text("2024-01-31 10:00:00")},
        {"1:30", text("1:30")},
        // scalars that are not plain are texts as written
        {"'true'", text("true")},
        {"\"12\"", text("12")},
        {"''", text("")},
        {"\"~\"", text("~")},
        {"|\n  line\n", text("line\n")},
        {">-\n  a\n  b\n", text("a b")},
    };
    for (const auto& c : cases) {
        // The added line break ends the scalar. In the block rows it only adds an empty line,
        // which "|" clips to a single final break and ">-" removes, giving "line\n" and "a b".
        ConfigValue parsed = parsedYAML(std::string("v: ") + c.written + "\n");
        // ASSERT ends the test when the key is missing, because the next line dereferences the
        // pointer.
        ASSERT_NE(parsed["v"], nullptr) << c.written;
        EXPECT_EQ(*parsed["v"], c.expected) << c.written;
    }
    // NaN is unequal to itself, so these spellings cannot be rows of the table above. They are
    // checked through the stored double instead.
    for (const char* nan : {".nan", ".NaN", ".NAN"}) {
        ConfigValue parsed = parsedYAML(std::string("v: ") + nan);
        ASSERT_NE(parsed["v"], nullptr);
        ASSERT_NE(parsed["v"]->doublePayload(), nullptr) << nan;
        EXPECT_TRUE(std::isnan(*parsed["v"]->doublePayload())) << nan;
    }
}

// A tag opens wider forms than a plain scalar has: underscores, binary, octal with a leading zero,
// and base 60, where -190:20:30 is -(190 * 3600 + 20 * 60 + 30) = -685230. Content that does not
// fit its tag falls back to its text without an error, as with 09, which is no octal number, or
// 1:60, whose last part exceeds 59.
TEST(ConfigParserYAML, ExplicitTagsDecideTheType) {
    const double inf = std::numeric_limits<double>::infinity();
    // Binary content is reported by its decoded length: eight base64 characters without padding
    // give 6 bytes. Timestamps are converted to UTC and lose their fraction, so 21:59:43.10 at
    // -05:00 becomes 02:59:43 on the next day. A day past the end of its month rolls over,
    // February 31 becoming March 3, but month 13 leaves the text as it was. Sets and ordered maps
    // end up as printed texts.
    const ScalarCase cases[] = {
        {"!!str 12", text("12")},
        {"!!str true", text("true")},
        {"!!str", text("")},
        {"!!int 1_000", integer(1000)},
        {"!!int 0b1010", integer(10)},
        {"!!int -0b1010", integer(-10)},
        {"!!int 012", integer(10)},
        {"!!int 0o12", integer(10)},
        {"!!int 0x_1F", integer(31)},
        {"!!int 1:30", integer(90)},
        {"!!int -190:20:30", integer(-685230)},
        {"!!int '7'", integer(7)},
        {"!!int 09", text("09")},
        {"!!int 1:60", text("1:60")},
        {"!!int 1.5", text("1.5")},
        {"!!int abc", text("abc")},
        {"!!int 99999999999999999999", text("99999999999999999999")},
        {"!!float 1", real(1.0)},
        {"!!float 1_000.5", real(1000.5)},
        {"!!float 1:30.5", real(90.5)},
        {"!!float -.inf", real(-inf)},
        {"!!float inf", text("inf")},
        {"!!float abc", text("abc")},
        {"!!bool yes", flag(true)},
        {"!!bool OFF", flag(false)},
        {"!!bool On", flag(true)},
        {"!!bool \"no\"", flag(false)},
        {"!!bool maybe", text("maybe")},
        {"!!bool 1", text("1")},
        {"!!null ''", null()},
        {"!!null ~", null()},
        {"!!null x", text("x")},
        {"!!binary aGVsbG8=", text("5 bytes")},
        {"!!binary |\n  aGVs\n  bG8h\n", text("6 bytes")},
        {"!!binary '!!'", text("!!")},
        {"!!timestamp 2001-12-14", text("2001-12-14 00:00:00 +0000")},
        {"!!timestamp 2001-12-14t21:59:43.10-05:00", text("2001-12-15 02:59:43 +0000")},
        {"!!timestamp 2001-12-14 21:59:43.10 -5", text("2001-12-15 02:59:43 +0000")},
        {"!!timestamp 2001-12-14T21:59:43Z", text("2001-12-14 21:59:43 +0000")},
        {"!!timestamp 2001-02-31", text("2001-03-03 00:00:00 +0000")},
        {"!!timestamp 2001-13-01", text("2001-13-01")},
        {"!!timestamp soon", text("soon")},
        {"!custom 12", text("12")},
        {"! 12", text("12")},
        {"!!set {b, a}", text("[\"b\", \"a\"]")},
        {"!!omap [x: 1]", text("[{\"x\": 1}]")},
        {"!!seq [1]", list({integer(1)})},
        {"!!map {A: 1}", dict({{"a", integer(1)}})},
    };
    for (const auto& c : cases) {
        ConfigValue parsed = parsedYAML(std::string("v: ") + c.written + "\n");
        ASSERT_NE(parsed["v"], nullptr) << c.written;
        EXPECT_EQ(*parsed["v"], c.expected) << c.written;
    }
}

// --- YAML structure -------------------------------------------------------------------------------

struct DocumentCase {
    // Identifies the row in a failure message, since a YAML text of several lines reads badly
    // there.
    const char* name;
    const char* yaml;
    ConfigValue expected;
};

// Keys are taken as written, whatever type they would have as values, so ~ and 1.5 are texts. They
// are then canonicalised: "Required Apps" becomes "requiredapps" and "Extension Name" becomes
// "name". When two spellings meet in one canonical key, the one already written canonically wins
// in either order, which is why both title rows expect "lower". Such a meeting is not a duplicate
// key.
TEST(ConfigParserYAML, Documents) {
    const DocumentCase cases[] = {
        {"empty text", "", null()},
        {"only comments", "# nothing\n# here\n", null()},
        {"empty document", "---\n", null()},
        {"ended document", "---\na: 1\n...\n", dict({{"a", integer(1)}})},
        {"bare scalar", "hello", text("hello")},
        {"sequence", "- 1\n- two\n- [3]\n", list({integer(1), text("two"), list({integer(3)})})},
        {"keys become texts", "1: a\ntrue: b\n~: c\n1.5: d\n",
         dict({{"1", text("a")}, {"true", text("b")}, {"~", text("c")}, {"1.5", text("d")}})},
        {"empty values", "a:\nb: ~\nc: null\nd: ''\n",
         dict({{"a", null()}, {"b", null()}, {"c", null()}, {"d", text("")}})},
        {"value key is a text key", "=: 1\n", dict({{"=", integer(1)}})},
        {"quoted merge word is a text key", "'<<': 1\n", dict({{"<<", integer(1)}})},
        {"keys are canonicalised", "Required Apps: [a]\nExtension Name: n\n",
         dict({{"requiredapps", list({text("a")})}, {"name", text("n")}})},
        {"Title and title meet", "Title: upper\ntitle: lower\n", dict({{"title", text("lower")}})},
        {"title and Title meet", "title: lower\nTitle: upper\n", dict({{"title", text("lower")}})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsedYAML(c.yaml), c.expected) << c.name;
}

// An alias yields a full copy of the node, with keys canonicalised like any others. Anchors nested
// in other anchored nodes must remain usable after the outer node has ended. In the last document
// the space in "*n : key" is needed, because a colon directly after the name would be read as part
// of it.
TEST(ConfigParserYAML, AnchorsAndAliases) {
    EXPECT_EQ(parsedYAML("a: &x [1, {B: 2}]\nb: *x\n"),
              dict({{"a", list({integer(1), dict({{"b", integer(2)}})})},
                    {"b", list({integer(1), dict({{"b", integer(2)}})})}}));
    // An alias names the latest node of that anchor.
    EXPECT_EQ(parsedYAML("a: &x 1\nb: &x 2\nc: *x\n"),
              dict({{"a", integer(1)}, {"b", integer(2)}, {"c", integer(2)}}));
    // Anchors inside anchored nodes.
    ConfigValue inner = dict({{"c", list({integer(1)})}});
    // Here x contains y and y contains z, so three anchors are open at once, and each must record
    // only its own subtree.
    EXPECT_EQ(parsedYAML("a: &x {b: &y {c: &z [1]}}\nd: *y\ne: *z\n"),
              dict({{"a", dict({{"b", inner}})}, {"d", inner}, {"e", list({integer(1)})}}));
    // An anchored scalar keeps its type as a value and its written text as a key.
    EXPECT_EQ(parsedYAML("a: &n 0x10\nb: *n\n*n : key\n"),
              dict({{"a", integer(16)}, {"b", integer(16)}, {"0x10", text("key")}}));
}

// A sequence or mapping used as a key is printed as compact JSON, so [a, 1] becomes the text
// ["a",1].
TEST(ConfigParserYAML, CollectionKeysArePrinted) {
    EXPECT_EQ(parsedYAML("? [a, 1]\n: x\n"), dict({{"[\"a\",1]", text("x")}}));
    // Mappings as keys of mappings as keys: each level adds a few characters, never doubles.
    ConfigValue nested = parsedYAML(repeated("{", 60) + repeated("}", 60));
    // The size and the first entry are read below, so the test must stop here if the result is no
    // mapping.
    ASSERT_NE(nested.dictValue(), nullptr);
    ASSERT_EQ(nested.dictValue()->size(), 1u);
    // Sixty levels within 2000 characters leaves about 33 for each level. If each level quoted the
    // key inside it as a string, the backslashes would double every time and the length would grow
    // towards 2^60.
    EXPECT_LT(nested.dictValue()->begin()->first.size(), 2000u);
}

struct MergeCase {
    // Names the rule under test and is printed when the row fails.
    const char* name;
    const char* yaml;
    ConfigValue expected; // the value of the key m
};

// A key of the mapping itself beats a merged one, whether it stands before or after the merge.
// Within a sequence of mappings the first one to supply a key wins: [*one, *two] takes x = 1 from
// one and only z = 2 from two. Values that cannot be merged are ignored without an error.
TEST(ConfigParserYAML, MergeKeys) {
    // These two lines go in front of every row, so each document has the anchors at hand, and only
    // the key m is compared.
    const char* anchors = "one: &one {x: 1, y: 1}\ntwo: &two {x: 2, z: 2}\n";
    const MergeCase cases[] = {
        {"alias of a mapping", "m:\n  <<: *one\n  w: 0\n",
         dict({{"x", integer(1)}, {"y", integer(1)}, {"w", integer(0)}})},
        {"own key after the merge wins", "m:\n  <<: *one\n  x: 9\n",
         dict({{"x", integer(9)}, {"y", integer(1)}})},
        {"own key before the merge wins", "m:\n  x: 9\n  <<: *one\n",
         dict({{"x", integer(9)}, {"y", integer(1)}})},
        {"earlier mapping of a sequence wins", "m:\n  <<: [*one, *two]\n",
         dict({{"x", integer(1)}, {"y", integer(1)}, {"z", integer(2)}})},
        {"reversed sequence", "m:\n  <<: [*two, *one]\n",
         dict({{"x", integer(2)}, {"y", integer(1)}, {"z", integer(2)}})},
        {"inline mapping", "m: {<<: {k: v}, a: b}\n", dict({{"k", text("v")}, {"a", text("b")}})},
        {"scalar merge adds nothing", "m: {<<: 5, a: 1}\n", dict({{"a", integer(1)}})},
        {"non-mappings in the sequence add nothing", "m: {<<: [*one, 5, [1]]}\n",
         dict({{"x", integer(1)}, {"y", integer(1)}})},
        {"tagged merge key", "m: {!!merge <<: *two}\n", dict({{"x", integer(2)}, {"z", integer(2)}})},
        {"merged keys are canonicalised", "m: {<<: {Some Key: 1}}\n", dict({{"somekey", integer(1)}})},
    };
    for (const auto& c : cases) {
        ConfigValue parsed = parsedYAML(std::string(anchors) + c.yaml);
        // Guards the dereference below and names the row whose key m is missing.
        ASSERT_NE(parsed["m"], nullptr) << c.name;
        EXPECT_EQ(*parsed["m"], c.expected) << c.name;
    }
}

struct RefusalCase {
    const char* name;
    std::string yaml;
    const char* detail; // part of the reader's description
};

// Each row must fail with the same key, so the detail is what proves that the intended rule
// refused the document. Without it, a row meant for the size bound could pass on a mere syntax
// error.
TEST(ConfigParserYAML, RefusesBrokenDocuments) {
    // Level a holds ten scalars, and each later level names the one before it ten times. From a to
    // i that makes nine levels and 10^9 scalars from a few hundred bytes, so the nodes have to be
    // counted while aliases are expanded and not in the source text.
    std::string laughs = "a: &a [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    for (char level = 'b'; level <= 'i'; ++level) {
        // The anchor of the level before, so that 'b' refers to "a". The nine aliases with a comma
        // and the last one without make ten.
        std::string previous(1, static_cast<char>(level - 1));
        laughs += std::string(1, level) + ": &" + level + " [" + repeated("*" + previous + ", ", 9) + "*" +
                  previous + "]\n";
    }
    // A long text named ten thousand times: few nodes, a gigabyte of text.
    std::string wide = "a: &a " + std::string(100000, 'x') + "\nb: &b [" + repeated("*a, ", 99) +
                       "*a]\nc: [" + repeated("*b, ", 99) + "*b]\n";
    // Anchors alone, nested, each keeping its own copy of one long list.
    std::string nestedAnchors;
    // Two hundred anchored sequences enclose one list of 6001 entries. If every anchor keeps a
    // copy of its node, that is about 200 * 6001 = 1.2 million nodes although no alias is used, so
    // the copies must count towards the bound as well.
    for (int i = 0; i < 200; ++i)
        nestedAnchors += "&a" + std::to_string(i) + " [";
    nestedAnchors += repeated("x, ", 6000) + "x" + repeated("]", 200);
    // The anchored node is 200 levels deep and the alias to it stands inside another 100, so about
    // 300 levels exist only after expansion. The row tests the alias as long as maxNestingDepth
    // lies between those two depths.
    std::string tall = "a: &a " + repeated("[", 200) + repeated("]", 200) + "\nb: " + repeated("[", 100) +
                       "*a" + repeated("]", 100) + "\n";
    // Duplicates are judged by the text of the key, so 1 and '1' collide, and so do the composed
    // and decomposed spellings of the same accented letter. A second merge key in one mapping is a
    // duplicate too. The row with 100000 brackets is deep enough to exhaust the stack of a
    // recursive reader without a bound.
    const RefusalCase cases[] = {
        {"syntax", "a: [1, 2\n", "line"},
        {"bad indentation", "a:\n  b: 1\n c: 2\n", "line 3"},
        {"duplicate key", "a: 1\nb: 2\na: 3\n", "duplicate key \"a\" at line 3"},
        {"duplicate in a nested mapping", "x:\n  k: 1\n  k: 2\n", "duplicate key"},
        {"duplicate by text, not by type", "1: a\n'1': b\n", "duplicate key"},
        {"canonically equivalent keys are one text", "caf\u00e9: 1\ncafe\u0301: 2\n", "duplicate key"},
        {"two merge keys", "a: &a {x: 1}\nm: {<<: *a, <<: *a}\n", "duplicate key"},
        {"second document", "a: 1\n---\nb: 2\n", "single document"},
        {"second empty document", "---\n---\n", "single document"},
        {"undefined alias", "a: *nope\n", "undefined alias"},
        {"alias inside its own anchor", "a: &x [*x]\n", "inside the node"},
        {"alias inside its own mapping", "a: &x {b: {c: *x}}\n", "inside the node"},
        {"billion laughs", laughs, "nodes"},
        {"text bomb", wide, "too much text"},
        {"nested anchor copies", nestedAnchors, "nodes"},
        {"deep nesting", repeated("[", 100000) + repeated("]", 100000), "deeper"},
        {"deep through an alias", tall, "deeper"},
        {"control character", "a: \x01\n", "control characters"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(refusedWith(ConfigParser::parseYAML(c.yaml), "error.config.yamlParse", c.detail))
            << c.name;
    }
}

// Pins the exact edge: maxNestingDepth sequences are accepted and one more is refused, so an error
// by one in either direction fails the test.
TEST(ConfigParserYAML, NestingUpToTheBoundIsAccepted) {
    const int depth = static_cast<int>(ConfigParser::maxNestingDepth);
    EXPECT_TRUE(ConfigParser::parseYAML(repeated("[", depth) + repeated("]", depth)));
    EXPECT_FALSE(ConfigParser::parseYAML(repeated("[", depth + 1) + repeated("]", depth + 1)));
}

TEST(ConfigParserYAML, BytesMustBeUTF8) {
    // The byte E9 announces a three-byte UTF-8 sequence, but a line break follows it, so the input
    // is malformed.
    auto result = ConfigParser::parse("name: caf\xe9\n", ConfigFormat::yaml);
    ASSERT_FALSE(result);
    // This error has a key of its own and no arguments, so it is compared whole; refusedWith would
    // reject it for lacking a description.
    EXPECT_EQ(result.error(), ExtensionLoadError::invalid("error.config.yamlNotUTF8"));
    EXPECT_EQ(*ConfigParser::parse("name: caf\u00e9\n", ConfigFormat::yaml),
              dict({{"name", text("caf\u00e9")}}));
}

// --- JSON -----------------------------------------------------------------------------------------

struct JSONCase {
    const char* json;
    ConfigValue expected;
};

// A number without a fraction or exponent is an integer while it fits in 64 bits. One past either
// limit it becomes a floating value, where a plain YAML scalar would become a text. A repeated key
// is accepted and the last value wins, again unlike YAML, but the canonical spelling still beats
// "Title".
TEST(ConfigParserJSON, Typing) {
    const JSONCase cases[] = {
        {"1", integer(1)},
        {"-0", integer(0)},
        {"1.0", real(1.0)},
        {"1e2", real(100.0)},
        {"true", flag(true)},
        {"null", null()},
        {"\"x\"", text("x")},
        {"9223372036854775807", integer(std::numeric_limits<std::int64_t>::max())},
        {"-9223372036854775808", integer(std::numeric_limits<std::int64_t>::min())},
        {"9223372036854775808", real(9223372036854775808.0)},
        {"-9223372036854775809", real(-9223372036854775809.0)},
        {"[1, \"a\", [], {}, false]", list({integer(1), text("a"), list({}), dict({}), flag(false)})},
        {"{\"Title\": 1, \"title\": 2, \"Inner\": {\"Key Code\": 3}}",
         dict({{"title", integer(2)}, {"inner", dict({{"keycode", integer(3)}})}})},
        {"{\"a\": 1, \"a\": 2}", dict({{"a", integer(2)}})},
        {" \n{\"caf\\u00e9\": \"\\u00e9\"}\n", dict({{"caf\u00e9", text("\u00e9")}})},
    };
    for (const auto& c : cases) {
        auto result = ConfigParser::parse(c.json, ConfigFormat::json);
        // Must hold before the result is dereferenced; the parser's message is added to the report
        // if it does not.
        ASSERT_TRUE(result) << c.json << "\n" << failure(result);
        EXPECT_EQ(*result, c.expected) << c.json;
    }
    // 1 and 1.0 differ as values yet read alike.
    ConfigValue one = *ConfigParser::parse("1", ConfigFormat::json);
    ConfigValue oneDouble = *ConfigParser::parse("1.0", ConfigFormat::json);
    // Equality sees the stored type, so the integer and the floating value differ here, while the
    // two accessors below must give the same answers for both.
    EXPECT_NE(one, oneDouble);
    EXPECT_EQ(one.intValue(), oneDouble.intValue());
    EXPECT_EQ(one.stringValue(), oneDouble.stringValue());
}

// Covers malformed text, bytes that are not UTF-8, NUL bytes and excess nesting, all reported
// under one key and told apart by the detail.
TEST(ConfigParserJSON, Refusals) {
    const int depth = static_cast<int>(ConfigParser::maxNestingDepth);
    // The s suffix on some rows keeps the bytes after the NUL; a plain literal would be cut off
    // there when converted to a string. Offsets count from zero, so in [1] followed by a NUL the
    // three bytes before it occupy 0 to 2 and the NUL is reported at 3.
    const std::pair<std::string, const char*> cases[] = {
        {"", "parse error"},
        {"{", "parse error"},
        {"[1,]", "parse error"},
        {"{\"a\" 1}", "parse error"},
        {"1 2", "parse error"},
        {"\"\xff\"", "parse error"},
        {"[\"a\"]x", "parse error"},
        // A NUL byte ends nothing: what follows it still counts.
        {"[1]\0{"s, "NUL byte at offset 3"},
        {"{\"a\":1}\0 junk ]]]"s, "NUL byte at offset 7"},
        {"\"a\0b\""s, "NUL byte at offset 2"},
        {repeated("[", 100000) + repeated("]", 100000), "deeper"},
        {repeated("{\"a\":", 100000) + "1" + repeated("}", 100000), "deeper"},
        {repeated("[", depth + 1) + repeated("]", depth + 1), "deeper"},
    };
    for (const auto& [json, detail] : cases) {
        // The message shows only the first 40 bytes, since some of these inputs are hundreds of
        // thousands of bytes long.
        EXPECT_TRUE(
            refusedWith(ConfigParser::parse(json, ConfigFormat::json), "error.config.jsonParse", detail))
            << json.substr(0, 40);
    }
    // The counterpart of the last row above: exactly the permitted depth is still read.
    EXPECT_TRUE(ConfigParser::parse(repeated("[", depth) + repeated("]", depth), ConfigFormat::json));
}

// --- Property lists -------------------------------------------------------------------------------

const ConfigValue& samplePlistValue() {
    // The entry "huge" is 2^64 - 1, which does not fit in a signed 64-bit integer and is therefore
    // expected as a floating value. Data is described by its length and dates are texts in UTC.
    static const ConfigValue value = dict({
        {"name", text("Demo")},
        {"count", integer(3)},
        {"negative", integer(-5)},
        {"huge", real(18446744073709551615.0)},
        {"ratio", real(0.5)},
        {"whole", real(2.0)},
        {"on", flag(true)},
        {"off", flag(false)},
        {"date", text("2001-01-02 00:00:00 +0000")},
        {"blob", text("5 bytes")},
        {"list", list({text("a"), integer(1)})},
    });
    return value;
}

// The element decides the type, not the look of the number: 2 inside a real element stays a
// floating value, while 3 inside an integer element is an integer. The capitalised keys come back
// in lower case, and the base64 data decodes to the five bytes of "hello".
TEST(ConfigParserPlist, XMLTyping) {
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <!-- <array> in a comment is no nesting -->
  <key>Name</key><string>Demo</string>
  <key>Count</key><integer>3</integer>
  <key>Negative</key><integer>-5</integer>
  <key>Huge</key><integer>18446744073709551615</integer>
  <key>Ratio</key><real>0.5</real>
  <key>Whole</key><real>2</real>
  <key>On</key><true/>
  <key>Off</key><false/>
  <key>Date</key><date>2001-01-02T00:00:00Z</date>
  <key>Blob</key><data>aGVsbG8=</data>
  <key>List</key><array><string>a</string><integer>1</integer></array>
</dict>
</plist>
)";
    auto result = ConfigParser::parse(xml, ConfigFormat::plist);
    ASSERT_TRUE(result) << failure(result);
    EXPECT_EQ(*result, samplePlistValue());
}

// A binary property list written by hand: objects in order, two-byte references, eight-byte
// offsets.
class BinaryPlist {
public:
    // Returns the position of the object, which is the number other objects use to refer to it.
    std::size_t add(std::string object) {
        objects_.push_back(std::move(object));
        return objects_.size() - 1;
    }
    // Replaces an object that was added as a placeholder, so a container can come first and still
    // name members added later. The index must be one that add returned, as it is not checked.
    void set(std::size_t index, std::string object) { objects_[index] = std::move(object); }
    // The low half of the marker is the exponent of the size: 3 means 2^3 = 8 bytes. The cast
    // keeps the two's complement bits, so -5 is stored as FF FF FF FF FF FF FF FB.
    static std::string integer(std::int64_t value) {
        return "\x13" + bigEndian(static_cast<std::uint64_t>(value), 8);
    }
    static std::string real(double value) {
        std::uint64_t bits;
        // Copying the bytes is the defined way to obtain the bits of a double; reading it through
        // an integer pointer would break the aliasing rules.
        std::memcpy(&bits, &value, sizeof bits);
        return "\x23" + bigEndian(bits, 8);
    }
    static std::string flag(bool value) { return std::string(1, value ? '\x09' : '\x08'); }
    static std::string ascii(const std::string& text) { return header(0x5, text.size()) + text; }
    static std::string data(const std::string& bytes) { return header(0x4, bytes.size()) + bytes; }
    // A date holds the same eight bytes as a floating number under another marker, so the marker
    // of the number is dropped and replaced. The count starts at 2001-01-01 UTC, so 86400 is the
    // start of January 2.
    static std::string date(double secondsSince2001) { return "\x33" + real(secondsSince2001).substr(1); }
    // A low half of zero in the marker means that a single byte follows with the value.
    static std::string uid(std::uint8_t value) { return std::string("\x80", 1) + static_cast<char>(value); }
    // References are two bytes wide, which has to agree with the reference size that bytes()
    // writes into the trailer.
    static std::string array(const std::vector<std::size_t>& refs) {
        std::string object = header(0xA, refs.size());
        for (std::size_t ref : refs)
            object += bigEndian(ref, 2);
        return object;
    }
    // The format stores all key references first and then all value references, paired by
    // position. Only the number of keys is written, so both lists must have the same length.
    static std::string dict(const std::vector<std::size_t>& keys, const std::vector<std::size_t>& values) {
        std::string object = header(0xD, keys.size());
        for (std::size_t ref : keys)
            object += bigEndian(ref, 2);
        for (std::size_t ref : values)
            object += bigEndian(ref, 2);
        return object;
    }
    // Lays out the file as header, objects, offset table and trailer. The argument is the index of
    // the root object, by default the first one added.
    std::string bytes(std::size_t top = 0) const {
        std::string out = "bplist00";
        std::vector<std::size_t> offsets;
        for (const std::string& object : objects_) {
            // The offset must be taken before the object is appended, because it marks where the
            // object begins. The first one starts at 8, just after the header.
            offsets.push_back(out.size());
            out += object;
        }
        std::size_t table = out.size();
        for (std::size_t offset : offsets)
            out += bigEndian(offset, 8);
        // The trailer has a fixed size of 32 bytes: six zeros, the width of an offset, the width
        // of a reference, and then three eight-byte numbers for the object count, the root and the
        // start of the offset table. A reader finds it from the end of the file, so nothing may
        // follow it.
        out += std::string(6, '\0');
        out += '\x08';
        out += '\x02';
        out += bigEndian(objects_.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
        return out;
    }

private:
    // Writes the lowest width bytes, most significant first, so 258 in two bytes is 01 02. Higher
    // bits are dropped silently, which limits two-byte counts and references to 65535. The width
    // must not exceed 8, or the shift would be undefined.
    static std::string bigEndian(std::uint64_t value, int width) {
        std::string out;
        for (int i = width - 1; i >= 0; --i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    }
    static std::string header(unsigned type, std::size_t count) {
        // A small count fits in the low half of the marker: the four characters of "Demo" give 54.
        if (count < 15) return std::string(1, static_cast<char>(type << 4 | count));
        // The low half F says that the count follows as an integer object, whose marker 11 stands
        // for two bytes. An array of 100 references thus begins with AF 11 00 64.
        return std::string(1, static_cast<char>(type << 4 | 0xF)) + "\x11" + bigEndian(count, 2);
    }
    std::vector<std::string> objects_;
};

// Builds the XML sample again in binary form, without "huge", and adds what only this form has or
// what needs its own check: a shared object, a UID and a date before 2001.
TEST(ConfigParserPlist, BinaryTyping) {
    BinaryPlist plist;
    std::size_t top = plist.add(""); // the dictionary, set once its members are known
    std::vector<std::size_t> keys, values;
    // Adds a key and its value as two objects and records both indexes, which keeps the two lists
    // parallel as the dictionary requires.
    auto member = [&](const std::string& key, std::string object) {
        keys.push_back(plist.add(BinaryPlist::ascii(key)));
        values.push_back(plist.add(std::move(object)));
    };
    member("Name", BinaryPlist::ascii("Demo"));
    member("Count", BinaryPlist::integer(3));
    member("Negative", BinaryPlist::integer(-5));
    member("Ratio", BinaryPlist::real(0.5));
    member("Whole", BinaryPlist::real(2.0));
    member("On", BinaryPlist::flag(true));
    member("Off", BinaryPlist::flag(false));
    member("Date", BinaryPlist::date(86400));
    member("Earlier", BinaryPlist::date(-1));
    member("Blob", BinaryPlist::data("hello"));
    std::size_t a = plist.add(BinaryPlist::ascii("a"));
    // The inner add runs before member is entered, so the integer is stored ahead of the key
    // "List". The order does no harm because references go by index.
    member("List", BinaryPlist::array({a, plist.add(BinaryPlist::integer(1))}));
    // A shared object is read once per reference.
    member("Twice", BinaryPlist::array({a, a}));
    member("Uid", BinaryPlist::uid(7));
    // Has to come after the last member; the placeholder would otherwise miss the later ones or
    // remain an empty object.
    plist.set(top, BinaryPlist::dict(keys, values));

    auto result = ConfigParser::parse(plist.bytes(top), ConfigFormat::plist);
    ASSERT_TRUE(result) << failure(result);
    // A copy, so that the edits below leave the shared sample unchanged.
    ConfigValue::Dict expected = *samplePlistValue().dictValue();
    expected.erase("huge");
    expected["twice"] = list({text("a"), text("a")});
    expected["uid"] = text("UID(7)");
    expected["earlier"] = text("2000-12-31 23:59:59 +0000");
    EXPECT_EQ(*result, dict(expected));
}

// Every refusal carries the same key, and the detail shows which rule applied. The inputs cover
// unreadable bytes, growth through shared references, cycles, a NUL in a key and excess nesting.
TEST(ConfigParserPlist, Refusals) {
    const std::size_t depth = ConfigParser::maxNestingDepth;
    // Each array holds the next one twice: 31 objects that name 2^31 nodes.
    BinaryPlist doubling;
    // Object i refers twice to object i + 1, so the indexes depend on the order of the calls. The
    // empty array added afterwards is object 30 and ends the chain.
    for (std::size_t i = 0; i < 30; ++i)
        doubling.add(BinaryPlist::array({i + 1, i + 1}));
    doubling.add(BinaryPlist::array({}));
    // A long text shared by a hundred references, shared a hundred times again.
    BinaryPlist wide;
    // 60000 characters times 100 times 100 is 600 million characters from one stored text. Only
    // about ten thousand nodes are involved, so it is the bound on text that has to catch this.
    std::size_t longText = wide.add(BinaryPlist::ascii(std::string(60000, 'x')));
    std::size_t hundred = wide.add(BinaryPlist::array(std::vector<std::size_t>(100, longText)));
    std::size_t wideTop = wide.add(BinaryPlist::array(std::vector<std::size_t>(100, hundred)));
    // A key with U+0000 in it (libplist would stop the program reading it back).
    BinaryPlist nulKey;
    nulKey.add(BinaryPlist::dict({1}, {2}));
    // The explicit length of 3 keeps the NUL and the letter after it; without it the key would be
    // just "a".
    nulKey.add(BinaryPlist::ascii(std::string("a\0b", 3)));
    nulKey.add(BinaryPlist::flag(true));
    // Two arrays that contain each other. Following the references would never end, so the reader
    // has to notice that it is back inside an object it has not finished.
    BinaryPlist cycle;
    cycle.add(BinaryPlist::array({1}));
    cycle.add(BinaryPlist::array({0}));
    BinaryPlist chain; // one level deeper than the bound
    // The condition includes depth itself, which makes depth + 1 arrays, each holding the next.
    // The integer added last is the target of the final reference.
    for (std::size_t i = 0; i <= depth; ++i)
        chain.add(BinaryPlist::array({i + 1}));
    chain.add(BinaryPlist::integer(1));
    BinaryPlist badReference;
    // The list has a single object, so reference 5 points past the offset table.
    badReference.add(BinaryPlist::array({5}));
    // Forty bytes keep the header but cut off the trailer, so the input looks like a binary
    // property list and still cannot be read.
    std::string truncated = chain.bytes().substr(0, 40);
    std::string xmlHead = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // The XML rows nest both arrays and dictionaries, since each kind of container has to count
    // towards the depth.
    const std::pair<std::string, const char*> cases[] = {
        {"not a property list", "readable"},
        {"", "readable"},
        {xmlHead + "<dict><key>a</key><string>x</dict></plist>", "readable"},
        {doubling.bytes(), "nodes"},
        {wide.bytes(wideTop), "too much text"},
        {cycle.bytes(), "itself"},
        {nulKey.bytes(), "U+0000"},
        {chain.bytes(), "deeper"},
        {badReference.bytes(), "readable"},
        {truncated, "readable"},
        {xmlHead + repeated("<array>", 100000) + repeated("</array>", 100000) + "</plist>", "deeper"},
        {xmlHead + repeated("<dict><key>a</key>", static_cast<int>(depth) + 1) + "<true/>" +
             repeated("</dict>", static_cast<int>(depth) + 1) + "</plist>",
         "deeper"},
    };
    // The bytes may be binary or very long, so a failure reports the size and only the first 60 of
    // them.
    for (const auto& [bytes, detail] : cases) {
        EXPECT_TRUE(
            refusedWith(ConfigParser::parse(bytes, ConfigFormat::plist), "error.config.plistParse", detail))
            << bytes.size() << " bytes: " << bytes.substr(0, 60);
    }
    // Up to the bound, nesting is fine in both forms; self-closed and commented tags do not count.
    BinaryPlist deepest;
    // Runs depth - 1 times, and the empty array added after the loop brings the nesting to exactly
    // the bound.
    for (std::size_t i = 0; i + 1 < depth; ++i)
        deepest.add(BinaryPlist::array({i + 1}));
    deepest.add(BinaryPlist::array({}));
    EXPECT_TRUE(ConfigParser::parse(deepest.bytes(), ConfigFormat::plist));
    const int n = static_cast<int>(depth);
    // The self-closed array and dictionary sit inside n open arrays. Counting either of them, or
    // the tag in the comment, as a further level would exceed the bound and refuse the input.
    EXPECT_TRUE(ConfigParser::parse(xmlHead + repeated("<array>", n) + "<array/><!-- <array> --><dict/>" +
                                        repeated("</array>", n) + "</plist>",
                                    ConfigFormat::plist));
}

} // namespace

} // namespace velmo
