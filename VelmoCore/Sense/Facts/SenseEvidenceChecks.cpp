/*
 * Turns the evidence about one text chunk into hits that rules can ask for by name. A static table
 * pairs each name with a small function; find() serves a rule's lookup from an index built over
 * that table, and names() lists it in the same order. Most functions read facts that the context
 * computes on first request, test them and shape a detail string, while others compare detector
 * ranges, a locale's patterns or the rule's own words and pattern. The helpers at the top also
 * serve the context's code, which calls matchedPrefix, isValidDate and containsWord, so a change
 * there moves both sides.
 */
#include "Sense/Facts/SenseEvidenceChecks.h"

#include "Base/Format.h"
#include "Base/Numbers.h"
#include "Base/Regex.h"
#include "Base/Text.h"
#include "Sense/Facts/Luhn.h"
#include "Sense/Facts/SenseEvidenceEngine.h"
#include "Sense/Facts/SensePatterns.h"
#include "Sense/Facts/SenseVerdict.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>

namespace velmo {

namespace SenseEvidenceChecks {

// Listed prefixes come first and the longest one that fits wins: with "02" and "021" listed,
// "0212345678" gives "021". The entry's pattern is asked only when no listed prefix fits, and an
// entry with neither recognises nothing.
std::optional<std::string> matchedPrefix(const SensePhoneEntry& entry, const std::string& national) {
    if (entry.prefixes) {
        const std::string* best = nullptr;
        for (const std::string& prefix : *entry.prefixes) {
            if (national.starts_with(prefix) && (!best || prefix.size() > best->size())) best = &prefix;
        }
        if (best) return *best;
    }
    if (entry.prefixPattern) {
        // A pattern that does not compile counts as no match. The search is not anchored here, so
        // the pattern needs its own "^" to speak of the number's beginning.
        std::optional<Regex> regex = SensePatterns::compiled(*entry.prefixPattern);
        if (!regex) return std::nullopt;
        if (std::optional<RegexMatch> match = regex->firstMatch(national)) return match->text();
    }
    return std::nullopt;
}

std::string formatMathValue(double value) {
    // NaN and the infinities fail this comparison and fall through to the "%.4g" form, as do
    // fractions once integralText declines them. Four significant digits remain there, so
    // 12345.678 becomes "1.235e+04".
    if (std::fabs(value) < 1e12) {
        if (std::optional<std::string> whole = Numbers::integralText(value, 1e12)) return *whole;
    }
    return Format::format("%.4g", {value});
}

// The month is tested before it indexes the length table. The -1 that date() passes for a part it
// could not read fails these tests too.
bool isValidDate(long long year, long long month, long long day) {
    if (month < 1 || month > 12 || day < 1 || year < 1000 || year >= 3000) return false;
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int length = month == 2 && leap ? 29 : lengths[month - 1];
    return day <= length;
}

namespace {

// ASCII only, so digits, accented letters and other scripts all count as a word's edge: "tel" is
// found in "tel2".
bool isLetterScalar(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// Lowercases the whole text on each call and hands its scalars to the overload below. Code that
// looks for many words in one text should lowercase once and call that overload directly.
bool containsWord(std::string_view text, std::string_view word) {
    return !word.empty() && containsWord(Text::codePoints(Text::lowercased(text)), word);
}

namespace {

// A cue word as it is looked for: its scalars lowercased, and whether it begins and ends with an
// ASCII letter.
struct CueNeedle {
    std::u32string scalars;
    bool latin = false;
};

// The same few cue words are looked for around every chunk of every text, and lowercasing one
// costs more than the search: each thread keeps the words it has prepared, up to a bound, since
// merged rules bring words of their own.
struct WordHash {
    using is_transparent = void;
    // Together with std::equal_to<> this lets a string_view be looked up without building a
    // std::string. Stored keys are hashed through the same view, so both forms of a word land in
    // the same bucket.
    std::size_t operator()(std::string_view word) const { return std::hash<std::string_view>{}(word); }
};

// The word must not be empty, since its first and last scalars are read; containsWord returns
// before calling in that case. The reference stays good while other words are added, but not past
// a call that clears the full map, so use it at once and do not store it.
const CueNeedle& cueNeedle(std::string_view word) {
    constexpr std::size_t maxKept = 1024;
    // One map for each thread, so neither lookups nor insertions need a lock.
    thread_local std::unordered_map<std::string, CueNeedle, WordHash, std::equal_to<>> prepared;
    if (auto found = prepared.find(word); found != prepared.end()) return found->second;
    // Emptied before the new word goes in, so the entry returned below survives the clearing.
    if (prepared.size() >= maxKept) prepared.clear();
    const std::u32string wordScalars = Text::codePoints(word);
    CueNeedle needle{Text::codePoints(Text::lowercased(word)),
                     isLetterScalar(wordScalars.front()) && isLetterScalar(wordScalars.back())};
    return prepared.emplace(std::string(word), std::move(needle)).first->second;
}

} // namespace

bool containsWord(const std::u32string& haystack, std::string_view word) {
    if (word.empty()) return false;
    const CueNeedle& prepared = cueNeedle(word);
    const std::u32string& needle = prepared.scalars;
    const bool latin = prepared.latin;
    // Walks the occurrences from left to right until one stands as a word of its own.
    std::size_t from = 0;
    while (true) {
        const std::size_t found = haystack.find(needle, from);
        if (found == std::u32string::npos) return false;
        // A word without ASCII letters at both ends counts wherever it stands, so "전화" is found
        // inside "전화번호".
        if (!latin) return true;
        // In "hotel 02" the word "tel" is found at 2 with "o" before it and is rejected. In "tel:
        // 02" it begins the text and a colon follows, so it counts.
        const bool clearBefore = found == 0 || !isLetterScalar(haystack[found - 1]);
        const std::size_t end = found + needle.size();
        const bool clearAfter = end >= haystack.size() || !isLetterScalar(haystack[end]);
        if (clearBefore && clearAfter) return true;
        // Goes on behind the rejected occurrence, so every pass moves forward and the loop ends.
        from = end;
    }
}

} // namespace SenseEvidenceChecks

namespace {

using Hit = std::optional<EvidenceHit>;

// The result is always engaged. Among the checks below only accountBank passes a factor other than
// 1.
Hit hit(std::optional<std::string> detail = std::nullopt, double factor = 1) {
    return EvidenceHit{std::move(detail), factor};
}

// The detail is an argument and is therefore built before the condition is looked at. A check
// whose detail dereferences an optional has to use a conditional expression instead, as phoneTable
// does, or it would read an empty one.
Hit when(bool condition, std::optional<std::string> detail = std::nullopt) {
    return condition ? hit(std::move(detail)) : std::nullopt;
}

// Searches rather than compares the whole chunk; the shapes below carry "^" and "$" for that.
bool matchesChunk(const SensePattern& pattern, std::string_view chunk) {
    return pattern.firstMatch(Text::toUTF16(chunk)).has_value();
}

// A pattern of a locale table: data, compiled once per text.
bool matchesChunk(std::string_view pattern, std::string_view chunk) {
    // A table pattern that does not compile matches nothing, and the remaining entries are still
    // tried.
    std::optional<Regex> regex = SensePatterns::compiled(pattern);
    return regex && regex->firstMatch(chunk).has_value();
}

// Ranges are half open, so 0 to 5 and 5 to 9 only touch and do not overlap. An empty range
// overlaps nothing.
bool overlaps(const TextRange& a, const TextRange& b) {
    return std::max(a.location, b.location) < std::min(a.end(), b.end());
}

// A shared stretch is enough: the detection may be longer or shorter than the chunk. Both ranges
// are offsets into the same UTF-16 text.
bool detected(EvidenceContext& context, SenseFacts::Detection::Kind kind) {
    return std::any_of(context.detections.begin(), context.detections.end(),
                       [&](const SenseFacts::Detection& found) {
                           return found.kind == kind && overlaps(found.range, context.chunk.range);
                       });
}

std::string count(std::size_t value) {
    return Numbers::decimalText(std::uint64_t{value});
}

// Only the number of digits decides. An empty string means that no carrier fits, and
// trackingDigits relies on that.
std::string trackingCarrier(std::size_t digits) {
    switch (digits) {
    case 10:
    case 12:
        return "CJ·롯데";
    case 15:
        return "FedEx";
    case 20:
    case 22:
        return "USPS";
    default:
        return {};
    }
}

// The presence test comes first, so the kind is never read from an empty date.
bool dateIs(EvidenceContext& context, ExpressionEvidence::DateKind kind) {
    return context.expressions.date() && context.expressions.date()->kind == kind;
}

// "1Z" and sixteen more characters make the eighteen that upsCheckOK asks for. Lowercase letters
// do not fit.
const SensePattern upsShape(R"(^1Z[0-9A-Z]{16}$)");
// The hyphens are required, so ten digits in one run get neither the shape hit nor a check result.
const SensePattern biznoShape(R"(^\d{3}-\d{2}-\d{5}$)");
const SensePattern postalTrackingShape(R"(^[A-Z]{2}\d{9}[A-Z]{2}$)");

// The two bands do not meet: "half" runs from partialCoverage up to but not including
// halfCoverage, the other lies below partialCoverage. So coverHalf and coverPartial cannot both
// hit for one coverage, and from halfCoverage upwards neither does.
std::optional<std::string> coverageDetail(EvidenceContext& context, bool half) {
    const double coverage = context.target.hypothesisCoverage();
    const bool holds = half ? coverage >= SenseEvidenceEngine::partialCoverage &&
                                  coverage < SenseEvidenceEngine::halfCoverage
                            : coverage < SenseEvidenceEngine::partialCoverage;
    if (!holds) return std::nullopt;
    return SenseNumbers::percentText(coverage);
}

// The name views a string literal, which lives as long as the program; the index in find() uses
// these views as keys.
struct NamedCheck {
    std::string_view name;
    SenseEvidenceChecks::Check check;
};

using Context = EvidenceContext;
using Rule = SenseRule;
using DateKind = ExpressionEvidence::DateKind;

// Built on first use, which the language makes safe between threads, and only read afterwards. A
// new row here reaches names() and find() by itself, but its name must be unique, since the index
// keeps the first of two equal ones. The functions capture nothing, which is what lets them
// convert to the plain pointer type Check.
const std::vector<NamedCheck>& table() {
    static const std::vector<NamedCheck> checks = {
        // Phones.
        {"phoneTable",
         [](Context& c, const Rule&) -> Hit {
             // The evidence is computed once and remembered, so testing it and then reading it
             // again costs little. The phone checks below do the same.
             return c.phones.tableHit() ? hit(c.phones.tableHit()->first) : std::nullopt;
         }},
        {"phonePartial",
         [](Context& c, const Rule&) -> Hit {
             return c.phones.partialHit() ? hit(*c.phones.partialHit()) : std::nullopt;
         }},
        {"phoneNone",
         [](Context& c, const Rule&) -> Hit {
             return c.phones.noneHit() ? hit(*c.phones.noneHit()) : std::nullopt;
         }},
        {"phoneNANP",
         [](Context& c, const Rule&) -> Hit {
             return c.phones.nanpHit() ? hit(*c.phones.nanpHit()) : std::nullopt;
         }},
        {"phoneIntl",
         [](Context& c, const Rule&) -> Hit {
             return c.phones.intlHit() ? hit(*c.phones.intlHit()) : std::nullopt;
         }},
        {"phoneGroups",
         [](Context& c, const Rule&) -> Hit {
             // groupShape() does not test the characters itself, so isShaped() has to stand in
             // front of it.
             return c.phones.isShaped() && c.phones.groupShape() ? hit(*c.phones.groupShape()) : std::nullopt;
         }},
        {"phoneLength",
         [](Context& c, const Rule&) -> Hit {
             if (!c.phones.isShaped()) return std::nullopt;
             // Between the bounds nothing is said: 7 to 12 digits, or up to 15 behind a plus.
             // Thirteen digits are too many without the plus and pass with it.
             const std::size_t n = c.chunk.digits().size();
             if (n <= 6) return hit("자릿수 " + count(n) + "자리는 전화번호엔 모자람");
             if (n > (c.phones.phone().hadPlus ? 15u : 12u))
                 return hit("자릿수 " + count(n) + "자리는 전화번호엔 너무 많음");
             return std::nullopt;
         }},
        {"detectorPhone",
         [](Context& c, const Rule&) -> Hit {
             return when(detected(c, SenseFacts::Detection::Kind::phone));
         }},
        // Accounts.
        {"accountBank",
         [](Context& c, const Rule&) -> Hit {
             // The strength found for the bank format becomes the hit's factor, so a number
             // written without its groups counts for less.
             return c.numbers.bankHit() ? hit(c.numbers.bankHit()->first, c.numbers.bankHit()->second)
                                        : std::nullopt;
         }},
        {"accountGeneric",
         [](Context& c, const Rule&) -> Hit {
             const std::size_t n = c.chunk.digits().size();
             // At least three groups and 10 to 16 digits: groups of 3, 3 and 6 qualify, a lone run
             // of twelve does not.
             return when(c.numbers.isAccountShaped() && c.chunk.groups().size() > 2 && n >= 10 && n <= 16,
                         c.chunk.groupsText());
         }},
        // Arithmetic.
        {"mathParses",
         [](Context& c, const Rule&) -> Hit {
             return c.expressions.mathValue()
                        ? hit("= " + SenseEvidenceChecks::formatMathValue(*c.expressions.mathValue()))
                        : std::nullopt;
         }},
        {"mathOperator",
         [](Context& c, const Rule&) -> Hit {
             // The chunk has to evaluate first; an operator sign in text that is no expression is
             // not evidence of arithmetic.
             return c.expressions.mathValue() && c.expressions.clearOperator()
                        ? hit(*c.expressions.clearOperator())
                        : std::nullopt;
         }},
        {"mathHyphenOnly",
         [](Context& c, const Rule&) -> Hit {
             return when(c.expressions.mathValue() && c.expressions.hyphenOnly());
         }},
        {"mathLeadingZero",
         [](Context& c, const Rule&) -> Hit {
             return c.expressions.mathValue() && c.expressions.leadingZeroOperand()
                        ? hit("「" + *c.expressions.leadingZeroOperand() + "」")
                        : std::nullopt;
         }},
        {"mathPartial",
         [](Context& c, const Rule&) -> Hit {
             // This reads the context's own coverage, not the target's hypothesisCoverage() that
             // coverHalf and coverPartial use.
             return when(c.expressions.mathValue() && c.coverage < 0.8,
                         SenseNumbers::percentText(c.coverage));
         }},
        // Dates and times.
        {"dateYMD",
         [](Context& c, const Rule&) -> Hit { return when(dateIs(c, DateKind::ymd), c.chunk.text); }},
        {"dateMD",
         [](Context& c, const Rule&) -> Hit { return when(dateIs(c, DateKind::md), c.chunk.text); }},
        {"dateMDY",
         [](Context& c, const Rule&) -> Hit { return when(dateIs(c, DateKind::mdy), c.chunk.text); }},
        {"dateCompact",
         [](Context& c, const Rule&) -> Hit {
             // Eight digits in a row take the compact shape whatever they say, so validity is
             // asked too: "20250315" hits and "12345678" does not.
             return when(dateIs(c, DateKind::compact) && c.expressions.date()->valid, c.chunk.text);
         }},
        {"dateTime",
         [](Context& c, const Rule&) -> Hit {
             return when(dateIs(c, DateKind::time) && c.expressions.date()->valid, c.chunk.text);
         }},
        {"dateValid",
         [](Context& c, const Rule&) -> Hit {
             // A valid clock time is left out because it names no date.
             return when(c.expressions.date() && c.expressions.date()->valid &&
                             c.expressions.date()->kind != DateKind::time,
                         c.chunk.text);
         }},
        {"dateInvalid",
         [](Context& c, const Rule&) -> Hit {
             // Compact runs are left out, since eight digits that form no date may simply be a
             // number. Clock times stay in, so "25:00" hits here.
             return when(c.expressions.date() && !c.expressions.date()->valid &&
                             c.expressions.date()->kind != DateKind::compact,
                         "없는 날짜·시각 " + c.chunk.text);
         }},
        {"detectorDate",
         [](Context& c, const Rule&) -> Hit { return when(detected(c, SenseFacts::Detection::Kind::date)); }},
        // Tracking numbers.
        {"trackingUPS",
         [](Context& c, const Rule&) -> Hit { return when(matchesChunk(upsShape, c.chunk.text)); }},
        {"trackingUPSCheck",
         [](Context& c, const Rule&) -> Hit {
             // The shape is tested first because upsCheckOK skips the first two characters without
             // looking at them.
             return when(matchesChunk(upsShape, c.chunk.text) && c.numbers.upsCheckOK());
         }},
        {"trackingS10",
         [](Context& c, const Rule&) -> Hit {
             return when(matchesChunk(postalTrackingShape, c.chunk.text), c.chunk.text);
         }},
        {"trackingDigits",
         [](Context& c, const Rule&) -> Hit {
             // A chunk with anything but ASCII digits gets the empty carrier and so no hit.
             const std::string carrier =
                 c.chunk.isAllDigits() ? trackingCarrier(c.chunk.digits().size()) : std::string();
             return when(!carrier.empty(), count(c.chunk.digits().size()) + "자리 (" + carrier + ")");
         }},
        // Cards.
        {"cardShape",
         [](Context& c, const Rule&) -> Hit {
             // Comparing doubles exactly works because cardFactor() stores only the literals 1.0
             // and 0.4. An empty optional equals neither.
             return when(c.numbers.cardFactor() == 1.0, c.chunk.groupsText());
         }},
        {"cardShapeLoose",
         [](Context& c, const Rule&) -> Hit {
             return when(c.numbers.cardFactor() == 0.4, c.chunk.groupsText());
         }},
        {"cardLuhnPass",
         [](Context& c, const Rule&) -> Hit {
             // The bare cardFactor() asks whether the chunk has a card's shape at all, not how
             // strong it is. With the same guard on cardLuhnFail, exactly one of the two hits for
             // a card shape and neither for other chunks.
             return when(c.numbers.cardFactor() && Luhn::isValid(c.chunk.digits()));
         }},
        {"cardLuhnFail",
         [](Context& c, const Rule&) -> Hit {
             return when(c.numbers.cardFactor() && !Luhn::isValid(c.chunk.digits()));
         }},
        {"cardBrand",
         [](Context& c, const Rule&) -> Hit {
             return c.numbers.cardFactor() && c.numbers.cardBrand() ? hit(*c.numbers.cardBrand())
                                                                    : std::nullopt;
         }},
        {"cardPlus",
         [](Context& c, const Rule&) -> Hit {
             return when(c.numbers.cardFactor() && c.chunk.hasLeadingPlus());
         }},
        // Resident and business registration numbers.
        {"rrnShape", [](Context& c, const Rule&) -> Hit { return when(c.numbers.rrn().has_value()); }},
        {"rrnBirth",
         [](Context& c, const Rule&) -> Hit {
             // For a chunk of this shape either rrnBirth or rrnBirthInvalid hits, with the same
             // birth text as detail.
             return c.numbers.rrn() && c.numbers.rrn()->birthOK ? hit(c.numbers.rrn()->birth) : std::nullopt;
         }},
        {"rrnBirthInvalid",
         [](Context& c, const Rule&) -> Hit {
             return c.numbers.rrn() && !c.numbers.rrn()->birthOK ? hit(c.numbers.rrn()->birth) : std::nullopt;
         }},
        {"rrnCheckPass",
         [](Context& c, const Rule&) -> Hit { return when(c.numbers.rrn() && c.numbers.rrn()->checkOK); }},
        {"rrnCheckFail",
         [](Context& c, const Rule&) -> Hit { return when(c.numbers.rrn() && !c.numbers.rrn()->checkOK); }},
        {"biznoShape",
         [](Context& c, const Rule&) -> Hit { return when(matchesChunk(biznoShape, c.chunk.text)); }},
        {"biznoCheckPass",
         [](Context& c, const Rule&) -> Hit {
             return when(matchesChunk(biznoShape, c.chunk.text) && c.numbers.biznoCheckOK());
         }},
        {"biznoCheckFail",
         [](Context& c, const Rule&) -> Hit {
             // Without the shape test this would hit on nearly every chunk, since biznoCheckOK()
             // is false for whatever lacks ten digits.
             return when(matchesChunk(biznoShape, c.chunk.text) && !c.numbers.biznoCheckOK());
         }},
        // Postal codes and identity digits.
        {"postalShape",
         [](Context& c, const Rule&) -> Hit {
             const SenseLocaleData* locale = c.engine.locale(c.region);
             if (!locale) return std::nullopt;
             // The first entry that fits gives the label, so the order of the locale's list
             // matters when patterns overlap.
             for (const SensePostalEntry& entry : locale->postal) {
                 if (matchesChunk(entry.pattern, c.chunk.text)) return hit(entry.label);
             }
             return std::nullopt;
         }},
        {"idnumGroups",
         [](Context& c, const Rule&) -> Hit {
             const std::size_t n = c.chunk.digits().size();
             // Chunks of digits alone are left to idnumDigits, so the two never hit together.
             return when(c.numbers.isAccountShaped() && !c.chunk.isAllDigits() &&
                             c.chunk.groups().size() > 1 && n >= 8 && n <= 20,
                         c.chunk.groupsText());
         }},
        {"idnumDigits",
         [](Context& c, const Rule&) -> Hit {
             const std::size_t n = c.chunk.digits().size();
             return when(c.chunk.isAllDigits() && n >= 6 && n <= 20, count(n) + "자리");
         }},
        // Coverage and the rule's own data.
        {"coverHalf",
         [](Context& c, const Rule&) -> Hit {
             std::optional<std::string> detail = coverageDetail(c, true);
             return detail ? hit(std::move(detail)) : std::nullopt;
         }},
        {"coverPartial",
         [](Context& c, const Rule&) -> Hit {
             std::optional<std::string> detail = coverageDetail(c, false);
             return detail ? hit(std::move(detail)) : std::nullopt;
         }},
        {"cue",
         [](Context& c, const Rule& rule) -> Hit {
             // The first word in the rule's order that stands on either side becomes the detail;
             // later ones are not looked for.
             for (const std::string& word : rule.words) {
                 if (word.empty()) continue;
                 if (SenseEvidenceChecks::containsWord(c.chunk.beforeLowered(), word) ||
                     SenseEvidenceChecks::containsWord(c.chunk.afterLowered(), word))
                     return hit("「" + word + "」");
             }
             return std::nullopt;
         }},
        {"chunkPattern",
         [](Context& c, const Rule& rule) -> Hit {
             if (!rule.pattern) return std::nullopt;
             std::optional<Regex> regex = c.engine.regex(*rule.pattern);
             if (!regex) return std::nullopt;
             // A user's pattern may backtrack without end; one that runs out of time found nothing.
             auto match = regex->firstMatchWithTimeLimit(c.chunk.text,
                                                         SenseEvidenceEngine::patternTimeLimitMilliseconds);
             // Two layers are asked: whether the search came to an end, then whether it found
             // something.
             return when(match && match->has_value(), c.chunk.text);
         }},
    };
    return checks;
}

} // namespace

namespace SenseEvidenceChecks {

// Taken from the table once, so the list cannot drift from what find() knows.
const std::vector<std::string>& names() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> result;
        for (const NamedCheck& entry : table())
            result.emplace_back(entry.name);
        return result;
    }();
    return list;
}

Check find(std::string_view name) {
    static const std::unordered_map<std::string_view, Check> index = [] {
        std::unordered_map<std::string_view, Check> result;
        for (const NamedCheck& entry : table())
            result.emplace(entry.name, entry.check);
        return result;
    }();
    auto found = index.find(name);
    // An unknown name gives nullptr, which the caller must test before calling through it.
    return found == index.end() ? nullptr : found->second;
}

} // namespace SenseEvidenceChecks

} // namespace velmo
