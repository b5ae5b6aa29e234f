#pragma once

// Number text and conversions in the C locale, whatever locale the process runs in, and double to
// integer conversions that are range-checked first (an out-of-range conversion is undefined in C++).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace Numbers {

// The decimal text of an integer ("-12").
std::string decimalText(std::int64_t value);
std::string decimalText(std::uint64_t value);

// The shortest decimal text that reads back as the same double ("2.5", "0.1", "1e+20", "-0").
// Not-a-number and the infinities give "nan", "inf" and "-inf".
std::string shortestText(double value);

// The decimal text of the integer `value` when it is integral and its magnitude is below
// `limit` (negative zero gives "0"); nothing otherwise. 1e15 keeps integers to 15 digits.
std::optional<std::string> integralText(double value, double limit = 1e15);

// The value with its fraction dropped (towards zero); nothing when that lies outside the signed
// 64-bit range or the value is not a number.
std::optional<std::int64_t> truncatedInt64(double value);

// The value rounded to the nearest integer, halves away from zero (2.5 gives 3, -2.5 gives -3);
// nothing when the result lies outside the signed 64-bit range or the value is not a number.
std::optional<std::int64_t> roundedInt64(double value);

// An optional "+" or "-" and then one or more decimal digits, nothing else; nothing when the text
// has another form or the value does not fit in 64 bits.
std::optional<std::int64_t> parseDecimalInt64(std::string_view text);

// An optional "+" or "-" and then one or more hexadecimal digits of either case (no "0x"); nothing
// when the text has another form or the value does not fit in 64 bits ("-8000000000000000" fits).
std::optional<std::int64_t> parseHexInt64(std::string_view text);

// One or more digits of `base` (2 to 36; letters of either case stand for the digits past 9) and
// nothing else, not even a sign; nothing when the text has another form or the value passes
// 2^64 - 1.
std::optional<std::uint64_t> parseMagnitude(std::string_view digits, int base);

// The magnitude with a sign, when the result fits in signed 64 bits (a negative magnitude of 2^63
// is the most negative value).
std::optional<std::int64_t> signedInt64(bool negative, std::uint64_t magnitude);

// A decimal number read in full as the nearest double: an optional "+" or "-", digits with an
// optional point and fraction (or a point and digits), then an optional exponent ("e" or "E", an
// optional sign, digits). Values beyond the range of doubles give an infinity or zero. Nothing for
// any other text: no blanks, no words such as "inf" or "nan", no hexadecimal form, no separator
// of the process locale.
std::optional<double> parseDecimalDouble(std::string_view text);

} // namespace Numbers

} // namespace velmo
