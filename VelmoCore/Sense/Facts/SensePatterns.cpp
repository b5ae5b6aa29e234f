#include "Sense/Facts/SensePatterns.h"

#include "Base/Mutex.h"
#include "Base/Text.h"

#include <algorithm>
#include <array>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/ustring.h>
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
    // The needed texts as declared; what the searches compare is made from them on the first
    // search, since telling which texts can be compared takes the case-folding sets, which are
    // costly to build and which a program that never searches should not hold.
    std::vector<std::string> declaredNeeds;
    bool needsIgnoringCase = false;
    mutable std::once_flag needsMade;
    // What every match holds (ASCII letters lowered where case is ignored); none: no test.
    mutable std::vector<std::u16string> needs;
    // The first units of the needed texts below 0x80, and those from 0x80 on.
    mutable std::array<bool, 0x80> needFirstASCII{};
    mutable std::u16string needFirstOthers;
    bool (*startsAfter)(char32_t, char32_t) = nullptr;
    std::size_t reach = 0;
};

namespace {

// The characters outside ASCII that case folding turns into something holding an ASCII character
// (the long s, the Kelvin sign, the ligatures, the sharp s, ...), and those case folding makes or
// changes: a text without the first reads as ASCII in ASCII's own cases, and a needed text with
// none of the second outside ASCII is matched only by itself and its ASCII case forms.
struct FoldedSets {
    icu::UnicodeSet foldingToASCII;
    icu::UnicodeSet folded;
};

const FoldedSets& foldedSets() {
    static const FoldedSets sets = [] {
        FoldedSets made;
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeSet changing(u"[:Changes_When_Casefolded:]", status);
        made.folded.addAll(changing);
        for (int32_t range = 0; range < changing.getRangeCount(); ++range) {
            for (UChar32 c = changing.getRangeStart(range); c <= changing.getRangeEnd(range); ++c) {
                icu::UnicodeString folding(c);
                folding.foldCase();
                for (int32_t at = 0; at < folding.length(); at = folding.moveIndex32(at, 1)) {
                    const UChar32 part = folding.char32At(at);
                    made.folded.add(part);
                    if (c >= 0x80 && part < 0x80) made.foldingToASCII.add(c);
                }
            }
        }
        made.foldingToASCII.freeze();
        made.folded.freeze();
        return made;
    }();
    return sets;
}

char16_t asciiLowered(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

// Whether the needed texts cannot be looked for in `units`: the pattern needs none, or it ignores
// case and the text holds a character that case folding turns into ASCII.
bool cannotTellNeeds(const SensePattern::Entry& entry, std::u16string_view units) {
    if (entry.needs.empty()) return true;
    const auto length = static_cast<int32_t>(units.size());
    return entry.needsIgnoringCase &&
           foldedSets().foldingToASCII.span(reinterpret_cast<const UChar*>(units.data()), length,
                                            USET_SPAN_NOT_CONTAINED) != length;
}

// Where the first needed text at or after `from` begins in `units`; npos where none does.
std::size_t nextNeeded(const SensePattern::Entry& entry, std::u16string_view units, std::size_t from) {
    auto unitAt = [&](std::size_t at) {
        return entry.needsIgnoringCase ? asciiLowered(units[at]) : units[at];
    };
    for (std::size_t at = from; at < units.size(); ++at) {
        const char16_t first = unitAt(at);
        if (first < 0x80 ? !entry.needFirstASCII[first]
                         : entry.needFirstOthers.find(first) == std::u16string::npos)
            continue;
        for (const std::u16string& needed : entry.needs) {
            if (needed.front() != first || needed.size() > units.size() - at) continue;
            std::size_t matched = 1;
            while (matched < needed.size() && unitAt(at + matched) == needed[matched])
                ++matched;
            if (matched == needed.size()) return at;
        }
    }
    return std::u16string_view::npos;
}

// Whether `units` holds one of the needed texts; true where it cannot tell.
bool holdsNeeded(const SensePattern::Entry& entry, std::u16string_view units) {
    return cannotTellNeeds(entry, units) || nextNeeded(entry, units, 0) != std::u16string_view::npos;
}

// The needed texts as `holdsNeeded` compares them; none (no test) when a text ignoring case holds
// a character outside ASCII that case folding makes or changes.
std::vector<std::u16string> neededTexts(const std::vector<std::string>& declared, bool ignoringCase) {
    std::vector<std::u16string> texts;
    for (std::string_view text : declared) {
        std::u16string units = Text::toUTF16(text);
        if (ignoringCase) {
            for (char16_t& unit : units) {
                if (unit >= 0x80 && (U16_IS_SURROGATE(unit) || foldedSets().folded.contains(unit))) return {};
                unit = asciiLowered(unit);
            }
        }
        if (units.empty()) return {};
        texts.push_back(std::move(units));
    }
    return texts;
}

// Makes what the searches of `entry` compare, once, before its first search.
const SensePattern::Entry& withNeeds(const SensePattern::Entry& entry) {
    std::call_once(entry.needsMade, [&entry] {
        entry.needs = neededTexts(entry.declaredNeeds, entry.needsIgnoringCase);
        for (const std::u16string& text : entry.needs) {
            if (text.front() < 0x80)
                entry.needFirstASCII[text.front()] = true;
            else if (entry.needFirstOthers.find(text.front()) == std::u16string::npos)
                entry.needFirstOthers += text.front();
        }
    });
    return entry;
}

struct Registry {
    Mutex lock;
    std::deque<SensePattern::Entry> entries GUARDED_BY(lock); // a deque keeps their addresses
};

Registry& registry() {
    static Registry shared;
    return shared;
}

} // namespace

SensePattern::SensePattern(std::string_view text, bool caseInsensitive, SenseNeeds needs) {
    Registry& shared = registry();
    MutexLock held(shared.lock);
    SensePattern::Entry& entry = shared.entries.emplace_back();
    entry.index = shared.entries.size() - 1;
    entry.text = std::string(text);
    entry.caseInsensitive = caseInsensitive;
    entry.declaredNeeds.assign(needs.texts.begin(), needs.texts.end());
    entry.needsIgnoringCase = needs.ignoringCase;
    entry.startsAfter = needs.startsAfter;
    entry.reach = needs.reach;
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

// The matches of `entry` in `units` from the start, as `find()` finds them, up to `most` of them.
// With a start test or a reach, it does what find() does, trying only where a match may begin:
// find() tries each code point from the end of the last match on, as lookingAt() tries one (the
// same attempt over the whole text, so the look-behinds see what they see there), and a match is
// never empty there.
std::vector<RegexMatch> search(const SensePattern::Entry& entry, std::u16string_view units,
                               std::size_t most) {
    std::vector<RegexMatch> found;
    constexpr std::size_t none = std::u16string_view::npos;
    const bool cannotTell = cannotTellNeeds(withNeeds(entry), units);
    // Where the first needed text at or after `at` begins, when the needs can be told.
    std::size_t needed = cannotTell ? none : nextNeeded(entry, units, 0);
    if (!cannotTell && needed == none) return found;
    icu::RegexMatcher* matcher = threadMatcher(entry, units);
    if (!matcher) return found;
    UErrorCode status = U_ZERO_ERROR;
    const bool windowed = entry.reach > 0 && !cannotTell;
    if (!entry.startsAfter && !windowed) {
        // find() steps past empty matches itself, so this ends.
        while (found.size() < most && matcher->find(status) && U_SUCCESS(status))
            found.push_back(currentMatch(*matcher, units));
        return found;
    }
    for (std::size_t at = 0; at < units.size() && found.size() < most;) {
        if (windowed) {
            if (needed < at) needed = nextNeeded(entry, units, at);
            if (needed == none) break;
            if (needed - at > entry.reach) {
                // Nothing begins before the reach of the next needed text: on to its first code point.
                at = needed - entry.reach;
                if (UTF16Walk::isTrailSurrogate(units[at]) && UTF16Walk::isLeadSurrogate(units[at - 1])) ++at;
                continue;
            }
        }
        std::size_t next = 0;
        const char32_t c = UTF16Walk::codePointAt(units, at, next);
        if (entry.startsAfter && !entry.startsAfter(at == 0 ? 0 : UTF16Walk::codePointBefore(units, at), c)) {
            at = next;
            continue;
        }
        if (matcher->lookingAt(static_cast<int64_t>(at), status) && U_SUCCESS(status)) {
            found.push_back(currentMatch(*matcher, units));
            const std::size_t end = found.back().range().end();
            at = end > at ? end : next;
        } else if (U_FAILURE(status)) {
            break;
        } else {
            at = next;
        }
    }
    return found;
}

} // namespace

std::vector<RegexMatch> SensePattern::matches(std::u16string_view units) const {
    return search(*entry_, units, std::numeric_limits<std::size_t>::max());
}

std::optional<RegexMatch> SensePattern::firstMatch(std::u16string_view units) const {
    std::vector<RegexMatch> found = search(*entry_, units, 1);
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

std::optional<RegexMatch> SensePattern::firstMatch(std::u16string_view units, TextRange range) const {
    const std::size_t start = std::min(range.location, units.size());
    const std::size_t end = start + std::min(range.length, units.size() - start);
    if (start == 0 && end == units.size()) return firstMatch(units);
    if (!holdsNeeded(withNeeds(*entry_), units.substr(start, end - start))) return std::nullopt;
    icu::RegexMatcher* matcher = threadMatcher(*entry_, units);
    if (!matcher) return std::nullopt;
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

bool beginsDigitRun(char32_t before, char32_t c) {
    auto isDigit = [](char32_t scalar) {
        return u_charType(static_cast<UChar32>(scalar)) == U_DECIMAL_DIGIT_NUMBER;
    };
    return isDigit(c) && !isDigit(before);
}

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
