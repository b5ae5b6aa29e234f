/*
 * Turns the text of one YAML scalar into a typed value. An untagged scalar goes through strict
 * matchers in a fixed order (flag, integer, floating, null) and is converted once its pattern has
 * matched. A tagged one goes straight to the reader of the type its tag names, which also takes
 * looser forms such as underscores and base 60. The tagged readers return an empty optional when
 * the text does not fit, and the scalar then stays text exactly as written, as does an untagged
 * one that matches nothing.
 */
#include "Extension/ConfigYAMLScalars.h"

#include "Base/Numbers.h"
#include "Base/Text.h"
#include "Extension/ConfigOtherValues.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace velmo {

namespace ConfigYAMLScalars {

namespace {

// `last` is the highest digit allowed, so '7' makes this the octal check. Empty text needs its own
// test because std::all_of is true for an empty range.
bool allDigits(std::string_view text, char last = '9') {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [last](char c) { return c >= '0' && c <= last; });
}

bool allHexDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// --- Plain scalars --------------------------------------------------------------------------------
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

// The whole text must match: "12" and "-7" are integers, "007" is not. The floating pattern
// refuses "007" as well, so it ends as text.
bool matchesPlainInteger(std::string_view s) {
    // The prefixed forms are tested before a sign is dropped, so "-0x1F" is no integer here,
    // though taggedInteger reads it as -31. A bare "0o" or "0x" falls to the decimal rules, which
    // refuse its leading zero.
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

// Walks the text once, with `i` at the first character not yet matched. Whole numbers such as "12"
// match too, which is why plain must try the integer pattern first.
bool matchesPlainFloat(std::string_view s) {
    // Tested before the sign is skipped, because ".nan" takes none: "-.nan" fails further down for
    // want of a digit after the point.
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
        // A leading point needs a digit after it, so ".5" matches and "." does not. After whole
        // digits the fraction may be empty, so "1." matches.
        std::size_t end = digitsFrom(i + 1);
        if (end == i + 1) return false;
        i = end;
    } else if (i < s.size() && s[i] == '0') {
        // A zero is the entire whole part. In "012" the walk stops at the 1 and the length test at
        // the end refuses the text.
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
        // An exponent mark must lead to digits: "1e3" and "1e+3" match, "1e" and "1e+" do not.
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
        auto magnitude = Numbers::parseMagnitude(s.substr(2), 8);
        return magnitude ? Numbers::signedInt64(false, *magnitude) : std::nullopt;
    }
    if (s.size() > 2 && s[0] == '0' && s[1] == 'x') {
        auto magnitude = Numbers::parseMagnitude(s.substr(2), 16);
        return magnitude ? Numbers::signedInt64(false, *magnitude) : std::nullopt;
    }
    return Numbers::parseDecimalInt64(s);
}

// Call this only with text that matchesPlainFloat has accepted; for other text the fallback could
// pass off 0.0 as a value that was written.
double plainFloatValue(std::string_view s) {
    if (isNaNWord(s)) return std::numeric_limits<double>::quiet_NaN();
    bool negative = !s.empty() && s[0] == '-';
    std::string_view rest = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? s.substr(1) : s;
    if (isInfinityWord(rest)) return negative ? -HUGE_VAL : HUGE_VAL;
    return Numbers::parseDecimalDouble(s).value_or(0.0); // the pattern guarantees a readable number
}

// --- Explicitly tagged scalars --------------------------------------------------------------------

constexpr std::string_view tagPrefix = "tag:yaml.org,2002:";

// Returns a copy, so the caller still has the underscores if the scalar has to stay text.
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
    // Runs one step past the last character to close the final part as well. There is thus at
    // least one part even for empty text, which lets callers read parts[0], and "1:" gives "1" and
    // an empty part.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ':') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// Accepts 0 to 59 in one or two digits: "5", "05" and "59" pass, "60" and an empty part do not.
bool isSexagesimalDigitGroup(std::string_view part) {
    return !part.empty() && part.size() <= 2 && allDigits(part) && (part.size() == 1 || part[0] <= '5');
}

// !!int: decimal, 0b binary, 0o and leading-0 octal, 0x hexadecimal and base 60, each with an
// optional sign and underscores anywhere.
std::optional<std::int64_t> taggedInteger(std::string_view written) {
    std::string text = withoutUnderscores(written);
    // `s` is a view into the local copy, so `text` has to outlive every use of it.
    std::string_view s = text;
    bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::optional<std::uint64_t> magnitude;
    if (s.size() > 2 && s[0] == '0' && s[1] == 'b') {
        magnitude = Numbers::parseMagnitude(s.substr(2), 2);
    } else if (s.size() > 2 && s[0] == '0' && s[1] == 'x') {
        magnitude = Numbers::parseMagnitude(s.substr(2), 16);
    } else if (s.size() > 2 && s[0] == '0' && s[1] == 'o') {
        magnitude = Numbers::parseMagnitude(s.substr(2), 8);
    } else if (s.find(':') != std::string_view::npos) {
        auto parts = colonParts(s);
        // allDigits must come first: it refuses an empty first part, as in ":30", before its first
        // character is read. A leading zero is refused too, so "0:30" stays text here while
        // taggedFloat reads it as 30.
        if (!allDigits(parts[0]) || parts[0][0] == '0') return std::nullopt;
        magnitude = Numbers::parseMagnitude(parts[0], 10);
        // Each step multiplies what came before by 60: "1:02:03" gives 1, then 62, then 3723.
        for (std::size_t i = 1; i < parts.size() && magnitude; ++i) {
            if (!isSexagesimalDigitGroup(parts[i])) return std::nullopt;
            std::uint64_t group = *Numbers::parseMagnitude(parts[i], 10);
            // Tested before multiplying, since unsigned arithmetic wraps without notice. The right
            // side is the largest magnitude that still fits once `group` is added.
            if (*magnitude > (std::numeric_limits<std::uint64_t>::max() - group) / 60) return std::nullopt;
            magnitude = *magnitude * 60 + group;
        }
    } else if (s.size() > 1 && s[0] == '0') {
        // Octal by leading zero: "010" is 8, whereas the same text untagged stays text. The size
        // test leaves a lone "0" to the decimal branch.
        magnitude = Numbers::parseMagnitude(s.substr(1), 8);
    } else {
        magnitude = Numbers::parseMagnitude(s, 10);
    }
    return magnitude ? Numbers::signedInt64(negative, *magnitude) : std::nullopt;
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
        double value = *Numbers::parseDecimalDouble(parts[0]);
        for (std::size_t i = 1; i < parts.size(); ++i) {
            std::string_view part = parts[i];
            std::string_view fraction;
            // Only the last part may carry a fraction. "1:30.5" splits into "30" and ".5" and
            // gives 1 * 60 + 30 + 0.5 = 90.5; a point in an earlier part stays there and fails the
            // digit test.
            if (i + 1 == parts.size()) {
                std::size_t point = part.find('.');
                if (point != std::string_view::npos) {
                    fraction = part.substr(point);
                    if (fraction.size() > 1 && !allDigits(fraction.substr(1))) return std::nullopt;
                    part = part.substr(0, point);
                }
            }
            if (!isSexagesimalDigitGroup(part)) return std::nullopt;
            value = value * 60 + *Numbers::parseDecimalDouble(part);
            // A point with nothing after it, as in "1:30.", is accepted and adds nothing.
            if (fraction.size() > 1) value += *Numbers::parseDecimalDouble(fraction);
        }
        // The sign is applied to the finished sum so that it covers every part: "-1:30" is -90,
        // not -30.
        return negative ? -value : value;
    }
    return Numbers::parseDecimalDouble(s);
}

// Takes yes, no, on and off in any case, words that plainFlag does not recognise in an untagged
// scalar.
std::optional<bool> taggedBool(std::string_view written) {
    const std::string s = Text::asciiLowercased(written);
    if (s == "true" || s == "yes" || s == "on") return true;
    if (s == "false" || s == "no" || s == "off") return false;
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
            // Once padding has begun, only more padding or blanks may follow.
            return std::nullopt;
        } else {
            ++symbols;
        }
    }
    std::uint64_t total = symbols + padding;
    if (padding > 2 || total % 4 != 0) return std::nullopt;
    // Four characters stand for three bytes and each padding mark takes one off: six symbols and
    // two marks give 8 / 4 * 3 - 2 = 4. Empty text counts as 0 bytes.
    return total / 4 * 3 - padding;
}

// !!timestamp: "2001-12-14", or a date and time with an optional fraction and zone, in UTC.
std::optional<std::chrono::sys_seconds> timestamp(std::string_view s) {
    std::size_t i = 0;
    // Reads at most maxDigits digits from the shared position `i`. A surplus digit is left unread
    // and makes the next step fail: in "12001-01-01" the year is 1200 and the dash is then
    // missing.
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
    // Moves on only when the character is there, so it serves for required separators and also for
    // the optional fraction and zone minutes.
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
    // A date alone needs two-digit month and day; the 3 is two month digits and the dash.
    // "2001-1-5" is refused, but "2001-1-5 1:02:03" is read.
    if (dateOnly && (i - dayStart != 2 || dayStart - monthStart != 3)) return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    // A day past the end of its month counts on into the next one (February 31 is March 3 or 2),
    // which the calendar types define for days up to 31.
    std::chrono::sys_seconds time{
        std::chrono::sys_days(std::chrono::year(*year) / std::chrono::month(static_cast<unsigned>(*month)) /
                              std::chrono::day(static_cast<unsigned>(*day)))};
    if (dateOnly) return time;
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
    // Second 60 is let through for leap seconds and carries over in the sum: 23:59:60 becomes
    // 00:00:00 of the next day.
    if (!second || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
    // The digits of the fraction are skipped, as the result holds whole seconds.
    if (expect('.')) {
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
    }
    time += std::chrono::hours(*hour) + std::chrono::minutes(*minute) + std::chrono::seconds(*second);
    // Remembers where the time ended, so that blanks with no zone after them can be told from a
    // plain end and refused.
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
        // Zone minutes need the colon: in "+0230" the last two digits stay unread and the end test
        // refuses the text.
        if (expect(':')) {
            auto minutes = number(2, 2);
            if (!minutes) return std::nullopt;
            zoneMinutes = *minutes;
        }
        // Local time minus the zone's offset is UTC: 10:00:00+02:30 becomes 07:30:00.
        time -= sign * (std::chrono::hours(*zoneHours) + std::chrono::minutes(zoneMinutes));
    } else if (i != beforeZone) {
        return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    return time;
}

} // namespace

AnyValue plain(std::string text) {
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

AnyValue tagged(std::string text, std::string_view tag) {
    // substr cuts at the end of a shorter tag instead of throwing, so a tag of any length can be
    // compared. It also makes sure that the next substr starts within the tag.
    if (tag.substr(0, tagPrefix.size()) != tagPrefix) return AnyValue::text(std::move(text));
    std::string_view name = tag.substr(tagPrefix.size());
    if (name == "int") {
        // The readers see the text through a view and leave it intact, so a failed read falls
        // through to the return at the end, which still has the full text to move from.
        if (auto value = taggedInteger(text)) return AnyValue::integer(*value);
    } else if (name == "float") {
        if (auto value = taggedFloat(text)) return AnyValue::floating(*value);
    } else if (name == "bool") {
        if (auto value = taggedBool(text)) return AnyValue::flag(*value);
    } else if (name == "null") {
        if (matchesPlainNull(text)) return AnyValue::null();
    } else if (name == "binary") {
        if (auto count = base64ByteCount(text)) return ConfigOtherValues::data(*count);
    } else if (name == "timestamp") {
        if (auto time = timestamp(text)) return ConfigOtherValues::date(*time);
    }
    // Reached by text that its tag's reader refused and by names without a branch here, such as
    // "str".
    return AnyValue::text(std::move(text));
}

} // namespace ConfigYAMLScalars

} // namespace velmo
