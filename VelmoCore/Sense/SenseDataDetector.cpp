#include "Sense/SenseDataDetector.h"

#include "Base/Text.h"
#include "Detection/LinkScanner.h"
#include "Detection/TopLevelDomains.h"
#include "Sense/SensePatterns.h"

#include <algorithm>
#include <array>
#include <phonenumbers/logger.h>
#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>
#include <unicode/locid.h>

namespace velmo {

namespace SenseDataDetector {

namespace {

using Kind = SenseFacts::Detection::Kind;
namespace pn = i18n::phonenumbers;

const pn::PhoneNumberUtil& phoneUtil() {
    // The library logs to standard error by default; its findings are ours to report.
    static pn::PhoneNumberUtil* const util = [] {
        pn::PhoneNumberUtil* instance = pn::PhoneNumberUtil::GetInstance();
        instance->SetLogger(new pn::NullLogger());
        return instance;
    }();
    return *util;
}

// The shortest bare run of digits read as a phone number without being a valid one.
constexpr std::size_t minimumBareDigits = 8;

// Dates and clock times as people write them, and the relative day words the platform's detector
// also reads as dates.
const std::array<SensePattern, 8> datePatterns = {
    SensePattern(
        R"((?<![\d.])\d{4}\s?([-./])\s?(?:0?[1-9]|1[0-2])\s?\1\s?(?:0?[1-9]|[12]\d|3[01])(?:\s+\d{1,2}:\d{2}(?::\d{2})?)?(?![\d.]))",
        true),
    SensePattern(R"(\d{4}\s?년\s?\d{1,2}\s?월(?:\s?\d{1,2}\s?일)?|(?<!\d)\d{1,2}\s?월\s?\d{1,2}\s?일)", true),
    SensePattern(
        R"((?<![\d/.])(?:0?[1-9]|1[0-2]|[12]\d|3[01])([/.-])(?:0?[1-9]|1[0-2]|[12]\d|3[01])\1(?:\d{4}|\d{2})(?![\d/.]))",
        true),
    SensePattern(
        R"(\b(?:jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)\.?\s+\d{1,2}(?:st|nd|rd|th)?(?:,?\s+\d{4})?\b)",
        true),
    SensePattern(
        R"(\b\d{1,2}(?:st|nd|rd|th)?\s+(?:jan(?:uary)?|feb(?:ruary)?|mar(?:ch)?|apr(?:il)?|may|june?|july?|aug(?:ust)?|sep(?:t(?:ember)?)?|oct(?:ober)?|nov(?:ember)?|dec(?:ember)?)\.?(?:,?\s+\d{4})?\b)",
        true),
    SensePattern(R"((?<![\d:])(?:[01]?\d|2[0-3]):[0-5]\d(?::[0-5]\d)?(?:\s?[ap]\.?m\b\.?)?(?![\d:]))", true),
    SensePattern(R"(\b(?:1[0-2]|0?[1-9])\s?[ap]\.?m\b\.?)", true),
    SensePattern(R"(\b(?:today|tomorrow|yesterday|tonight)\b|오늘|내일|모레|어제)", true),
};

const std::array<SensePattern, 2> addressPatterns = {
    SensePattern(
        R"(\b\d{1,6}\s+(?:[A-Za-z0-9.'-]+\s+){1,4}(?:Street|St|Avenue|Ave|Road|Rd|Boulevard|Blvd|Lane|Ln|Drive|Dr|Way|Court|Ct|Place|Pl|Terrace|Parkway|Pkwy)\b\.?(?:,\s*(?:[A-Z][A-Za-z]+\s?){1,3},\s*[A-Z]{2}(?:\s+\d{5}(?:-\d{4})?)?)?)"),
    SensePattern(
        R"((?<![가-힣])(?:[가-힣]+(?:특별시|광역시|특별자치시|특별자치도|도|시)\s+)?(?:[가-힣]+(?:시|군|구)\s+){1,2}[가-힣0-9]+(?:로|길)\s?\d+(?:-\d+)?)"),
};

bool overlapsAny(const TextRange& range, const std::vector<SenseFacts::Detection>& found) {
    return std::any_of(found.begin(), found.end(), [&](const SenseFacts::Detection& other) {
        return std::max(range.location, other.range.location) < std::min(range.end(), other.range.end());
    });
}

template <std::size_t count>
void addMatches(const std::array<SensePattern, count>& patterns, Kind kind, std::string_view text,
                std::vector<SenseFacts::Detection>& found) {
    for (const SensePattern& pattern : patterns) {
        if (!pattern) continue;
        for (const RegexMatch& match : pattern->matches(text)) {
            if (match.range().length > 0 && !overlapsAny(match.range(), found))
                found.push_back({kind, match.range()});
        }
    }
}

void addPhones(std::string_view text, const std::string& region, pn::PhoneNumberMatcher::Leniency leniency,
               bool bareDigitsOnly, std::vector<SenseFacts::Detection>& found) {
    pn::PhoneNumberMatcher matcher(phoneUtil(), std::string(text), region, leniency, 65535);
    while (matcher.HasNext()) {
        pn::PhoneNumberMatch match;
        if (!matcher.Next(&match) || match.start() < 0) break;
        const std::string& raw = match.raw_string();
        if (bareDigitsOnly &&
            (raw.size() < minimumBareDigits ||
             !std::all_of(raw.begin(), raw.end(), [](char c) { return c >= '0' && c <= '9'; })))
            continue;
        // The matcher counts bytes of the UTF-8 text.
        const auto start = static_cast<std::size_t>(match.start());
        if (start + raw.size() > text.size()) continue;
        const TextRange range{Text::utf16Length(text.substr(0, start)), Text::utf16Length(raw)};
        if (!overlapsAny(range, found)) found.push_back({Kind::phone, range});
    }
}

} // namespace

std::vector<SenseFacts::Detection> detect(std::string_view text, const std::string& region) {
    std::vector<SenseFacts::Detection> found;
    const std::u16string units = Text::toUTF16(text);
    for (const FoundLink& link : LinkScanner::scan(units, TopLevelDomains::shared()))
        found.push_back({link.scheme == "mailto" ? Kind::email : Kind::url, link.range});

    addPhones(text, region, pn::PhoneNumberMatcher::VALID, false, found);
    // A bare run of digits that could be a number of the region but is not a valid one, such as
    // 12345678, is still read as a phone number, as the platform's detector does; later stages
    // weigh it as a guess. Runs with separators stay valid-only, so dates and addresses are kept.
    addPhones(text, region, pn::PhoneNumberMatcher::POSSIBLE, true, found);

    addMatches(datePatterns, Kind::date, text, found);
    addMatches(addressPatterns, Kind::address, text, found);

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
