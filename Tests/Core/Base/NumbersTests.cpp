#include "Base/Numbers.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

namespace velmo {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
// 2^63, the first double past the signed 64-bit range, and the last double before it.
constexpr double twoTo63 = 9223372036854775808.0;
constexpr double belowTwoTo63 = 9223372036854774784.0;

TEST(Numbers, ShortestTextReadsBackAsTheSameDouble) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {2.5, "2.5"},       {0.1, "0.1"},      {-0.0, "-0"}, {1e20, "1e+20"}, {1.0 / 3, "0.3333333333333333"},
        {5e-324, "5e-324"}, {infinity, "inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Numbers::shortestText(c.value), c.text) << c.text;
        if (std::isfinite(c.value)) {
            EXPECT_EQ(std::strtod(Numbers::shortestText(c.value).c_str(), nullptr), c.value) << c.text;
        }
    }
}

TEST(Numbers, IntegralTextOnlyForWholeNumbersBelowTheLimit) {
    struct Case {
        double value;
        double limit;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {3.0, 1e15, "3"},
        {-42.0, 1e15, "-42"},
        {-0.0, 1e15, "0"},
        {999999999999999.0, 1e15, "999999999999999"},
        {-999999999999999.0, 1e15, "-999999999999999"},
        {1e15, 1e15, std::nullopt},
        {1.5, 1e15, std::nullopt},
        {nan, 1e15, std::nullopt},
        {infinity, 1e300, std::nullopt},
        {1e17, 1e18, "100000000000000000"},
        // Inside the limit but outside what an integer holds: never a wrapped value.
        {twoTo63, 1e300, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Numbers::integralText(c.value, c.limit), c.text) << c.value;
}

TEST(Numbers, DoubleToIntegerConversionsAreRangeChecked) {
    struct Case {
        double value;
        std::optional<std::int64_t> truncated;
        std::optional<std::int64_t> rounded;
    };
    const Case cases[] = {
        {2.5, 2, 3},
        {-2.5, -2, -3},
        {2.4999, 2, 2},
        {0.5, 0, 1},
        {-0.5, 0, -1},
        {-2.9, -2, -3},
        {belowTwoTo63, 9223372036854774784, 9223372036854774784},
        {twoTo63, std::nullopt, std::nullopt},
        {-twoTo63, int64Min, int64Min},
        {-twoTo63 - 4096, std::nullopt, std::nullopt},
        {1e300, std::nullopt, std::nullopt},
        {nan, std::nullopt, std::nullopt},
        {-infinity, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Numbers::truncatedInt64(c.value), c.truncated) << c.value;
        EXPECT_EQ(Numbers::roundedInt64(c.value), c.rounded) << c.value;
    }
}

TEST(Numbers, DecimalParsingAcceptsOnlySignAndDigits) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {
        {"42", 42},
        {"+42", 42},
        {"-42", -42},
        {"-0", 0},
        {"00012", 12},
        {"9223372036854775807", int64Max},
        {"-9223372036854775808", int64Min},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"12px", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"0x10", std::nullopt},
        {"ff", std::nullopt},
        {"\xd9\xa3", std::nullopt}, // ARABIC-INDIC DIGIT THREE is not a decimal digit here
    };
    for (const auto& c : cases)
        EXPECT_EQ(Numbers::parseDecimalInt64(c.text), c.value) << '"' << c.text << '"';
}

TEST(Numbers, HexadecimalParsingAcceptsSignAndHexDigits) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {
        {"ff", 255},
        {"FF", 255},
        {"+a", 10},
        {"-1", -1},
        {"7fffffffffffffff", int64Max},
        {"-8000000000000000", int64Min},
        {"8000000000000000", std::nullopt},
        {"-8000000000000001", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"0x10", std::nullopt},
        {"g", std::nullopt},
        {"1 ", std::nullopt},
        {"-+1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Numbers::parseHexInt64(c.text), c.value) << '"' << c.text << '"';
}

} // namespace

} // namespace velmo
