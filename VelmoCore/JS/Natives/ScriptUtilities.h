#pragma once

// The platform work behind the scripts' byte and utility globals: lenient base64, digests and
// HMACs, secure random numbers, and the locale and time-zone facts scripts read. Bytes are
// std::string holding raw bytes.
//
// Thread contract: pure or reading only process-wide state; safe from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace ScriptUtilities {

// Reads both alphabets and ignores every other character (white space, "=", anything else);
// nothing when the base64 characters leave a remainder of one when divided by four.
std::optional<std::string> base64Decoded(std::string_view text);

// The digest of `bytes` ("md5", "sha1", "sha224", "sha384", "sha512"; any other name SHA-256), or
// with a key (also an empty one) its HMAC. Nothing when the digest module cannot be loaded or its
// library fails.
std::optional<std::string> digest(std::string_view bytes, std::string_view algorithm,
                                  const std::optional<std::string>& key);

// Requests beyond this many random bytes give this many.
inline constexpr std::int64_t maxRandomBytes = 65536;
// `count` bytes (none for 0 or less, at most `maxRandomBytes`) from the secure generator;
// nothing when the generator fails.
std::optional<std::string> randomBytes(std::int64_t count);
// A uniform integer from 0 to `max` inclusive, without modulo bias; nothing when the generator
// fails.
std::optional<std::uint32_t> randomUniform(std::uint32_t max);
// A new random UUID in lower-case text.
std::string uuid();

// Facts of a locale identifier ("ko_KR"); each text empty when the locale has no such value.
struct LocaleInfo {
    std::string localeIdentifier;
    std::string regionCode;
    std::string languageCode;
    std::string decimalSeparator;
    std::string groupingSeparator;
    std::string currencyCode;
    std::string currencySymbol;
    friend bool operator==(const LocaleInfo&, const LocaleInfo&) = default;
};
LocaleInfo localeInfo(const std::string& identifier);

// Facts of a time zone at one moment: its identifier, its short English name (a GMT offset
// where it has none of its own), its offset east of GMT and whether daylight saving is on.
struct TimeZoneInfo {
    std::string identifier;
    std::string abbreviation;
    std::int64_t secondsOffset = 0;
    bool daylightSaving = false;
    friend bool operator==(const TimeZoneInfo&, const TimeZoneInfo&) = default;
};
TimeZoneInfo timeZoneInfo(const std::string& identifier, double millisecondsSince1970);
// The system's time zone as it is now (the TZ variable, else the system's setting), looked up
// anew on every call so that a change of zone is seen.
std::string currentTimeZone();

} // namespace ScriptUtilities

} // namespace velmo
