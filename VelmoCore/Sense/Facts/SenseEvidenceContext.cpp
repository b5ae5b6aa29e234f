/*
 * Works out the facts about one chunk that the named checks read, each on first request and then
 * from a cache. The chunk supplies text, digits, digit groups and neighbouring words; the phone,
 * number, expression and coverage parts build on these and on the engine's locale tables. Results
 * also feed each other: a phone's reading leads to the table, partial, North American and
 * international answers, and only when all four are empty can noneHit speak. The accessors fill
 * their caches without a lock, so one context belongs to one thread at a time.
 */
#include "Sense/Facts/SenseEvidenceContext.h"

#include "Base/Numbers.h"
#include "Base/Text.h"
#include "Sense/Facts/Luhn.h"
#include "Sense/Facts/MathExpression.h"
#include "Sense/Facts/SenseEvidenceChecks.h"
#include "Sense/Facts/SenseEvidenceEngine.h"
#include "Sense/Facts/SensePatterns.h"
#include "Sense/Facts/SenseVerdict.h"

#include <algorithm>
#include <array>
#include <unicode/utf8.h>

namespace velmo {

namespace {

// A character here is a whole grapheme, so a digit with a combining mark and digits of other
// scripts do not count. Indexing the digits and subtracting '0' further down rests on this.
bool isDigitCharacter(std::string_view character) {
    return character.size() == 1 && Text::isASCIIDigit(character[0]);
}

// {3, 4, 4} with "-" gives "3-4-4"; an empty list gives an empty string.
std::string joinedNumbers(const std::vector<long long>& numbers, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) text += separator;
        text += Numbers::decimalText(static_cast<std::int64_t>(numbers[i]));
    }
    return text;
}

// Ten digits whose first and fourth are 2 to 9, so a number whose area code begins with 0 or 1 is
// turned away.
const SensePattern nanpNumberPattern(R"(^[2-9]\d\d[2-9]\d{6}$)");
// White space is needed on both sides: "10 - 3" fits and "10-3" does not, since a bare hyphen also
// joins the groups of a number.
const SensePattern spacedMinusOrSlashPattern(R"(\s[-−/]\s)");
const SensePattern timesSignPattern(R"(\d\s?[xX]\s?\d)");
const SensePattern spacedMinusPattern(R"(\s[-−]\s)");
// The zero must not follow a digit, a dot or a comma. That finds "05" in "3+05" but nothing in
// "100" or "1.05"; "0.5" fails too, because a digit has to follow the zero.
const SensePattern leadingZeroPattern(R"((?<![\d.,])0\d+)");
// A clock time may follow the date but is not captured, so the values read are year, month and day
// alone.
const SensePattern yearMonthDayTimePattern(
    R"(^(\d{4})\s?[-./]\s?(\d{1,2})\s?[-./]\s?(\d{1,2})(?:\s+\d{1,2}:\d{2}(?::\d{2})?)?$)");
const SensePattern koreanYearMonthDayPattern(R"(^(\d{4})\s?년\s?(\d{1,2})\s?월\s?(\d{1,2})\s?일$)");
const SensePattern koreanYearMonthPattern(R"(^(\d{4})\s?년\s?(\d{1,2})\s?월$)");
const SensePattern koreanMonthDayPattern(R"(^(\d{1,2})\s?월\s?(\d{1,2})\s?일$)");
const SensePattern monthDayPattern(R"(^(\d{1,2})/(\d{1,2})$)");
// The order of the first two numbers stays open here; date() tries both.
const SensePattern dayMonthYearPattern(R"(^(\d{1,2})[/.-](\d{1,2})[/.-](\d{2}|\d{4})$)");
const SensePattern compactDatePattern(R"(^(\d{4})(\d{2})(\d{2})$)");
// The seconds are the last group and may be missing, in which case date() gets two values instead
// of three.
const SensePattern clockPattern(R"(^(\d{1,2}):(\d{2})(?::(\d{2}))?$)");
// The six digits of the birth date are captured as pairs, because rrn() reads the month and the
// day on their own.
const SensePattern residentPartsPattern(R"(^(\d{2})(\d{2})(\d{2})-([1-8])(\d{6})$)");

bool matches(const SensePattern& pattern, std::string_view text) {
    return pattern.firstMatch(Text::toUTF16(text)).has_value();
}

// Line feed, vertical tab, form feed and carriage return, then next line and the two Unicode
// separators.
bool isLineBreakScalar(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Empty pieces are dropped, so the two breaks of a CR LF pair act as one. A piece of spaces alone
// is kept.
std::vector<std::string> nonEmptyLinePieces(std::u16string_view units) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char32_t c : Text::codePoints(Text::fromUTF16(units))) {
        if (isLineBreakScalar(c)) {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            // A string that was moved from has no specified content; clearing it gives the next
            // piece a known start.
            piece.clear();
        } else {
            piece += Text::fromCodePoint(c);
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

// A month outside 1 to 12 has length 0, so no day fits it and the table is not indexed.
int monthLength(long long month, bool leap) {
    static constexpr std::array<int, 12> lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && leap ? 29 : lengths[static_cast<std::size_t>(month - 1)];
}

} // namespace

// Counts graphemes, not bytes or code units: "a b" gives 2.
std::size_t nonWhitespaceCharacters(std::string_view text) {
    std::size_t count = 0;
    // The graphemes come well formed; a character is white space by its first scalar.
    Text::forEachGrapheme(text, [&](std::string_view character) {
        int32_t at = 0;
        UChar32 first = 0;
        // The macro moves the offset forward and gives a negative value for ill-formed bytes,
        // which the test below leaves uncounted.
        U8_NEXT(character.data(), at, static_cast<int32_t>(character.size()), first);
        if (first >= 0 &&
            !Text::isWhitespace(static_cast<char32_t>(first), Text::Whitespace::whiteSpaceAndNewlines))
            ++count;
    });
    return count;
}

// The range must begin inside the text or at its end, since substr throws beyond that; a length
// that runs over is cut. The characters are split from the text member, which therefore has to be
// initialised first.
EvidenceChunk::EvidenceChunk(const std::u16string& ns, TextRange range)
    : ns(ns), range(range),
      text(Text::fromUTF16(std::u16string_view(ns).substr(range.location, range.length))),
      characters_(Text::graphemes(text)) {}

// The region parameter has been moved from by the time the parts are built, so they are given
// this->region. Members are initialised in the order of their declaration, which must keep the
// region and the chunk ahead of the parts.
EvidenceContext::EvidenceContext(const SenseEvidenceEngine& engine, const std::u16string& ns, TextRange range,
                                 std::string region, const std::vector<SenseFacts::Detection>& detections,
                                 const std::map<std::string, std::vector<std::string>>& cueWords,
                                 std::size_t total)
    : engine(engine), region(std::move(region)), detections(detections), chunk(ns, range),
      phones(chunk, engine, this->region), numbers(chunk, engine, this->region), expressions(chunk),
      target(chunk, cueWords, total) {}

// --- Shared -------------------------------------------------------------------------------------

const std::string& EvidenceChunk::digits() {
    // The flag is kept apart from the value because an empty result is an answer too and must not
    // be worked out again.
    if (!digits_.done) {
        for (const std::string& character : characters_)
            if (isDigitCharacter(character)) digits_.value += character;
        digits_.done = true;
    }
    return digits_.value;
}

// The lengths of the runs of digits, whatever separates them: "02-123-4567" gives {2, 3, 4}.
const std::vector<long long>& EvidenceChunk::groups() {
    if (!groups_.done) {
        long long run = 0;
        for (const std::string& character : characters_) {
            if (isDigitCharacter(character)) {
                ++run;
            } else if (run > 0) {
                groups_.value.push_back(run);
                run = 0;
            }
        }
        // A run that reaches the end of the chunk has no separator behind it to close it; without
        // this line the last group would be lost.
        if (run > 0) groups_.value.push_back(run);
        groups_.done = true;
    }
    return groups_.value;
}

std::string EvidenceChunk::groupsText() {
    return joinedNumbers(groups(), "-");
}

// The emptiness test is needed because all_of holds for an empty list.
bool EvidenceChunk::isAllDigits() const {
    return !characters_.empty() && std::all_of(characters_.begin(), characters_.end(), isDigitCharacter);
}

// Opening brackets and spaces may stand before the sign, so "(+82) 2" counts. The first other
// character decides.
bool EvidenceChunk::hasLeadingPlus() const {
    for (const std::string& character : characters_) {
        if (character == "(" || character == " ") continue;
        return character == "+";
    }
    return false;
}

const std::string& EvidenceChunk::before() {
    if (!before_.done) {
        // Looks back at most 24 UTF-16 units and stops at the start of the text, where the
        // unsigned subtraction would otherwise wrap.
        const std::size_t start = range.location > 24 ? range.location - 24 : 0;
        const std::vector<std::string> pieces =
            nonEmptyLinePieces(std::u16string_view(ns).substr(start, range.location - start));
        // The last piece is the one nearest the chunk. When the chunk begins its own line, that is
        // the end of the line above, so "Phone:" followed by a line break still gives "Phone:".
        if (!pieces.empty()) before_.value = pieces.back();
        before_.done = true;
    }
    return before_.value;
}

const std::u32string& EvidenceChunk::beforeLowered() {
    if (!beforeLowered_.done) {
        // Kept as scalars, the form containsWord searches, so many cue words can be tried after
        // one lowercasing.
        beforeLowered_.value = Text::codePoints(Text::lowercased(before()));
        beforeLowered_.done = true;
    }
    return beforeLowered_.value;
}

const std::u32string& EvidenceChunk::afterLowered() {
    if (!afterLowered_.done) {
        afterLowered_.value = Text::codePoints(Text::lowercased(after()));
        afterLowered_.done = true;
    }
    return afterLowered_.value;
}

const std::string& EvidenceChunk::after() {
    if (!after_.done) {
        // Held to the text's length because substr throws for a start beyond it. From there up to
        // 14 units are read, and the first piece that is not empty counts as the neighbour.
        const std::size_t start = std::min(range.end(), ns.size());
        const std::vector<std::string> pieces = nonEmptyLinePieces(std::u16string_view(ns).substr(start, 14));
        if (!pieces.empty()) after_.value = pieces.front();
        after_.done = true;
    }
    return after_.value;
}

// --- Phones -------------------------------------------------------------------------------------

bool PhoneEvidence::isShaped() {
    if (!shaped_.done) {
        static constexpr std::string_view allowed = "0123456789 ()+-.\t";
        // Only the characters are judged, not whether there are digits among them; the length and
        // table checks look at those.
        shaped_.value = std::all_of(
            chunk_.characters().begin(), chunk_.characters().end(), [](const std::string& character) {
                // A grapheme of several bytes is refused before its first byte is looked up.
                return character.size() == 1 && allowed.find(character[0]) != std::string_view::npos;
            });
        shaped_.done = true;
    }
    return shaped_.value;
}

// Splits the digits into calling code and national number and picks the locale that reads them.
// Without a plus all digits are national and the region's locale applies. With a plus, if "82" is
// a known code, "8" is not and the locale's trunk prefix is "0", then "+82 2 123 4567" gives the
// code "82" and the national number "021234567".
const PhoneEvidence::Phone& PhoneEvidence::phone() {
    if (!phone_.done) {
        Phone& reading = phone_.value;
        reading.hadPlus = chunk_.hasLeadingPlus();
        const std::string& all = chunk_.digits();
        reading.national = all;
        if (!reading.hadPlus) {
            reading.locale = engine_.locale(region_);
        } else {
            // Tries one to three digits and takes the shortest known code, leaving at least one
            // digit for the national number. If none is known, the code stays empty, which noneHit
            // reports.
            for (std::size_t length = 1; length <= 3 && length < all.size(); ++length) {
                if (engine_.knownCallingCodes().count(all.substr(0, length))) {
                    reading.cc = all.substr(0, length);
                    break;
                }
            }
            if (reading.cc) {
                reading.national = all.substr(reading.cc->size());
                reading.locale = engine_.localeForCallingCode(*reading.cc);
                // Puts back the trunk prefix that is dropped behind a calling code, so prefixes
                // and lengths are compared as in a number dialled at home. A number that already
                // begins with it, as in "+82 (0)2", is left as it is.
                if (reading.locale && reading.locale->trunk && !reading.locale->trunk->empty() &&
                    !reading.national.starts_with(*reading.locale->trunk))
                    reading.national = *reading.locale->trunk + reading.national;
            }
        }
        phone_.done = true;
    }
    return phone_.value;
}

// A hit needs an entry that recognises the prefix and also lists the number's digit count. The
// pointer in the pair leads into the locale's phone list and is good only as long as that list.
const std::optional<std::pair<std::string, const SensePhoneEntry*>>& PhoneEvidence::tableHit() {
    if (!tableHit_.done) {
        tableHit_.done = true;
        if (isShaped() && phone().locale) {
            const Phone& reading = phone();
            const SensePhoneEntry* best = nullptr;
            std::string bestPrefix;
            for (const SensePhoneEntry& entry : reading.locale->phone) {
                std::optional<std::string> prefix =
                    SenseEvidenceChecks::matchedPrefix(entry, reading.national);
                const auto length = static_cast<long long>(reading.national.size());
                if (!prefix ||
                    std::find(entry.lengths.begin(), entry.lengths.end(), length) == entry.lengths.end())
                    continue;
                // Among entries that fit, the longest prefix wins, and on a tie the earlier entry
                // stays.
                if (!best || prefix->size() > bestPrefix.size()) {
                    best = &entry;
                    bestPrefix = *prefix;
                }
            }
            if (best)
                tableHit_.value =
                    std::make_pair(reading.locale->name + " " + best->label + " " + bestPrefix, best);
        }
    }
    return tableHit_.value;
}

// For a number whose prefix is known though no entry accepts it whole, which after tableHit has
// failed means the digit count is off. Numbers of six digits or fewer are passed over, and the
// first entry with a fitting prefix supplies the text.
const std::optional<std::string>& PhoneEvidence::partialHit() {
    if (!partialHit_.done) {
        partialHit_.done = true;
        if (isShaped() && !tableHit() && phone().national.size() > 6 && phone().locale &&
            !phone().locale->phone.empty()) {
            const Phone& reading = phone();
            for (const SensePhoneEntry& entry : reading.locale->phone) {
                if (std::optional<std::string> prefix =
                        SenseEvidenceChecks::matchedPrefix(entry, reading.national)) {
                    partialHit_.value =
                        *prefix + "은 " + reading.locale->name + " " + entry.label + " 국번이나 자릿수 " +
                        Numbers::decimalText(std::uint64_t{reading.national.size()}) + "자리가 안 맞음";
                    break;
                }
            }
        }
    }
    return partialHit_.value;
}

const std::optional<std::string>& PhoneEvidence::nanpHit() {
    if (!nanpHit_.done) {
        nanpHit_.done = true;
        if (!isShaped()) return nanpHit_.value;
        const Phone& reading = phone();
        const std::string& all = chunk_.digits();
        std::string number;
        // Three ways lead to the ten digits: behind "+1", behind a bare leading 1 in eleven
        // digits, or as they stand. An absent calling code also compares unequal to "1" and ends
        // the search.
        if (reading.hadPlus) {
            if (reading.cc != "1") return nanpHit_.value;
            number = reading.national;
        } else if (all.size() == 11 && all.front() == '1') {
            number = all.substr(1);
        } else if (all.size() == 10) {
            number = all;
        } else {
            return nanpHit_.value;
        }
        if (number.size() != 10 || !matches(nanpNumberPattern, number)) return nanpHit_.value;
        // A copy, because the erase below must not change the groups cached in the chunk.
        std::vector<long long> written = chunk_.groups();
        // Drops the group of the country digit, so "1-212-555-0123" goes from {1, 3, 3, 4} to {3,
        // 3, 4} and can meet the grouping test. Eleven digits in one run leave an empty list,
        // which can then only pass by region.
        if (!written.empty() &&
            ((all.size() == 11 && !reading.hadPlus) || (reading.hadPlus && written.front() == 1)))
            written.erase(written.begin());
        const SenseLocaleData* table = engine_.locale(region_);
        // Ten plain digits fit many other numbers, so something has to speak for a phone: a plus,
        // a bracket, groups of 3, 3 and 4, or a bare run in a region whose calling code is 1.
        const bool accepted = reading.hadPlus || chunk_.text.find('(') != std::string::npos ||
                              written == std::vector<long long>{3, 3, 4} ||
                              (chunk_.isAllDigits() && table && table->callingCode == "1");
        if (accepted)
            nanpHit_.value = "(" + number.substr(0, 3) + ") " + number.substr(3, 3) + "-" + number.substr(6);
    }
    return nanpHit_.value;
}

const std::optional<std::string>& PhoneEvidence::intlHit() {
    if (!intlHit_.done) {
        intlHit_.done = true;
        if (!isShaped() || !phone().hadPlus || !phone().cc || *phone().cc == "1") return intlHit_.value;
        const std::string& code = *phone().cc;
        const SenseLocaleData* table = engine_.localeForCallingCode(code);
        // A country with a phone table of its own is left to tableHit and partialHit; this coarser
        // answer, from code and length alone, serves the others.
        if (table && !table->phone.empty()) return intlHit_.value;
        const SenseIntlEntry* entry = engine_.intlEntry(code);
        if (!entry) return intlHit_.value;
        const auto length = static_cast<long long>(phone().national.size());
        // A length that is not listed gives no hit.
        if (std::find(entry->lengths.begin(), entry->lengths.end(), length) != entry->lengths.end())
            intlHit_.value = "+" + code + " " + entry->label;
    }
    return intlHit_.value;
}

const std::optional<std::string>& PhoneEvidence::noneHit() {
    if (!noneHit_.done) {
        noneHit_.done = true;
        // Asks the four positive readings first; they are cached, so the order in which the checks
        // run makes no difference.
        if (!isShaped() || tableHit() || partialHit() || nanpHit() || intlHit()) return noneHit_.value;
        const Phone& reading = phone();
        if (reading.hadPlus && !reading.cc) {
            noneHit_.value = "알 수 없는 국가번호";
            return noneHit_.value;
        }
        // Without a phone table nothing can be said about the prefix, so there is no hit rather
        // than a negative one.
        if (!reading.locale || reading.locale->phone.empty()) return noneHit_.value;
        // Quotes as many leading digits as the first written group has, or three when the digits
        // stand in one run.
        const std::size_t count =
            chunk_.groups().size() >= 2 ? static_cast<std::size_t>(chunk_.groups().front()) : std::size_t{3};
        noneHit_.value = chunk_.digits().substr(0, count) + "은 " + reading.locale->name + " 국번 아님";
    }
    return noneHit_.value;
}

const std::optional<std::string>& PhoneEvidence::groupShape() {
    if (!groupShape_.done) {
        groupShape_.done = true;
        std::vector<long long> shape = chunk_.groups();
        const Phone& reading = phone();
        // Takes off the calling code's own group when it was written apart: "+82 10 1234 5678" has
        // {2, 2, 4, 4} and is compared as {2, 4, 4}. In "+8210 1234 5678" the first group has four
        // digits and stays.
        if (reading.hadPlus && reading.cc && !shape.empty() &&
            shape.front() == static_cast<long long>(reading.cc->size()))
            shape.erase(shape.begin());
        static const std::vector<std::vector<long long>> typical = {{3, 4, 4}, {3, 3, 4}, {2, 4, 4},
                                                                    {2, 3, 4}, {4, 4},    {3, 4}};
        if (shape.size() >= 2 && std::find(typical.begin(), typical.end(), shape) != typical.end())
            groupShape_.value = joinedNumbers(shape, "-");
    }
    return groupShape_.value;
}

// --- Accounts, arithmetic, dates, tracking --------------------------------------------------------

bool NumberEvidence::isAccountShaped() {
    if (!accountShaped_.done) {
        // Narrower than a phone's characters: brackets, dots, tabs and the plus are refused.
        accountShaped_.value = std::all_of(
            chunk_.characters().begin(), chunk_.characters().end(), [](const std::string& character) {
                return isDigitCharacter(character) || character == "-" || character == " ";
            });
        accountShaped_.done = true;
    }
    return accountShaped_.value;
}

// Compares the chunk with each account format of the region's locale. Written groups equal to the
// entry's groups count with the entry's full factor. A bare run of digits counts with 0.6 of it,
// and only if the total length and a listed prefix fit: for groups {3, 3, 6} and factor 1, twelve
// digits with the prefix give 0.6.
const std::optional<std::pair<std::string, double>>& NumberEvidence::bankHit() {
    if (!bankHit_.done) {
        bankHit_.done = true;
        const SenseLocaleData* table = isAccountShaped() ? engine_.locale(region_) : nullptr;
        if (!table) return bankHit_.value;
        const std::string& all = chunk_.digits();
        const SenseAccountEntry* best = nullptr;
        double bestStrength = 0;
        for (const SenseAccountEntry& entry : table->account) {
            const std::vector<std::string> prefixes = entry.prefixes.value_or(std::vector<std::string>{});
            const double factor = entry.factor.value_or(1);
            std::optional<double> strength;
            if (chunk_.groups() == entry.groups) {
                const long long first = chunk_.groups().empty() ? 0 : chunk_.groups().front();
                const bool fits =
                    prefixes.empty() || std::any_of(prefixes.begin(), prefixes.end(), [&](const auto& p) {
                        // The prefix has to lie within the first written group; four prefix digits
                        // do not fit a first group of three.
                        return all.starts_with(p) && first >= static_cast<long long>(p.size());
                    });
                if (fits) strength = factor;
            } else if (chunk_.isAllDigits() && !prefixes.empty()) {
                long long sum = 0;
                for (long long length : entry.groups)
                    sum += length;
                const bool fits = sum == static_cast<long long>(all.size()) &&
                                  std::any_of(prefixes.begin(), prefixes.end(),
                                              [&](const auto& p) { return all.starts_with(p); });
                if (fits) strength = factor * 0.6;
            }
            // Strictly greater, so of two equally strong entries the earlier one in the table is
            // kept.
            if (strength && (!best || *strength > bestStrength)) {
                best = &entry;
                bestStrength = *strength;
            }
        }
        if (best)
            bankHit_.value =
                std::make_pair(best->bank + " " + joinedNumbers(best->groups, "-"), bestStrength);
    }
    return bankHit_.value;
}

const std::optional<double>& ExpressionEvidence::mathValue() {
    if (!mathValue_.done) {
        // The whole chunk is evaluated. A failure is remembered like a result, so the checks that
        // ask for the value do not parse again.
        mathValue_.value = MathExpression::evaluate(chunk_.text);
        mathValue_.done = true;
    }
    return mathValue_.value;
}

// Looks for a sign that is hard to take for a separator, from the plainest to the weakest: the
// marks below, then a plus, then a minus or slash between spaces, then an "x" between digits.
const std::optional<std::string>& ExpressionEvidence::clearOperator() {
    if (!clearOperator_.done) {
        clearOperator_.done = true;
        static const std::array<std::string_view, 6> marks = {"*", "×", "÷", "^", "(", ")"};
        // The first mark in the chunk is reported, whatever its place in the list: "(2+3)*4" gives
        // "(".
        for (const std::string& character : chunk_.characters()) {
            if (std::find(marks.begin(), marks.end(), character) != marks.end()) {
                clearOperator_.value = character;
                return clearOperator_.value;
            }
        }
        // The search for a plus begins behind the first character, so the sign that opens "+82" is
        // not taken for an addition. The length is in bytes, as find counts.
        const std::size_t firstLength = chunk_.characters().empty() ? 0 : chunk_.characters().front().size();
        if (chunk_.text.find('+', firstLength) != std::string::npos) {
            clearOperator_.value = "+";
        } else if (matches(spacedMinusOrSlashPattern, chunk_.text)) {
            clearOperator_.value = chunk_.text.find('/') != std::string::npos ? "/" : "-";
        } else if (matches(timesSignPattern, chunk_.text)) {
            clearOperator_.value = "x";
        }
    }
    return clearOperator_.value;
}

// True when the dash is the only hint of arithmetic, as in "02-123", which reads as a number in
// groups just as well. "5 - 3" and "3*4-1" have a clearer sign and give false.
bool ExpressionEvidence::hyphenOnly() {
    if (!hyphenOnly_.done) {
        const bool dash =
            chunk_.text.find('-') != std::string::npos || chunk_.text.find("−") != std::string::npos;
        hyphenOnly_.value = dash && !clearOperator() && chunk_.text.find('/') == std::string::npos &&
                            !matches(spacedMinusPattern, chunk_.text);
        hyphenOnly_.done = true;
    }
    return hyphenOnly_.value;
}

const std::optional<std::string>& ExpressionEvidence::leadingZeroOperand() {
    if (!leadingZeroOperand_.done) {
        leadingZeroOperand_.done = true;
        // The first such operand is reported, so "010-012" gives "010".
        if (std::optional<RegexMatch> match = leadingZeroPattern.firstMatch(Text::toUTF16(chunk_.text)))
            leadingZeroOperand_.value = match->text();
    }
    return leadingZeroOperand_.value;
}

namespace {

// The integers of the first match's groups that took part and convert.
std::optional<std::vector<long long>> capturedInts(const SensePattern& pattern, std::string_view text) {
    std::optional<RegexMatch> match = pattern.firstMatch(Text::toUTF16(text));
    if (!match) return std::nullopt;
    std::vector<long long> values;
    for (std::size_t index = 1; index < match->texts.size(); ++index) {
        // Groups that took no part are left out and later values move up. Positions therefore hold
        // only while an optional group comes last, as the seconds do in the clock pattern.
        if (!match->texts[index]) continue;
        // Digits that match but do not convert are dropped as well, which leaves the list short;
        // at() then answers -1.
        if (std::optional<std::int64_t> value = Numbers::parseDecimalInt64(*match->texts[index]))
            values.push_back(*value);
    }
    return values;
}

// With no year at hand February is given 29 days, so 2/29 passes and 2/30 does not.
bool validMonthDay(long long month, long long day) {
    return month >= 1 && month <= 12 && day >= 1 && day <= monthLength(month, true);
}

// -1 lies outside the ranges that date() accepts for year, month, day, hour and minute, so a
// missing part makes the reading invalid instead of reading past the list.
long long at(const std::vector<long long>& values, std::size_t index) {
    return index < values.size() ? values[index] : -1;
}

} // namespace

// The first pattern that fits settles the kind, and its numbers then decide validity. "2025-02-29"
// is a date of kind ymd that is not valid; it is not passed on to the later patterns. Empty means
// that the chunk has no date shape.
const std::optional<ExpressionEvidence::DateShape>& ExpressionEvidence::date() {
    if (date_.done) return date_.value;
    date_.done = true;
    using SenseEvidenceChecks::isValidDate;
    if (auto v = capturedInts(yearMonthDayTimePattern, chunk_.text)) {
        date_.value = DateShape{DateKind::ymd, isValidDate(at(*v, 0), at(*v, 1), at(*v, 2))};
    } else if (auto v = capturedInts(koreanYearMonthDayPattern, chunk_.text)) {
        date_.value = DateShape{DateKind::ymd, isValidDate(at(*v, 0), at(*v, 1), at(*v, 2))};
    } else if (auto v = capturedInts(koreanYearMonthPattern, chunk_.text)) {
        const long long year = at(*v, 0);
        const long long month = at(*v, 1);
        // There is no day to hand to isValidDate, so its bounds for year and month are repeated
        // here and have to change together with it.
        date_.value = DateShape{DateKind::ymd, month >= 1 && month <= 12 && year >= 1000 && year < 3000};
    } else if (auto v = capturedInts(koreanMonthDayPattern, chunk_.text)) {
        date_.value = DateShape{DateKind::md, validMonthDay(at(*v, 0), at(*v, 1))};
    } else if (auto v = capturedInts(monthDayPattern, chunk_.text)) {
        date_.value = DateShape{DateKind::md, validMonthDay(at(*v, 0), at(*v, 1))};
    } else if (auto v = capturedInts(dayMonthYearPattern, chunk_.text)) {
        long long year = at(*v, 2);
        // The lower bound keeps the -1 of an unread year out; adding 2000 to it would give a
        // valid-looking 1999.
        if (year >= 0 && year < 100) year += 2000;
        // Either order will do, and the kind is mdy for both: "15/03/25" fails with month 15 and
        // passes as 15 March 2025.
        date_.value = DateShape{DateKind::mdy, isValidDate(year, at(*v, 0), at(*v, 1)) ||
                                                   isValidDate(year, at(*v, 1), at(*v, 0))};
    } else if (auto v = capturedInts(compactDatePattern, chunk_.text)) {
        const long long year = at(*v, 0);
        // The years are held closer than in isValidDate, because eight digits without separators
        // are often no date.
        date_.value = DateShape{DateKind::compact,
                                year >= 1900 && year <= 2100 && isValidDate(year, at(*v, 1), at(*v, 2))};
    } else if (auto v = capturedInts(clockPattern, chunk_.text)) {
        // Seconds that were not written count as right; written ones must not exceed 59.
        const bool seconds = v->size() < 3 || at(*v, 2) <= 59;
        date_.value = DateShape{DateKind::time, at(*v, 0) >= 0 && at(*v, 0) <= 23 && at(*v, 1) >= 0 &&
                                                    at(*v, 1) <= 59 && seconds};
    }
    return date_.value;
}

// Checks the last of the sixteen characters behind the two-character prefix against a sum over the
// fifteen before it. The prefix itself is not examined, so the caller tests the shape.
bool NumberEvidence::upsCheckOK() {
    if (upsCheckOK_.done) return upsCheckOK_.value;
    upsCheckOK_.done = true;
    if (chunk_.characters().size() != 18) return false;
    std::vector<char> rest;
    for (std::size_t i = 2; i < chunk_.characters().size(); ++i) {
        // Each character must be a single byte before its first byte can stand for it.
        if (chunk_.characters()[i].size() != 1) return false;
        rest.push_back(chunk_.characters()[i][0]);
    }
    if (!Text::isASCIIDigit(rest[15])) return false;
    int sum = 0;
    for (std::size_t i = 0; i < 15; ++i) {
        int value = 0;
        if (Text::isASCIIDigit(rest[i]))
            value = rest[i] - '0';
        else if (rest[i] >= 'A' && rest[i] <= 'Z')
            value = (rest[i] - 63) % 10;
        else
            return false;
        // Every second value is doubled, and the product is added whole, not digit by digit as in
        // the Luhn sum.
        sum += i % 2 == 1 ? value * 2 : value;
    }
    // The check digit fills the sum up to the next ten: 37 asks for 3, and 40 asks for 0 thanks to
    // the outer remainder.
    upsCheckOK_.value = (10 - sum % 10) % 10 == rest[15] - '0';
    return upsCheckOK_.value;
}

// --- Cards, identity numbers, coverage -------------------------------------------------------------

const std::optional<double>& NumberEvidence::cardFactor() {
    if (cardFactor_.done) return cardFactor_.value;
    cardFactor_.done = true;
    if (!isAccountShaped()) {
        // A plus in front is let through although an account number has none; the cardPlus check
        // needs such chunks to have a factor.
        const bool plusForm = chunk_.hasLeadingPlus() &&
                              std::all_of(chunk_.characters().begin(), chunk_.characters().end(),
                                          [](const std::string& character) {
                                              return isDigitCharacter(character) || character == "+" ||
                                                     character == "-" || character == " ";
                                          });
        if (!plusForm) return cardFactor_.value;
    }
    const std::size_t count = chunk_.digits().size();
    if (count < 13 || count > 19) return cardFactor_.value;
    if (chunk_.isAllDigits()) {
        // Unbroken, 15 or 16 digits are the usual form. Sixteen digits behind a plus are not all
        // digits, go to the other branch as the single group {16} and get 0.4.
        cardFactor_.value = count == 15 || count == 16 ? 1.0 : 0.4;
    } else {
        static const std::vector<std::vector<long long>> cardGroups = {
            {4, 4, 4, 4}, {4, 6, 5}, {4, 4, 4, 4, 3}};
        cardFactor_.value =
            std::find(cardGroups.begin(), cardGroups.end(), chunk_.groups()) != cardGroups.end() ? 1.0 : 0.4;
    }
    return cardFactor_.value;
}

// Reads the leading digits only. Neither length nor check digit matters here, so cardBrand asks
// cardFactor() first.
const std::optional<std::string>& NumberEvidence::cardBrand() {
    if (cardBrand_.done) return cardBrand_.value;
    cardBrand_.done = true;
    const std::string& all = chunk_.digits();
    if (all.starts_with("4")) {
        cardBrand_.value = "Visa";
        return cardBrand_.value;
    }
    // The digits are ASCII, so stoi has valid input. -1 stands for too few digits and falls into
    // none of the ranges.
    const int p2 = all.size() >= 2 ? std::stoi(all.substr(0, 2)) : -1;
    const int p4 = all.size() >= 4 ? std::stoi(all.substr(0, 4)) : -1;
    if ((p2 >= 51 && p2 <= 55) || (p4 >= 2221 && p4 <= 2720))
        cardBrand_.value = "Mastercard";
    else if (p2 == 34 || p2 == 37)
        cardBrand_.value = "Amex";
    else if (p2 == 35)
        cardBrand_.value = "JCB";
    else if (p2 == 62)
        cardBrand_.value = "UnionPay";
    else if (p2 == 60 || p2 == 65)
        cardBrand_.value = "Discover";
    return cardBrand_.value;
}

// Empty unless the whole chunk has the shape. Birth date and check digit are judged separately, so
// a number can pass one and fail the other.
const std::optional<NumberEvidence::RRN>& NumberEvidence::rrn() {
    if (rrn_.done) return rrn_.value;
    rrn_.done = true;
    std::optional<RegexMatch> match = residentPartsPattern.firstMatch(Text::toUTF16(chunk_.text));
    if (!match) return rrn_.value;
    // The shape allows digits of other scripts, which neither read as numbers here nor count.
    const std::optional<std::int64_t> month = Numbers::parseDecimalInt64(*match->texts[2]);
    const std::optional<std::int64_t> day = Numbers::parseDecimalInt64(*match->texts[3]);
    RRN reading;
    // The year stays as written while month and day lose their leading zero: "900315" reads
    // "90-3-15".
    reading.birth = *match->texts[1] + "-" + (month ? Numbers::decimalText(*month) : *match->texts[2]) + "-" +
                    (day ? Numbers::decimalText(*day) : *match->texts[3]);
    // The year has only two digits and is not used, so 29 February always passes.
    reading.birthOK = month && day && validMonthDay(*month, *day);
    const std::string& all = chunk_.digits();
    if (all.size() == 13) {
        static constexpr std::array<int, 12> weights = {2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5};
        int sum = 0;
        for (std::size_t i = 0; i < 12; ++i)
            sum += (all[i] - '0') * weights[i];
        // The remainder by 11 is taken from 11 and cut to one digit: remainder 5 asks for 6,
        // remainder 1 gives 10 and asks for 0, remainder 0 gives 11 and asks for 1.
        reading.checkOK = (11 - sum % 11) % 10 == all[12] - '0';
    }
    rrn_.value = reading;
    return rrn_.value;
}

// A weighted sum of nine digits predicts the tenth. For 123456789 the products add up to 165 and
// the extra term below brings 4, so 169 asks for a tenth digit of 1.
bool NumberEvidence::biznoCheckOK() {
    if (biznoCheckOK_.done) return biznoCheckOK_.value;
    biznoCheckOK_.done = true;
    const std::string& all = chunk_.digits();
    if (all.size() != 10) return false;
    static constexpr std::array<int, 9> weights = {1, 3, 7, 1, 3, 7, 1, 3, 5};
    int sum = 0;
    for (std::size_t i = 0; i < 9; ++i)
        sum += (all[i] - '0') * weights[i];
    // The ninth digit counts a second time with the tens of its product by 5: a 7 gives 35 in the
    // loop and 3 here. The multiplication has to come before the integer division.
    sum += (all[8] - '0') * 5 / 10;
    biznoCheckOK_.value = (10 - sum % 10) % 10 == all[9] - '0';
    return biznoCheckOK_.value;
}

// The same search as the cue check makes, so a word that counts there counts here too.
bool CoverageEvidence::isCueWordBeside(std::string_view word) {
    return !word.empty() && (SenseEvidenceChecks::containsWord(chunk_.beforeLowered(), word) ||
                             SenseEvidenceChecks::containsWord(chunk_.afterLowered(), word));
}

// The share of the text that the chunk, the ranges beside it and the hypothesis's cue words
// explain together. The result is kept by hypothesis alone, so the ranges beside must be in place
// before the first call for a hypothesis; later changes to them would not show.
double CoverageEvidence::hypothesisCoverage() {
    const std::string key = hypothesis.value_or("");
    if (auto cached = byHypothesis_.find(key); cached != byHypothesis_.end()) return cached->second;

    // Empty ranges and those that reach beyond the text are left out, which keeps the substr below
    // within bounds.
    std::vector<TextRange> ranges;
    for (const TextRange& other : beside)
        if (other.length > 0 && other.end() <= chunk_.ns.size()) ranges.push_back(other);
    if (chunk_.range.length > 0 && chunk_.range.end() <= chunk_.ns.size()) ranges.push_back(chunk_.range);
    // In order of their start, each range needs comparing only with the last merged one.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const TextRange& a, const TextRange& b) { return a.location < b.location; });
    std::vector<TextRange> merged;
    for (const TextRange& next : ranges) {
        if (!merged.empty() && next.location <= merged.back().end()) {
            // Taking the larger end covers a range inside another: 0 to 10 followed by 2 to 4
            // stays 0 to 10. Merging makes sure that shared characters are counted once.
            merged.back().length = std::max(merged.back().end(), next.end()) - merged.back().location;
        } else {
            merged.push_back(next);
        }
    }
    std::size_t sum = 0;
    for (const TextRange& part : merged)
        sum += nonWhitespaceCharacters(
            Text::fromUTF16(std::u16string_view(chunk_.ns).substr(part.location, part.length)));

    if (hypothesis) {
        if (auto words = cueWords_.find(*hypothesis); words != cueWords_.end()) {
            std::vector<std::string> candidates;
            for (const std::string& word : words->second) {
                // A word listed twice becomes a candidate once.
                if (std::find(candidates.begin(), candidates.end(), word) == candidates.end() &&
                    isCueWordBeside(word))
                    candidates.push_back(word);
            }
            // Longest first, so that a short word inside a longer one is met after it and skipped:
            // with "전화번호" accepted, "전화" adds nothing and the two bring 4 characters, not 6.
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const std::string& a, const std::string& b) {
                                 return Text::graphemeCount(a) > Text::graphemeCount(b);
                             });
            std::vector<std::string> accepted;
            for (const std::string& word : candidates) {
                // Accepted words are kept in lowercase, so "Tel" and "tel" count as one.
                const std::string lower = Text::lowercased(word);
                const bool inside =
                    std::any_of(accepted.begin(), accepted.end(), [&](const std::string& taken) {
                        return taken.find(lower) != std::string::npos;
                    });
                if (inside) continue;
                accepted.push_back(lower);
                sum += nonWhitespaceCharacters(word);
            }
        }
    }
    // Thirteen characters out of 20 give 0.65. The sum can pass the total, for instance when a cue
    // word also lies in a range beside the chunk, hence the limit of 1; an empty total gives 0
    // instead of a division by zero.
    const double value =
        total_ == 0 ? 0 : std::min(1.0, static_cast<double>(sum) / static_cast<double>(total_));
    byHypothesis_[key] = value;
    return value;
}

} // namespace velmo
