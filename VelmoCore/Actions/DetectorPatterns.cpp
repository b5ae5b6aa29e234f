/*
 * Finds file references and local addresses in UTF-16 text without trying a regular expression at
 * every position. A scan first cuts the text into runs or words and drops starts that cannot
 * match; the ICU pattern then decides at those left, through one `AnchoredSearch` per call. The
 * scans mirror the patterns' character classes and look-behinds, so a change to a pattern source
 * must be carried into its scan. Compiled patterns and the word set are shared by all calls, while
 * a matcher belongs to one call.
 */
#include "Actions/DetectorPatterns.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

namespace velmo {

namespace {

// File-name endings that make a word a file reference; each is itself a small pattern ("?" makes
// the letter before it optional).
constexpr std::array<std::u16string_view, 97> fileRefExtensions = {
    u"html?", u"md",       u"markdown", u"mdx",         u"txt",         u"rtf",          u"csv",
    u"tsv",   u"log",      u"pdf",      u"docx?",       u"xlsx?",       u"pptx?",        u"hwpx?",
    u"pages", u"numbers",  u"key",      u"epub",        u"swift",       u"mm?",          u"h",
    u"hpp",   u"c",        u"cc",       u"cpp",         u"cs",          u"java",         u"kts?",
    u"go",    u"rs",       u"py",       u"ipynb",       u"rb",          u"php",          u"pl",
    u"lua",   u"dart",     u"scala",    u"r",           u"js",          u"mjs",          u"cjs",
    u"jsx",   u"ts",       u"tsx",      u"vue",         u"svelte",      u"css",          u"scss",
    u"sass",  u"less",     u"json",     u"jsonc",       u"ya?ml",       u"toml",         u"ini",
    u"xml",   u"plist",    u"strings",  u"stringsdict", u"xcstrings",   u"entitlements", u"storyboard",
    u"xib",   u"xcconfig", u"sql",      u"sh",          u"zsh",         u"bash",         u"fish",
    u"ps1",   u"bat",      u"gradle",   u"lock",        u"env",         u"png",          u"jpe?g",
    u"gif",   u"svg",      u"webp",     u"heic",        u"tiff?",       u"ico",          u"icns",
    u"mov",   u"mp4",      u"m4a",      u"mp3",         u"wav",         u"zip",          u"dmg",
    u"pkg",   u"tar",      u"gz",       u"zozuvidozi",  u"vizivaruzov", u"app",
};

// Compiled on first use, once per process; a pattern that does not compile finds nothing.
std::unique_ptr<const icu::RegexPattern> compile(const std::u16string& source) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    // Aliases the characters of `source` instead of copying them; `false` says that they need not
    // end in a NUL.
    const icu::UnicodeString text(false, source.data(), static_cast<int32_t>(source.size()));
    std::unique_ptr<icu::RegexPattern> pattern(
        icu::RegexPattern::compile(text, UREGEX_CASE_INSENSITIVE, where, status));
    // A null pattern leaves `AnchoredSearch` not ready, and the finders then return an empty list.
    if (U_FAILURE(status)) pattern.reset();
    return pattern;
}

// The static is initialised once even when threads race for it, and a compiled pattern is
// immutable, so they can share it.
const icu::RegexPattern* fileRefPattern() {
    static const std::unique_ptr<const icu::RegexPattern> pattern =
        compile(DetectorPatterns::fileRefPatternSource());
    return pattern.get();
}

const icu::RegexPattern* localAddressPattern() {
    static const std::unique_ptr<const icu::RegexPattern> pattern =
        compile(DetectorPatterns::localAddressPatternSource());
    return pattern.get();
}

// The regular expressions' word characters (\w), so that runs split exactly where the patterns'
// look-behinds and look-aheads do.
class WordCharacters {
public:
    WordCharacters() {
        UErrorCode status = U_ZERO_ERROR;
        set_.applyPattern(icu::UnicodeString(u"[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\u200c\\u200d]"), status);
        // A frozen set can no longer change, which lets threads query the one shared instance at
        // the same time.
        set_.freeze();
    }
    bool contains(UChar32 c) const {
        if (c < 0x80)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        return set_.contains(c);
    }

private:
    icu::UnicodeSet set_;
};

bool isWordCharacter(UChar32 c) {
    static const WordCharacters characters;
    return characters.contains(c);
}

// Splits no more than the patterns' white space (\s) does, whichever of its two definitions the
// library uses.
bool isPatternSpace(UChar32 c) {
    // Vertical tab and U+0085 are left out, since only one definition of \s counts them. Taking a
    // space for a word character merely lengthens the word given to the pattern; the opposite
    // mistake could cut a match in two.
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') return true;
    return c >= 0x80 && (U_GET_GC_MASK(c) & U_GC_Z_MASK) != 0;
}

// Needs `index` below the text's size. A surrogate pair is read as one code point and `next` lands
// behind both units; the caller's own index stays as it was.
UChar32 codePointAt(std::u16string_view text, std::size_t index, std::size_t& next) {
    UChar32 c;
    U16_NEXT(text.data(), index, text.size(), c);
    next = index;
    return c;
}

// Needs `index` above zero; both callers make sure of that first.
UChar32 codePointBefore(std::u16string_view text, std::size_t index) {
    UChar32 c;
    U16_PREV(text.data(), 0, index, c);
    return c;
}

// One matcher over the text for every try: a match must begin exactly at the try's start and end
// within its range. What lies outside the range is already known not to change the answer.
class AnchoredSearch {
public:
    AnchoredSearch(const icu::RegexPattern* pattern, std::u16string_view text) {
        if (!pattern) return;
        UErrorCode status = U_ZERO_ERROR;
        // The UText refers to the caller's characters without copying them, so `text` must outlive
        // the search.
        utext_openUChars(&utext_, text.data(), static_cast<int64_t>(text.size()), &status);
        if (U_SUCCESS(status)) matcher_.reset(pattern->matcher(status));
        if (U_SUCCESS(status) && matcher_) {
            matcher_->reset(&utext_);
        } else {
            matcher_.reset();
        }
    }
    ~AnchoredSearch() {
        // Members are destroyed only after this body, so without the reset the matcher would still
        // refer to a UText that is already closed.
        matcher_.reset();
        utext_close(&utext_);
    }
    AnchoredSearch(const AnchoredSearch&) = delete;
    AnchoredSearch& operator=(const AnchoredSearch&) = delete;

    bool ready() const { return matcher_ != nullptr; }

    // Call only when `ready()`. Region bounds are opaque by default: look-behinds and look-aheads
    // see nothing beyond them, so callers check the character before `start` themselves and choose
    // an `end` whose next character the look-ahead would accept. The result is an index into the
    // whole text, not a length; an empty match counts as none.
    std::optional<std::size_t> matchEnd(std::size_t start, std::size_t end) {
        UErrorCode status = U_ZERO_ERROR;
        matcher_->region(static_cast<int64_t>(start), static_cast<int64_t>(end), status);
        if (U_FAILURE(status) || !matcher_->lookingAt(status) || U_FAILURE(status)) return std::nullopt;
        const int64_t matchEnd = matcher_->end64(status);
        if (U_FAILURE(status) || matchEnd <= static_cast<int64_t>(start)) return std::nullopt;
        return static_cast<std::size_t>(matchEnd);
    }

private:
    UText utext_ = UTEXT_INITIALIZER;
    std::unique_ptr<icu::RegexMatcher> matcher_;
};

} // namespace

// The closing look-ahead also picks the ending: for "main.cpp" the alternative "c" is tried before
// "cpp" and refused because a letter follows. A period may follow, so "notes.md.bak" yields
// "notes.md".
std::u16string DetectorPatterns::fileRefPatternSource() {
    std::u16string source = uR"((?<![\w/.@:~\\-])(?:[\w-][\w.-]*/)*[\w-][\w.-]*\.(?:)";
    for (std::size_t index = 0; index < fileRefExtensions.size(); ++index) {
        if (index > 0) source += u'|';
        source += fileRefExtensions[index];
    }
    source += uR"()(?![\w/-]))";
    return source;
}

// Only "localhost" may stand without a port; the other two host forms require one. A port has two
// to five digits, so "localhost:8" matches just "localhost". A path runs on to the next white
// space.
std::u16string DetectorPatterns::localAddressPatternSource() {
    return uR"((?<![\w./:@-])(?:localhost(?::\d{2,5})?|(?:\d{1,3}\.){3}\d{1,3}:\d{2,5}|[a-z0-9-]+\.local:\d{2,5}))"
           uR"((?:/[^\s]*)?(?![\w@-]))";
}

std::vector<TextRange> DetectorPatterns::fileReferences(std::u16string_view text) {
    std::vector<TextRange> matches;
    AnchoredSearch search(fileRefPattern(), text);
    if (!search.ready()) return matches;
    const auto inRun = [](UChar32 c) { return c == '.' || c == '-' || c == '/' || isWordCharacter(c); };
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t next;
        if (!inRun(codePointAt(text, position, next))) {
            position = next;
            continue;
        }
        // Inside a run every character is one the look-behind refuses, so a match can only begin
        // where the run does, and it cannot reach past the run.
        const std::size_t start = position;
        // Every ending starts with a word character right after a dot. A run without that pair,
        // such as "and/or", is skipped before the matcher is used.
        bool dotBeforeWord = false;
        UChar32 previous = 0;
        while (position < text.size()) {
            const UChar32 c = codePointAt(text, position, next);
            if (!inRun(c)) break;
            if (previous == '.' && isWordCharacter(c)) dotBeforeWord = true;
            previous = c;
            position = next;
        }
        if (!dotBeforeWord) continue;
        if (start > 0) {
            const UChar32 before = codePointBefore(text, start);
            if (before == '@' || before == ':' || before == '~' || before == '\\') continue;
        }
        // In "see notes.md." the run covers 4 to 13 with the final period, the match ends at 12,
        // and the range has offset 4 and length 8.
        if (auto end = search.matchEnd(start, position)) matches.push_back(TextRange{start, *end - start});
    }
    return matches;
}

std::vector<TextRange> DetectorPatterns::localAddresses(std::u16string_view text) {
    std::vector<TextRange> matches;
    AnchoredSearch search(localAddressPattern(), text);
    if (!search.ready()) return matches;
    // Repeats the pattern's look-behind, which cannot see past the start of the region.
    const auto refusedBefore = [](UChar32 c) {
        return c == '.' || c == '/' || c == ':' || c == '@' || c == '-' || isWordCharacter(c);
    };
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t next;
        if (isPatternSpace(codePointAt(text, position, next))) {
            position = next;
            continue;
        }
        // A match lies within one word; without a colon it can only be "localhost" alone.
        const std::size_t wordStart = position;
        bool hasColon = false;
        while (position < text.size()) {
            const UChar32 c = codePointAt(text, position, next);
            if (isPatternSpace(c)) break;
            hasColon = hasColon || c == ':';
            position = next;
        }
        const std::size_t wordEnd = position;
        // Unlike a file run, a word can hold a match after punctuation: in "(localhost:3000)" the
        // try at 0 fails and the one at 1 gives offset 1 and length 14.
        for (std::size_t start = wordStart; start < wordEnd;) {
            const UChar32 c = codePointAt(text, start, next);
            // Before the word's first character there is only white space or the start of the
            // text, so `codePointBefore` is not called with index zero.
            const bool mayBegin = (start == wordStart || !refusedBefore(codePointBefore(text, start))) &&
                                  (hasColon || c == 'l' || c == 'L');
            if (mayBegin) {
                if (auto end = search.matchEnd(start, wordEnd)) {
                    matches.push_back(TextRange{start, *end - start});
                    // Going on from the match's end keeps the ranges ascending and free of
                    // overlap.
                    start = *end;
                    continue;
                }
            }
            start = next;
        }
    }
    return matches;
}

} // namespace velmo
