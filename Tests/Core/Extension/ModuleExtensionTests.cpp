/*
 * Checks how strings that begin with U+0000 and a marker word turn into a function index or a
 * compiled regular expression. The tests walk tables of cases and hand ModuleExtension a pointer
 * to a ConfigValue, or null where a case has no value. An index comes back as a plain optional. An
 * expression comes back in two layers: an outer error for one that is refused, and an inner
 * optional that is empty for values that are no expression.
 */
#include "Extension/ConfigValue.h"
#include "Extension/ModuleExtension.h"
#include "Locale/L10n.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

using namespace std::string_literals;

// The s suffix builds the string with its full length. From a plain char pointer it would end at
// the leading U+0000 and be empty.
const std::string functionMarker = "\0zubfn:"s;
const std::string regexMarker = "\0zubre:"s;

TEST(ModuleExtensionTest, DecodesFunctionMarkers) {
    // The whole rest after the marker must be a number, so 1x gives nothing, while a sign is
    // accepted and +3 is 3. 99999999999999999999 exceeds 2^63 - 1, about 9.2e18, and gives nothing
    // instead of a wrapped index.
    const struct {
        const char* name;
        std::optional<ConfigValue> value;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"index 12", ConfigValue::string(functionMarker + "12"), 12},
        {"index 0", ConfigValue::string(functionMarker + "0"), 0},
        {"signed", ConfigValue::string(functionMarker + "+3"), 3},
        {"no index", ConfigValue::string(functionMarker), std::nullopt},
        {"trailing text", ConfigValue::string(functionMarker + "1x"), std::nullopt},
        {"blank before index", ConfigValue::string(functionMarker + " 1"), std::nullopt},
        {"beyond 64 bits", ConfigValue::string(functionMarker + "99999999999999999999"), std::nullopt},
        {"without U+0000", ConfigValue::string("zubfn:1"), std::nullopt},
        {"two U+0000", ConfigValue::string("\0"s + functionMarker + "1"), std::nullopt},
        {"expression marker", ConfigValue::string(regexMarker + "1"), std::nullopt},
        {"integer", ConfigValue::integer(3), std::nullopt},
        {"no value", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModuleExtension::functionIndex(c.value ? &*c.value : nullptr), c.expected) << c.name;
    }
}

// Puts the marker before the JSON without checking it, so malformed payloads can be built too.
ConfigValue expression(std::string_view json) {
    return ConfigValue::string(regexMarker + std::string(json));
}

TEST(ModuleExtensionTest, CompilesExpressionMarkersWithTheirFlags) {
    // The first six cases are pairs in which one flag turns a miss into a match. In the last, y
    // does not tie the match to the start: the digits of x42 begin at index 1 and are still found.
    const struct {
        const char* json;
        const char* text;
        bool matches;
    } cases[] = {
        {R"(["a+b", ""])", "xAAB", false},  {R"(["a+b", "gi"])", "xAAB", true},
        {R"(["^b", ""])", "a\nb", false},   {R"(["^b", "m"])", "a\nb", true},
        {R"(["a.b", ""])", "a\nb", false},  {R"(["a.b", "s"])", "a\nb", true},
        {R"(["\\d+", "uy"])", "x42", true},
    };
    for (const auto& c : cases) {
        const ConfigValue value = expression(c.json);
        auto result = ModuleExtension::regex(&value);
        ASSERT_TRUE(result.has_value()) << c.json;
        ASSERT_TRUE(result->has_value()) << c.json;
        EXPECT_EQ((*result)->firstMatch(c.text).has_value(), c.matches) << c.json << " on " << c.text;
    }
}

TEST(ModuleExtensionTest, OtherValuesGiveNoExpression) {
    const struct {
        const char* name;
        std::optional<ConfigValue> value;
    } cases[] = {
        {"plain text", ConfigValue::string("a+b")},
        {"function marker", ConfigValue::string(functionMarker + "1")},
        {"not JSON", expression("[a+b")},
        {"one element", expression(R"(["a"])")},
        {"three elements", expression(R"(["a", "i", "x"])")},
        {"flags not a text", expression(R"(["a", 1])")},
        {"object", expression(R"({"source": "a", "flags": ""})")},
        {"text", expression(R"("a")")},
        {"integer", ConfigValue::integer(1)},
        {"no value", std::nullopt},
    };
    for (const auto& c : cases) {
        auto result = ModuleExtension::regex(c.value ? &*c.value : nullptr);
        // A payload of the wrong shape is no error: the outer layer succeeds and the inner one is
        // empty.
        ASSERT_TRUE(result.has_value()) << c.name;
        EXPECT_FALSE(result->has_value()) << c.name;
    }
}

TEST(ModuleExtensionTest, RefusesExpressionsTheEngineRejects) {
    const struct {
        const char* json;
        const char* source;
        const char* flags;
    } cases[] = {
        // Look-behind of unbounded length.
        {R"(["(?<=a+)b", "gi"])", "(?<=a+)b", "gi"},
        {R"(["(", ""])", "(", ""},
    };
    for (const auto& c : cases) {
        const ConfigValue value = expression(c.json);
        auto result = ModuleExtension::regex(&value);
        ASSERT_FALSE(result.has_value()) << c.json;
        // The extra parentheses keep the comma inside the braces from splitting the macro
        // argument.
        EXPECT_EQ(result.error(), (ModuleExtension::UnsupportedRegex{c.source, c.flags})) << c.json;
        EXPECT_EQ(result.error().message(),
                  L10n::f("error.module.regexConvert", {std::string(c.source), std::string(c.flags)}));
    }
}

} // namespace

} // namespace velmo
