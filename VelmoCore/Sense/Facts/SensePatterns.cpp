#include "Sense/Facts/SensePatterns.h"

#include "Base/Mutex.h"
#include "Base/Text.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unicode/regex.h>
#include <unicode/utext.h>

namespace velmo {

struct SensePattern::Entry {
    std::string text;
    bool caseInsensitive = false;
    std::size_t index = 0; // in the registry, for the threads' matchers
    mutable std::once_flag compiled;
    mutable std::optional<Regex> regex;
    // The same pattern for the searches over UTF-16 text, compiled on their first use.
    mutable std::once_flag searchCompiled;
    mutable std::unique_ptr<icu::RegexPattern> search;
};

namespace {

struct Registry {
    Mutex lock;
    std::deque<SensePattern::Entry> entries GUARDED_BY(lock); // a deque keeps their addresses
};

Registry& registry() {
    static Registry shared;
    return shared;
}

} // namespace

SensePattern::SensePattern(std::string_view text, bool caseInsensitive) {
    Registry& shared = registry();
    MutexLock held(shared.lock);
    SensePattern::Entry& entry = shared.entries.emplace_back();
    entry.index = shared.entries.size() - 1;
    entry.text = std::string(text);
    entry.caseInsensitive = caseInsensitive;
    entry_ = &entry;
}

const std::optional<Regex>& SensePattern::regex() const {
    std::call_once(entry_->compiled, [this] {
        auto made = Regex::make(entry_->text, RegexOptions{.caseInsensitive = entry_->caseInsensitive});
        if (made) entry_->regex = std::move(made).value();
    });
    return entry_->regex;
}

namespace {

// This thread's matcher of the pattern, reading `units` from its start; nullptr when the pattern
// does not compile. A matcher once made is reset for each search, which is much cheaper than
// making one: it keeps its backtracking stack.
icu::RegexMatcher* threadMatcher(const SensePattern::Entry& entry, std::u16string_view units) {
    std::call_once(entry.searchCompiled, [&entry] {
        const std::u16string source = Text::toUTF16(Text::repairUTF8(entry.text));
        const uint32_t flags = entry.caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0;
        UErrorCode status = U_ZERO_ERROR;
        UParseError where{};
        std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
            icu::UnicodeString(false, reinterpret_cast<const UChar*>(source.data()),
                               static_cast<int32_t>(source.size())),
            flags, where, status));
        if (U_SUCCESS(status)) entry.search = std::move(compiled);
    });
    if (!entry.search) return nullptr;
    thread_local std::vector<std::unique_ptr<icu::RegexMatcher>> matchers;
    if (matchers.size() <= entry.index) matchers.resize(entry.index + 1);
    std::unique_ptr<icu::RegexMatcher>& matcher = matchers[entry.index];
    UErrorCode status = U_ZERO_ERROR;
    if (!matcher) {
        matcher.reset(entry.search->matcher(status));
        if (U_FAILURE(status)) matcher.reset();
        if (!matcher) return nullptr;
    }
    // The matcher reads the text in place through its own shallow copy of this UText.
    UText text = UTEXT_INITIALIZER;
    utext_openUChars(&text, reinterpret_cast<const UChar*>(units.data()), static_cast<int64_t>(units.size()),
                     &status);
    if (U_FAILURE(status)) return nullptr;
    matcher->reset(&text);
    utext_close(&text);
    return matcher.get();
}

// The current match with all its groups, as `Regex` gives them.
RegexMatch currentMatch(icu::RegexMatcher& matcher, std::u16string_view units) {
    RegexMatch match;
    const int32_t groups = matcher.groupCount();
    for (int32_t group = 0; group <= groups; ++group) {
        UErrorCode status = U_ZERO_ERROR;
        const int64_t start = matcher.start64(group, status);
        const int64_t end = matcher.end64(group, status);
        if (U_FAILURE(status) || start < 0 || end < start) {
            match.ranges.emplace_back();
            match.texts.emplace_back();
            continue;
        }
        const TextRange range{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
        match.ranges.emplace_back(range);
        match.texts.emplace_back(Text::fromUTF16(units.substr(range.location, range.length)));
    }
    return match;
}

} // namespace

std::vector<RegexMatch> SensePattern::matches(std::u16string_view units) const {
    std::vector<RegexMatch> found;
    icu::RegexMatcher* matcher = threadMatcher(*entry_, units);
    if (!matcher) return found;
    UErrorCode status = U_ZERO_ERROR;
    // find() steps past empty matches itself, so this ends.
    while (matcher->find(status) && U_SUCCESS(status))
        found.push_back(currentMatch(*matcher, units));
    return found;
}

std::optional<RegexMatch> SensePattern::firstMatch(std::u16string_view units) const {
    return firstMatch(units, TextRange{0, units.size()});
}

std::optional<RegexMatch> SensePattern::firstMatch(std::u16string_view units, TextRange range) const {
    icu::RegexMatcher* matcher = threadMatcher(*entry_, units);
    if (!matcher) return std::nullopt;
    const std::size_t start = std::min(range.location, units.size());
    const std::size_t end = start + std::min(range.length, units.size() - start);
    UErrorCode status = U_ZERO_ERROR;
    matcher->region(static_cast<int64_t>(start), static_cast<int64_t>(end), status);
    if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status)) return std::nullopt;
    return currentMatch(*matcher, units);
}

const std::string& SensePattern::text() const {
    return entry_->text;
}

bool SensePattern::caseInsensitive() const {
    return entry_->caseInsensitive;
}

std::vector<SensePattern> SensePattern::all() {
    Registry& shared = registry();
    MutexLock held(shared.lock);
    std::vector<SensePattern> listed;
    for (const Entry& entry : shared.entries)
        listed.push_back(SensePattern(&entry));
    return listed;
}

namespace SensePatterns {

namespace {

struct Cache {
    Mutex lock;
    std::map<std::string, Regex, std::less<>> kept GUARDED_BY(lock);
};

Cache& cache() {
    static Cache shared;
    return shared;
}

} // namespace

std::optional<Regex> compiled(std::string_view pattern) {
    Cache& shared = cache();
    {
        MutexLock held(shared.lock);
        if (auto found = shared.kept.find(pattern); found != shared.kept.end()) return found->second;
    }
    Expected<Regex, RegexError> made = Regex::make(pattern);
    if (!made) return std::nullopt;
    MutexLock held(shared.lock);
    if (shared.kept.size() < maxKept) shared.kept.emplace(std::string(pattern), *made);
    return *made;
}

} // namespace SensePatterns

} // namespace velmo
