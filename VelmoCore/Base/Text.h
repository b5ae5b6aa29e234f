#pragma once

// Text helpers over UTF-8 std::string. "Characters" are grapheme clusters, ranges are UTF-16
// units, case mapping is full Unicode in the root locale, and comparisons by canonical
// equivalence compare NFC forms. Every function accepts malformed UTF-8: it is read as if
// repaired with U+FFFD (maximal subparts), never as undefined behaviour.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo {

namespace Text {

// --- UTF-8 / UTF-16 ---------------------------------------------------------------------------
bool isValidUTF8(std::string_view text);
// Only bytes below 0x80: every byte is one character and needs no normalisation.
bool isASCII(std::string_view text);
// Replaces each maximal ill-formed subpart with U+FFFD (the Unicode-recommended practice).
std::string repairUTF8(std::string_view bytes);
std::u16string toUTF16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string fromUTF16(std::u16string_view text);
std::size_t utf16Length(std::string_view text);
// Decoded code points (ill-formed subparts as U+FFFD).
std::u32string codePoints(std::string_view text);
std::string fromCodePoint(char32_t codePoint);

// --- Grapheme clusters ------------------------------------------------------------------------
std::size_t graphemeCount(std::string_view text);
// Calls `visit` with each grapheme cluster in order. For well-formed text the views point into
// `text`; for ill-formed text into a repaired copy that lives only during the call.
void forEachGrapheme(std::string_view text, const std::function<void(std::string_view)>& visit);
std::vector<std::string> graphemes(std::string_view text);
// The first `count` grapheme clusters.
std::string graphemePrefix(std::string_view text, std::size_t count);

// --- Normalisation and comparison -------------------------------------------------------------
std::string nfc(std::string_view text);
bool canonicallyEqual(std::string_view a, std::string_view b);
// Both absent, or both present and canonically equal.
bool canonicallyEqualOptional(const std::optional<std::string>& a, const std::optional<std::string>& b);
// The same length and canonically equal texts in the same order.
bool canonicallyEqualLists(const std::vector<std::string>& a, const std::vector<std::string>& b);
bool hasPrefix(std::string_view text, std::string_view prefix); // canonical
bool hasSuffix(std::string_view text, std::string_view suffix); // canonical
bool contains(std::string_view text, std::string_view part);    // canonical
// "Ascending text order": code-point order of the NFC forms. Negative, zero or positive.
int compare(std::string_view a, std::string_view b);
// "File-browser order": ICU collation, numeric, case-insensitive.
int localizedStandardCompare(std::string_view a, std::string_view b);
// The file-browser order of a list of texts: their indices sorted as localizedStandardCompare
// orders the texts, equal texts in the list's order. It sorts by keys made once, far cheaper than
// collating every pair; a list of ASCII texts alone is ordered without the collator, whose code and
// tables would otherwise stay resident for the rest of the run.
std::vector<std::size_t> fileBrowserOrder(const std::vector<std::string_view>& texts);
// Puts `items` in the file-browser order of the names `nameOf` gives them, equals in their order.
template <typename Item, typename NameOf>
void sortInFileBrowserOrder(std::vector<Item>& items, NameOf nameOf) {
    std::vector<std::string_view> names;
    names.reserve(items.size());
    for (const Item& item : items)
        names.push_back(nameOf(item));
    std::vector<Item> sorted;
    sorted.reserve(items.size());
    for (const std::size_t index : fileBrowserOrder(names))
        sorted.push_back(std::move(items[index]));
    items = std::move(sorted);
}

// --- Case mapping (full Unicode, root locale: "ß" upper-cases to "SS", no Turkish rules) -------
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
// ASCII character classes; bytes of other scripts belong to none of them.
constexpr bool isASCIILetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool isASCIIDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool isASCIIHexDigit(char c) {
    return isASCIIDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only A-Z change: for protocol words, identifiers and codes that are ASCII by definition.
constexpr char asciiLowercased(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string asciiLowercased(std::string_view text);
// Only a-z change.
constexpr char asciiUppercased(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string asciiUppercased(std::string_view text);

// --- Character properties ---------------------------------------------------------------------
bool isUppercaseProperty(char32_t c);  // Unicode Uppercase
bool isLowercaseProperty(char32_t c);  // Unicode Lowercase
bool hasNumericType(char32_t c);       // any Unicode Numeric_Type
bool hasEmojiPresentation(char32_t c); // Unicode Emoji_Presentation
// The Unicode numeric value when it is a whole number ("7", "٣", "Ⅻ"); nothing for "½" or a letter.
std::optional<std::int64_t> wholeNumberValue(char32_t c);

// --- Whitespace sets --------------------------------------------------------------------------
enum class Whitespace {
    whiteSpaceAndNewlines, // Unicode White_Space, line breaks included
    spacesAndTabs,         // space separators (Zs) and tab, no line breaks
    blanksAndTabs,         // U+0020 and U+0009 only
};
bool isWhitespace(char32_t c, Whitespace set);
// Some character is LF, VT, FF, CR, NEL, U+2028 or U+2029: White_Space that is not a space or a tab.
bool holdsLineBreak(std::string_view text);
std::string trimmed(std::string_view text, Whitespace set);
// Splits at runs of characters of the set; no empty pieces.
std::vector<std::string> splitWords(std::string_view text, Whitespace set);
// The parts with `separator` between each two.
std::string joined(const std::vector<std::string>& parts, std::string_view separator);

// Plain byte-wise replacement of every occurrence (no normalisation).
std::string replacingAll(std::string_view text, std::string_view from, std::string_view to);

} // namespace Text

// Stepping through UTF-16 text by code points, for the detectors that report UTF-16 ranges and so
// work on UTF-16 text directly. An unpaired surrogate is a code point of its own.
namespace UTF16Walk {

constexpr bool isLeadSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool isTrailSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
constexpr char32_t combined(char16_t lead, char16_t trail) {
    return 0x10000 + ((char32_t(lead) - 0xD800) << 10) + (char32_t(trail) - 0xDC00);
}

// The code point at `index` (below the text's size); `next` becomes the index after it.
inline char32_t codePointAt(std::u16string_view text, std::size_t index, std::size_t& next) {
    const char16_t unit = text[index];
    if (isLeadSurrogate(unit) && index + 1 < text.size() && isTrailSurrogate(text[index + 1])) {
        next = index + 2;
        return combined(unit, text[index + 1]);
    }
    next = index + 1;
    return unit;
}

inline char32_t codePointAt(std::u16string_view text, std::size_t index) {
    std::size_t next;
    return codePointAt(text, index, next);
}

// The code point that ends at `index` (which is above 0).
inline char32_t codePointBefore(std::u16string_view text, std::size_t index) {
    const char16_t unit = text[index - 1];
    if (isTrailSurrogate(unit) && index >= 2 && isLeadSurrogate(text[index - 2]))
        return combined(text[index - 2], unit);
    return unit;
}

} // namespace UTF16Walk

} // namespace velmo
