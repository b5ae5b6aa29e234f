#pragma once

// Searching the store catalogue: folding texts alike (case, diacritics, width), cutting a query
// into terms, building an entry's haystack, and matching terms, with Korean initial consonants
// typed alone, a last syllable still being composed, compound CJK words whose halves stand apart,
// and the Korean, Japanese and Chinese names of well-known services. Then the catalogue's list
// rules: which entries show and in what order, which index and message a load leaves, and which
// links may open.
//
// Thread contract: pure functions, safe from any thread; the one memo of intent names guards
// itself with a lock.

#include "Base/Mutex.h"
#include "Base/Time.h"
#include "Store/StoreEntry.h"
#include "Store/StoreIndex.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo {

namespace StoreSearch {

// The 19 Hangul compatibility letters that begin syllables, in syllable-initial order.
extern const std::u32string initialConsonants;

// Canonical composition, then case, diacritic and width folding (one-step width mappings only, so
// compatibility jamo stay), then canonical composition again.
std::string fold(std::string_view text);
// The folded query cut at white space, empty pieces dropped.
std::vector<std::string> terms(std::string_view query);

using IntentNames = std::function<std::vector<std::string>(const std::string& identifier)>;
// The folded search text of an entry (texts, localized texts, intent names, aliases, then a copy
// without white space); intent names from the process's memo.
std::string haystack(const StoreEntry& entry);
std::string haystack(const StoreEntry& entry, const IntentNames& intentNames);

// Whether one character (grapheme) is Hangul, kana or a CJK ideograph throughout.
bool isCJK(std::string_view character);
bool containsTerm(std::string_view haystack, std::string_view term);
bool matchesSplit(std::string_view haystack, std::string_view term);
// Every term matches (an empty list matches everything).
bool matches(std::string_view haystack, const std::vector<std::string>& terms);

} // namespace StoreSearch

// The memo of intent search names: one row per identifier met, for the life of the process.
class IntentNameCache {
public:
    static IntentNameCache& shared();
    std::vector<std::string> names(const std::string& identifier) EXCLUDES(lock_);

private:
    Mutex lock_;
    std::map<std::string, std::vector<std::string>> table_ GUARDED_BY(lock_);
};

namespace StoreCatalog {

using Haystacks = std::map<std::string, std::string>;

// The entries to list: listed ones (all with `showUnlisted`), those the query matches, sorted
// stably by localized name under the system locale's collation ignoring case.
std::vector<StoreEntry> visible(const std::vector<StoreEntry>& entries, std::string_view query,
                                bool showUnlisted, const Haystacks* haystacks);
// Shortcode to haystack; the first of a repeated shortcode wins.
Haystacks haystacks(const std::vector<StoreEntry>& entries);

struct Resolved {
    std::optional<StoreIndex> index;
    std::optional<std::string> message;
};
// The index to show after a load and the message above the list.
Resolved resolve(const StoreLoad& load, const std::optional<StoreIndex>& previous);

// An http or https address with a host.
bool isOpenableLink(std::string_view url);

} // namespace StoreCatalog

} // namespace velmo
