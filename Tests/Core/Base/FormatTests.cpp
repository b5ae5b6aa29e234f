/*
 * Feeds printf-like formats with typed arguments to the formatter and compares the text it builds.
 * Tables of cases go through one helper, which can also pass a formatting locale. Beyond ordinary
 * output they fix what happens when format and arguments disagree: a missing argument prints
 * nothing, one of the wrong type prints its own value, and a specifier that is not understood
 * stays as written. Width and precision are capped, so a format cannot demand unlimited output.
 */
#include "Base/Format.h"

#include <clocale>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace velmo {

namespace {

struct Case {
    std::string format;
    std::vector<FormatArg> args;
    std::string expected;
};

// Shows the format with each failure, since all rows fail at the same line. The default locale is
// the empty string.
void check(const std::vector<Case>& cases, std::string_view locale = "") {
    for (const auto& c : cases) {
        EXPECT_EQ(Format::format(c.format, c.args, locale), c.expected) << "format: " << c.format;
    }
}

const FormatArg text(const char* value) {
    return std::string(value);
}
// Passing through std::int64_t gives a plain literal such as 42 a definite signed 64-bit type
// before it becomes an argument.
const FormatArg integer(std::int64_t value) {
    return value;
}
// Needed for values above the signed range, such as 18446744073709551615.
const FormatArg unsignedInteger(std::uint64_t value) {
    return value;
}

} // namespace

TEST(Format, ObjectsIntegersAndPercent) {
    check({
        {"plain text", {}, "plain text"},
        {"", {text("unused")}, ""},
        {"%@ and %@", {text("a"), text("b")}, "a and b"},
        {"%d files", {integer(-42)}, "-42 files"},
        {"%i|%ld|%lld|%qd|%zd", {integer(1), integer(2), integer(3), integer(4), integer(5)}, "1|2|3|4|5"},
        {"%u %lu", {unsignedInteger(18446744073709551615ull), integer(7)}, "18446744073709551615 7"},
        {"%d", {integer(std::numeric_limits<std::int64_t>::min())}, "-9223372036854775808"},
        {"100%%", {}, "100%"},
        {"%%d", {integer(5)}, "%d"},
        {"%x %X %#x %o %#o",
         {integer(255), integer(255), integer(255), integer(8), integer(8)},
         "ff FF 0xff 10 010"},
        {"%c%C", {integer(0x41), integer(0xD55C)}, "A한"},
        {"%s", {text("c string")}, "c string"},
        {"텍스트 %@ 끝", {text("가")}, "텍스트 가 끝"},
    });
}

// Positions count from one. A position past the last argument prints nothing, even one with
// fourteen digits, while position 0 is not valid and leaves the text as written.
TEST(Format, PositionalArguments) {
    check({
        {"%2$@ %1$@", {text("world"), text("hello")}, "hello world"},
        {"%1$@ %1$@", {text("echo")}, "echo echo"},
        {"%2$d/%1$d", {integer(1), integer(2)}, "2/1"},
        {"%3$@", {text("a")}, ""},
        {"%0$@", {text("a")}, "%0$@"},
        {"%99999999999999$@", {text("a")}, ""},
        {"%2$.1f", {text("x"), 2.25}, "2.2"},
    });
}

// 2.25 and 0.125 are exact in binary, so they are true ties and round to the even digit, 2.2 and
// 0.12. Width counts visible characters, not bytes: "e" with its combining accent is one, so %4@
// adds three spaces. A precision on an integer cancels zero padding, and a negative star width
// aligns to the left.
TEST(Format, WidthFlagsAndPrecision) {
    check({
        {"[%5d]", {integer(42)}, "[   42]"},
        {"[%-5d]", {integer(42)}, "[42   ]"},
        {"[%05d]", {integer(-42)}, "[-0042]"},
        {"[%+d] [% d]", {integer(5), integer(5)}, "[+5] [ 5]"},
        {"[%.3d]", {integer(7)}, "[007]"},
        {"[%.0d]", {integer(0)}, "[]"},
        {"[%08.3d]", {integer(7)}, "[     007]"},
        {"[%.1f]", {2.25}, "[2.2]"},
        {"[%.2f]", {0.125}, "[0.12]"},
        {"[%f]", {1.5}, "[1.500000]"},
        {"[%8.2f]", {-3.14159}, "[   -3.14]"},
        {"[%08.2f]", {-3.14159}, "[-0003.14]"},
        {"[%.0f]", {100.0}, "[100]"},
        {"[%e]", {12345.678}, "[1.234568e+04]"},
        {"[%.4g] [%g] [%G]", {1.0 / 3, 1.5e12, 1e-10}, "[0.3333] [1.5e+12] [1E-10]"},
        {"[%a]", {1.0}, "[0x1p+0]"},
        {"[%f] [%F]",
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()},
         "[inf] [-INF]"},
        {"[%5@] [%-5@]", {text("ab"), text("ab")}, "[   ab] [ab   ]"},
        {"[%3@]", {text("한국어")}, "[한국어]"},
        {"[%4@]", {text("e\u0301")}, "[   e\u0301]"},
        {"[%*d]", {integer(4), integer(7)}, "[   7]"},
        {"[%-*d]", {integer(4), integer(7)}, "[7   ]"},
        {"[%*d]", {integer(-4), integer(7)}, "[7   ]"},
        {"[%.*f]", {integer(1), 2.25}, "[2.2]"},
        {"[%2$*1$d]", {integer(3), integer(9)}, "[  9]"},
    });
}

// A missing argument drops its width too, so "[%5d]" gives "[]", but text given to %5d is still
// padded. Under %d, 3.0 prints as 3 while 2.5 keeps its fraction. 0xD800 is a surrogate and no
// character, so %c falls back to the number 55296.
TEST(Format, MissingAndMismatchedArgumentsPrintWhatTheyCan) {
    check({
        {"a %@ b", {}, "a  b"},
        {"%d %d %d", {integer(1)}, "1  "},
        {"[%5d]", {}, "[]"},
        {"%d", {text("text")}, "text"},
        {"%5d|", {text("ab")}, "   ab|"},
        {"%@", {integer(-3)}, "-3"},
        {"%@", {unsignedInteger(7)}, "7"},
        {"%@ %@ %@", {2.5, 3.0, 1e20}, "2.5 3 1e+20"},
        {"%d", {3.0}, "3"},
        {"%d", {2.5}, "2.5"},
        {"%d", {1e300}, "1e+300"},
        {"%u", {integer(-1)}, "-1"},
        {"%f", {integer(2)}, "2.000000"},
        {"%f", {text("n/a")}, "n/a"},
        {"%c", {integer(0xD800)}, "55296"},
        {"%c", {text("xy")}, "xy"},
        {"%x", {integer(-1)}, "-1"},
    });
}

// %n is copied as text and writes to no argument. A star that meets text consumes it without
// setting a width, and a negative star precision counts as none, hence the six decimals of
// 1.500000.
TEST(Format, HostileFormatsNeverMisbehave) {
    check({
        {"%n", {integer(1)}, "%n"},
        {"%hhn%ln", {}, "%hhn%ln"},
        {"%p", {text("x")}, "%p"},
        {"trailing %", {}, "trailing %"},
        {"%", {text("x")}, "%"},
        {"%5", {}, "%5"},
        {"%1$", {text("x")}, "%1$"},
        {"%.", {}, "%."},
        {"%ll", {}, "%ll"},
        {"%s%s%s%s%s%s%s%s", {}, ""},
        {"%k %@", {text("v")}, "%k v"},
        {"%*d", {}, ""},
        {"%*d", {text("wide"), integer(3)}, "3"},
        {"%.*f", {integer(-5), 1.5}, "1.500000"},
        {"%\xED\x95\x9C", {text("x")}, "%\xED\x95\x9C"},
    });
    // Huge widths and precisions are bounded instead of allocating gigabytes.
    EXPECT_EQ(Format::format("%99999999d", {integer(1)}).size(), 1024u);
    EXPECT_EQ(Format::format("%*d", {integer(std::numeric_limits<std::int64_t>::max()), integer(1)}).size(),
              1024u);
    // The smallest 64-bit value has no positive counterpart, so the width cannot be found by
    // simply negating it.
    EXPECT_EQ(Format::format("%*d", {integer(std::numeric_limits<std::int64_t>::min()), integer(1)}).size(),
              1024u);
    // The 2 stands for "1" and the decimal point, followed by 1024 decimals. Below, 1e308 has 309
    // digits before its point.
    EXPECT_EQ(Format::format("%.99999999f", {1.0}).size(), 2u + 1024u);
    EXPECT_LE(Format::format("%.99999999f", {1e308}).size(), 309u + 1u + 1024u);
    EXPECT_EQ(Format::format("%.99999999d", {integer(1)}).size(), 1024u);
}

TEST(Format, DigitsStayAsciiWhateverTheProcessLocale) {
    // The process locale must not leak into numbers (a German C library would write "1,5").
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string that the pointer refers to.
    std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    std::string formatted = Format::format("%.1f %d %@", {1.5, integer(1234567), 2.5});
    // Restored before the comparison, so tests that run afterwards see the locale they started
    // with.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(formatted, "1.5 1234567 2.5");
}

TEST(Format, FormattingLocaleChoosesOnlyTheDecimalSeparator) {
    // The formatting locale chooses the decimal separator of floating specifiers, never the digits
    // or a grouping; %@ and the integer specifiers are unaffected.
    check({{"%.1f %d %@", {1.5, integer(1234567), 2.5}, "1,5 1234567 2.5"}}, "de_DE");
    // The language decides and not the region: Korean keeps the point, although Germany would use
    // a comma.
    check({{"%.1f", {1.5}, "1.5"}}, "ko_DE");
    check({{"%.2f %d", {0.25, integer(12)}, "0.25 12"}}, "ar");
}

} // namespace velmo
