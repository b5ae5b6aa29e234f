/*
 * Searches a text in separate passes for cards, access keys, a private key and resident numbers,
 * each adding to one shared list that is sorted by position at the end. Patterns run over the text
 * itself, while ranges count UTF-16 units, so a converted copy serves for cutting and measuring.
 * Cards need more than a pattern: each candidate is trimmed, recounted and checked before it is
 * added.
 */
#include "Base/Text.h"
#include "Sense/Luhn.h"
#include "Sense/SenseFacts.h"
#include "Sense/SensePatterns.h"

#include <algorithm>
#include <array>

namespace velmo {

namespace SensitiveData {

namespace {

using Kind = SenseFacts::SensitiveKind;

// The patterns are fixed: each is compiled once for the process.
std::vector<RegexMatch> matchesOf(std::string_view pattern, std::string_view text) {
    std::optional<Regex> regex = SensePatterns::compiled(pattern);
    // A pattern that does not compile yields no findings and no error.
    if (!regex) return {};
    return regex->matches(text);
}

void findCards(std::string_view text, const std::u16string& units,
               std::vector<SenseFacts::Sensitive>& found) {
    const std::vector<RegexMatch> candidates = matchesOf(R"((?<![\d-])(?:\d[ -]?){13,19}(?![\d-]))", text);
    if (candidates.empty()) return;
    // A resident number has 13 digits and one hyphen, so the card pattern takes it too. This shape
    // lets the loop leave it to the later pass.
    std::optional<Regex> residentShape = SensePatterns::compiled(R"(^\d{6}-[1-8]\d{6}$)");
    for (const RegexMatch& match : candidates) {
        // Trimmed from the end until it closes on a digit: "4111 1111 1111 1111 " with its
        // trailing blank shrinks from 20 units to 19.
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
        // Counted apart from the string's size, because a digit outside ASCII takes several bytes.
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

// The vendors' published prefixes, each followed by the body its format allows.
constexpr std::array<std::string_view, 6> keyPatterns = {
    R"((?<![A-Za-z0-9_-])sk-[A-Za-z0-9_-]{20,})",
    R"((?<![A-Za-z0-9_-])(?:ghp|gho|ghu|ghs|ghr)_[A-Za-z0-9]{30,})",
    R"((?<![A-Za-z0-9_-])github_pat_[A-Za-z0-9_]{30,})",
    R"((?<![A-Za-z0-9_-])AKIA[0-9A-Z]{16})",
    R"((?<![A-Za-z0-9_-])AIza[0-9A-Za-z_-]{35})",
    R"((?<![A-Za-z0-9_-])xox[baprs]-[A-Za-z0-9-]{10,})",
};

} // namespace

std::vector<SenseFacts::Sensitive> find(std::string_view text) {
    std::vector<SenseFacts::Sensitive> found;
    const std::u16string units = Text::toUTF16(text);

    findCards(text, units, found);
    // The lookbehind in each pattern keeps a prefix from matching inside a longer word, such as
    // the "sk-" in "task-".
    for (std::string_view pattern : keyPatterns) {
        for (const RegexMatch& match : matchesOf(pattern, text))
            found.push_back({Kind::apiKey, match.range()});
    }
    // Everything after the opening marker counts as the key.
    const std::vector<RegexMatch> keyBlocks = matchesOf(R"(-----BEGIN [A-Z ]*PRIVATE KEY-----)", text);
    if (!keyBlocks.empty()) {
        const std::size_t start = keyBlocks.front().range().location;
        // Only the first marker is used, and its range runs to the end of the text, covering later
        // blocks. A marker at 120 in 500 units gives location 120, length 380.
        found.push_back({Kind::privateKey, {start, units.size() - start}});
    }
    for (const RegexMatch& match : matchesOf(R"((?<!\d)\d{6}-[1-8]\d{6}(?!\d))", text)) {
        found.push_back({Kind::rrn, match.range()});
    }

    // Stability keeps findings at one location in the order they were added, so moving a pass
    // above changes the result.
    std::stable_sort(found.begin(), found.end(),
                     [](const SenseFacts::Sensitive& a, const SenseFacts::Sensitive& b) {
                         return a.range.location < b.range.location;
                     });
    return found;
}

} // namespace SensitiveData

} // namespace velmo
