/*
 * Wraps the digest engine, the secure generator and ICU in plain functions that keep no state
 * between calls. A failing generator or digest engine comes back as an empty optional. The locale
 * and time-zone functions instead fill their record step by step and return what they have so far
 * when ICU reports an error. ICU's UTF-16 texts leave through one UTF-8 helper.
 */
#include "JS/Natives/ScriptUtilities.h"

#include "Base/Digest.h"
#include "Base/DigestEngine.h"
#include "Base/Encoding.h"
#include "Base/Text.h"
#include "Base/UUID.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/ucurr.h>
#include <unicode/unistr.h>

namespace velmo {

namespace ScriptUtilities {

namespace {

// Names match exactly and in lower case: "MD5" is not "md5" and ends at SHA256, just as "sha256"
// itself does.
const char* digestName(std::string_view algorithm) {
    if (algorithm == "md5") return "MD5";
    if (algorithm == "sha1") return "SHA1";
    if (algorithm == "sha224") return "SHA224";
    if (algorithm == "sha384") return "SHA384";
    if (algorithm == "sha512") return "SHA512";
    return "SHA256";
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

std::optional<std::string> base64Decoded(std::string_view text) {
    std::string kept;
    kept.reserve(text.size() + 3);
    for (char c : text) {
        if (Text::isASCIILetter(c) || Text::isASCIIDigit(c) || c == '+' || c == '/')
            kept.push_back(c);
        else if (c == '-')
            kept.push_back('+');
        else if (c == '_')
            kept.push_back('/');
    }
    // A character carries 6 bits, so a single one left after the groups of four cannot fill a
    // byte. 5 kept characters fail; 6 get "==" and give 4 bytes, 7 get "=" and give 5.
    if (kept.size() % 4 == 1) return std::nullopt;
    while (kept.size() % 4 != 0)
        kept.push_back('=');
    return Encoding::base64Decoded(kept);
}

std::optional<std::string> digest(std::string_view bytes, std::string_view algorithm,
                                  const std::optional<std::string>& key) {
    const auto& engine = DigestEngine::shared();
    if (!engine) return std::nullopt;
    return engine->digest(bytes, digestName(algorithm), key);
}

std::optional<std::string> randomBytes(std::int64_t count) {
    // Tested before the cast, as a negative count would become a huge std::size_t.
    if (count <= 0) return std::string();
    return Digest::randomBytes(static_cast<std::size_t>(std::min(count, maxRandomBytes)));
}

std::optional<std::uint32_t> randomUniform(std::uint32_t max) {
    auto draw = []() -> std::optional<std::uint64_t> {
        auto bytes = Digest::randomBytes(sizeof(std::uint64_t));
        if (!bytes) return std::nullopt;
        std::uint64_t value = 0;
        // Copied rather than cast, since the bytes need not be aligned for a 64-bit read.
        std::memcpy(&value, bytes->data(), sizeof value);
        return value;
    };
    // Computed in 64 bits so that the largest `max`, 2^32 - 1, gives 2^32 and not 0. For `max` 9
    // the range is 10 and 2^64 mod 10 is 6: draws 0 to 5 are repeated, and the values left divide
    // evenly among the ten results.
    const std::uint64_t range = std::uint64_t(max) + 1;
    // The lowest 2^64 mod range values would make the low results more likely than the others.
    const std::uint64_t biased = (0 - range) % range;
    while (true) {
        auto value = draw();
        if (!value) return std::nullopt;
        if (*value >= biased) return static_cast<std::uint32_t>(*value % range);
    }
}

std::string uuid() {
    return Text::asciiLowercased(LibraryUUID::make());
}

LocaleInfo localeInfo(const std::string& identifier) {
    LocaleInfo info;
    info.localeIdentifier = identifier;
    const icu::Locale locale(identifier.c_str());
    info.languageCode = locale.getLanguage();
    info.regionCode = locale.getCountry();
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(locale, status);
    if (U_SUCCESS(status)) {
        info.decimalSeparator = utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
        info.groupingSeparator = utf8(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    }
    // A currency belongs to a region: a locale of a language alone has none.
    if (info.regionCode.empty()) return info;
    // Three letters and the closing NUL, which ucurr_getName needs to find the end of the code.
    UChar code[4] = {};
    // Reset before the next call, because ICU functions do nothing when handed a status that
    // already holds a failure.
    status = U_ZERO_ERROR;
    const int32_t codeLength = ucurr_forLocale(identifier.c_str(), code, 4, &status);
    if (U_FAILURE(status) || codeLength != 3) return info;
    info.currencyCode = utf8(icu::UnicodeString(code, codeLength));
    UBool isChoiceFormat = false;
    int32_t nameLength = 0;
    status = U_ZERO_ERROR;
    const UChar* symbol =
        ucurr_getName(code, identifier.c_str(), UCURR_SYMBOL_NAME, &isChoiceFormat, &nameLength, &status);
    if (U_SUCCESS(status) && symbol) info.currencySymbol = utf8(icu::UnicodeString(symbol, nameLength));
    return info;
}

TimeZoneInfo timeZoneInfo(const std::string& identifier, double millisecondsSince1970) {
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier)));
    TimeZoneInfo info;
    icu::UnicodeString text;
    info.identifier = utf8(zone->getID(text));
    UErrorCode status = U_ZERO_ERROR;
    int32_t rawOffset = 0;
    int32_t daylightOffset = 0;
    // `false` says that the moment is in UTC, not local time. Both offsets are in milliseconds:
    // New York in summer has -18000000 and 3600000, together -14400 seconds.
    zone->getOffset(millisecondsSince1970, false, rawOffset, daylightOffset, status);
    if (U_FAILURE(status)) return info;
    info.secondsOffset = (std::int64_t(rawOffset) + daylightOffset) / 1000;
    info.daylightSaving = daylightOffset != 0;
    text.remove();
    info.abbreviation =
        utf8(zone->getDisplayName(info.daylightSaving, icu::TimeZone::SHORT, icu::Locale("en_US"), text));
    return info;
}

std::string currentTimeZone() {
    // ICU caches its default zone for the process, so the host is asked directly.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString identifier;
    return utf8(zone->getID(identifier));
}

} // namespace ScriptUtilities

} // namespace velmo
