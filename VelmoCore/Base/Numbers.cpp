#include "Base/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <system_error>

namespace velmo {

namespace Numbers {

namespace {

// 2^63: the first double above the signed 64-bit range. Every double below it and at or above
// -2^63 converts exactly once integral.
constexpr double twoTo63 = 9223372036854775808.0;

std::optional<std::int64_t> integralToInt64(double integral) {
    if (!(integral >= -twoTo63 && integral < twoTo63)) return std::nullopt; // NaN fails both
    return static_cast<std::int64_t>(integral);
}

std::optional<std::int64_t> parseInt64(std::string_view text, int base) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The digits are read as an unsigned magnitude, which takes no sign of its own: "+-1" and
    // "--1" cannot slip through, and the most negative value still fits.
    auto magnitude = parseMagnitude(text, base);
    return magnitude ? signedInt64(negative, *magnitude) : std::nullopt;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether the text has the form parseDecimalDouble accepts.
bool isDecimalNumber(std::string_view text) {
    std::size_t i = 0;
    auto skipDigits = [&] {
        std::size_t start = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = skipDigits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        digits += skipDigits();
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (skipDigits() == 0) return false;
    }
    return i == text.size();
}

// The C locale, for the rare decimal text that from_chars reports out of range.
locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

std::string shortestText(double value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::optional<std::string> integralText(double value, double limit) {
    if (!std::isfinite(value) || std::trunc(value) != value || !(std::fabs(value) < limit))
        return std::nullopt;
    auto integer = integralToInt64(value);
    if (!integer) return std::nullopt;
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, *integer);
    return std::string(buffer, result.ptr);
}

std::optional<std::int64_t> truncatedInt64(double value) {
    if (std::isnan(value)) return std::nullopt;
    return integralToInt64(std::trunc(value));
}

std::optional<std::int64_t> roundedInt64(double value) {
    if (std::isnan(value)) return std::nullopt;
    return integralToInt64(std::round(value));
}

std::optional<std::int64_t> parseDecimalInt64(std::string_view text) {
    return parseInt64(text, 10);
}

std::optional<std::int64_t> parseHexInt64(std::string_view text) {
    return parseInt64(text, 16);
}

std::optional<std::uint64_t> parseMagnitude(std::string_view digits, int base) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> signedInt64(bool negative, std::uint64_t magnitude) {
    constexpr std::uint64_t maxPositive = static_cast<std::uint64_t>(INT64_MAX);
    if (negative) {
        if (magnitude > maxPositive + 1) return std::nullopt;
        if (magnitude == maxPositive + 1) return INT64_MIN;
        return -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maxPositive) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

std::optional<double> parseDecimalDouble(std::string_view text) {
    if (!isDecimalNumber(text)) return std::nullopt;
    // from_chars takes a "-" but no "+".
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size()) return value;
    if (error != std::errc::result_out_of_range) return std::nullopt;
    // Out of range: from_chars leaves the value alone, strtod gives the infinity or the zero (or
    // the nearest subnormal) that the text stands for.
    const std::string terminated(text);
    return strtod_l(terminated.c_str(), nullptr, cLocale());
}

std::string decimalText(std::int64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string decimalText(std::uint64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace Numbers

} // namespace velmo
