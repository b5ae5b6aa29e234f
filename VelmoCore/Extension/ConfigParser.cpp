#include "Extension/ConfigParser.h"

#include "Base/Numbers.h"
#include "Base/Text.h"
#include "Extension/AnyValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <nlohmann/json.hpp>
#include <plist/plist.h>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include <yaml.h>

namespace velmo {

std::optional<ConfigFormat> configFormatFromRaw(std::string_view raw) {
    if (raw == "yaml") return ConfigFormat::yaml;
    if (raw == "json") return ConfigFormat::json;
    if (raw == "plist") return ConfigFormat::plist;
    return std::nullopt;
}

std::string_view rawValue(ConfigFormat format) {
    switch (format) {
    case ConfigFormat::yaml:
        return "yaml";
    case ConfigFormat::json:
        return "json";
    case ConfigFormat::plist:
        return "plist";
    }
    return "yaml";
}

namespace {

using ConfigParser::maxExpandedNodes;
using ConfigParser::maxExpandedTextBytes;
using ConfigParser::maxNestingDepth;

// Key texts compare by canonical equivalence: the NFC form is the comparable spelling.
std::string comparableKey(std::string text) {
    return Text::isASCII(text) ? text : Text::nfc(text);
}

// --- Dates and binary data, as printed in place of values that have no configuration kind -----

// Days since 1970-01-01 of a proleptic Gregorian date, and back (Howard Hinnant's algorithms).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2);
}

// A point in time printed the way the platform prints dates: "2024-01-31 10:00:00 +0000" (UTC,
// whole seconds).
std::string dateDescription(std::int64_t unixSeconds) {
    std::int64_t days = unixSeconds / 86400;
    std::int64_t seconds = unixSeconds % 86400;
    if (seconds < 0) {
        seconds += 86400;
        days -= 1;
    }
    std::int64_t year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u %02d:%02d:%02d +0000",
                  static_cast<long long>(year), month, day, static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return buffer;
}

std::string dataDescription(std::uint64_t byteCount) {
    return Numbers::decimalText(byteCount) + " bytes";
}

// --- Numbers ------------------------------------------------------------------------------------

// The C locale, for the rare decimal text that from_chars reports out of range.
locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// A decimal floating-point text (optional sign, digits, point, exponent) read in full as the
// nearest double; values beyond the range of doubles become infinities or zero, as the platform
// reads them. Nothing when the text is not entirely such a number.
std::optional<double> readDouble(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) return std::nullopt;
    }
    if (digits.empty()) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (end != digits.data() + digits.size()) return std::nullopt;
    if (error == std::errc()) return value;
    if (error != std::errc::result_out_of_range) return std::nullopt;
    std::string terminated(digits);
    return strtod_l(terminated.c_str(), nullptr, cLocale());
}

// A magnitude in base `base` with overflow detection; digits must all be valid.
std::optional<std::uint64_t> readMagnitude(std::string_view digits, int base) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> signedValue(bool negative, std::uint64_t magnitude) {
    constexpr std::uint64_t maxPositive =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > maxPositive + 1) return std::nullopt;
        if (magnitude == maxPositive + 1) return std::numeric_limits<std::int64_t>::min();
        return -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maxPositive) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

bool allDigits(std::string_view text, char last = '9') {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [last](char c) { return c >= '0' && c <= last; });
}

bool allHexDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// --- Typing of plain scalars ----------------------------------------------------------------------
//
// Exact matchers for the anchored patterns of the typing table, tried in this order:
//   flag     ^(?:true|True|TRUE|false|False|FALSE)$
//   integer  ^(?:[-+]?(?:0|[1-9][0-9]*)|0o[0-7]+|0x[0-9a-fA-F]+)$
//   floating ^(?:[-+]?(?:\.[0-9]+|(?:0|[1-9][0-9]*)(?:\.[0-9]*)?)(?:[eE][-+]?[0-9]+)?
//              |[-+]?\.(?:inf|Inf|INF)|\.(?:nan|NaN|NAN))$
//   merge    ^(?:<<)$
//   null     ^(?:~|null|Null|NULL|)$
//   value    ^(?:=)$
// They hold no state, so every parse on every thread shares them.

std::optional<bool> plainFlag(std::string_view s) {
    if (s == "true" || s == "True" || s == "TRUE") return true;
    if (s == "false" || s == "False" || s == "FALSE") return false;
    return std::nullopt;
}

bool matchesPlainInteger(std::string_view s) {
    if (s.size() > 2 && s[0] == '0' && s[1] == 'o') return allDigits(s.substr(2), '7');
    if (s.size() > 2 && s[0] == '0' && s[1] == 'x') return allHexDigits(s.substr(2));
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    if (s == "0") return true;
    return !s.empty() && s[0] != '0' && allDigits(s);
}

bool isInfinityWord(std::string_view s) {
    return s == ".inf" || s == ".Inf" || s == ".INF";
}
bool isNaNWord(std::string_view s) {
    return s == ".nan" || s == ".NaN" || s == ".NAN";
}

bool matchesPlainFloat(std::string_view s) {
    if (isNaNWord(s)) return true;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    if (isInfinityWord(s.substr(i))) return true;
    auto digitsFrom = [&](std::size_t from) {
        std::size_t j = from;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9')
            ++j;
        return j;
    };
    if (i < s.size() && s[i] == '.') {
        std::size_t end = digitsFrom(i + 1);
        if (end == i + 1) return false;
        i = end;
    } else if (i < s.size() && s[i] == '0') {
        ++i;
        if (i < s.size() && s[i] == '.') i = digitsFrom(i + 1);
    } else if (i < s.size() && s[i] >= '1' && s[i] <= '9') {
        i = digitsFrom(i);
        if (i < s.size() && s[i] == '.') i = digitsFrom(i + 1);
    } else {
        return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        std::size_t end = digitsFrom(i);
        if (end == i) return false;
        i = end;
    }
    return i == s.size();
}

bool matchesPlainNull(std::string_view s) {
    return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

// An integer of the plain-scalar pattern, when it fits in 64 bits.
std::optional<std::int64_t> plainIntegerValue(std::string_view s) {
    if (s.size() > 2 && s[0] == '0' && s[1] == 'o') {
        auto magnitude = readMagnitude(s.substr(2), 8);
        return magnitude ? signedValue(false, *magnitude) : std::nullopt;
    }
    if (s.size() > 2 && s[0] == '0' && s[1] == 'x') {
        auto magnitude = readMagnitude(s.substr(2), 16);
        return magnitude ? signedValue(false, *magnitude) : std::nullopt;
    }
    bool negative = s[0] == '-';
    if (s[0] == '-' || s[0] == '+') s.remove_prefix(1);
    auto magnitude = readMagnitude(s, 10);
    return magnitude ? signedValue(negative, *magnitude) : std::nullopt;
}

double plainFloatValue(std::string_view s) {
    if (isNaNWord(s)) return std::numeric_limits<double>::quiet_NaN();
    bool negative = !s.empty() && s[0] == '-';
    std::string_view rest = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? s.substr(1) : s;
    if (isInfinityWord(rest)) return negative ? -HUGE_VAL : HUGE_VAL;
    return readDouble(s).value_or(0.0); // the pattern guarantees a readable number
}

// --- Explicitly tagged scalars --------------------------------------------------------------------

constexpr std::string_view tagPrefix = "tag:yaml.org,2002:";

std::string withoutUnderscores(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c != '_') result += c;
    }
    return result;
}

// Splits "a:b:c" into its parts; the base-60 ("sexagesimal") forms of tagged numbers.
std::vector<std::string_view> colonParts(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ':') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool isSexagesimalDigitGroup(std::string_view part) {
    return !part.empty() && part.size() <= 2 && allDigits(part) && (part.size() == 1 || part[0] <= '5');
}

// !!int: decimal, 0b binary, 0o and leading-0 octal, 0x hexadecimal and base 60, each with an
// optional sign and underscores anywhere.
std::optional<std::int64_t> taggedInteger(std::string_view written) {
    std::string text = withoutUnderscores(written);
    std::string_view s = text;
    bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::optional<std::uint64_t> magnitude;
    if (s.size() > 2 && s[0] == '0' && s[1] == 'b') {
        if (!allDigits(s.substr(2), '1')) return std::nullopt;
        magnitude = readMagnitude(s.substr(2), 2);
    } else if (s.size() > 2 && s[0] == '0' && s[1] == 'x') {
        if (!allHexDigits(s.substr(2))) return std::nullopt;
        magnitude = readMagnitude(s.substr(2), 16);
    } else if (s.size() > 2 && s[0] == '0' && s[1] == 'o') {
        if (!allDigits(s.substr(2), '7')) return std::nullopt;
        magnitude = readMagnitude(s.substr(2), 8);
    } else if (s.find(':') != std::string_view::npos) {
        auto parts = colonParts(s);
        if (!allDigits(parts[0]) || parts[0][0] == '0') return std::nullopt;
        magnitude = readMagnitude(parts[0], 10);
        for (std::size_t i = 1; i < parts.size() && magnitude; ++i) {
            if (!isSexagesimalDigitGroup(parts[i])) return std::nullopt;
            std::uint64_t group = *readMagnitude(parts[i], 10);
            if (*magnitude > (std::numeric_limits<std::uint64_t>::max() - group) / 60) return std::nullopt;
            magnitude = *magnitude * 60 + group;
        }
    } else if (s.size() > 1 && s[0] == '0') {
        if (!allDigits(s.substr(1), '7')) return std::nullopt;
        magnitude = readMagnitude(s.substr(1), 8);
    } else {
        if (!allDigits(s)) return std::nullopt;
        magnitude = readMagnitude(s, 10);
    }
    return magnitude ? signedValue(negative, *magnitude) : std::nullopt;
}

// !!float: a decimal number, the infinity and not-a-number words, and base 60 with a fraction,
// with underscores anywhere.
std::optional<double> taggedFloat(std::string_view written) {
    std::string text = withoutUnderscores(written);
    std::string_view s = text;
    if (isNaNWord(s)) return std::numeric_limits<double>::quiet_NaN();
    bool negative = !s.empty() && s[0] == '-';
    std::string_view unsignedText = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? s.substr(1) : s;
    if (isInfinityWord(unsignedText)) return negative ? -HUGE_VAL : HUGE_VAL;
    if (unsignedText.find(':') != std::string_view::npos) {
        auto parts = colonParts(unsignedText);
        if (!allDigits(parts[0])) return std::nullopt;
        double value = *readDouble(parts[0]);
        for (std::size_t i = 1; i < parts.size(); ++i) {
            std::string_view part = parts[i];
            std::string_view fraction;
            if (i + 1 == parts.size()) {
                std::size_t point = part.find('.');
                if (point != std::string_view::npos) {
                    fraction = part.substr(point);
                    if (fraction.size() > 1 && !allDigits(fraction.substr(1))) return std::nullopt;
                    part = part.substr(0, point);
                }
            }
            if (!isSexagesimalDigitGroup(part)) return std::nullopt;
            value = value * 60 + *readDouble(part);
            if (fraction.size() > 1) value += *readDouble(std::string("0") + std::string(fraction));
        }
        return negative ? -value : value;
    }
    // Only decimal notation: from_chars would also take words such as "inf".
    if (unsignedText.empty() || !std::all_of(unsignedText.begin(), unsignedText.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
        })) {
        return std::nullopt;
    }
    return readDouble(s);
}

std::optional<bool> taggedBool(std::string_view s) {
    auto is = [s](std::string_view word) {
        return s.size() == word.size() && std::equal(s.begin(), s.end(), word.begin(), [](char a, char b) {
                   return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
               });
    };
    if (is("true") || is("yes") || is("on")) return true;
    if (is("false") || is("no") || is("off")) return false;
    return std::nullopt;
}

// !!binary: base 64, line breaks and blanks ignored; the number of bytes it holds.
std::optional<std::uint64_t> base64ByteCount(std::string_view text) {
    std::uint64_t symbols = 0, padding = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        bool symbol = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '+' || c == '/';
        if (c == '=') {
            ++padding;
        } else if (!symbol || padding > 0) {
            return std::nullopt;
        } else {
            ++symbols;
        }
    }
    std::uint64_t total = symbols + padding;
    if (padding > 2 || total % 4 != 0) return std::nullopt;
    return total / 4 * 3 - padding;
}

// !!timestamp: "2001-12-14", or a date and time with an optional fraction and zone, as seconds
// since 1970 (UTC).
std::optional<std::int64_t> timestampSeconds(std::string_view s) {
    std::size_t i = 0;
    auto number = [&](std::size_t minDigits, std::size_t maxDigits) -> std::optional<int> {
        std::size_t start = i;
        while (i < s.size() && i - start < maxDigits && s[i] >= '0' && s[i] <= '9')
            ++i;
        if (i - start < minDigits) return std::nullopt;
        int value = 0;
        for (std::size_t j = start; j < i; ++j)
            value = value * 10 + (s[j] - '0');
        return value;
    };
    auto expect = [&](char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    auto year = number(4, 4);
    if (!year || !expect('-')) return std::nullopt;
    std::size_t monthStart = i;
    auto month = number(1, 2);
    if (!month || !expect('-')) return std::nullopt;
    std::size_t dayStart = i;
    auto day = number(1, 2);
    if (!day) return std::nullopt;
    bool dateOnly = i == s.size();
    if (dateOnly && (i - dayStart != 2 || dayStart - monthStart != 3)) return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    std::int64_t seconds =
        daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day)) * 86400;
    if (dateOnly) return seconds;
    if (i < s.size() && (s[i] == 'T' || s[i] == 't')) {
        ++i;
    } else {
        std::size_t blanks = i;
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        if (i == blanks) return std::nullopt;
    }
    auto hour = number(1, 2);
    if (!hour || !expect(':')) return std::nullopt;
    auto minute = number(2, 2);
    if (!minute || !expect(':')) return std::nullopt;
    auto second = number(2, 2);
    if (!second || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
    if (expect('.')) {
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
    }
    seconds += *hour * 3600 + *minute * 60 + *second;
    std::size_t beforeZone = i;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    if (i < s.size() && s[i] == 'Z') {
        ++i;
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        int sign = s[i] == '-' ? -1 : 1;
        ++i;
        auto zoneHours = number(1, 2);
        if (!zoneHours) return std::nullopt;
        int zoneMinutes = 0;
        if (expect(':')) {
            auto minutes = number(2, 2);
            if (!minutes) return std::nullopt;
            zoneMinutes = *minutes;
        }
        seconds -= sign * (*zoneHours * 3600 + zoneMinutes * 60);
    } else if (i != beforeZone) {
        return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    return seconds;
}

// The value of a scalar with an explicit tag. A tag of the YAML standard decides the type; when
// the text cannot be read as that type, and for any other tag, the scalar stays text.
AnyValue taggedScalar(std::string text, std::string_view tag) {
    if (tag.substr(0, tagPrefix.size()) != tagPrefix) return AnyValue::text(std::move(text));
    std::string_view name = tag.substr(tagPrefix.size());
    if (name == "int") {
        if (auto value = taggedInteger(text)) return AnyValue::integer(*value);
    } else if (name == "float") {
        if (auto value = taggedFloat(text)) return AnyValue::floating(*value);
    } else if (name == "bool") {
        if (auto value = taggedBool(text)) return AnyValue::flag(*value);
    } else if (name == "null") {
        if (matchesPlainNull(text)) return AnyValue::null();
    } else if (name == "binary") {
        if (auto count = base64ByteCount(text)) return AnyValue::other(dataDescription(*count));
    } else if (name == "timestamp") {
        if (auto seconds = timestampSeconds(text)) return AnyValue::other(dateDescription(*seconds));
    }
    return AnyValue::text(std::move(text));
}

AnyValue plainScalar(std::string text) {
    if (auto flag = plainFlag(text)) return AnyValue::flag(*flag);
    if (matchesPlainInteger(text)) {
        // Too large for 64 bits: kept as written.
        if (auto value = plainIntegerValue(text)) return AnyValue::integer(*value);
        return AnyValue::text(std::move(text));
    }
    if (matchesPlainFloat(text)) return AnyValue::floating(plainFloatValue(text));
    // "<<" is only special as a mapping key and "=" is an ordinary text; both are text here.
    if (text != "<<" && matchesPlainNull(text)) return AnyValue::null();
    return AnyValue::text(std::move(text));
}

// --- YAML composer --------------------------------------------------------------------------------
//
// libyaml delivers events; this composer builds the value tree from them. An alias stands for a
// copy of the node its anchor named, so a few lines of aliases to aliases can name an enormous
// tree: the copies are counted and refused beyond `maxExpandedNodes` nodes or
// `maxExpandedTextBytes` text bytes more than the document's own size, before they are made, and
// nesting (aliases included) beyond `maxNestingDepth`. An alias inside the node its own anchor
// names would be an endless tree and is refused.

struct Composed {
    AnyValue value;
    std::size_t nodes = 0;                 // nodes in the tree, alias copies included
    std::size_t bytes = 0;                 // bytes of its scalars' texts, alias copies included
    std::size_t height = 0;                // 0 for a scalar, 1 + the tallest child for a collection
    std::optional<std::string> scalarText; // a scalar's text as written, for use as a key
    bool isMergeKey = false;
};

class YAMLComposer {
public:
    explicit YAMLComposer(std::string_view text) : byteLimit_(text.size() + maxExpandedTextBytes) {
        ready_ = yaml_parser_initialize(&parser_) != 0;
        if (ready_) {
            yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
            yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()),
                                         text.size());
        }
    }
    ~YAMLComposer() {
        if (hasEvent_) yaml_event_delete(&event_);
        if (ready_) yaml_parser_delete(&parser_);
    }
    YAMLComposer(const YAMLComposer&) = delete;
    YAMLComposer& operator=(const YAMLComposer&) = delete;

    // The one document of the stream (null for an empty stream), or false with `failure` set.
    bool compose(AnyValue& result) {
        if (!ready_) return fail("out of memory");
        if (!advance()) return false; // stream start
        if (!advance()) return false;
        if (event_.type == YAML_STREAM_END_EVENT) {
            result = AnyValue::null();
            return true;
        }
        if (!advance()) return false; // past the document start
        Composed root;
        if (!composeNode(root, false)) return false;
        if (!advance()) return false; // document end
        if (!advance()) return false;
        if (event_.type == YAML_DOCUMENT_START_EVENT) {
            return failAt("expected a single document in the stream, but found another document",
                          event_.start_mark);
        }
        result = std::move(root.value);
        return true;
    }

    std::string failure;

private:
    struct Anchor {
        Composed node;
    };

    bool fail(std::string description) {
        failure = std::move(description);
        return false;
    }

    static std::string position(const yaml_mark_t& mark) {
        return "line " + Numbers::decimalText(mark.line + 1) + ", column " +
               Numbers::decimalText(mark.column + 1);
    }

    bool failAt(const std::string& problem, const yaml_mark_t& mark) {
        return fail(problem + " at " + position(mark));
    }

    bool advance() {
        if (hasEvent_) {
            yaml_event_delete(&event_);
            hasEvent_ = false;
        }
        if (!yaml_parser_parse(&parser_, &event_)) return fail(libraryFailure());
        hasEvent_ = true;
        return true;
    }

    std::string libraryFailure() const {
        std::string problem = parser_.problem ? parser_.problem : "unknown problem";
        switch (parser_.error) {
        case YAML_MEMORY_ERROR:
            return "out of memory";
        case YAML_READER_ERROR: {
            std::string text = problem + " at byte " + Numbers::decimalText(parser_.problem_offset);
            if (parser_.problem_value != -1) {
                char value[16];
                std::snprintf(value, sizeof value, " (#x%X)", static_cast<unsigned>(parser_.problem_value));
                text += value;
            }
            return text;
        }
        default:
            break;
        }
        std::string text;
        if (parser_.context)
            text = std::string(parser_.context) + " at " + position(parser_.context_mark) + ": ";
        return text + problem + " at " + position(parser_.problem_mark);
    }

    static std::optional<std::string> anchorOf(const unsigned char* anchor) {
        if (!anchor) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(anchor));
    }

    void openAnchor(const std::optional<std::string>& anchor) {
        if (anchor) ++openAnchors_[*anchor];
    }

    // Keeps a copy of an anchored node for its aliases. The copy is charged to the budget like
    // an expanded alias: otherwise nested anchors alone could copy a large node many times over.
    bool closeAnchor(const std::optional<std::string>& anchor, const Composed& node,
                     const yaml_mark_t& mark) {
        if (!anchor) return true;
        auto open = openAnchors_.find(*anchor);
        if (open != openAnchors_.end() && --open->second == 0) openAnchors_.erase(open);
        if (!withinBudget(node.nodes, node.bytes, mark)) return false;
        anchorNodes_ += node.nodes;
        anchorBytes_ += node.bytes;
        anchors_[*anchor] = Anchor{node};
        return true;
    }

    // Whether this many more nodes and text bytes still fit the budget, which counts the tree
    // (aliases expanded) and the copies kept for anchors.
    bool withinBudget(std::size_t nodes, std::size_t bytes, const yaml_mark_t& mark) {
        if (nodes > maxExpandedNodes - nodes_ - anchorNodes_) {
            return failAt("the document expands to more than " + Numbers::decimalText(maxExpandedNodes) +
                              " nodes",
                          mark);
        }
        if (bytes > byteLimit_ - bytes_ - anchorBytes_) {
            return failAt("the document expands to too much text", mark);
        }
        return true;
    }

    bool countNode(const yaml_mark_t& mark, std::size_t textBytes = 0) {
        if (!withinBudget(1, textBytes, mark)) return false;
        nodes_ += 1;
        bytes_ += textBytes;
        return true;
    }

    // Composes the node whose first event is current; on return its last event is current.
    bool composeNode(Composed& out, bool asKey) {
        switch (event_.type) {
        case YAML_ALIAS_EVENT:
            return composeAlias(out);
        case YAML_SCALAR_EVENT:
            return composeScalar(out, asKey);
        case YAML_SEQUENCE_START_EVENT:
            return composeSequence(out);
        case YAML_MAPPING_START_EVENT:
            return composeMapping(out);
        default:
            return failAt("unexpected event in a node", event_.start_mark);
        }
    }

    bool composeAlias(Composed& out) {
        std::string name(reinterpret_cast<const char*>(event_.data.alias.anchor));
        if (openAnchors_.count(name)) {
            return failAt("found alias \"" + name + "\" inside the node that its anchor names",
                          event_.start_mark);
        }
        auto found = anchors_.find(name);
        if (found == anchors_.end())
            return failAt("found undefined alias \"" + name + "\"", event_.start_mark);
        const Composed& anchored = found->second.node;
        if (!withinBudget(anchored.nodes, anchored.bytes, event_.start_mark)) return false;
        if (depth_ + anchored.height > maxNestingDepth) {
            return failAt("the document nests deeper than " + Numbers::decimalText(maxNestingDepth) +
                              " levels",
                          event_.start_mark);
        }
        nodes_ += anchored.nodes;
        bytes_ += anchored.bytes;
        out = anchored;
        return true;
    }

    bool composeScalar(Composed& out, bool asKey) {
        const auto& scalar = event_.data.scalar;
        if (!countNode(event_.start_mark, scalar.length)) return false;
        std::string text(reinterpret_cast<const char*>(scalar.value), scalar.length);
        std::string_view tag = scalar.tag ? reinterpret_cast<const char*>(scalar.tag) : "";
        bool plain = !scalar.tag && scalar.style == YAML_PLAIN_SCALAR_STYLE;
        auto anchor = anchorOf(scalar.anchor);
        out.nodes = 1;
        out.bytes = scalar.length;
        out.height = 0;
        out.isMergeKey = (plain && text == "<<") || tag == "tag:yaml.org,2002:merge";
        if (asKey && !anchor) {
            // A key is used only as its text: no typing needed.
            out.scalarText = std::move(text);
            return true;
        }
        if (asKey || anchor) out.scalarText = text;
        if (plain) {
            out.value = plainScalar(std::move(text));
        } else if (scalar.tag) {
            out.value = taggedScalar(std::move(text), tag);
        } else {
            out.value = AnyValue::text(std::move(text));
        }
        return closeAnchor(anchor, out, event_.start_mark);
    }

    bool enterCollection(const yaml_mark_t& mark) {
        if (!countNode(mark)) return false;
        if (depth_ + 1 > maxNestingDepth) {
            return failAt(
                "the document nests deeper than " + Numbers::decimalText(maxNestingDepth) + " levels", mark);
        }
        ++depth_;
        return true;
    }

    bool composeSequence(Composed& out) {
        yaml_mark_t mark = event_.start_mark;
        auto anchor = anchorOf(event_.data.sequence_start.anchor);
        std::string tag = event_.data.sequence_start.tag
                              ? reinterpret_cast<const char*>(event_.data.sequence_start.tag)
                              : "";
        std::size_t nodesBefore = nodes_;
        std::size_t bytesBefore = bytes_;
        if (!enterCollection(mark)) return false;
        openAnchor(anchor);
        AnyValue::List elements;
        std::size_t height = 1;
        while (true) {
            if (!advance()) return false;
            if (event_.type == YAML_SEQUENCE_END_EVENT) break;
            Composed element;
            if (!composeNode(element, false)) return false;
            height = std::max(height, element.height + 1);
            elements.push_back(std::move(element.value));
        }
        --depth_;
        out.value = AnyValue::list(std::move(elements));
        // Ordered maps and pairs have no configuration kind: they are kept as their printed form.
        if (tag == "tag:yaml.org,2002:omap" || tag == "tag:yaml.org,2002:pairs") {
            out.value = AnyValue::other(out.value.description());
        }
        out.nodes = nodes_ - nodesBefore;
        out.bytes = bytes_ - bytesBefore;
        out.height = height;
        return closeAnchor(anchor, out, mark);
    }

    bool composeMapping(Composed& out) {
        yaml_mark_t mark = event_.start_mark;
        auto anchor = anchorOf(event_.data.mapping_start.anchor);
        std::string tag =
            event_.data.mapping_start.tag ? reinterpret_cast<const char*>(event_.data.mapping_start.tag) : "";
        std::size_t nodesBefore = nodes_;
        std::size_t bytesBefore = bytes_;
        if (!enterCollection(mark)) return false;
        openAnchor(anchor);
        AnyValue::Map entries;
        std::vector<yaml_mark_t> keyMarks;
        std::vector<AnyValue> merges;
        std::vector<bool> isMergeEntry;
        std::size_t height = 1;
        while (true) {
            if (!advance()) return false;
            if (event_.type == YAML_MAPPING_END_EVENT) break;
            yaml_mark_t keyMark = event_.start_mark;
            Composed key;
            if (!composeNode(key, true)) return false;
            if (!advance()) return false;
            Composed value;
            if (!composeNode(value, false)) return false;
            height = std::max({height, key.height + 1, value.height + 1});
            std::string keyText = key.scalarText ? std::move(*key.scalarText) : key.value.description();
            // A merge key takes part in the duplicate check like any key, then leaves the mapping.
            isMergeEntry.push_back(key.isMergeKey);
            if (key.isMergeKey) {
                merges.push_back(std::move(value.value));
                value.value = AnyValue::null();
            }
            entries.push_back({AnyValue::text(std::move(keyText)), std::move(value.value)});
            keyMarks.push_back(keyMark);
        }
        --depth_;
        if (!checkDuplicateKeys(entries, keyMarks)) return false;
        if (!merges.empty()) applyMerges(entries, isMergeEntry, merges);
        out.value = AnyValue::map(std::move(entries));
        if (tag == "tag:yaml.org,2002:set") {
            // A set has no configuration kind: it is kept as its printed form.
            AnyValue::List members;
            for (const auto& entry : *out.value.mapPayload())
                members.push_back(entry.key);
            out.value = AnyValue::other(AnyValue::list(std::move(members)).description());
        }
        out.nodes = nodes_ - nodesBefore;
        out.bytes = bytes_ - bytesBefore;
        out.height = height;
        return closeAnchor(anchor, out, mark);
    }

    // Keys compare as texts, as written: "Title" and "title" are different keys here (they meet
    // only later, as one canonical key).
    bool checkDuplicateKeys(const AnyValue::Map& entries, const std::vector<yaml_mark_t>& marks) {
        if (entries.size() < 2) return true;
        // Comparable forms: the text itself when ASCII, else its NFC form (kept in `normalized`,
        // reserved up front so the views stay valid).
        std::vector<std::string> normalized;
        normalized.reserve(entries.size());
        std::vector<std::string_view> texts;
        texts.reserve(entries.size());
        for (const auto& entry : entries) {
            const std::string& text = *entry.key.textPayload();
            if (Text::isASCII(text)) {
                texts.push_back(text);
            } else {
                normalized.push_back(Text::nfc(text));
                texts.push_back(normalized.back());
            }
        }
        std::optional<std::size_t> duplicate; // the first entry that repeats an earlier key
        if (entries.size() <= 16) {
            for (std::size_t i = 1; i < texts.size() && !duplicate; ++i) {
                for (std::size_t j = 0; j < i; ++j) {
                    if (texts[i] == texts[j]) {
                        duplicate = i;
                        break;
                    }
                }
            }
        } else {
            std::vector<std::size_t> order(entries.size());
            for (std::size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                int byText = texts[a].compare(texts[b]);
                return byText != 0 ? byText < 0 : a < b;
            });
            for (std::size_t i = 1; i < order.size(); ++i) {
                if (texts[order[i]] == texts[order[i - 1]] && (!duplicate || order[i] < *duplicate))
                    duplicate = order[i];
            }
        }
        if (!duplicate) return true;
        // A long key is shortened: the message is shown to people.
        const std::string& key = *entries[*duplicate].key.textPayload();
        std::string shown = Text::graphemeCount(key) > 60 ? Text::graphemePrefix(key, 60) + "…" : key;
        return failAt("found duplicate key \"" + shown + "\"", marks[*duplicate]);
    }

    // Adds the entries of the merged mappings that the mapping does not write itself: its own
    // entries win, and among the mappings of a merged sequence an earlier one wins over a later
    // one. A merge value that is neither a mapping nor a sequence of mappings adds nothing; the
    // merge key itself does not stay.
    static void applyMerges(AnyValue::Map& entries, const std::vector<bool>& isMergeEntry,
                            std::vector<AnyValue>& merges) {
        AnyValue::Map own;
        std::unordered_set<std::string> present;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (isMergeEntry[i]) continue;
            present.insert(comparableKey(*entries[i].key.textPayload()));
            own.push_back(std::move(entries[i]));
        }
        auto addFrom = [&](AnyValue& source) {
            AnyValue::Map* merged = source.mapPayload();
            if (!merged) return;
            for (auto& entry : *merged) {
                const std::string* keyText = entry.key.textPayload();
                std::string key = keyText ? *keyText : entry.key.description();
                if (present.insert(comparableKey(key)).second) own.push_back(std::move(entry));
            }
        };
        for (AnyValue& merge : merges) {
            if (AnyValue::List* sources = merge.listPayload()) {
                for (AnyValue& source : *sources)
                    addFrom(source);
            } else {
                addFrom(merge);
            }
        }
        entries = std::move(own);
    }

    yaml_parser_t parser_{};
    yaml_event_t event_{};
    bool ready_ = false;
    bool hasEvent_ = false;
    std::size_t nodes_ = 0;
    std::size_t bytes_ = 0;
    std::size_t anchorNodes_ = 0;
    std::size_t anchorBytes_ = 0;
    const std::size_t byteLimit_;
    std::size_t depth_ = 0;
    std::unordered_map<std::string, Anchor> anchors_;
    std::unordered_map<std::string, int> openAnchors_;
};

ExtensionLoadError yamlError(const std::string& description) {
    return ExtensionLoadError::invalid("error.config.yamlParse", {description});
}

// --- JSON -----------------------------------------------------------------------------------------
//
// nlohmann's SAX interface builds the generic tree directly, with the nesting bounded so that a
// deeply nested document is refused instead of exhausting the stack when the tree is converted.

class JSONBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return add(AnyValue::null()); }
    bool boolean(bool value) override { return add(AnyValue::flag(value)); }
    bool number_integer(number_integer_t value) override { return add(AnyValue::integer(value)); }
    bool number_unsigned(number_unsigned_t value) override {
        // Integers beyond the signed 64-bit range are kept as the nearest double.
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return add(AnyValue::floating(static_cast<double>(value)));
        }
        return add(AnyValue::integer(static_cast<std::int64_t>(value)));
    }
    bool number_float(number_float_t value, const string_t&) override {
        return add(AnyValue::floating(value));
    }
    bool string(string_t& value) override { return add(AnyValue::text(std::move(value))); }
    bool binary(binary_t&) override { return add(AnyValue::null()); } // not produced by JSON text
    bool start_object(std::size_t) override { return open(AnyValue::map({})); }
    bool key(string_t& value) override {
        stack_.back().pendingKey = std::move(value);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(AnyValue::list({})); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& error) override {
        failure = error.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." -> from "parse error".
        if (!failure.empty() && failure.front() == '[') {
            auto end = failure.find("] ");
            if (end != std::string::npos) failure.erase(0, end + 2);
        }
        return false;
    }

    AnyValue root;
    std::string failure;

private:
    struct Frame {
        AnyValue container;
        std::string pendingKey;
    };

    bool add(AnyValue value) {
        if (stack_.empty()) {
            root = std::move(value);
        } else if (AnyValue::List* list = stack_.back().container.listPayload()) {
            list->push_back(std::move(value));
        } else {
            stack_.back().container.mapPayload()->push_back(
                {AnyValue::text(std::move(stack_.back().pendingKey)), std::move(value)});
        }
        return true;
    }
    bool open(AnyValue container) {
        if (stack_.size() >= maxNestingDepth) {
            failure = "the document nests deeper than " + Numbers::decimalText(maxNestingDepth) + " levels";
            return false;
        }
        stack_.push_back({std::move(container), {}});
        return true;
    }
    bool close() {
        AnyValue container = std::move(stack_.back().container);
        stack_.pop_back();
        return add(std::move(container));
    }

    std::vector<Frame> stack_;
};

Expected<ConfigValue, ExtensionLoadError> parseJSON(std::string_view bytes) {
    JSONBuilder builder;
    bool accepted = false;
    try {
        accepted = nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &builder);
    } catch (const std::exception& error) {
        builder.failure = error.what();
    }
    if (!accepted) {
        if (builder.failure.empty()) builder.failure = "unreadable JSON";
        // The reader quotes the bytes it stopped at, which need not be UTF-8.
        if (!Text::isValidUTF8(builder.failure)) builder.failure = Text::repairUTF8(builder.failure);
        return unexpected(ExtensionLoadError::invalid("error.config.jsonParse", {builder.failure}));
    }
    return ConfigValue::fromAny(std::move(builder.root));
}

// --- Property lists -------------------------------------------------------------------------------
//
// libplist reads XML and binary property lists. Before it runs, the bytes are checked for what
// it does not bound itself: nesting (it frees trees recursively), and in binary lists objects
// that several containers share, which it copies out once per reference, so a few hundred bytes
// can name a tree of billions of nodes.

std::string plistUnreadable() {
    return "the data is not a readable XML or binary property list";
}

std::string plistTooDeep() {
    return "the property list nests deeper than " + Numbers::decimalText(maxNestingDepth) + " levels";
}

// The nesting of <array> and <dict> elements of an XML property list, without reading the rest.
bool xmlNestingWithinBounds(std::string_view xml) {
    std::size_t depth = 0;
    std::size_t i = 0;
    auto skipPast = [&](std::string_view terminator) {
        std::size_t end = xml.find(terminator, i);
        i = end == std::string_view::npos ? xml.size() : end + terminator.size();
    };
    auto isName = [&](std::size_t at, std::string_view name) {
        if (xml.compare(at, name.size(), name) != 0) return false;
        std::size_t after = at + name.size();
        return after >= xml.size() || xml[after] == '>' || xml[after] == '/' || xml[after] == ' ' ||
               xml[after] == '\t' || xml[after] == '\n' || xml[after] == '\r';
    };
    while (i < xml.size()) {
        std::size_t open = xml.find('<', i);
        if (open == std::string_view::npos) break;
        i = open;
        if (xml.compare(i, 4, "<!--") == 0) {
            i += 4;
            skipPast("-->");
        } else if (xml.compare(i, 9, "<![CDATA[") == 0) {
            i += 9;
            skipPast("]]>");
        } else if (xml.compare(i, 2, "<?") == 0 || xml.compare(i, 2, "<!") == 0) {
            i += 2;
            skipPast(">");
        } else if (xml.compare(i, 2, "</") == 0) {
            if ((isName(i + 2, "array") || isName(i + 2, "dict")) && depth > 0) --depth;
            i += 2;
            skipPast(">");
        } else {
            bool container = isName(i + 1, "array") || isName(i + 1, "dict");
            i += 1;
            std::size_t close = xml.find('>', i);
            if (close == std::string_view::npos) break;
            bool selfClosing = xml[close - 1] == '/';
            i = close + 1;
            if (container && !selfClosing && ++depth > maxNestingDepth) return false;
        }
    }
    return true;
}

// The structure of a binary property list: for every container reachable from the top object,
// the nodes and text bytes it expands to once shared references are copied out, and its
// nesting. Refuses cycles, unreadable structure, nesting beyond `maxNestingDepth` and expansion
// beyond `maxExpandedNodes` or beyond `maxExpandedTextBytes` more than the list's own size; the
// contents of the objects are left to libplist.
std::optional<std::string> binaryPlistProblem(std::string_view data) {
    constexpr std::size_t trailerSize = 32;
    auto readBE = [&](std::size_t at, std::size_t width) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value = value << 8 | static_cast<unsigned char>(data[at + i]);
        return value;
    };
    if (data.size() < 8 + trailerSize) return plistUnreadable();
    const std::size_t trailer = data.size() - trailerSize;
    const std::size_t offsetSize = static_cast<unsigned char>(data[trailer + 6]);
    const std::size_t refSize = static_cast<unsigned char>(data[trailer + 7]);
    const std::uint64_t objectCount = readBE(trailer + 8, 8);
    const std::uint64_t topObject = readBE(trailer + 16, 8);
    const std::uint64_t offsetTable = readBE(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) return plistUnreadable();
    if (objectCount == 0 || topObject >= objectCount || offsetTable < 8 || offsetTable > trailer) {
        return plistUnreadable();
    }
    if (objectCount > (trailer - offsetTable) / offsetSize) return plistUnreadable();

    struct Object {
        bool isContainer = false;
        std::size_t refs = 0;    // where a container's references start
        std::uint64_t count = 0; // how many references it holds
        std::uint64_t keys = 0;  // how many of them are a dictionary's keys (the first ones)
        std::uint64_t bytes = 0; // text or data bytes of a scalar, as UTF-8 at most
        bool holdsNUL = false;   // a text with a U+0000 character
    };
    // Reads the marker (and the length that may follow it) of object `index`.
    auto objectAt = [&](std::uint64_t index) -> std::optional<Object> {
        std::uint64_t offset = readBE(offsetTable + index * offsetSize, offsetSize);
        if (offset < 8 || offset >= offsetTable) return std::nullopt;
        unsigned char marker = static_cast<unsigned char>(data[offset]);
        unsigned type = marker >> 4;
        // 0x4 data, 0x5 ASCII text, 0x6 UTF-16 text, 0x7 UTF-8 text; 0xA array, 0xB ordered
        // set, 0xC set, 0xD dictionary (keys, then values). Other types have no length.
        bool container = type == 0xA || type == 0xB || type == 0xC || type == 0xD;
        bool sized = type == 0x4 || type == 0x5 || type == 0x6 || type == 0x7;
        if (!container && !sized) return Object{false, 0, 0, 0, 8, false};
        std::uint64_t count = marker & 0x0F;
        std::size_t at = offset + 1;
        if (count == 0x0F) {
            if (at >= offsetTable) return std::nullopt;
            unsigned char lengthMarker = static_cast<unsigned char>(data[at]);
            std::size_t width = std::size_t{1} << (lengthMarker & 0x0F);
            if ((lengthMarker >> 4) != 0x1 || width > 8 || at + 1 + width > offsetTable) return std::nullopt;
            count = readBE(at + 1, width);
            at += 1 + width;
        }
        if (sized) {
            // UTF-16 units become at most three UTF-8 bytes each; the bytes must be present.
            std::uint64_t unit = type == 0x6 ? 2 : 1;
            if (count > (offsetTable - at) / unit) return std::nullopt;
            bool holdsNUL = false;
            if (type == 0x5 || type == 0x7) {
                holdsNUL = data.substr(at, count).find('\0') != std::string_view::npos;
            } else if (type == 0x6) {
                for (std::uint64_t unit16 = 0; unit16 < count && !holdsNUL; ++unit16)
                    holdsNUL = readBE(at + 2 * unit16, 2) == 0;
            }
            return Object{false, 0, 0, 0, count * (type == 0x6 ? 3 : 1), holdsNUL};
        }
        std::uint64_t keys = 0;
        if (type == 0xD) {
            if (count > std::numeric_limits<std::uint64_t>::max() / 2) return std::nullopt;
            keys = count;
            count *= 2;
        }
        if (count > (offsetTable - at) / refSize) return std::nullopt;
        return Object{true, at, count, keys, 0, false};
    };

    const std::uint64_t nodeLimit = maxExpandedNodes;
    const std::uint64_t byteLimit = data.size() + maxExpandedTextBytes;
    auto saturatingAdd = [](std::uint64_t a, std::uint64_t b, std::uint64_t limit) {
        return std::min(limit + 1, a + std::min(b, limit + 1));
    };
    enum class State : unsigned char { unvisited, open, done };
    std::vector<State> states(objectCount, State::unvisited);
    std::vector<std::uint64_t> nodes(objectCount, 1);
    std::vector<std::uint64_t> bytes(objectCount, 0);
    std::vector<std::uint32_t> heights(objectCount, 0);
    struct Frame {
        std::uint64_t index;
        Object object;
        std::uint64_t next = 0;
        std::uint64_t nodes = 1;
        std::uint64_t bytes = 0;
        std::uint32_t height = 1;
    };
    std::vector<Frame> stack;
    auto addToParent = [&](std::uint64_t childNodes, std::uint64_t childBytes, std::uint32_t childHeight) {
        Frame& parent = stack.back();
        parent.nodes = saturatingAdd(parent.nodes, childNodes, nodeLimit);
        parent.bytes = saturatingAdd(parent.bytes, childBytes, byteLimit);
        parent.height = std::max(parent.height, childHeight + 1);
    };
    // Opens a container's frame, or settles a scalar at once.
    auto visit = [&](std::uint64_t index) -> std::optional<std::string> {
        auto object = objectAt(index);
        if (!object) return plistUnreadable();
        if (!object->isContainer) {
            states[index] = State::done;
            bytes[index] = object->bytes;
            return std::nullopt;
        }
        if (stack.size() >= maxNestingDepth) return plistTooDeep();
        states[index] = State::open;
        stack.push_back({index, *object});
        return std::nullopt;
    };
    if (auto problem = visit(topObject)) return problem;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.object.count) {
            std::uint64_t child = readBE(frame.object.refs + frame.next * refSize, refSize);
            ++frame.next;
            if (child >= objectCount) return plistUnreadable();
            if (frame.next <= frame.object.keys) {
                // libplist reads keys as C texts and stops the program on a key with U+0000 in it.
                auto key = objectAt(child);
                if (!key || key->holdsNUL)
                    return std::string("a key of the property list holds a U+0000 character");
            }
            if (states[child] == State::open) return std::string("the property list refers to itself");
            if (states[child] == State::unvisited) {
                if (auto problem = visit(child)) return problem;
                if (states[child] == State::open) continue; // added to its parent when it closes
            }
            addToParent(nodes[child], bytes[child], heights[child]);
            continue;
        }
        Frame finished = frame;
        stack.pop_back();
        states[finished.index] = State::done;
        nodes[finished.index] = finished.nodes;
        bytes[finished.index] = finished.bytes;
        heights[finished.index] = finished.height;
        if (finished.nodes > nodeLimit) {
            return "the property list expands to more than " + Numbers::decimalText(maxExpandedNodes) +
                   " nodes";
        }
        if (finished.bytes > byteLimit) return std::string("the property list expands to too much text");
        if (!stack.empty()) addToParent(finished.nodes, finished.bytes, finished.height);
    }
    return std::nullopt;
}

std::string plistText(const char* text, std::size_t length) {
    std::string_view view(text ? text : "", text ? length : 0);
    // libplist passes XML text through unchecked; texts are UTF-8 everywhere else.
    return Text::isValidUTF8(view) ? std::string(view) : Text::repairUTF8(view);
}

AnyValue plistInteger(plist_t node) {
    std::uint64_t raw = 0;
    plist_get_uint_val(node, &raw);
    if (raw <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return AnyValue::integer(static_cast<std::int64_t>(raw));
    }
    // The same 64 bits hold both a negative integer and an unsigned one beyond the signed range;
    // only libplist's own writer tells which, so ask it for this node's text. An unsigned value
    // beyond the signed range is kept as the nearest double.
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    std::string text = xml ? std::string(xml, length) : std::string();
    if (xml) plist_to_xml_free(xml);
    if (text.find("<integer>-") != std::string::npos)
        return AnyValue::integer(static_cast<std::int64_t>(raw));
    return AnyValue::floating(static_cast<double>(raw));
}

// Seconds from 1970 to the platform's reference date, 2001-01-01 00:00:00 UTC.
constexpr std::int64_t referenceDateOffset = 978307200;

bool convertPlist(plist_t node, std::size_t depth, AnyValue& out) {
    if (depth > maxNestingDepth) return false;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        out = AnyValue::flag(flag != 0);
        return true;
    }
    case PLIST_UINT:
        out = plistInteger(node);
        return true;
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        out = AnyValue::floating(value);
        return true;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        out = AnyValue::text(plistText(text, length));
        return true;
    }
    case PLIST_ARRAY: {
        AnyValue::List elements;
        std::uint32_t count = plist_array_get_size(node);
        elements.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            AnyValue element;
            if (!convertPlist(plist_array_get_item(node, i), depth + 1, element)) return false;
            elements.push_back(std::move(element));
        }
        out = AnyValue::list(std::move(elements));
        return true;
    }
    case PLIST_DICT: {
        AnyValue::Map entries;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        bool ok = true;
        while (iterator) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &key, &value);
            if (!value) {
                std::free(key);
                break;
            }
            AnyValue converted;
            ok = convertPlist(value, depth + 1, converted);
            if (ok)
                entries.push_back(
                    {AnyValue::text(plistText(key, key ? std::strlen(key) : 0)), std::move(converted)});
            std::free(key);
            if (!ok) break;
        }
        std::free(iterator);
        out = AnyValue::map(std::move(entries));
        return ok;
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0, microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        out = AnyValue::other(dateDescription(referenceDateOffset + seconds));
        return true;
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        plist_get_data_ptr(node, &length);
        out = AnyValue::other(dataDescription(length));
        return true;
    }
    case PLIST_UID: {
        std::uint64_t uid = 0;
        plist_get_uid_val(node, &uid);
        out = AnyValue::other("UID(" + Numbers::decimalText(uid) + ")");
        return true;
    }
    case PLIST_NONE:
        out = AnyValue::null();
        return true;
    }
    out = AnyValue::null();
    return true;
}

Expected<ConfigValue, ExtensionLoadError> parsePlist(std::string_view bytes) {
    auto failure = [](const std::string& description) {
        return unexpected(ExtensionLoadError::invalid("error.config.plistParse", {description}));
    };
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return failure(plistUnreadable());
    auto length = static_cast<std::uint32_t>(bytes.size());
    if (plist_is_binary(bytes.data(), length)) {
        if (auto problem = binaryPlistProblem(bytes)) return failure(*problem);
    } else if (!xmlNestingWithinBounds(bytes)) {
        return failure(plistTooDeep());
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), length, &root);
    if (!root) return failure(plistUnreadable());
    AnyValue tree;
    bool converted = convertPlist(root, 0, tree);
    plist_free(root);
    if (!converted) return failure(plistTooDeep());
    return ConfigValue::fromAny(std::move(tree));
}

} // namespace

namespace ConfigParser {

Expected<ConfigValue, ExtensionLoadError> parse(std::string_view bytes, ConfigFormat format) {
    switch (format) {
    case ConfigFormat::yaml:
        if (!Text::isValidUTF8(bytes))
            return unexpected(ExtensionLoadError::invalid("error.config.yamlNotUTF8"));
        return parseYAML(bytes);
    case ConfigFormat::json:
        return parseJSON(bytes);
    case ConfigFormat::plist:
        return parsePlist(bytes);
    }
    return parseYAML(bytes);
}

Expected<ConfigValue, ExtensionLoadError> parseYAML(std::string_view text) {
    AnyValue tree;
    {
        YAMLComposer composer(text);
        if (!composer.compose(tree)) return unexpected(yamlError(composer.failure));
    }
    return ConfigValue::fromAny(std::move(tree));
}

} // namespace ConfigParser

} // namespace velmo
