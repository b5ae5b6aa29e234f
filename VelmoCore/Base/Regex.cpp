/*
 * Compiles patterns with ICU and runs each search on a matcher of its own. UTF-8 input is
 * converted to UTF-16 first; the methods that take UTF-16 read the caller's buffer in place. A
 * Search ties the buffer to the matcher, and its current() copies the groups out, so results
 * outlive both. ICU failures become a RegexError where the return type can hold one, and otherwise
 * a plain negative or partial result.
 */
#include "Base/Regex.h"

#include "Base/Text.h"

#include <algorithm>
#include <climits>
#include <unicode/regex.h>
#include <unicode/utext.h>

namespace velmo {

struct Regex::Compiled {
    // The pattern after UTF-8 repair, so it differs from what the caller passed when that was
    // ill-formed.
    std::string source;
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

std::string describe(UErrorCode status) {
    return u_errorName(status);
}

// A matcher of its own for one search, reading `text` in place.
class Search {
public:
    // Opens the text without copying it, so the characters behind `text` must outlive the Search.
    // Each step runs only if the ones before it succeeded, and status_ keeps the first failure.
    Search(const icu::RegexPattern& pattern, std::u16string_view text) : text_(text) {
        utext_openUChars(&utext_, reinterpret_cast<const UChar*>(text.data()),
                         static_cast<int64_t>(text.size()), &status_);
        if (U_SUCCESS(status_)) matcher_.reset(pattern.matcher(status_));
        if (U_SUCCESS(status_) && matcher_) matcher_->reset(&utext_);
        // A null matcher without an error code becomes a failure here, so ready() also promises
        // that matcher() can be dereferenced.
        if (!matcher_ && U_SUCCESS(status_)) status_ = U_MEMORY_ALLOCATION_ERROR;
    }
    ~Search() {
        // The matcher reads through utext_ and has to go first. Members are destroyed only after
        // this body, which would be too late.
        matcher_.reset();
        utext_close(&utext_);
    }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    bool ready() const { return U_SUCCESS(status_); }
    UErrorCode status() const { return status_; }
    icu::RegexMatcher& matcher() { return *matcher_; }

    // The current match with all its groups.
    RegexMatch current() {
        RegexMatch match;
        // groupCount() leaves out the whole match, hence the inclusive loop: a pattern with two
        // groups gives three entries.
        int32_t groups = matcher_->groupCount();
        for (int32_t group = 0; group <= groups; ++group) {
            UErrorCode status = U_ZERO_ERROR;
            int64_t start = matcher_->start64(group, status);
            int64_t end = matcher_->end64(group, status);
            // ICU reports -1 for a group that took no part. Both lists still get an entry, so
            // indices stay equal to group numbers: "(a)|(b)" on "b" gives the whole match, an
            // empty group 1, and "b" for group 2.
            if (U_FAILURE(status) || start < 0 || end < start) {
                match.ranges.emplace_back();
                match.texts.emplace_back();
                continue;
            }
            // Offsets count from the start of the text, even when a region begins later, so they
            // index text_ directly. Start 3 and end 5 give location 3, length 2.
            TextRange range{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
            match.ranges.emplace_back(range);
            match.texts.emplace_back(Text::fromUTF16(text_.substr(range.location, range.length)));
        }
        return match;
    }

private:
    std::u16string_view text_;
    UText utext_ = UTEXT_INITIALIZER;
    UErrorCode status_ = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher_;
};

// Asked from inside ICU's search; counts start positions so that a long search without a match
// asks only every thousandth one.
struct SearchGuard {
    static constexpr int positionsPerQuestion = 1000;
    const std::function<bool()>* keepGoing;
    int positions = 0;

    // ICU calls this after a batch of backtracking steps; false makes find() fail with
    // U_REGEX_STOPPED_BY_CALLER. The cast is valid because the guard itself is a non-const local
    // of the searching method.
    static UBool onSteps(const void* context, int32_t) {
        auto* guard = static_cast<SearchGuard*>(const_cast<void*>(context));
        return (*guard->keepGoing)();
    }
    static UBool onPosition(const void* context, int64_t) {
        auto* guard = static_cast<SearchGuard*>(const_cast<void*>(context));
        // A search over 2500 start positions asks twice here, at the 1000th and the 2000th.
        if (++guard->positions < positionsPerQuestion) return true;
        guard->positions = 0;
        return (*guard->keepGoing)();
    }
};

// Counts the work ICU reports while it searches.
struct WorkCounter {
    Regex::Work work;
    std::uint64_t maxQuanta;

    static UBool onSteps(const void* context, int32_t) {
        auto* counter = static_cast<WorkCounter*>(const_cast<void*>(context));
        // The quantum that passes the limit is counted too: with maxQuanta 3 the fourth call
        // returns false and quanta ends at 4.
        return ++counter->work.quanta <= counter->maxQuanta;
    }
    static UBool onPosition(const void* context, int64_t) {
        auto* counter = static_cast<WorkCounter*>(const_cast<void*>(context));
        ++counter->work.startPositions;
        return true;
    }
};

} // namespace

Expected<Regex, RegexError> Regex::make(std::string_view pattern, RegexOptions options) {
    auto compiled = std::make_shared<Compiled>();
    compiled->source = Text::repairUTF8(pattern);
    uint32_t flags = 0;
    if (options.caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
    if (options.anchorsMatchLines) flags |= UREGEX_MULTILINE;
    if (options.dotMatchesLineSeparators) flags |= UREGEX_DOTALL;
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    std::u16string source16 = Text::toUTF16(compiled->source);
    // ICU strings have 32-bit lengths, so this test must come before the cast below.
    if (source16.size() > static_cast<std::size_t>(INT32_MAX))
        return unexpected(RegexError{describe(U_INDEX_OUTOFBOUNDS_ERROR)});
    // `false` selects the constructor that aliases the buffer instead of copying it; source16 must
    // stay alive and unchanged while `source` is in use.
    icu::UnicodeString source(false, reinterpret_cast<const UChar*>(source16.data()),
                              static_cast<int32_t>(source16.size()));
    compiled->pattern.reset(icu::RegexPattern::compile(source, flags, where, status));
    if (U_FAILURE(status) || !compiled->pattern) {
        std::string description = describe(status);
        if (where.offset >= 0) description += " at offset " + std::to_string(where.offset);
        return unexpected(RegexError{description});
    }
    return Regex(std::move(compiled));
}

const std::string& Regex::pattern() const {
    return compiled_->source;
}

std::size_t Regex::captureGroupCount() const {
    UErrorCode status = U_ZERO_ERROR;
    // The matcher is made only to read the count and gets no text. A failure gives 0, the same as
    // a pattern without groups.
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(status));
    return U_SUCCESS(status) && matcher ? static_cast<std::size_t>(matcher->groupCount()) : 0;
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view text) const {
    // Ranges in the result index this UTF-16 copy, not the caller's bytes: in "éx" the "x" is at
    // 1, though its byte offset is 2.
    std::u16string text16 = Text::toUTF16(text);
    return firstMatch(text16, TextRange{0, text16.size()});
}

std::optional<RegexMatch> Regex::firstMatch(std::u16string_view text, TextRange range) const {
    Search search(*compiled_->pattern, text);
    if (!search.ready()) return std::nullopt;
    std::size_t start = std::min(range.location, text.size());
    // Clips by subtraction, because location + length could wrap for a huge length. In a text of
    // 10 units, location 8 with length 5 searches 8 to 10; location 12 searches the empty range at
    // 10.
    std::size_t end = start + std::min(range.length, text.size() - start);
    UErrorCode status = U_ZERO_ERROR;
    search.matcher().region(static_cast<int64_t>(start), static_cast<int64_t>(end), status);
    // Status is tested again after find(), which can fail midway. The caller sees such an error as
    // no match.
    if (U_FAILURE(status) || !search.matcher().find(status) || U_FAILURE(status)) return std::nullopt;
    return search.current();
}

std::vector<RegexMatch> Regex::matches(std::string_view text) const {
    std::u16string text16 = Text::toUTF16(text);
    std::vector<RegexMatch> result;
    Search search(*compiled_->pattern, text16);
    if (!search.ready()) return result;
    // An error during the loop ends it, and the matches found so far are returned.
    UErrorCode status = U_ZERO_ERROR;
    // find() steps past empty matches itself, so this ends.
    while (search.matcher().find(status) && U_SUCCESS(status))
        result.push_back(search.current());
    return result;
}

bool Regex::matchesWhole(std::string_view text) const {
    std::u16string text16 = Text::toUTF16(text);
    Search search(*compiled_->pattern, text16);
    if (!search.ready()) return false;
    UErrorCode status = U_ZERO_ERROR;
    // matches() tries other alternatives until one spans the text: "a|ab" accepts "ab", although
    // find() would settle for "a".
    bool whole = search.matcher().matches(status);
    return U_SUCCESS(status) && whole;
}

Expected<std::string, RegexError> Regex::replacingAll(std::string_view text,
                                                      std::string_view replacement) const {
    std::u16string text16 = Text::toUTF16(text);
    std::u16string replacement16 = Text::toUTF16(replacement);
    if (replacement16.size() > static_cast<std::size_t>(INT32_MAX))
        return unexpected(RegexError{describe(U_INDEX_OUTOFBOUNDS_ERROR)});
    Search search(*compiled_->pattern, text16);
    if (!search.ready()) return unexpected(RegexError{describe(search.status())});
    icu::UnicodeString templateText(false, reinterpret_cast<const UChar*>(replacement16.data()),
                                    static_cast<int32_t>(replacement16.size()));
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString replaced = search.matcher().replaceAll(templateText, status);
    if (U_FAILURE(status)) return unexpected(RegexError{describe(status)});
    // The result is converted back even when nothing matched, so ill-formed input returns
    // repaired.
    return Text::fromUTF16(std::u16string_view(reinterpret_cast<const char16_t*>(replaced.getBuffer()),
                                               static_cast<std::size_t>(replaced.length())));
}

Expected<std::optional<RegexMatch>, RegexError> Regex::firstMatchWithTimeLimit(std::string_view text,
                                                                               int milliseconds) const {
    std::u16string text16 = Text::toUTF16(text);
    Search search(*compiled_->pattern, text16);
    if (!search.ready()) return unexpected(RegexError{describe(search.status())});
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts the limit in steps of roughly a millisecond; zero would mean no limit at all.
    search.matcher().setTimeLimit(std::max(milliseconds, 1), status);
    if (U_FAILURE(status)) return unexpected(RegexError{describe(status)});
    bool found = search.matcher().find(status);
    // Tested before the general failure check, which would also catch a timeout but leave timedOut
    // unset.
    if (status == U_REGEX_TIME_OUT) return unexpected(RegexError{describe(status), true});
    if (U_FAILURE(status)) return unexpected(RegexError{describe(status)});
    // No match is a successful result holding an empty optional, distinct from an error.
    if (!found) return std::optional<RegexMatch>();
    return std::optional<RegexMatch>(search.current());
}

Expected<std::optional<RegexMatch>, RegexError>
Regex::firstMatchWhile(std::u16string_view text, TextRange range,
                       const std::function<bool()>& keepGoing) const {
    Search search(*compiled_->pattern, text);
    if (!search.ready()) return unexpected(RegexError{describe(search.status())});
    std::size_t start = std::min(range.location, text.size());
    std::size_t end = start + std::min(range.length, text.size() - start);
    // The guard points at the caller's function, which must hold a target, since calling an empty
    // std::function throws.
    SearchGuard guard{&keepGoing};
    UErrorCode status = U_ZERO_ERROR;
    search.matcher().region(static_cast<int64_t>(start), static_cast<int64_t>(end), status);
    search.matcher().setMatchCallback(SearchGuard::onSteps, &guard, status);
    search.matcher().setFindProgressCallback(SearchGuard::onPosition, &guard, status);
    // One check covers the three calls above: ICU functions return at once when status already
    // holds a failure.
    if (U_FAILURE(status)) return unexpected(RegexError{describe(status)});
    bool found = search.matcher().find(status);
    if (status == U_REGEX_STOPPED_BY_CALLER) return unexpected(RegexError{describe(status), true});
    if (U_FAILURE(status)) return unexpected(RegexError{describe(status)});
    if (!found) return std::optional<RegexMatch>();
    return std::optional<RegexMatch>(search.current());
}

Regex::Work Regex::workOfAllMatches(std::u16string_view text, std::uint64_t maxQuanta) const {
    WorkCounter counter{{}, maxQuanta};
    Search search(*compiled_->pattern, text);
    if (!search.ready()) return counter.work;
    UErrorCode status = U_ZERO_ERROR;
    // One matcher for the whole enumeration: ICU keeps counting across its finds.
    search.matcher().setMatchCallback(WorkCounter::onSteps, &counter, status);
    search.matcher().setFindProgressCallback(WorkCounter::onPosition, &counter, status);
    if (U_FAILURE(status)) return counter.work;
    // The body is empty because the callbacks do the counting as find() runs.
    while (search.matcher().find(status) && U_SUCCESS(status)) {
    }
    // Another ICU error also ends the loop but leaves `stopped` false, with the counts reached
    // until then.
    counter.work.stopped = status == U_REGEX_STOPPED_BY_CALLER;
    return counter.work;
}

} // namespace velmo
