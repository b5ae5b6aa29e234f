#pragma once

// The classifier's library of shapes: the scanner's rule table, the cue table, the single
// patterns, the word and kind sets, the line splitter, the routine that appends a signal and the
// measures of coverage and words. Every pattern is compiled once per process; one that does not
// compile leaves its slot empty and its users skip it. Safe from any thread.
//
// Each rule and cue carries a cheap pre-test on the text (a character or a word the pattern
// cannot match without): the pattern runs only on texts that pass it, so prose of 2,000 characters
// costs a few scans instead of one search per pattern.

#include "Base/Regex.h"
#include "Sense/Classifier/SenseIntent.h"
#include "Sense/Classifier/SenseIntentReport.h"
#include "Sense/Facts/SensePatterns.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

namespace SenseLocal {
inline constexpr double coverage = 0.8;
inline constexpr std::size_t foreignMinChars = 12;
inline constexpr double foreignConfidence = 0.9;
inline constexpr double plainConfidence = 0.7;

// The characters (grapheme clusters) that are not white space; line breaks are white space.
std::size_t nonWhitespaceCount(std::string_view text);
} // namespace SenseLocal

namespace SenseIntentClassifier {

// What a text offers the pre-tests, read in one pass over its UTF-16 units.
struct TextTraits {
    bool digit = false;     // an ASCII digit
    bool number = false;    // any character with a numeric type
    bool upper = false;     // an ASCII capital
    bool hangul = false;    // a Hangul syllable
    bool cjk = false;       // a CJK ideograph or kana
    bool arabic = false;    // an Arabic letter
    bool fullwidth = false; // a full-width Latin letter or digit
    bool nonASCII = false;
    bool folding = false;        // a character that case-insensitive matching folds to ASCII (K, ſ)
    bool dottedNumbers = false;  // three runs of digits joined by "." ("1.2.3")
    bool camelHump = false;      // an ASCII small letter followed by a capital
    bool capitalsDigits = false; // two ASCII capitals followed by two ASCII digits
    std::size_t numbers = 0;     // characters with a numeric type
    std::u16string lower;        // the text with ASCII capitals lowered, for word pre-tests

    explicit TextTraits(std::u16string_view text);
    bool has(char16_t c) const { return lower.find(c) != std::u16string::npos; }
    // `word` must hold no ASCII capitals.
    bool hasWord(std::string_view word) const;
    bool hasAnyWord(std::initializer_list<std::string_view> words) const;
};

using PreTest = std::function<bool(const TextTraits&)>;

struct Rule {
    std::string kind;
    std::optional<SensePattern> regex;
    std::function<bool(std::string_view)> accept;   // a match it refuses is dropped
    std::function<bool(std::string_view)> validate; // becomes the signal's `validated`
    PreTest needs;                                  // false: the pattern cannot match the text
    // Finds the matches instead of `regex` (a matcher that follows the rule's expression exactly).
    std::function<std::vector<TextRange>(std::u16string_view)> find;
};

// A cue's expression, an alternation, is kept in parts in the order of its alternatives, so that
// each part has pre-tests of its own: the first match of the whole is the earliest of the parts'
// first matches, the earlier part's where two begin at one place.
struct Cue {
    SenseIntent intent;
    std::vector<SensePattern> parts;
    std::string label;

    std::optional<RegexMatch> firstMatch(std::u16string_view units) const;
};

struct Line {
    std::string text; // without the spaces and tabs around it
    TextRange range;  // of `text`, UTF-16 units
    friend bool operator==(const Line&, const Line&) = default;
};

const std::vector<Rule>& rules();
const std::vector<Cue>& cues();

const std::optional<Regex>& cardRunRegex();
const std::optional<Regex>& flightCodeRegex();
const std::optional<Regex>& listLineRegex();
const std::optional<Regex>& errorStartRegex();
const std::optional<Regex>& errorPhraseRegex();
const std::optional<Regex>& stackLineRegex();
const std::optional<Regex>& errorWordRegex();
const std::optional<Regex>& base64Regex();
const std::optional<Regex>& ipv6Regex();
const std::optional<Regex>& mediaURIRegex();
const std::optional<Regex>& letterQuantityRegex();
const std::optional<Regex>& multiSpaceRegex();
// The whole-text code pattern; ^ and $ match at line breaks.
const SensePattern& codePattern();
// Two capital letters of a listed airline, then 1 to 4 digits, as a word.
const std::optional<Regex>& flightNumberRegex();

const std::set<std::string, std::less<>>& shellCommands();
const std::set<std::string, std::less<>>& proseWords();
const std::set<std::string, std::less<>>& engineBlockedKinds();
const std::set<std::string, std::less<>>& verdictReplacedKinds();
// Hosts of video and music streaming services.
const std::vector<std::string>& mediaHosts();

// Whether the pattern finds a match in the text.
bool found(const std::optional<Regex>& regex, std::string_view text);

// The non-blank lines of the text (lines end at CR, LF, CR LF, U+0085, U+2028 and U+2029).
std::vector<Line> lines(std::u16string_view text);
// One line's record: trimmed of spaces and tabs; nothing when it becomes empty.
std::optional<Line> lineRecord(std::u16string_view text, TextRange line);

// Appends a signal when the range lies inside `text` and is not empty; coverage is its
// non-white-space characters over `total` (0 when `total` is 0).
void addSignal(std::string_view kind, TextRange range, std::optional<bool> validated,
               std::u16string_view text, std::size_t total, std::vector<SenseSignal>& signals);

// Ranges inside the text and not empty, sorted by location, touching or overlapping ones joined.
std::vector<TextRange> mergedRanges(std::vector<TextRange> ranges, std::u16string_view text);
std::size_t coveredCount(const std::vector<TextRange>& ranges, std::u16string_view text);
double coverage(const std::vector<SenseSignal>& signals, std::size_t total, std::u16string_view text);
// The words left when each merged range is replaced by one space.
std::size_t wordsOutside(const std::vector<TextRange>& ranges, std::u16string_view text);
// The words of a text, by the Unicode word rules (runs of punctuation and spaces are no words).
std::size_t wordCount(std::u16string_view text);

// True when two ranges share at least one unit.
inline bool overlaps(TextRange a, TextRange b) {
    return a.location < b.end() && b.location < a.end();
}

} // namespace SenseIntentClassifier

} // namespace velmo
