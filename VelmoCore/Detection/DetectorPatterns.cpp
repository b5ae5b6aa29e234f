#include "Detection/DetectorPatterns.h"

#include "Base/Text.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unordered_set>
#include <vector>

namespace velmo {

namespace {

using UTF16Walk::codePointAt;
using UTF16Walk::codePointBefore;

// File-name endings that make a word a file reference, written as small patterns: "?" makes the
// letter before it optional.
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
    const icu::UnicodeString text(false, source.data(), static_cast<int32_t>(source.size()));
    std::unique_ptr<icu::RegexPattern> pattern(
        icu::RegexPattern::compile(text, UREGEX_CASE_INSENSITIVE, where, status));
    if (U_FAILURE(status)) pattern.reset();
    return pattern;
}

// Every ending spelled out, in case-folded form.
const std::unordered_set<std::u16string>& fileExtensions() {
    static const std::unordered_set<std::u16string> extensions = [] {
        std::unordered_set<std::u16string> spelled;
        for (std::u16string_view pattern : fileRefExtensions) {
            const std::size_t optional = pattern.find(u'?');
            if (optional == std::u16string_view::npos) {
                spelled.emplace(pattern);
                continue;
            }
            std::u16string with(pattern.substr(0, optional)), without = with.substr(0, optional - 1);
            with += pattern.substr(optional + 1);
            without += pattern.substr(optional + 1);
            spelled.insert(with);
            spelled.insert(without);
        }
        return spelled;
    }();
    return extensions;
}

constexpr std::size_t longestExtension = 12; // "entitlements"

// Whether `word` is a file-name ending in any letter case (full case folding, as the matching of
// the other pattern does: "Key" and "ﬆrings" count).
bool isFileExtension(std::u16string_view word) {
    if (word.empty() || word.size() > 2 * longestExtension) return false;
    icu::UnicodeString folded(false, word.data(), static_cast<int32_t>(word.size()));
    folded.foldCase();
    if (folded.length() > static_cast<int32_t>(longestExtension)) return false;
    return fileExtensions().count(
               std::u16string(folded.getBuffer(), static_cast<std::size_t>(folded.length()))) > 0;
}

const icu::RegexPattern* localAddressPattern() {
    static const std::unique_ptr<const icu::RegexPattern> pattern = compile(
        uR"((?<![\w./:@-])(?:localhost(?::\d{2,5})?|(?:\d{1,3}\.){3}\d{1,3}:\d{2,5}|[a-z0-9-]+\.local:\d{2,5}))"
        uR"((?:/[^\s]*)?(?![\w@-]))");
    return pattern.get();
}

// The regular expressions' word characters (\w), so that runs split exactly where the patterns'
// look-behinds and look-aheads do.
class WordCharacters {
public:
    WordCharacters() {
        UErrorCode status = U_ZERO_ERROR;
        set_.applyPattern(icu::UnicodeString(u"[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\u200c\\u200d]"), status);
        set_.freeze();
    }
    bool contains(UChar32 c) const { return set_.contains(c); }

private:
    icu::UnicodeSet set_;
};

bool isWordCharacter(UChar32 c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    static const WordCharacters characters;
    return characters.contains(c);
}

// Splits no more than the patterns' white space (\s) does, whichever of its two definitions the
// library uses.
bool isPatternSpace(UChar32 c) {
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') return true;
    return c >= 0x80 && (U_GET_GC_MASK(c) & U_GC_Z_MASK) != 0;
}

// One matcher over the text for every try: a match must begin exactly at the try's start and end
// within its range. What lies outside the range is already known not to change the answer.
class AnchoredSearch {
public:
    AnchoredSearch(const icu::RegexPattern* pattern, std::u16string_view text) {
        if (!pattern) return;
        UErrorCode status = U_ZERO_ERROR;
        utext_openUChars(&utext_, text.data(), static_cast<int64_t>(text.size()), &status);
        if (U_SUCCESS(status)) matcher_.reset(pattern->matcher(status));
        if (U_SUCCESS(status) && matcher_) {
            matcher_->reset(&utext_);
        } else {
            matcher_.reset();
        }
    }
    ~AnchoredSearch() {
        matcher_.reset();
        utext_close(&utext_);
    }
    AnchoredSearch(const AnchoredSearch&) = delete;
    AnchoredSearch& operator=(const AnchoredSearch&) = delete;

    bool ready() const { return matcher_ != nullptr; }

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

// The end of the file reference that a run of word characters, dots, hyphens and slashes begins
// with, if any. Folders come first, each a name that does not begin with a dot followed by "/";
// as many as possible are taken, then one fewer, and so on. In the last name the reference ends
// with the last ending that stands after a dot other than the name's first character, as a
// whole word followed by a dot or the run's end ("a.md.bak" gives "a.md", "a.md-x" nothing).
std::optional<std::size_t> fileReferenceEnd(std::u16string_view text, std::size_t start, std::size_t end) {
    std::vector<std::size_t> nameStarts{start};
    for (std::size_t index = start; index < end; ++index) {
        if (text[index] == '/') nameStarts.push_back(index + 1);
    }
    const auto endOfName = [&](std::size_t name) {
        return name + 1 < nameStarts.size() ? nameStarts[name + 1] - 1 : end;
    };
    const auto beginsName = [&](std::size_t name) {
        return nameStarts[name] < endOfName(name) && text[nameStarts[name]] != '.';
    };
    std::size_t folders = 0;
    while (folders + 1 < nameStarts.size() && beginsName(folders))
        ++folders;
    for (std::size_t name = folders + 1; name-- > 0;) {
        if (!beginsName(name)) continue;
        const std::size_t nameStart = nameStarts[name];
        const std::size_t nameEnd = endOfName(name);
        for (std::size_t dot = nameEnd; dot-- > nameStart + 1;) {
            if (text[dot] != '.') continue;
            std::size_t wordEnd = dot + 1, next;
            while (wordEnd < nameEnd && isWordCharacter(codePointAt(text, wordEnd, next)))
                wordEnd = next;
            if (wordEnd < end && text[wordEnd] != '.') continue;
            if (isFileExtension(text.substr(dot + 1, wordEnd - dot - 1))) return wordEnd;
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<TextRange> DetectorPatterns::fileReferences(std::u16string_view text) {
    std::vector<TextRange> matches;
    const auto inRun = [](UChar32 c) { return c == '.' || c == '-' || c == '/' || isWordCharacter(c); };
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t next;
        if (!inRun(codePointAt(text, position, next))) {
            position = next;
            continue;
        }
        // A reference begins only where a run of these characters does and cannot reach past it.
        const std::size_t start = position;
        bool hasDot = false;
        while (position < text.size()) {
            const UChar32 c = codePointAt(text, position, next);
            if (!inRun(c)) break;
            hasDot = hasDot || c == '.';
            position = next;
        }
        if (!hasDot) continue;
        if (start > 0) {
            const UChar32 before = codePointBefore(text, start);
            if (before == '@' || before == ':' || before == '~' || before == '\\') continue;
        }
        if (auto end = fileReferenceEnd(text, start, position))
            matches.push_back(TextRange{start, *end - start});
    }
    return matches;
}

std::vector<TextRange> DetectorPatterns::localAddresses(std::u16string_view text) {
    std::vector<TextRange> matches;
    AnchoredSearch search(localAddressPattern(), text);
    if (!search.ready()) return matches;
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
        // "localhost" takes at least eight units even with a ligature folding to "st".
        if (!hasColon && wordEnd - wordStart < 8) continue;
        for (std::size_t start = wordStart; start < wordEnd;) {
            const UChar32 c = codePointAt(text, start, next);
            const bool mayBegin = (start == wordStart || !refusedBefore(codePointBefore(text, start))) &&
                                  (hasColon || c == 'l' || c == 'L');
            if (mayBegin) {
                if (auto end = search.matchEnd(start, wordEnd)) {
                    matches.push_back(TextRange{start, *end - start});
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
