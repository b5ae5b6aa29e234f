/*
 * Makes identifiers for new extensions, rewrites the identifier held in a snippet's header, and
 * splices new identifiers into an action order. generate joins a slug of the name to a random
 * suffix and draws again until the result is not in the set it was given. set works line by line
 * on the text the parser returns, so the other lines keep their wording, and then reads its own
 * result back through current before handing it out. The functions keep no state between calls.
 */
#include "Maker/MadeExtensionIdentifier.h"

#include "Base/Digest.h"
#include "Base/JSON.h"
#include "Base/Text.h"
#include "Extension/KeyNormalizer.h"
#include "Extension/SnippetParser.h"
#include "Maker/SnippetLines.h"

#include <algorithm>
#include <array>
#include <unicode/uchar.h>

namespace velmo {

namespace {

bool isLetter(char32_t c) {
    return u_isalpha(static_cast<UChar32>(c));
}

bool isLetterOrDigit(char32_t c) {
    const auto point = static_cast<UChar32>(c);
    return u_isalpha(point) || (U_GET_GC_MASK(point) & U_GC_N_MASK) != 0;
}

std::string trimmedDashes(std::string text) {
    const auto first = text.find_first_not_of('-');
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of('-');
    return text.substr(first, last - first + 1);
}

// Lower-cases first, then keeps ASCII letters and digits. "My App 2!" becomes "my-app-2-" in the
// loop and "my-app-2" after trimming. A name without such characters shrinks to a lone dash, which
// trims to nothing and gives "ext".
std::string slug(std::string_view name) {
    std::string text;
    for (const char32_t c : Text::codePoints(Text::lowercased(name))) {
        const bool ascii = c < 0x80 && (Text::isASCIILetter(static_cast<char>(c)) ||
                                        Text::isASCIIDigit(static_cast<char>(c)));
        // Runs of anything else become one "-".
        if (ascii) {
            text += static_cast<char>(c);
        } else if (text.empty() || text.back() != '-') {
            text += '-';
        }
    }
    text = trimmedDashes(std::move(text));
    // The cut can land just behind a dash, so the text is trimmed a second time; otherwise the
    // identifier would hold two dashes before its suffix. The text is pure ASCII here, so cutting
    // by bytes cannot split a character.
    text = trimmedDashes(text.substr(0, std::min(text.size(), MadeExtensionIdentifier::maxSlugLength)));
    return text.empty() ? "ext" : text;
}

// Fills six digits from the right and leaves leading zeros in place: 0x1a2b gives "001a2b". Digits
// above the sixth are dropped.
std::string hexSuffix(std::uint32_t number) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex(6, '0');
    for (int i = 5; i >= 0; --i) {
        hex[static_cast<std::size_t>(i)] = digits[number % 16];
        number /= 16;
    }
    return hex;
}

// The identifier as a YAML scalar: plain when it is a simple word, else a JSON string literal.
std::string scalar(std::string_view identifier) {
    // YAML readers may take these words for a boolean or null when they stand unquoted. Numbers
    // need no entry, because a plain scalar has to start with a letter.
    static constexpr std::array<std::string_view, 7> reserved = {"true", "false", "yes", "no",
                                                                 "on",   "off",   "null"};
    const auto points = Text::codePoints(identifier);
    bool plain = !points.empty() && isLetter(points.front());
    for (const char32_t c : points)
        plain = plain && (isLetterOrDigit(c) || c == '-' || c == '.' || c == '_');
    const auto lower = Text::lowercased(identifier);
    if (plain && std::find(reserved.begin(), reserved.end(), lower) == reserved.end())
        return std::string(identifier);
    return JSON::write(JSONValue(std::string(identifier)), {.escapeSlashes = false});
}

// Expects the key at the very start of the line, so an indented, nested "identifier:" does not
// count, nor does a line starting with a comment sign. The key is what precedes the first colon,
// and the spellings that KeyNormalizer maps to "identifier" are accepted too.
bool isIdentifierLine(std::string_view line) {
    if (line.empty()) return false;
    const auto points = Text::codePoints(line);
    if (!isLetter(points.front())) return false;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    const auto key = line.substr(0, colon);
    for (const char32_t c : Text::codePoints(key))
        if (!(isLetterOrDigit(c) || c == ' ' || c == '_' || c == '-')) return false;
    return KeyNormalizer::canonical(key) == "identifier";
}

} // namespace

namespace MadeExtensionIdentifier {

std::uint32_t systemRandom() {
    const auto bytes = Digest::randomBytes(3);
    if (!bytes || bytes->size() < 3) return 0;
    // The first byte is the highest: 0x12, 0x34, 0x56 give 0x123456. Going through unsigned char
    // keeps a byte of 0x80 or more from spreading its sign into the upper bits.
    return (static_cast<std::uint32_t>(static_cast<unsigned char>((*bytes)[0])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>((*bytes)[1])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>((*bytes)[2]));
}

// For the name "Timer" and a draw of 0xab the candidate is "kr.velmo.made.timer-0000ab". The loop
// has no limit on its draws, so a custom random source must sooner or later give a number whose
// identifier is free.
std::string generate(std::string_view name, const std::set<std::string>& taken, const RandomSource& random) {
    const std::string head = std::string(prefix) + slug(name) + "-";
    while (true) {
        std::string candidate = head + hexSuffix(random() & 0xFFFFFF);
        if (!taken.count(candidate)) return candidate;
    }
}

std::optional<std::string> current(std::string_view snippet) {
    auto parsed = SnippetParser::parse(snippet, true);
    if (!parsed) return std::nullopt;
    const auto* value = parsed->config["identifier"];
    return value ? value->stringValue() : std::nullopt;
}

std::optional<std::string> set(std::string_view identifier, std::string_view snippet) {
    auto parsed = SnippetParser::parse(snippet, true);
    if (!parsed) return std::nullopt;
    const std::string value = scalar(identifier);
    auto lines = SnippetLines::split(parsed->text);
    std::size_t header = 0;
    std::optional<std::string_view> marker;
    // After this loop header is the index of the first line that carries a marker; lines before it
    // are kept as they are.
    for (; header < lines.size(); ++header) {
        if ((marker = SnippetParser::headerLineMarker(lines[header]))) break;
    }
    if (!marker) return std::nullopt;
    const std::string comment(*marker);

    std::vector<std::string> result;
    bool written = false;
    // In a config snippet the whole text is searched. With identifier lines at indexes 2 and 6,
    // the first is replaced in place and the second is dropped.
    if (parsed->kind.which() == Snippet::Kind::Case::config) {
        for (const auto& line : lines) {
            if (!isIdentifierLine(line)) {
                result.push_back(line);
            } else if (!written) {
                result.push_back("identifier: " + value);
                written = true;
            }
        }
        // Nothing was replaced or dropped in this case, so result still has the same indexes as
        // lines and header points at the right place.
        if (!written)
            result.insert(result.begin() + static_cast<std::ptrdiff_t>(header) + 1, "identifier: " + value);
    } else {
        // In the other kinds the header is the unbroken run of comment lines below the marker
        // line. The first line without the comment sign ends it, so code further down that happens
        // to look like an identifier line is not touched.
        result.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(header) + 1);
        std::size_t index = header + 1;
        for (; index < lines.size(); ++index) {
            const auto trimmed = Text::trimmed(lines[index], Text::Whitespace::blanksAndTabs);
            if (!trimmed.starts_with(comment)) break;
            std::string_view rest = trimmed;
            rest.remove_prefix(comment.size());
            // One space at most is removed. "//  identifier: x" with two spaces keeps a leading
            // blank, fails isIdentifierLine and is copied unchanged.
            if (rest.starts_with(' ')) rest.remove_prefix(1);
            if (!isIdentifierLine(rest)) {
                result.push_back(lines[index]);
            } else if (!written) {
                result.push_back(comment + " identifier: " + value);
                written = true;
            }
        }
        if (!written)
            result.insert(result.begin() + static_cast<std::ptrdiff_t>(header) + 1,
                          comment + " identifier: " + value);
        result.insert(result.end(), lines.begin() + static_cast<std::ptrdiff_t>(index), lines.end());
    }
    std::string text = Text::joined(result, "\n");
    // Replacing single lines can go wrong, for instance when the old value ran over several lines.
    // Parsing the result again turns that into an empty return; a failed parse compares unequal as
    // well.
    if (current(text) != std::string(identifier)) return std::nullopt;
    return text;
}

} // namespace MadeExtensionIdentifier

namespace MadeExtensionPlacement {

// The order [a, builtin.search, b, x] with the new identifier x becomes [a, builtin.search, x, b].
// Removing first means an identifier already in the order moves instead of appearing twice. The
// anchor is looked up after the removal, so its iterator stays valid until the insert.
std::vector<std::string> afterSearch(const std::vector<std::string>& order,
                                     const std::vector<std::string>& newIDs) {
    std::vector<std::string> result;
    for (const auto& id : order)
        if (std::find(newIDs.begin(), newIDs.end(), id) == newIDs.end()) result.push_back(id);
    auto anchor = std::find(result.begin(), result.end(), anchorID);
    const auto at = anchor == result.end() ? result.begin() : anchor + 1;
    result.insert(at, newIDs.begin(), newIDs.end());
    return result;
}

} // namespace MadeExtensionPlacement

} // namespace velmo
