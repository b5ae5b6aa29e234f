#include "Base/Text.h"
#include "Sense/Facts/Luhn.h"
#include "Sense/Facts/SenseFacts.h"
#include "Sense/Facts/SensePatterns.h"

#include <algorithm>
#include <array>

namespace velmo {

namespace SensitiveData {

namespace {

using Kind = SenseFacts::SensitiveKind;

const SensePattern cardRunPattern(R"((?<![\d-])(?:\d[ -]?){13,19}(?![\d-]))");
const SensePattern residentWholePattern(R"(^\d{6}-[1-8]\d{6}$)");
const SensePattern privateKeyPattern(R"(-----BEGIN [A-Z ]*PRIVATE KEY-----)", false, {{"-----BEGIN "}});
const SensePattern residentNumberPattern(R"((?<!\d)\d{6}-[1-8]\d{6}(?!\d))", false, {{"-"}});

// The vendors' published prefixes, each followed by the body its format allows; a text without
// the prefix is passed over without a search.
const std::array<SensePattern, 6> keyPatterns = {
    SensePattern(R"((?<![A-Za-z0-9_-])sk-[A-Za-z0-9_-]{20,})", false, {{"sk-"}}),
    SensePattern(R"((?<![A-Za-z0-9_-])(?:ghp|gho|ghu|ghs|ghr)_[A-Za-z0-9]{30,})", false,
                 {{"ghp_", "gho_", "ghu_", "ghs_", "ghr_"}}),
    SensePattern(R"((?<![A-Za-z0-9_-])github_pat_[A-Za-z0-9_]{30,})", false, {{"github_pat_"}}),
    SensePattern(R"((?<![A-Za-z0-9_-])AKIA[0-9A-Z]{16})", false, {{"AKIA"}}),
    SensePattern(R"((?<![A-Za-z0-9_-])AIza[0-9A-Za-z_-]{35})", false, {{"AIza"}}),
    SensePattern(R"((?<![A-Za-z0-9_-])xox[baprs]-[A-Za-z0-9-]{10,})", false,
                 {{"xoxb-", "xoxa-", "xoxp-", "xoxr-", "xoxs-"}}),
};

void findCards(const std::u16string& units, std::vector<SenseFacts::Sensitive>& found) {
    const std::vector<RegexMatch> candidates = cardRunPattern.matches(units);
    if (candidates.empty()) return;
    const std::optional<Regex>& residentShape = residentWholePattern.regex();
    for (const RegexMatch& match : candidates) {
        TextRange range = match.range();
        // The pattern may take one blank or hyphen after the last digit.
        // A digit beyond the first plane ends in a surrogate pair, which is stepped over whole.
        while (range.length > 0) {
            const std::u16string_view taken = std::u16string_view(units).substr(range.location, range.length);
            const char32_t last = UTF16Walk::codePointBefore(taken, taken.size());
            if (Text::hasNumericType(last)) break;
            range.length -= last > 0xFFFF && taken.size() >= 2 ? 2 : 1;
        }
        const std::string candidate =
            Text::fromUTF16(std::u16string_view(units).substr(range.location, range.length));
        std::string digits;
        std::size_t digitCount = 0;
        Text::forEachGrapheme(candidate, [&](std::string_view character) {
            const std::u32string scalars = Text::codePoints(character);
            if (scalars.empty() || !Text::hasNumericType(scalars.front())) return;
            digits += character;
            ++digitCount;
        });
        if (digitCount < 13 || digitCount > 19) continue;
        if (residentShape && residentShape->firstMatch(candidate)) continue;
        if (!Luhn::isValid(digits)) continue;
        found.push_back({Kind::card, range});
    }
}

// Characters that show nothing and can be slipped between the digits of a number to hide it.
bool isInvisible(char16_t unit) {
    return unit == u'\u200B' || unit == u'\u200C' || unit == u'\u200D' || unit == u'\u2060' ||
           unit == u'\uFEFF';
}

// The text without its invisible characters, and where each of its units stood in the original.
struct VisibleText {
    std::u16string units;
    std::vector<std::size_t> origins; // one per unit, then the original length

    explicit VisibleText(std::u16string_view original) {
        for (std::size_t i = 0; i < original.size(); ++i) {
            if (isInvisible(original[i])) continue;
            units.push_back(original[i]);
            origins.push_back(i);
        }
        origins.push_back(original.size());
    }

    // A range of the visible text as a range of the original, invisible characters inside included.
    TextRange original(TextRange range) const {
        const std::size_t start = origins[range.location];
        if (range.length == 0) return {start, 0};
        return {start, origins[range.end() - 1] + 1 - start};
    }
};

std::vector<SenseFacts::Sensitive> findVisible(const std::u16string& units) {
    std::vector<SenseFacts::Sensitive> found;

    findCards(units, found);
    for (const SensePattern& pattern : keyPatterns) {
        for (const RegexMatch& match : pattern.matches(units))
            found.push_back({Kind::apiKey, match.range()});
    }
    // Everything after the opening marker counts as the key.
    const std::vector<RegexMatch> keyBlocks = privateKeyPattern.matches(units);
    if (!keyBlocks.empty()) {
        const std::size_t start = keyBlocks.front().range().location;
        found.push_back({Kind::privateKey, {start, units.size() - start}});
    }
    for (const RegexMatch& match : residentNumberPattern.matches(units)) {
        found.push_back({Kind::rrn, match.range()});
    }

    return found;
}

} // namespace

std::vector<SenseFacts::Sensitive> find(std::string_view text) {
    const std::u16string units = Text::toUTF16(text);
    std::vector<SenseFacts::Sensitive> found;
    if (std::none_of(units.begin(), units.end(), isInvisible)) {
        found = findVisible(units);
    } else {
        const VisibleText visible(units);
        // Searched without the invisible characters, so that none of them hides a number; the
        // ranges then cover the original text, what was hidden inside included.
        found = findVisible(visible.units);
        for (SenseFacts::Sensitive& entry : found) {
            entry.range = visible.original(entry.range);
            if (entry.kind == Kind::privateKey) entry.range.length = units.size() - entry.range.location;
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const SenseFacts::Sensitive& a, const SenseFacts::Sensitive& b) {
                         return a.range.location < b.range.location;
                     });
    return found;
}

} // namespace SensitiveData

} // namespace velmo
