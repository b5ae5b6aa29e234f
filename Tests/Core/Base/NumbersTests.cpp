/*
 * Checks the conversions in Numbers between text, doubles and 64-bit integers, mostly with tables
 * of inputs and expected results. A refused input gives std::nullopt, and the tables place values
 * on both sides of each limit so that a wrapped or clamped integer would show. Decimal doubles
 * differ: a number too large or too small for a double is still read, as infinity or zero. The
 * last test changes the process locale and puts it back before it checks anything.
 */
#include "Base/Numbers.h"

#include <clocale>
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
// Doubles just below 2^63 are 1024 apart, so int64Max has no double of its own and this value is
// 2^63 - 1024.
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
        // For -0.0 the read-back would also accept "0", because the two zeros compare equal; the
        // text comparison above is what checks the sign.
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
    // The limit itself is excluded: with 1e15, the value 999999999999999 gets its digits and 1e15
    // gets nothing. It applies to the magnitude, so negative values follow the same rule. Negative
    // zero loses its sign here, unlike in shortestText.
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
    // Truncation drops the fraction towards zero and rounding takes halves away from zero, so -2.5
    // gives -2 and -3. The range is lopsided: -2^63 is int64Min and fits, while +2^63 does not.
    // Doubles just below -2^63 are 2048 apart, so the case past the lower end subtracts 4096;
    // subtracting 1 would round back to -2^63 and be accepted.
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
    // One optional sign, then at least one digit, and nothing before or after. Leading zeros are
    // allowed. The digits 9223372036854775808 fit only with a minus sign, so the range check has
    // to take the sign into account.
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
    // The text is a sign and a magnitude, not a bit pattern: "8000000000000000" is 2^63 and is
    // refused, and only "-8000000000000000" gives int64Min. A 0x prefix is refused because x is
    // not a hex digit.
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

TEST(Numbers, MagnitudesInABaseAreDigitsOnlyAndFitIn64Bits) {
    struct Case {
        const char* digits;
        int base;
        std::optional<std::uint64_t> value;
    };
    // The base decides which digits are valid: "777" in base 8 is 7*64 + 7*8 + 7 = 511, while "8"
    // is refused there. Signs are refused even before a value that would fit. The decimal pair
    // ending in 615 and 616 is 2^64 - 1 and 2^64, the last value that fits and the first that does
    // not.
    const Case cases[] = {
        {"1010", 2, 10},
        {"12", 2, std::nullopt},
        {"777", 8, 511},
        {"8", 8, std::nullopt},
        {"18446744073709551615", 10, std::numeric_limits<std::uint64_t>::max()},
        {"18446744073709551616", 10, std::nullopt},
        {"ffffffffffffffff", 16, std::numeric_limits<std::uint64_t>::max()},
        {"1FfFfFfFfFfFfFfFf", 16, std::nullopt},
        {"00", 10, 0},
        {"", 10, std::nullopt},
        {"+1", 10, std::nullopt},
        {"-1", 10, std::nullopt},
        {"0x1", 16, std::nullopt},
        {"1_0", 10, std::nullopt},
        {" 1", 10, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Numbers::parseMagnitude(c.digits, c.base), c.value)
            << '"' << c.digits << "\" base " << c.base;
    }
}

TEST(Numbers, SignedMagnitudesAreRangeChecked) {
    // Built as an unsigned value because 2^63 does not fit in a signed 64-bit integer.
    const std::uint64_t twoTo63Magnitude = std::uint64_t{1} << 63;
    EXPECT_EQ(Numbers::signedInt64(false, 0), 0);
    EXPECT_EQ(Numbers::signedInt64(true, 0), 0);
    EXPECT_EQ(Numbers::signedInt64(true, 5), -5);
    EXPECT_EQ(Numbers::signedInt64(false, twoTo63Magnitude - 1), int64Max);
    EXPECT_EQ(Numbers::signedInt64(false, twoTo63Magnitude), std::nullopt);
    // The one magnitude that is valid only when negative; negating it as a signed integer would
    // overflow.
    EXPECT_EQ(Numbers::signedInt64(true, twoTo63Magnitude), int64Min);
    EXPECT_EQ(Numbers::signedInt64(true, twoTo63Magnitude + 1), std::nullopt);
}

TEST(Numbers, DecimalDoublesAreReadInFull) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Digits are needed on at least one side of the point, and at least one after an exponent
    // letter, so "1." and ".5" pass but "." and "1e+" do not. The words inf and nan and
    // hexadecimal floats are refused, although strtod would take them.
    const Case cases[] = {
        {"1", 1.0},
        {"+1.5", 1.5},
        {"-2.5e3", -2500.0},
        {".5", 0.5},
        {"-.5", -0.5},
        {"1.", 1.0},
        {"1.e3", 1000.0},
        {"1E-2", 0.01},
        {"0.1", 0.1},
        {"00012.50", 12.5},
        {"1e400", infinity},
        {"-1e400", -infinity},
        {"1e-400", 0.0},
        {"4e-320", 4e-320}, // subnormal
        {"", std::nullopt},
        {"+", std::nullopt},
        {".", std::nullopt},
        {"-.", std::nullopt},
        {".e3", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"1,5", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"nan", std::nullopt},
        {"0x1p3", std::nullopt},
        {"1e5e5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Numbers::parseDecimalDouble(c.text), c.value) << '"' << c.text << '"';
    // A zero too small to hold keeps its sign.
    auto negativeZero = Numbers::parseDecimalDouble("-1e-400");
    ASSERT_TRUE(negativeZero);
    // -0.0 == 0.0 holds, so only signbit can tell that the minus sign survived.
    EXPECT_TRUE(*negativeZero == 0.0 && std::signbit(*negativeZero));
}

TEST(Numbers, DecimalDoublesIgnoreTheProcessLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied into a string because a later setlocale call may overwrite the text that the pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    // German writes the decimal separator as a comma, so a parser that followed the locale would
    // stop at the point in "1.5". A failed setlocale changes nothing, so the skip has nothing to
    // restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // Both paths: the usual one and the one for values out of range.
    const auto ordinary = Numbers::parseDecimalDouble("1.5");
    const auto huge = Numbers::parseDecimalDouble("1.5e400");
    // Restored ahead of the checks, so that they and the tests after this one run under the saved
    // locale.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(ordinary, 1.5);
    EXPECT_EQ(huge, infinity);
}

} // namespace

} // namespace velmo
