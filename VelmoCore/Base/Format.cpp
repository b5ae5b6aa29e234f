/*
 * Expands printf-style templates with typed arguments and writes a clock time in a locale's medium
 * style. The main loop scans the template once, gathers each specifier's flags, width and
 * precision into a Spec, then passes one argument to the text, character, integer or floating
 * formatter. The argument's own type decides how it is read, so a mismatch with the specifier
 * prints the value as plain text. Each formatter builds an unpadded body and ends in the shared
 * padding helpers. State that outlives a call is limited to the cache of decimal separators, which
 * a mutex guards.
 */
#include "Base/Format.h"

#include "Base/Mutex.h"
#include "Base/Numbers.h"
#include "Base/Text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <unicode/udat.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

namespace velmo {

namespace {

// Widths and precisions come from translators' texts; a huge one must not make a huge string.
constexpr int kMaxWidth = 1024;

// One parsed specifier. The parser keeps width between 0 and kMaxWidth, with 0 meaning none and a
// negative width turned into the left flag, so the helpers can cast it to an unsigned size.
struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    // Zero is a real precision ("%.0f" prints no decimals), so absence needs a value of its own.
    int precision = -1; // none
    char conversion = 0;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads decimal digits at `i`, saturating at a bound far above any valid width or position.
std::optional<std::size_t> readNumber(std::string_view text, std::size_t& i) {
    // With no digit here `i` stays where it was, so a caller can go on to try another reading at
    // the same place.
    if (i >= text.size() || !isDigit(text[i])) return std::nullopt;
    std::size_t value = 0;
    while (i < text.size() && isDigit(text[i])) {
        // Further digits are still consumed once the value reaches a million, so the scan ends
        // after the whole number. The result is at most 9,999,999 and cannot overflow.
        if (value < 1'000'000) value = value * 10 + static_cast<std::size_t>(text[i] - '0');
        ++i;
    }
    return value;
}

std::string textForm(const FormatArg& arg) {
    if (auto text = std::get_if<std::string>(&arg)) return *text;
    if (auto number = std::get_if<std::int64_t>(&arg)) return std::to_string(*number);
    if (auto number = std::get_if<std::uint64_t>(&arg)) return std::to_string(*number);
    // This relies on double being the one alternative left. Another type added to FormatArg needs
    // its own branch above, or std::get throws.
    return Numbers::shortestText(std::get<double>(arg));
}

// Separators already asked of ICU, by locale. Safe from any thread; guarded by lock.
struct SeparatorCache {
    Mutex lock;
    // The transparent comparator lets a string_view be looked up without building a std::string
    // first.
    std::map<std::string, std::string, std::less<>> separators GUARDED_BY(lock);
};

// The decimal separator of a locale, written with Latin digits ("," for de_DE, "." for ar).
std::string decimalSeparator(std::string_view locale) {
    if (locale.empty()) return ".";
    static SeparatorCache cache;
    // Held through the ICU call as well, so two threads asking for the same new locale do not both
    // open a formatter.
    MutexLock guard(cache.lock);
    if (auto found = cache.separators.find(locale); found != cache.separators.end()) return found->second;

    std::string id(locale);
    // ICU keywords follow "@", so "ar" becomes "ar@numbers=latn". A locale that already carries
    // keywords is used unchanged.
    if (id.find('@') == std::string::npos) id += "@numbers=latn";
    // Stays in place when ICU fails or returns an empty or overlong symbol. That result is cached
    // too, so a failing locale is not tried again.
    std::string separator = ".";
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* formatter = unum_open(UNUM_DECIMAL, nullptr, 0, id.c_str(), nullptr, &status);
    if (U_SUCCESS(status) && formatter) {
        UChar buffer[16] = {};
        int32_t length = unum_getSymbol(formatter, UNUM_DECIMAL_SEPARATOR_SYMBOL, buffer, 16, &status);
        if (U_SUCCESS(status) && length > 0 && length < 16) {
            separator = Text::fromUTF16(std::u16string_view(buffer, static_cast<std::size_t>(length)));
        }
    }
    if (formatter) unum_close(formatter);
    // Only a handful of locales are ever asked for; the cache stays tiny.
    cache.separators.emplace(std::string(locale), separator);
    return separator;
}

// The caller passes the visible length because the byte count of `body` can be larger than what a
// reader sees. A body as wide as the width or wider is returned whole, never cut.
std::string padded(std::string body, const Spec& spec, std::size_t visibleLength) {
    if (spec.width <= 0 || visibleLength >= static_cast<std::size_t>(spec.width)) return body;
    std::string padding(static_cast<std::size_t>(spec.width) - visibleLength, ' ');
    return spec.left ? body + padding : padding + body;
}

std::string paddedText(const std::string& text, const Spec& spec) {
    if (spec.width <= 0) return text;
    // Counts user-visible characters, not bytes: "é" in a width of 3 gets two spaces, however many
    // bytes it takes.
    return padded(text, spec, Text::graphemeCount(text));
}

// Sign and prefix, then digits, with printf's rules for zero padding and width.
std::string paddedNumber(const std::string& sign, const std::string& digits, const Spec& spec,
                         bool zeroAllowed) {
    std::size_t length = sign.size() + digits.size();
    // Zeros go between the sign or prefix and the digits: 255 with "%#08x" has the sign part "0x"
    // and digits "ff", giving "0x0000ff". The left flag wins over the zero flag, as in printf.
    if (spec.zero && !spec.left && zeroAllowed && static_cast<std::size_t>(spec.width) > length) {
        return sign + std::string(static_cast<std::size_t>(spec.width) - length, '0') + digits;
    }
    return padded(sign + digits, spec, length);
}

// Takes sign and magnitude apart so that the full unsigned range and the lowest signed value share
// one path. Precision is a minimum digit count here: 5 with "%+.3d" gives "+005".
std::string integerText(bool negative, std::uint64_t magnitude, const Spec& spec) {
    int base = 10;
    if (spec.conversion == 'x' || spec.conversion == 'X') base = 16;
    if (spec.conversion == 'o' || spec.conversion == 'O') base = 8;
    // Octal is the longest base used and needs 22 digits for 64 bits, so the conversion always
    // fits.
    std::array<char, 64> buffer{};
    auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, base).ptr;
    std::string digits(buffer.data(), end);
    if (spec.conversion == 'X') digits = Text::asciiUppercased(digits);
    // As in printf, zero with an explicit precision of 0 prints no digits, though the sign and
    // width still apply.
    if (spec.precision == 0 && magnitude == 0) digits.clear();
    if (spec.precision > 0 && digits.size() < static_cast<std::size_t>(spec.precision)) {
        digits.insert(0, static_cast<std::size_t>(spec.precision) - digits.size(), '0');
    }
    std::string sign;
    bool isSigned = spec.conversion == 'd' || spec.conversion == 'i' || spec.conversion == 'D';
    if (negative) {
        sign = "-";
    } else if (isSigned && spec.plus) {
        sign = "+";
    } else if (isSigned && spec.space) {
        sign = " ";
    }
    if (spec.alternate && magnitude != 0) {
        if (base == 16) sign += spec.conversion == 'X' ? "0X" : "0x";
        // The octal mark is a leading zero among the digits, not a prefix, so it is left out when
        // precision has already put one there: 8 with "%#o" gives "010", and with "%#.4o" gives
        // "0010".
        if (base == 8 && (digits.empty() || digits.front() != '0')) digits.insert(0, "0");
    }
    // An explicit precision switches the zero flag off, so the rest of the width is filled with
    // spaces.
    return paddedNumber(sign, digits, spec, spec.precision < 0);
}

// An integral double within the 64-bit range, as the integer specifiers can print it.
std::optional<std::int64_t> wholeValue(double value) {
    // The finite test is needed because trunc of infinity equals infinity and would pass the
    // second test.
    if (!std::isfinite(value) || std::trunc(value) != value) return std::nullopt;
    return Numbers::truncatedInt64(value);
}

// Whole doubles print as integers, so 3.0 with "%d" gives "3", while 3.5 and text arguments fall
// back to their plain text form.
std::string formatInteger(const FormatArg& arg, const Spec& spec) {
    bool isSigned = spec.conversion == 'd' || spec.conversion == 'i' || spec.conversion == 'D';
    std::optional<std::int64_t> signedValue;
    if (auto number = std::get_if<std::int64_t>(&arg)) signedValue = *number;
    if (auto number = std::get_if<double>(&arg)) signedValue = wholeValue(*number);
    if (auto number = std::get_if<std::uint64_t>(&arg)) return integerText(false, *number, spec);
    if (!signedValue) return paddedText(textForm(arg), spec);
    std::int64_t value = *signedValue;
    // A negative value has no unsigned reading here: -1 with "%x" prints "-1", not a row of f
    // digits.
    if (value < 0 && !isSigned) return paddedText(textForm(arg), spec);
    // Subtracting in unsigned arithmetic is defined for the lowest int64 too, whose magnitude 2^63
    // does not fit in a signed value.
    std::uint64_t magnitude =
        value < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return integerText(value < 0, magnitude, spec);
}

std::string formatFloating(const FormatArg& arg, const Spec& spec, std::string_view locale) {
    double value = 0;
    if (auto number = std::get_if<double>(&arg)) {
        value = *number;
    } else if (auto number = std::get_if<std::int64_t>(&arg)) {
        value = static_cast<double>(*number);
    } else if (auto number = std::get_if<std::uint64_t>(&arg)) {
        value = static_cast<double>(*number);
    } else {
        return paddedText(textForm(arg), spec);
    }

    char lower = Text::asciiLowercased(spec.conversion);
    bool upper = lower != spec.conversion;
    // signbit also catches negative zero, which prints as "-0.000000" with "%f". A NaN never gets
    // a minus, whatever its sign bit.
    std::string sign = std::signbit(value) && !std::isnan(value) ? "-"
                       : spec.plus                               ? "+"
                       : spec.space                              ? " "
                                                                 : "";
    double magnitude = std::fabs(value);

    std::string digits;
    if (std::isnan(value)) {
        digits = "nan";
    } else if (std::isinf(value)) {
        digits = "inf";
    } else {
        std::chars_format style = lower == 'f'   ? std::chars_format::fixed
                                  : lower == 'e' ? std::chars_format::scientific
                                  : lower == 'a' ? std::chars_format::hex
                                                 : std::chars_format::general;
        // The largest double has 309 digits before the point. With the precision limit of 1024 and
        // the point itself that is 1334 characters, so the fixed form fits.
        std::array<char, 2048> buffer{};
        std::to_chars_result result{};
        // Hex without a precision asks for the shortest exact form. The other styles take printf's
        // default of 6.
        if (lower == 'a' && spec.precision < 0) {
            result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, style);
        } else {
            result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude, style,
                                   spec.precision < 0 ? 6 : spec.precision);
        }
        digits = result.ec == std::errc() ? std::string(buffer.data(), result.ptr)
                                          : Numbers::shortestText(magnitude);
        if (lower == 'a') {
            // std::to_chars writes no "0x", so it joins the sign, which keeps zero padding behind
            // it. Hex also keeps "." in every locale.
            sign += "0x";
        } else if (auto separator = decimalSeparator(locale); separator != ".") {
            digits = Text::replacingAll(digits, ".", separator);
        }
    }
    if (upper) {
        digits = Text::asciiUppercased(digits);
        for (char& c : sign) {
            if (c == 'x') c = 'X';
        }
    }
    // "inf" and "nan" are padded with spaces even under the zero flag, since zeros in front would
    // make no sense.
    return paddedNumber(sign, digits, spec, std::isfinite(value));
}

std::string formatCharacter(const FormatArg& arg, const Spec& spec) {
    std::optional<std::int64_t> code;
    if (auto number = std::get_if<std::int64_t>(&arg)) code = *number;
    // The bound is checked before the cast, so a huge unsigned value cannot wrap to a negative
    // one. It leaves `code` empty and prints as a number.
    if (auto number = std::get_if<std::uint64_t>(&arg); number && *number <= 0x10FFFF) {
        code = static_cast<std::int64_t>(*number);
    }
    if (!code) return paddedText(textForm(arg), spec);
    // Surrogates are not characters on their own, so 0xD800 prints as the number 55296.
    bool scalar = *code > 0 && *code <= 0x10FFFF && !(*code >= 0xD800 && *code <= 0xDFFF);
    // Code 0 puts no NUL byte into the result, only the padding: "%3c" gives three spaces.
    if (*code == 0) return padded({}, spec, 0);
    if (!scalar) return paddedText(textForm(arg), spec);
    return paddedText(Text::fromCodePoint(static_cast<char32_t>(*code)), spec);
}

} // namespace

namespace Format {

// Never fails on a bad template: an unknown or unfinished specifier is copied as written, and one
// whose argument is missing prints nothing.
std::string format(std::string_view format, const std::vector<FormatArg>& args, std::string_view locale) {
    std::string out;
    out.reserve(format.size());
    // Advanced only by specifiers and stars without a position, so in "%2$@ %@" the second one
    // takes the first argument.
    std::size_t nextArg = 0;
    auto argAt = [&](std::size_t index) -> const FormatArg* {
        return index < args.size() ? &args[index] : nullptr;
    };
    // A width or precision given as * or *n$: an integer argument, anything else counts as none.
    auto starValue = [&](std::size_t& i) -> std::optional<std::int64_t> {
        std::size_t position = i;
        std::optional<std::size_t> index;
        // Digits count as a position only when "$" follows. Otherwise `i` is not moved and the
        // next argument in turn is used.
        if (auto number = readNumber(format, position);
            number && position < format.size() && format[position] == '$') {
            if (*number >= 1) index = *number - 1;
            i = position + 1;
        }
        const FormatArg* arg = argAt(index ? *index : nextArg++);
        if (!arg) return std::nullopt;
        if (auto value = std::get_if<std::int64_t>(arg)) return *value;
        if (auto value = std::get_if<std::uint64_t>(arg)) {
            // Limited before the cast, because a value above the int64 range would turn negative
            // and be taken for left alignment.
            return static_cast<std::int64_t>(std::min<std::uint64_t>(*value, kMaxWidth));
        }
        return std::nullopt;
    };

    std::size_t i = 0;
    while (i < format.size()) {
        std::size_t percent = format.find('%', i);
        if (percent == std::string_view::npos) {
            out.append(format.substr(i));
            break;
        }
        out.append(format.substr(i, percent - i));
        std::size_t j = percent + 1;
        Spec spec;

        std::optional<std::size_t> position;
        {
            std::size_t k = j;
            // Looks ahead on a copy of the index: in "%05d" the digits are not followed by "$", so
            // `j` stays and they are read again as the zero flag and width 5.
            if (auto number = readNumber(format, k);
                number && k < format.size() && format[k] == '$' && *number >= 1) {
                position = *number - 1;
                j = k + 1;
            }
        }
        for (bool more = true; more && j < format.size();) {
            switch (format[j]) {
            case '-':
                spec.left = true;
                break;
            case '+':
                spec.plus = true;
                break;
            case ' ':
                spec.space = true;
                break;
            case '#':
                spec.alternate = true;
                break;
            case '0':
                spec.zero = true;
                break;
            // The grouping flag is accepted but has no effect on the output.
            case '\'':
                break;
            default:
                more = false;
                // Goes back to the loop condition, skipping the increment below, so `j` stays on
                // the first character that is no flag.
                continue;
            }
            ++j;
        }
        if (j < format.size() && format[j] == '*') {
            ++j;
            if (auto width = starValue(j)) {
                if (*width < 0) {
                    spec.left = true;
                    // The limit is tested before negating, since the lowest int64 has no positive
                    // counterpart. A width of -5 with 42 gives "42" and three spaces.
                    spec.width = *width < -kMaxWidth ? kMaxWidth : static_cast<int>(-*width);
                } else {
                    spec.width = static_cast<int>(std::min<std::int64_t>(kMaxWidth, *width));
                }
            }
        } else if (auto width = readNumber(format, j)) {
            spec.width = static_cast<int>(std::min<std::size_t>(kMaxWidth, *width));
        }
        if (j < format.size() && format[j] == '.') {
            ++j;
            if (j < format.size() && format[j] == '*') {
                ++j;
                auto precision = starValue(j);
                // A negative or unusable star precision counts as none, as printf does for
                // negative ones.
                spec.precision = precision && *precision >= 0
                                     ? static_cast<int>(std::min<std::int64_t>(kMaxWidth, *precision))
                                     : -1;
            } else {
                spec.precision =
                    static_cast<int>(std::min<std::size_t>(kMaxWidth, readNumber(format, j).value_or(0)));
            }
        }
        // Length modifiers are skipped, since each argument carries its own type: "%lld" and "%d"
        // give the same result.
        while (j < format.size() && std::string_view("hlqLjzt").find(format[j]) != std::string_view::npos)
            ++j;

        if (j >= format.size()) {
            // The text ended inside a specifier, so it is kept as written: "100%" stays "100%".
            out.append(format.substr(percent));
            break;
        }
        spec.conversion = format[j];
        std::string_view asWritten = format.substr(percent, j + 1 - percent);
        // Set before the branches below, each of which may continue the loop and must find `i`
        // past this specifier.
        i = j + 1;

        if (spec.conversion == '%') {
            out += '%';
            continue;
        }
        static constexpr std::string_view kKnown = "@sSdiDuUxXoOfFeEgGaAcC";
        // Checked before an argument is taken, so an unknown specifier such as "%n" does not shift
        // the arguments of later ones.
        if (kKnown.find(spec.conversion) == std::string_view::npos) {
            out.append(asWritten);
            continue;
        }
        const FormatArg* arg = argAt(position ? *position : nextArg++);
        if (!arg) continue;
        switch (spec.conversion) {
        case '@':
        case 's':
        case 'S':
            out += paddedText(textForm(*arg), spec);
            break;
        case 'c':
        case 'C':
            out += formatCharacter(*arg, spec);
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            out += formatFloating(*arg, spec, locale);
            break;
        default:
            out += formatInteger(*arg, spec);
            break;
        }
    }
    return out;
}

// Writes the time of day without the date, in the system's default time zone. An empty locale
// selects ICU's default one, and any ICU failure gives an empty string.
std::string mediumTime(std::chrono::system_clock::time_point time, std::string_view locale) {
    UErrorCode status = U_ZERO_ERROR;
    const std::string localeID(locale);
    UDateFormat* formatter = udat_open(UDAT_MEDIUM, UDAT_NONE, localeID.empty() ? nullptr : localeID.c_str(),
                                       nullptr, -1, nullptr, -1, &status);
    if (U_FAILURE(status) || !formatter) return {};
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    UChar buffer[128];
    const int32_t length = udat_format(formatter, static_cast<UDate>(millis), buffer,
                                       static_cast<int32_t>(std::size(buffer)), nullptr, &status);
    // Closed before the status is checked, so the early return below does not leak the formatter.
    udat_close(formatter);
    if (U_FAILURE(status) || length <= 0) return {};
    // A UTF-16 unit takes at most 3 bytes in UTF-8, so the 128 units above need no more than 384.
    char utf8[512];
    int32_t written = 0;
    u_strToUTF8(utf8, static_cast<int32_t>(sizeof utf8), &written, buffer, length, &status);
    if (U_FAILURE(status)) return {};
    return std::string(utf8, static_cast<std::size_t>(written));
}

} // namespace Format

} // namespace velmo
