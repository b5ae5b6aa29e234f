#include "Sense/Facts/SenseDataDetector.h"

#include "Base/Text.h"
#include "Detection/LinkScanner.h"
#include "Detection/TopLevelDomains.h"
#include "Sense/Facts/PhoneMatcher.h"
#include "Sense/Facts/SenseDateFinder.h"
#include "Sense/Facts/SensePatterns.h"

#include <algorithm>
#include <array>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace velmo {

namespace SenseDataDetector {

namespace {

using Kind = SenseFacts::Detection::Kind;

// The shortest bare run of digits read as a phone number without being a valid one.
constexpr std::size_t minimumBareDigits = 8;

// No phone number has more digits than this, so a longer run of digits holds none.
constexpr std::size_t maximumPhoneDigits = 17;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text the phone-number matcher reads: every run of digits too long to be a phone number is
// blanked out with letters, byte for byte, so the matcher does not try candidates all along it
// and nothing glued to it passes for a number. Offsets stay those of the text.
std::string phoneCandidateText(std::string_view text) {
    std::string masked(text);
    for (std::size_t start = 0; start < masked.size();) {
        if (!isDigit(masked[start])) {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < masked.size() && isDigit(masked[end]))
            ++end;
        if (end - start > maximumPhoneDigits)
            std::fill(masked.begin() + static_cast<std::ptrdiff_t>(start),
                      masked.begin() + static_cast<std::ptrdiff_t>(end), 'a');
        start = end;
    }
    return masked;
}

// Whether some group of digits, joined only by what may sit inside a phone number (spaces,
// dashes, dots, slashes, brackets, a plus sign), holds enough digits to be a valid number of any
// region. Letters outside ASCII may be digits of another script, so they count as digits here.
bool hasDigitGroup(std::string_view text) {
    constexpr std::size_t fewestDigits = 3;
    constexpr std::string_view glue = " \t\n\r\v\f-./()[]~+";
    std::size_t digits = 0;
    for (const char c : text) {
        if (isDigit(c) || static_cast<unsigned char>(c) >= 0x80)
            ++digits;
        else if (glue.find(c) == std::string_view::npos)
            digits = 0;
        if (digits >= fewestDigits) return true;
    }
    return false;
}

// Whether the text holds a bare run of digits long enough to be read as a possible number.
bool hasBareDigitRun(std::string_view text) {
    std::size_t run = 0;
    for (const char c : text) {
        run = isDigit(c) ? run + 1 : 0;
        if (run >= minimumBareDigits) return true;
    }
    return false;
}

// No region's valid number has fewer digits than this (a vanity number's letters count as
// digits), so a span with fewer digits and ASCII letters holds no valid number. The detector's
// tests hold it against the library's example numbers of every region, so a library whose
// metadata brings shorter numbers fails them.
constexpr std::size_t fewestValidDigits = 4;

// Whether a character can never be part of what the matcher takes for a candidate number: a
// candidate is made of decimal digits, the brackets and plus signs that may lead it, the
// punctuation that may sit inside it and an extension with its label ("ext", "x", "anexo", "доб",
// "#", ";ext="), so line breaks, the other ASCII letters, a few ASCII symbols, Hangul syllables,
// CJK ideographs and kana are never part of one.
bool neverInPhoneCandidate(UChar32 c) {
    if (c < 0x80) {
        if (c == '\n' || c == '\r') return true;
        if (Text::isASCIILetter(static_cast<char>(c)))
            return std::string_view("aeinostx").find(Text::asciiLowercased(static_cast<char>(c))) ==
                   std::string_view::npos;
        return std::string_view("!\"$%&'*<>?@\\^_`{|}").find(static_cast<char>(c)) != std::string_view::npos;
    }
    return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3041 && c <= 0x3096) ||
           (c >= 0x30A1 && c <= 0x30FA);
}

// A stretch of the text between two characters that no candidate holds, both included, and what
// it holds besides them.
struct PhoneSpan {
    std::size_t begin = 0; // bytes
    std::size_t end = 0;
    std::size_t digits = 0;  // decimal digits of any script
    std::size_t letters = 0; // ASCII letters
    std::size_t longestASCIIDigitRun = 0;
};

// The stretches that hold a digit. No candidate reaches across their bounding characters, and
// the matcher reads nothing around a candidate but the characters next to it (and a ":00" after a
// time stamp, which also stops at them), so the matcher finds in each stretch exactly what it finds
// there in the whole text: the expensive matcher then runs only where a number may be.
std::vector<PhoneSpan> phoneSpans(std::string_view text) {
    std::vector<PhoneSpan> spans;
    PhoneSpan current;
    std::size_t run = 0;
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t index = 0; index < length;) {
        const auto at = static_cast<std::size_t>(index);
        UChar32 c = 0;
        U8_NEXT(text.data(), index, length, c);
        if (neverInPhoneCandidate(c)) {
            current.end = static_cast<std::size_t>(index);
            if (current.digits > 0) spans.push_back(current);
            current = PhoneSpan{at};
            run = 0;
            continue;
        }
        if (u_charType(c) == U_DECIMAL_DIGIT_NUMBER) ++current.digits;
        if (c < 0x80 && Text::isASCIILetter(static_cast<char>(c))) ++current.letters;
        run = c >= '0' && c <= '9' ? run + 1 : 0;
        current.longestASCIIDigitRun = std::max(current.longestASCIIDigitRun, run);
    }
    current.end = text.size();
    if (current.digits > 0) spans.push_back(current);
    return spans;
}

// Dates and clock times as people write them, and the relative day words the platform's detector
// also reads as dates. A form that opens with digits no digit may stand before is tried only at the
// first digit of a run.
const std::array<SensePattern, 8> datePatterns = {
    SensePattern(
        R"((?<![\d.])\d{4}\s?([-./])\s?(?:0?[1-9]|1[0-2])\s?\1\s?(?:0?[1-9]|[12]\d|3[01])(?:\s+\d{1,2}:\d{2}(?::\d{2})?)?(?![\d.]))",
        true, {{}, false, SensePatterns::beginsDigitRun}),
    SensePattern(R"(\d{4}\s?년\s?\d{1,2}\s?월(?:\s?\d{1,2}\s?일)?|(?<!\d)\d{1,2}\s?월\s?\d{1,2}\s?일)", true,
                 {{"월"}, true}),
    SensePattern(
        R"((?<![\d/.])(?:0?[1-9]|1[0-2]|[12]\d|3[01])([/.-])(?:0?[1-9]|1[0-2]|[12]\d|3[01])\1(?:\d{4}|\d{2})(?![\d/.]))",
        true, {{}, false, SensePatterns::beginsDigitRun}),
    SensePattern(
        R"(\b(?:jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)\.?\s+\d{1,2}(?:st|nd|rd|th)?(?:,?\s+\d{4})?\b)",
        true, {{"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"}, true}),
    SensePattern(
        R"(\b\d{1,2}(?:st|nd|rd|th)?\s+(?:jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)\.?(?:,?\s+\d{4})?\b)",
        true, {{"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"}, true}),
    SensePattern(R"((?<![\d:])(?:[01]?\d|2[0-3]):[0-5]\d(?::[0-5]\d)?(?:\s?[ap]\.?m\b\.?)?(?![\d:]))", true,
                 {{":"}, true, SensePatterns::beginsDigitRun}),
    SensePattern(R"(\b(?:1[0-2]|0?[1-9])\s?[ap]\.?m\b\.?)", true, {{"am", "pm", "a.m", "p.m"}, true}),
    SensePattern(R"(\b(?:today|tomorrow|yesterday|tonight)\b|오늘|내일|모레|어제)", true,
                 {{"today", "tomorrow", "yesterday", "tonight", "오늘", "내일", "모레", "어제"}, true}),
};

// Street addresses as each country writes them: the street, its number and, where given, the postal
// code and the place. Street names begin with a capital letter, so "via email" names no street; a
// street word begins only where no word or hyphen runs into it, which keeps each look linear. A form
// that opens with the house number is tried only at the first digit of a run.
const std::array<SensePattern, 6> addressPatterns = {
    // "1600 Pennsylvania Avenue, Washington, DC 20500"
    SensePattern(
        R"(\b\d{1,6}\s+(?:[A-Za-z0-9.'-]+\s+){1,4}(?:Street|St|Avenue|Ave|Road|Rd|Boulevard|Blvd|Lane|Ln|Drive|Dr|Way|Court|Ct|Place|Pl|Terrace|Parkway|Pkwy)\b\.?(?:,\s*(?:[A-Z][A-Za-z]+\s?){1,3},\s*[A-Z]{2}(?:\s+\d{5}(?:-\d{4})?)?)?)",
        false,
        {{"St", "Av", "Road", "Rd", "Boulevard", "Blvd", "Lane", "Ln", "Dr", "Way", "Court", "Ct", "Pl",
          "Terrace", "Parkway", "Pkwy"},
         false,
         SensePatterns::beginsDigitRun}),
    // "서울특별시 중구 세종대로 110"
    SensePattern(
        R"((?<![가-힣])(?:[가-힣]+(?:특별시|광역시|특별자치시|특별자치도|도|시)\s+)?(?:[가-힣]+(?:시|군|구)\s+){1,2}[가-힣0-9]+(?:로|길)\s?\d+(?:-\d+)?)",
        false, {{"로", "길"}}),
    // "Hauptstraße 5, 10115 Berlin", "Goethestr. 12a", "Berliner Allee 3"
    SensePattern(
        R"((?<![\p{L}\p{N}-])(?:\p{Lu}[\p{L}-]*\s)?(?:\p{Lu}[\p{L}-]*(?:straße|strasse|str\.|weg|gasse|platz|allee|ring|damm|ufer)|Straße|Strasse|Str\.|Weg|Gasse|Platz|Allee)\s+\d{1,4}(?:\s?[a-z](?![\p{L}]))?(?:,\s*\d{4,5}\s+\p{Lu}[\p{L}-]+)?)",
        false,
        {{"straße", "strasse", "str.", "weg", "gasse", "platz", "allee", "ring", "damm", "ufer", "Straße",
          "Strasse", "Str.", "Weg", "Gasse", "Platz", "Allee"}}),
    // "12 rue de la Paix, 75002 Paris"
    SensePattern(
        R"(\b\d{1,4}(?:\s?(?:bis|ter))?,?\s+(?i:rue|avenue|av\.|boulevard|bd|place|chemin|allée|impasse|quai|route|cours)\s+(?:(?:de\s+la|de\s+l['’]|des|du|de|la|le|l['’])\s*)?\p{Lu}[\p{L}'’-]*(?:\s+\p{Lu}[\p{L}'’-]*){0,3}(?:,\s*\d{5}\s+\p{Lu}[\p{L}-]+)?)",
        false,
        {{"rue", "avenue", "av.", "boulevard", "bd", "place", "chemin", "all", "impasse", "quai", "route",
          "cours"},
         true,
         SensePatterns::beginsDigitRun}),
    // "Calle Mayor 5, 28013 Madrid", "Via Roma 10, 00184 Roma", "Rua Augusta 27"
    SensePattern(
        R"(\b(?:Calle|C/|Avenida|Avda\.|Plaza|Paseo|Camino|Via|Viale|Piazza|Corso|Largo|Rua|Travessa|Praça)\s+(?:(?:de\s+la|del|de|dei|della|di|do|da|dos|das)\s+)?\p{Lu}[\p{L}'’.-]*(?:\s+\p{Lu}[\p{L}'’.-]*){0,3},?\s+\d{1,4}\b(?:,\s*\d{5}\s+\p{Lu}[\p{L}-]+)?)"),
    // "〒100-0005 東京都千代田区丸の内1-9-1"
    SensePattern(
        R"((?:〒\s?\d{3}-\d{4}\s*)?(?:東京都|北海道|京都府|大阪府|\p{Han}{2,3}県)\p{Han}{1,4}[市区町村郡][\p{Han}\p{Hiragana}\p{Katakana}ー々]{0,12}?\d{1,4}(?:[-−‐－]\d{1,4}){0,3})",
        false, {{"都", "道", "府", "県"}}),
};

bool overlapsAny(const TextRange& range, const std::vector<SenseFacts::Detection>& found) {
    return std::any_of(found.begin(), found.end(), [&](const SenseFacts::Detection& other) {
        return std::max(range.location, other.range.location) < std::min(range.end(), other.range.end());
    });
}

template <std::size_t count>
void addMatches(const std::array<SensePattern, count>& patterns, Kind kind, std::u16string_view units,
                std::vector<SenseFacts::Detection>& found) {
    for (const SensePattern& pattern : patterns) {
        for (const RegexMatch& match : pattern.matches(units)) {
            if (match.range().length > 0 && !overlapsAny(match.range(), found))
                found.push_back({kind, match.range()});
        }
    }
}

void addPhones(const PhoneMatcher& matcher, std::string_view text, std::string_view candidates,
               const PhoneSpan& span, const std::string& region, bool possible, bool bareDigitsOnly,
               std::vector<SenseFacts::Detection>& found) {
    const auto matches =
        matcher.matches(candidates.substr(span.begin, span.end - span.begin), region, possible);
    if (!matches) return;
    for (const PhoneMatcher::Match& match : *matches) {
        // The matcher counts bytes of the UTF-8 text.
        const std::size_t start = span.begin + match.start;
        if (start + match.length > text.size()) continue;
        const std::string_view raw = candidates.substr(start, match.length);
        if (bareDigitsOnly &&
            (raw.size() < minimumBareDigits ||
             !std::all_of(raw.begin(), raw.end(), [](char c) { return c >= '0' && c <= '9'; })))
            continue;
        const TextRange range{Text::utf16Length(text.substr(0, start)), Text::utf16Length(raw)};
        if (!overlapsAny(range, found)) found.push_back({Kind::phone, range});
    }
}

} // namespace

std::vector<SenseFacts::Detection> detect(std::string_view text, const std::string& region,
                                          const std::optional<std::string>& language) {
    const auto& phones = PhoneMatcher::shared();
    return detect(text, region, language, phones ? &*phones : nullptr);
}

std::vector<SenseFacts::Detection> detect(std::string_view text, const std::string& region,
                                          const std::optional<std::string>& language,
                                          const PhoneMatcher* phones) {
    std::vector<SenseFacts::Detection> found;
    const std::u16string units = Text::toUTF16(text);
    for (const FoundLink& link : LinkScanner::scan(units, TopLevelDomains::shared()))
        found.push_back({link.scheme == "mailto" ? Kind::email : Kind::url, link.range});

    const std::string candidates = phoneCandidateText(text);
    const std::vector<PhoneSpan> spans = phoneSpans(candidates);
    if (phones && hasDigitGroup(candidates))
        for (const PhoneSpan& span : spans)
            if (span.digits + span.letters >= fewestValidDigits)
                addPhones(*phones, text, candidates, span, region, false, false, found);
    // A bare run of digits that could be a number of the region but is not a valid one, such as
    // 12345678, is still read as a phone number, as the platform's detector does; later stages
    // weigh it as a guess. Runs with separators stay valid-only, so dates and addresses are kept.
    if (phones && hasBareDigitRun(candidates))
        for (const PhoneSpan& span : spans)
            if (span.longestASCIIDigitRun >= minimumBareDigits)
                addPhones(*phones, text, candidates, span, region, true, true, found);

    // Dates in words as the text's language writes them first, then the forms of any language.
    if (language) {
        for (const TextRange& range : SenseDateFinder::find(text, *language))
            if (!overlapsAny(range, found)) found.push_back({Kind::date, range});
    }
    addMatches(datePatterns, Kind::date, units, found);
    addMatches(addressPatterns, Kind::address, units, found);

    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.range.location < b.range.location; });
    return found;
}

std::string currentRegion() {
    const char* country = icu::Locale::getDefault().getCountry();
    if (!country || !*country) return "US";
    return country;
}

} // namespace SenseDataDetector

} // namespace velmo
