#pragma once
// The first, instant look of sense mode at a selection: a guard with a masked copy when the text
// holds a card, key or resident number, else a quick answer (arithmetic, colour, unit, zoned time,
// count) when the whole selection is one, else undecided. Pure values and functions; the unit and
// zone tables are built once. Safe from any thread.
#include "Base/Time.h"
#include "Sense/Facts/SenseFacts.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmo {

class Localizer;

struct SenseOptions {
    // An ICU locale identifier ("de_DE", "ko"); numbers, dates, measurement system and counts.
    std::string locale;
    // An IANA zone identifier ("Asia/Seoul").
    std::string timeZone;
    Time::SystemTime now;
    // Where the count chip's texts come from; the shared localiser when null.
    Localizer* localizer = nullptr;

    // The locale's language code, "en" when it has none.
    std::string languageCode() const;
};

struct SenseChip {
    enum class Kind { math, color, unit, timeZone, count };
    Kind kind = Kind::math;
    std::string text;
    std::string detail;
    std::optional<std::string> replacement;
    std::string copyText;
    std::optional<std::array<int, 3>> swatch;
    friend bool operator==(const SenseChip&, const SenseChip&) = default;
};
std::string_view rawValue(SenseChip::Kind kind);

struct SenseGuardInfo {
    std::vector<SenseFacts::SensitiveKind> kinds; // distinct, in order of first appearance
    std::string masked;
    friend bool operator==(const SenseGuardInfo&, const SenseGuardInfo&) = default;
};

struct SenseUndecided {
    friend bool operator==(const SenseUndecided&, const SenseUndecided&) = default;
};
using SenseS0 = std::variant<SenseChip, SenseGuardInfo, SenseUndecided>;

namespace SenseDecider {
inline constexpr std::size_t longChars = 180;
inline constexpr std::size_t longWords = 25;
SenseS0 decide(std::string_view text, const SenseFacts& facts, const SenseOptions& options);
} // namespace SenseDecider

namespace SenseGuard {
// The text with each sensitive range replaced by its mask. Overlapping and nested ranges are
// merged first (the earliest-starting finding's kind masks the whole run), and every replacement
// is made against the original text, so a key inside a private-key block cannot leave part of the
// block in clear. A range that does not fit the text is left as it is.
std::string mask(std::string_view text, const std::vector<SenseFacts::Sensitive>& sensitive);
} // namespace SenseGuard

namespace SenseNumbers {
// `value` in the locale's decimal style, half-even, at most `maxFraction` fraction digits; the
// shortest plain decimal form when formatting fails.
std::string format(double value, const std::string& locale, int maxFraction, bool grouping);
// Whether the locale measures in United States units. A locale without a region is first given
// its most likely one ("en" becomes "en_US", "de" "de_DE").
bool usesUSMeasurement(const std::string& locale);
} // namespace SenseNumbers

} // namespace velmo
