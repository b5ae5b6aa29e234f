#include "Base/Numbers.h"

#include <charconv>
#include <cmath>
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
    if (text.empty()) return std::nullopt;
    // from_chars takes no sign of its own here: the digits are read as unsigned magnitude so that
    // "+-1" and "--1" cannot slip through and the most negative value still fits.
    for (char c : text) {
        bool digit =
            (c >= '0' && c <= '9') || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit) return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    constexpr std::uint64_t maxPositive = static_cast<std::uint64_t>(INT64_MAX);
    if (negative) {
        if (magnitude > maxPositive + 1) return std::nullopt;
        if (magnitude == maxPositive + 1) return INT64_MIN;
        return -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maxPositive) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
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
