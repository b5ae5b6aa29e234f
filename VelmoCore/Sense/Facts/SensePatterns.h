#pragma once

// The fixed patterns of the facts and the checks, and the patterns of the locale tables, compiled
// once per text for the process: compiling a pattern with a character class costs more than
// matching it against a selection. Safe from any thread.

#include "Base/Regex.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// What every match of a pattern holds: one of `texts`, compared ignoring case (as a
// case-insensitive pattern compares) or exactly. A search over a text that holds none of them ends
// at once, without the regular expression engine: most patterns wait for a word that most texts
// lack, and the engine would try them at every character.
struct SenseNeeds {
    std::vector<std::string_view> texts;
    bool ignoringCase = false;
    // Whether a match may begin with `c` after `before` (0 at the start of the text); none: anywhere.
    // A search over the whole text then tries the pattern only where it holds: the engine would try a pattern
    // that begins with a digit at every digit, where most patterns of numbers can only begin the first digit
    // of a run, and each try costs more than the test. It must hold where every match begins, so a pattern
    // with a start test never matches empty text.
    bool (*startsAfter)(char32_t before, char32_t c) = nullptr;
    // How far into a match, in UTF-16 units, one of `texts` begins at the latest; 0: anywhere.
    // A search over the whole text then tries the pattern only that far before each of them, where it can
    // tell.
    std::size_t reach = 0;
};

// A fixed pattern of the facts, the evidence checks or the classifier. Each is declared at
// namespace scope, so `all()` lists every one of them from the program's start (a check walks that
// list to prove that none of them backtracks without bound); it is compiled on first use, once.
// A copy refers to the same pattern. Safe from any thread once the program runs.
class SensePattern {
public:
    explicit SensePattern(std::string_view text, bool caseInsensitive = false, SenseNeeds needs = {});

    // The compiled pattern, or nothing when it does not compile.
    const std::optional<Regex>& regex() const;
    const Regex* operator->() const { return regex() ? &*regex() : nullptr; }
    explicit operator bool() const { return regex().has_value(); }
    const Regex& operator*() const { return *regex(); }

    // Every match in `units`, as `Regex::matches` finds them in the same text, and the first
    // match, in the whole text or inside `range` as `Regex::firstMatch` finds it. Neither converts
    // the text nor makes a matcher for the search: each thread keeps one matcher per pattern,
    // which matters where the text is long or the searches are many. Nothing when the pattern does
    // not compile.
    std::vector<RegexMatch> matches(std::u16string_view units) const;
    std::optional<RegexMatch> firstMatch(std::u16string_view units) const;
    std::optional<RegexMatch> firstMatch(std::u16string_view units, TextRange range) const;

    const std::string& text() const;
    bool caseInsensitive() const;

    static std::vector<SensePattern> all();

    struct Entry;

private:
    explicit SensePattern(const Entry* entry) : entry_(entry) {}
    const Entry* entry_;
};

namespace SensePatterns {

// The start test of a pattern that begins with the first digit of a run: at a digit ("\d": of
// any script) after no digit.
bool beginsDigitRun(char32_t before, char32_t c);

// Texts kept at most; past that, further texts are compiled on each use.
inline constexpr std::size_t maxKept = 512;

// The pattern compiled without options, or nothing when it does not compile (not kept).
std::optional<Regex> compiled(std::string_view pattern);

} // namespace SensePatterns

} // namespace velmo
