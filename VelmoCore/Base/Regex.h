#pragma once

// Regular expressions in the ICU dialect that extension configurations are written in. Ranges are
// UTF-16 units of the searched text. A compiled Regex is immutable and may be shared between
// threads: every search makes its own matcher.

#include "Base/Expected.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// A range in UTF-16 units.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    std::size_t end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

struct RegexOptions {
    bool caseInsensitive = false;
    bool anchorsMatchLines = false;        // "^" and "$" also match at line starts and ends
    bool dotMatchesLineSeparators = false; // "." also matches line breaks
};

struct RegexError {
    std::string description;
    bool timedOut = false; // a time-limited search gave up; the pattern itself is fine
};

struct RegexMatch {
    // Index 0 is the whole match, then one per capture group; empty where a group took no part.
    std::vector<std::optional<TextRange>> ranges;
    std::vector<std::optional<std::string>> texts; // the same, as UTF-8 text

    TextRange range() const { return *ranges.front(); }
    const std::string& text() const { return *texts.front(); }
};

class Regex {
public:
    // Compiles `pattern`; a syntax error is described with ICU's error name and its offset.
    static Expected<Regex, RegexError> make(std::string_view pattern, RegexOptions options = {});

    const std::string& pattern() const;
    std::size_t captureGroupCount() const;

    std::optional<RegexMatch> firstMatch(std::string_view text) const;
    // Searches only `range` of `text` (UTF-16 units, clipped to the text); "^" and "$" match at its
    // ends and look-ahead does not see past it (look-behind and \b do see before it, as in ICU).
    std::optional<RegexMatch> firstMatch(std::u16string_view text, TextRange range) const;
    std::vector<RegexMatch> matches(std::string_view text) const;
    bool matchesWhole(std::string_view text) const;
    // Replaces every match by `replacement`, where "$n" stands for group n and "\" escapes the next
    // character. A reference to a group the pattern lacks is an error.
    Expected<std::string, RegexError> replacingAll(std::string_view text, std::string_view replacement) const;
    // Like firstMatch, but gives up after about `milliseconds` of matching work (a pattern that
    // backtracks catastrophically); the error then has timedOut set.
    Expected<std::optional<RegexMatch>, RegexError> firstMatchWithTimeLimit(std::string_view text,
                                                                            int milliseconds) const;
    // Like firstMatch over `range`, but asks `keepGoing` now and then while it searches: every few
    // thousand backtracking steps at one position and every thousand start positions. The first
    // false answer stops the search; the error then has timedOut set. For limits on a clock the
    // caller reads itself.
    Expected<std::optional<RegexMatch>, RegexError>
    firstMatchWhile(std::u16string_view text, TextRange range, const std::function<bool()>& keepGoing) const;

    // How much work enumerating every match of the pattern in `text` took, as ICU counts it: the
    // backtracking states saved, in ICU's quanta of `stateSavesPerQuantum`, and the start positions
    // tried. Deterministic, unlike a clock. The count stops (and `stopped` is set) once it passes
    // `maxQuanta`, so that a pattern that backtracks catastrophically cannot hold the caller up.
    struct Work {
        static constexpr std::uint64_t stateSavesPerQuantum = 10000;
        std::uint64_t quanta = 0;
        std::uint64_t startPositions = 0;
        bool stopped = false;
    };
    Work workOfAllMatches(std::u16string_view text, std::uint64_t maxQuanta) const;

    struct Compiled;

private:
    explicit Regex(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
    std::shared_ptr<const Compiled> compiled_;
};

} // namespace velmo
