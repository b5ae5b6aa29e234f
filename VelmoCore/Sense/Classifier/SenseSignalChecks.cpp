/*
 * Judges short texts and lists of lines by patterns, check digits, checksums and trial decoding,
 * and answers with a bool or, for lists of lines, with ranges. The public functions do not call
 * one another; they share the constant patterns and the small helpers in the unnamed namespace
 * that split text, read numbers and look up characters. Tests of shape and length come ahead of
 * arithmetic and decoding, because the later steps index and subtract on the strength of them.
 * Nothing is kept between calls, so their order is free.
 */
#include "Sense/Classifier/SenseSignalChecks.h"

#include "Base/Digest.h"
#include "Base/Encoding.h"
#include "Base/JSON.h"
#include "Base/Text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <unicode/uchar.h>

namespace velmo {

namespace SenseIntentClassifier {

namespace {

// One ASCII letter or one listed date character anywhere is enough, so "May" and "3월" both match.
const SensePattern dateWordPattern("[A-Za-z]|[년월일시분초年月日時]|오전|오후|午前|午後");
// The lookarounds keep the match from starting or ending inside a longer run of digits.
const SensePattern yearFirstDatePattern(R"((?<!\d)\d{4}\s?[-/.]\s?\d{1,2}\s?[-/.]\s?\d{1,2}(?!\d))");
const SensePattern clockTimePattern(R"((?<!\d)\d{1,2}:\d{2})");
const SensePattern dayMonthDatePattern(R"((?<!\d)\d{1,2}[/.-]\d{1,2}[/.-]\d{2,4}(?!\d))");
// Anchored at both ends: the sign comes before the currency mark, and at least one group of three
// must follow, so "-$1,200" matches while "1,20" does not.
const SensePattern groupedNumberPattern(R"(^\s*[-+−]?[₩$€£¥]?\d{1,3}(?:,\d{3})+(?:\.\d+)?\s*$)");
// Group 1 holds the number without the degree sign; a minus sign is not captured.
const SensePattern degreesPattern(R"((?<!\d)(\d+(?:\.\d+)?)\s?°)");
const SensePattern plainNumberPattern(R"(-?\d+(?:\.\d+)?)");

// Letters of other scripts count too, so a Hangul word is made of letters just as an English one
// is.
bool isLetter(char32_t c) {
    return u_isalpha(static_cast<UChar32>(c));
}

// Decimal digit values of the characters that have one, in order.
std::vector<int> digitValues(std::string_view text) {
    std::vector<int> values;
    for (char32_t c : Text::codePoints(text)) {
        // Hyphens and spaces drop out here, and numerals worth anything but 0 to 9 on the line
        // after next, so the result can be shorter than the text and the caller has to check its
        // size.
        if (!Text::hasNumericType(c)) continue;
        const auto value = Text::wholeNumberValue(c);
        if (value && *value >= 0 && *value <= 9) values.push_back(static_cast<int>(*value));
    }
    return values;
}

// C-locale reading of a whole text as a number.
std::optional<double> readDouble(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end must be reached: "12px" parses as 12 but stops early and is refused. Leading spaces
    // and a leading "+" are refused as well, since from_chars takes neither.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Follows the whole-text rule of readDouble; a value too large for long long comes back as nullopt
// instead of wrapping.
std::optional<long long> readInteger(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Empty pieces are left out, so "a..b" split at "." gives "a" and "b", and callers may read the
// first character of a piece untested. The views point into the given text and must not outlive
// it.
std::vector<std::string_view> pieces(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> found;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) found.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return found;
}

bool containsScalar(std::u32string_view set, char32_t c) {
    return set.find(c) != std::u32string_view::npos;
}

} // namespace

// The first three patterns settle the matter without any range check. Only the day-and-month form
// has its numbers tested, because digits joined by dots or slashes are often something else.
bool isDateLike(std::string_view text) {
    if (found(dateWordPattern.regex(), text) || found(yearFirstDatePattern.regex(), text) ||
        found(clockTimePattern.regex(), text))
        return true;
    if (!dayMonthDatePattern) return false;
    const auto match = dayMonthDatePattern->firstMatch(text);
    if (!match) return false;
    std::vector<long long> numbers;
    for (std::string_view piece : pieces(match->text(), "/.-"))
        if (auto value = readInteger(piece)) numbers.push_back(*value);
    // Either order of day and month is accepted: 25/12/2024 passes because 12 can be a month,
    // while 25/13/2024 fails because neither number is below 13.
    return numbers.size() >= 2 && numbers[0] <= 31 && numbers[1] <= 31 &&
           (numbers[0] < 13 || numbers[1] < 13);
}

// Separators and other letters are skipped, so only the sequence of digits and "X" counts. The
// number of values left selects the ISBN-13 or the ISBN-10 sum.
bool isValidISBN(std::string_view text) {
    std::vector<int> values; // -1 stands for "X"
    for (char32_t c : Text::codePoints(text)) {
        if (c == U'X' || c == U'x') {
            values.push_back(-1);
        } else if (Text::hasNumericType(c)) {
            const auto value = Text::wholeNumberValue(c);
            // A numeral that is not a single digit is kept as -2 rather than dropped; it then
            // holds its place in the count and makes either form fail.
            values.push_back(value && *value >= 0 && *value <= 9 ? static_cast<int>(*value) : -2);
        }
    }
    if (!values.empty() && values.front() == -1) values.erase(values.begin());
    const bool allDigits = std::all_of(values.begin(), values.end(), [](int v) { return v >= 0; });
    // Weights alternate 1 and 3: 978-0-306-40615-7 adds up to 100, a multiple of 10, and passes.
    if (values.size() == 13 && allDigits) {
        int sum = 0;
        for (std::size_t i = 0; i < 13; ++i)
            sum += values[i] * (i % 2 == 0 ? 1 : 3);
        return sum % 10 == 0;
    }
    if (values.size() != 10) return false;
    int sum = 0;
    for (std::size_t i = 0; i < 10; ++i) {
        int value = values[i];
        // An "X" is worth 10 in the last place alone; elsewhere it stays negative and the next
        // line refuses it. The weights run from 10 down to 1, so 0-306-40615-2 adds up to 132,
        // which is 12 times 11.
        if (value == -1 && i == 9) value = 10;
        if (value < 0) return false;
        sum += value * static_cast<int>(10 - i);
    }
    return sum % 11 == 0;
}

// Works from strong evidence to weak: a prompt, then a listed program name, then an argument that
// cannot be a plain word, and last the absence of prose signs.
bool looksLikeShellCommand(std::string_view line) {
    if (line.starts_with("$ ")) return Text::graphemeCount(line) > 2;
    std::vector<std::string_view> words;
    for (std::string_view word : pieces(line, " "))
        words.push_back(word);
    if (words.size() < 2 || !shellCommands().contains(words[0])) return false;
    // A listed program followed by a word that starts outside ASCII, such as "사용법", is taken as a
    // sentence about the program.
    if (static_cast<unsigned char>(words[1].front()) >= 0x80) return false;
    std::vector<std::string> stripped;
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string_view word = words[i];
        while (!word.empty() && std::string_view(".!?,;:").find(word.front()) != std::string_view::npos)
            word.remove_prefix(1);
        while (!word.empty() && std::string_view(".!?,;:").find(word.back()) != std::string_view::npos)
            word.remove_suffix(1);
        const std::u32string points = Text::codePoints(word);
        // Sentence punctuation is stripped first so that "files," still counts as a word. What is
        // left settles it as a command if it holds a non-letter, as "-m" or "a.txt" do, or if
        // nothing is left, as with "..".
        if (points.empty() || !std::all_of(points.begin(), points.end(), isLetter)) return true;
        stripped.emplace_back(word);
    }
    // From here on every argument is made of letters only, so a longer line has to pass the two
    // prose tests below.
    if (words.size() == 2) return true;
    if (std::string_view(".!?").find(line.back()) != std::string_view::npos) return false;
    for (const std::string& word : stripped)
        if (proseWords().contains(Text::lowercased(word))) return false;
    return true;
}

std::vector<TextRange> tableRows(const std::vector<Line>& lines) {
    if (lines.size() < 2) return {};
    // The order is a preference: the first delimiter whose commonest count is shared by two lines
    // decides the result, and commas, frequent in prose, come last.
    for (char delimiter : {'\t', '|', ','}) {
        std::vector<std::size_t> counts;
        std::map<std::size_t, std::size_t> lineCounts; // occurrences → lines
        for (const Line& line : lines) {
            counts.push_back(
                static_cast<std::size_t>(std::count(line.text.begin(), line.text.end(), delimiter)));
            // Lines without the delimiter stay out of the vote but keep their entry in counts,
            // which must stay parallel to lines for the row selection below.
            if (counts.back() >= 1) ++lineCounts[counts.back()];
        }
        std::size_t modal = 0, modalLines = 0;
        for (const auto& [count, many] : lineCounts)
            if (many >= modalLines) modal = count, modalLines = many; // ascending: a tie goes to the larger
        if (lineCounts.empty() || modalLines < 2) continue;
        std::vector<const Line*> rows;
        // Lines with a different count, such as a title above the table, are left out instead of
        // spoiling the result.
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (counts[i] == modal) rows.push_back(&lines[i]);
        std::vector<TextRange> ranges;
        for (const Line* row : rows)
            ranges.push_back(row->range);
        if (delimiter != ',') return ranges;
        // Two lines with one comma each are too common in ordinary text to count as a table.
        if (modal == 1 && rows.size() <= 2) return {};
        // Without this, a column of amounts such as "1,234" would pass as a table of two short
        // columns.
        if (groupedNumberPattern && std::all_of(rows.begin(), rows.end(), [](const Line* row) {
                return groupedNumberPattern->matchesWhole(row->text);
            }))
            return {};
        std::size_t cells = 0, characters = 0;
        for (const Line* row : rows) {
            std::size_t start = 0;
            while (true) {
                const std::size_t end = row->text.find(',', start);
                const std::string_view cell = std::string_view(row->text).substr(
                    start, end == std::string::npos ? std::string::npos : end - start);
                characters +=
                    Text::graphemeCount(Text::trimmed(cell, Text::Whitespace::whiteSpaceAndNewlines));
                ++cells;
                if (end == std::string::npos) break;
                start = end + 1;
            }
        }
        const double average = cells <= 1 ? static_cast<double>(characters)
                                          : static_cast<double>(characters) / static_cast<double>(cells);
        // Long cells point to prose. Rows with a single comma get the stricter limit: three rows
        // of "apple,3" hold 18 characters in 6 cells, an average of 3, and stay well below 10.
        if (average > (modal >= 2 ? 24.0 : 10.0)) return {};
        for (const Line* row : rows) {
            const std::u32string points = Text::codePoints(row->text);
            // One row that ends like a sentence rejects the whole set.
            if (!points.empty() && containsScalar(U".!?。！？", points.back())) return {};
        }
        return ranges;
    }
    return {};
}

// Looks at the end of each line but the last, which has no break after it. Those lines must not be
// empty, since their last grapheme is read directly.
std::optional<TextRange> brokenLinesRange(const std::vector<Line>& lines) {
    if (lines.size() < 2) return std::nullopt;
    static constexpr std::u32string_view endings = U".!?。！？…:;”’\"')）]」』";
    int softBreaks = 0, hyphenBreaks = 0;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::vector<std::string> characters = Text::graphemes(lines[i].text);
        const std::u32string last = Text::codePoints(characters.back());
        // Only a grapheme of a single code point can be compared with the set of endings.
        if (last.size() == 1 && containsScalar(endings, last.front())) continue;
        if (characters.back() == "-") {
            if (characters.size() >= 2) {
                const std::u32string before = Text::codePoints(characters[characters.size() - 2]);
                const std::u32string next = Text::codePoints(lines[i + 1].text);
                // A hyphen counts as a split word only between a letter and a lowercase start of
                // the next line, as in "exam-" and "ple". Any other hyphen falls through to the
                // soft break test.
                if (!before.empty() && isLetter(before.front()) && !next.empty() &&
                    u_islower(static_cast<UChar32>(next.front()))) {
                    ++hyphenBreaks;
                    continue;
                }
            }
        }
        // Short lines and list items usually end where they do on purpose, so they are no sign of
        // wrapping.
        if (characters.size() < 20 || found(listLineRegex(), lines[i].text)) continue;
        ++softBreaks;
    }
    // One split word is proof enough, but soft breaks need two. Two lines have only one break
    // between them, so without a hyphen at least three lines are needed.
    if (softBreaks < 2 && hyphenBreaks < 1) return std::nullopt;
    const std::size_t start = lines.front().range.location;
    return TextRange{start, lines.back().range.end() - start};
}

bool isBase64Text(std::string_view text) {
    if (Text::graphemeCount(text) % 4 != 0) return false;
    const std::u32string points = Text::codePoints(text);
    const bool marked = std::any_of(points.begin(), points.end(), [](char32_t c) {
        return Text::hasNumericType(c) || c == U'+' || c == U'/' || c == U'=';
    });
    const bool mixedCase =
        std::any_of(points.begin(), points.end(), [](char32_t c) { return Text::isUppercaseProperty(c); }) &&
        std::any_of(points.begin(), points.end(), [](char32_t c) { return Text::isLowercaseProperty(c); });
    // Plain words of one case also fit the alphabet: "test" has a length divisible by 4 but is
    // refused here before any decoding. An empty text stops here too.
    if (!marked && !mixedCase) return false;
    const auto decoded = Encoding::base64Decoded(text);
    if (!decoded || decoded->size() < 4 || !Text::isValidUTF8(*decoded)) return false;
    // Control characters other than tab, line feed and carriage return mean that the decoded bytes
    // are not readable text.
    for (char32_t c : Text::codePoints(*decoded))
        if (c < 32 && c != 9 && c != 10 && c != 13) return false;
    return true;
}

bool isValidCoordinate(std::string_view text) {
    std::vector<double> numbers;
    // With a degree sign, only numbers directly before one count, so minutes and seconds are not
    // mistaken for the second coordinate. Without one, numbers are taken in order with their minus
    // signs.
    if (text.find("°") != std::string_view::npos) {
        if (degreesPattern)
            for (const RegexMatch& match : degreesPattern->matches(text))
                if (match.texts.size() > 1 && match.texts[1])
                    if (auto value = readDouble(*match.texts[1])) numbers.push_back(*value);
    } else {
        if (plainNumberPattern)
            for (const RegexMatch& match : plainNumberPattern->matches(text))
                if (auto value = readDouble(match.text())) numbers.push_back(*value);
    }
    // The first number is held to the latitude range and the second to the longitude range, so
    // "37.5, 127" passes and "127, 37.5" does not. Further numbers are ignored.
    return numbers.size() >= 2 && std::fabs(numbers[0]) <= 90 && std::fabs(numbers[1]) <= 180;
}

// Only the part before the first dot is decoded; it has to be JSON with an "alg" member.
bool isValidJWT(std::string_view text) {
    const auto parts = pieces(text, ".");
    if (parts.empty()) return false;
    std::string header(parts.front());
    // The header uses the URL alphabet without padding, so it is turned into standard Base64
    // first; 38 characters, for instance, get two "=" to reach 40.
    std::replace(header.begin(), header.end(), '-', '+');
    std::replace(header.begin(), header.end(), '_', '/');
    while (header.size() % 4 != 0)
        header += '=';
    const auto decoded = Encoding::base64Decoded(header);
    if (!decoded) return false;
    const auto json = JSON::read(*decoded);
    return json && json.value().member("alg") != nullptr;
}

// Expects the type name, then the Base64 blob; anything after those is ignored. The blob repeats
// the type name behind a four-byte big-endian length, and both names must agree: for "ssh-ed25519"
// the length is 11 and the name fills bytes 4 to 14.
bool isValidSSHKey(std::string_view text) {
    const auto parts = pieces(text, " \t");
    if (parts.size() < 2) return false;
    const auto blob = Encoding::base64Decoded(parts[1]);
    if (!blob || blob->size() < 9) return false;
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < 4; ++i)
        length = (length << 8) | static_cast<unsigned char>((*blob)[i]);
    if (length < 1 || 4 + length > blob->size()) return false;
    return std::string_view(*blob).substr(4, static_cast<std::size_t>(length)) == parts[0];
}

bool isValidBase58Check(std::string_view text) {
    static constexpr std::string_view alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    std::vector<unsigned char> number; // big-endian
    std::size_t leadingZeros = 0;
    bool leading = true;
    for (char c : text) {
        const std::size_t digit = alphabet.find(c);
        if (digit == std::string_view::npos) return false;
        // Each leading "1" stands for a whole zero byte, which the arithmetic would lose, so these
        // are counted apart and put back at the front afterwards.
        if (leading && c == '1') {
            ++leadingZeros;
            continue;
        }
        leading = false;
        // Multiplies the number so far by 58 and adds the digit, from the lowest byte up. For
        // "5R", with digits 4 and 24, the result is 4 × 58 + 24 = 256: the byte becomes 0 and the
        // carry 1 goes in front, giving 1, 0.
        unsigned carry = static_cast<unsigned>(digit);
        for (auto byte = number.rbegin(); byte != number.rend(); ++byte) {
            carry += 58u * *byte;
            *byte = static_cast<unsigned char>(carry & 0xFF);
            carry >>= 8;
        }
        while (carry) {
            number.insert(number.begin(), static_cast<unsigned char>(carry & 0xFF));
            carry >>= 8;
        }
    }
    std::string bytes(leadingZeros, '\0');
    bytes.append(number.begin(), number.end());
    // Leaves at least one payload byte before the four check bytes and keeps the subtraction below
    // from wrapping.
    if (bytes.size() < 5) return false;
    const std::string_view payload = std::string_view(bytes).substr(0, bytes.size() - 4);
    const std::string check = Digest::sha256(Digest::sha256(payload));
    return check.size() >= 4 &&
           std::string_view(bytes).substr(bytes.size() - 4) == std::string_view(check).substr(0, 4);
}

bool isValidBech32(std::string_view text) {
    const bool anyLower = std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    const bool anyUpper = std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    // Bech32 allows either case but not both, so this has to be tested before lowercasing hides
    // the mix.
    if (anyLower && anyUpper) return false;
    const std::string lower = Text::asciiLowercased(text);
    // The last "1" is the separator: the data alphabet has no "1", while the part before it may
    // contain one.
    const std::size_t separator = lower.rfind('1');
    if (separator == std::string::npos) return false;
    static constexpr std::string_view alphabet = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
    const std::string_view human = std::string_view(lower).substr(0, separator);
    const std::string_view data = std::string_view(lower).substr(separator + 1);
    if (data.size() < 6) return false;
    std::vector<std::uint8_t> values;
    for (char c : human)
        values.push_back(static_cast<std::uint8_t>(static_cast<unsigned char>(c) >> 5));
    // The prefix enters the checksum as its high bits, a zero, then its low five bits: "bc"
    // becomes 3, 3, 0, 2, 3.
    values.push_back(0);
    for (char c : human)
        values.push_back(static_cast<std::uint8_t>(static_cast<unsigned char>(c) & 31));
    for (char c : data) {
        const std::size_t value = alphabet.find(c);
        if (value == std::string_view::npos) return false;
        values.push_back(static_cast<std::uint8_t>(value));
    }
    static constexpr std::array<std::uint32_t, 5> generator = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd,
                                                               0x2a1462b3};
    std::uint32_t check = 1;
    for (std::uint8_t value : values) {
        // The checksum stays within 30 bits: the top five are taken off to choose generators, and
        // the other 25 move up to make room for the next value.
        const std::uint32_t top = check >> 25;
        check = ((check & 0x1ffffff) << 5) ^ value;
        for (std::size_t i = 0; i < 5; ++i)
            if ((top >> i) & 1) check ^= generator[i];
    }
    // A Bech32 text ends at 1, a Bech32m text at the other constant.
    return check == 1 || check == 0x2bc830a3;
}

bool isValidIBAN(std::string_view text) {
    std::string compact;
    for (char32_t c : Text::codePoints(text)) {
        if (Text::isWhitespace(c, Text::Whitespace::whiteSpaceAndNewlines)) continue;
        if (c >= 0x80) return false;
        compact += Text::asciiUppercased(static_cast<char>(c));
    }
    if (compact.size() < 15 || compact.size() > 34) return false;
    // The country code and check digits move to the end, as the standard's remainder test
    // requires. The length check above guarantees the four characters.
    const std::string rotated = compact.substr(4) + compact.substr(0, 4);
    unsigned remainder = 0;
    for (char c : rotated) {
        if (Text::isASCIIDigit(c)) {
            remainder = (remainder * 10 + static_cast<unsigned>(c - '0')) % 97;
        } else if (c >= 'A' && c <= 'Z') {
            // A letter stands for two digits, A for 10 up to Z for 35, hence the factor 100.
            // Reducing at every step avoids a big integer: remainder 5 followed by "B" gives 511,
            // which leaves 26.
            remainder = (remainder * 100 + static_cast<unsigned>(c - 'A' + 10)) % 97;
        } else {
            return false;
        }
    }
    return remainder == 1;
}

bool isValidRRN(std::string_view text) {
    const std::vector<int> digits = digitValues(text);
    if (digits.size() != 13) return false;
    static constexpr std::array<int, 12> weights = {2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5};
    int sum = 0;
    for (std::size_t i = 0; i < 12; ++i)
        sum += digits[i] * weights[i];
    // The outer remainder brings 10 and 11 back to one digit: a sum leaving 1 modulo 11 needs
    // check digit 0, and one leaving 0 needs check digit 1.
    return (11 - sum % 11) % 10 == digits[12];
}

bool isValidIPv4(std::string_view text) {
    const auto parts = pieces(text, ".");
    if (parts.empty()) return false;
    for (std::string_view part : parts) {
        // The digit test is needed besides readInteger, which would also accept a minus sign.
        if (part.size() > 3 || !std::all_of(part.begin(), part.end(), Text::isASCIIDigit)) return false;
        const auto value = readInteger(part);
        if (!value || *value >= 256) return false;
    }
    return true;
}

} // namespace SenseIntentClassifier

} // namespace velmo
