/*
 * Folds store entries and queries into the same plain form, decides which entries a query finds,
 * and orders the result for display. An entry becomes one long haystack string, a query becomes a
 * list of terms, and a term counts as found either directly or as two halves. Both sides must pass
 * through the same fold, or equal words would not meet. The catalogue functions build on this to
 * filter and sort the list, choose the index and message after a load, and check links.
 */
#include "Storefront/StoreSearch.h"

#include "Base/Text.h"
#include "Base/URL.h"
#include "Locale/AppLanguage.h"
#include "Locale/Localizer.h"
#include "Sense/Classifier/IntentName.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <unicode/coll.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace velmo {

namespace {

// The word is looked up in text that is already folded, so a new row needs it in lower case
// without accents. The views point at string literals, which live as long as the process.
struct Alias {
    std::string_view word;
    std::vector<std::string_view> names;
};

const std::vector<Alias>& aliases() {
    static const std::vector<Alias> table{
        {"google", {"구글", "グーグル", "谷歌"}},
        {"naver", {"네이버", "ネイバー"}},
        {"papago", {"파파고", "パパゴ"}},
        {"deepl", {"딥엘", "ディープエル"}},
        {"youtube", {"유튜브", "ユーチューブ", "油管"}},
        {"amazon", {"아마존", "アマゾン", "亚马逊", "亞馬遜"}},
        {"coupang", {"쿠팡", "クーパン"}},
        {"wikipedia", {"위키백과", "위키피디아", "ウィキペディア", "维基百科", "維基百科"}},
        {"chatgpt", {"챗지피티", "챗gpt"}},
    };
    return table;
}

// The block holds 19 initials × 21 medials × 28 finals = 11172 syllables in arithmetic order,
// which is what lets the helpers below take a syllable apart by division.
constexpr char32_t kFirstSyllable = 0xAC00;
constexpr char32_t kLastSyllable = 0xD7A3;

bool isSyllable(char32_t c) {
    return c >= kFirstSyllable && c <= kLastSyllable;
}

// One initial spans 21 × 28 = 588 code points. For 한 (U+D55C) the offset is 10588, and 10588 / 588
// gives 18, the last initial, ㅎ. The argument must be a syllable, or the subtraction is
// meaningless.
int initialIndex(char32_t syllable) {
    return static_cast<int>((syllable - kFirstSyllable) / 588);
}

int medialIndex(char32_t syllable) {
    return static_cast<int>((syllable - kFirstSyllable) % 588 / 28);
}

// A remainder of 0 means no final consonant: 가 has offset 0 and is open, 각 has offset 1 and is
// not.
bool isOpenSyllable(char32_t c) {
    return isSyllable(c) && (c - kFirstSyllable) % 28 == 0;
}

// The list is in syllable-initial order, so the position found here can be compared directly with
// initialIndex. Vowels and clusters such as ㄳ are not in it and give -1.
int consonantPosition(char32_t c) {
    const auto found = StoreSearch::initialConsonants.find(c);
    return found == std::u32string::npos ? -1 : static_cast<int>(found);
}

// Compares one term scalar `t` with one haystack scalar `h`; the roles are not interchangeable. A
// lone ㄱ accepts any syllable that begins with it. An open syllable at the end of the term may
// still gain a final consonant, so 그 accepts 글 there, while earlier in the term it must match
// exactly.
bool scalarMatches(char32_t t, char32_t h, bool isLast) {
    if (t == h) return true;
    if (const int position = consonantPosition(t); position >= 0)
        return isSyllable(h) && initialIndex(h) == position;
    if (isLast && isOpenSyllable(t))
        return isSyllable(h) && initialIndex(h) == initialIndex(t) && medialIndex(h) == medialIndex(t);
    return false;
}

bool isCJKScalar(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3130 && c <= 0x318F) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3);
}

// ICU owns the normalizer instances as shared singletons, so callers borrow the reference and must
// not delete it.
const icu::Normalizer2& nfc() {
    UErrorCode status = U_ZERO_ERROR;
    return *icu::Normalizer2::getNFCInstance(status);
}

const icu::Normalizer2& nfd() {
    UErrorCode status = U_ZERO_ERROR;
    return *icu::Normalizer2::getNFDInstance(status);
}

const icu::Normalizer2& nfkc() {
    UErrorCode status = U_ZERO_ERROR;
    return *icu::Normalizer2::getNFKCInstance(status);
}

// Full-width and half-width forms become their ordinary forms, one mapping step each.
icu::UnicodeString widthFolded(const icu::UnicodeString& text) {
    icu::UnicodeString result;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        // Only wide and narrow mappings are taken, and only one step of them. Half-width U+FFA1
        // thus becomes the letter ㄱ (U+3131), which consonantPosition knows; full NFKC would go on
        // to the conjoining jamo U+1100, which it does not.
        const auto type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        icu::UnicodeString mapped;
        if ((type == U_DT_WIDE || type == U_DT_NARROW) && nfkc().getRawDecomposition(c, mapped))
            result.append(mapped);
        else
            result.append(c);
    }
    return result;
}

std::string joinedFolded(const std::vector<std::string>& parts) {
    return StoreSearch::fold(Text::joined(parts, " "));
}

std::string withoutWhitespace(std::string_view text) {
    std::string result;
    const auto points = Text::codePoints(text);
    for (const char32_t c : points)
        if (!Text::isWhitespace(c, Text::Whitespace::whiteSpaceAndNewlines)) result += Text::fromCodePoint(c);
    return result;
}

// The next scalar of valid UTF-8 at `i`, moving `i` past it.
char32_t nextScalar(std::string_view text, std::size_t& i) {
    // The lead byte tells the length, and each following byte adds six bits. For 가 (EA B0 80) the
    // value grows from 0xA to 0x2B0 to 0xAC00. The caller must make sure that `i` is inside the
    // text.
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text yields the replacement character and moves `i` to
    // the end, so scanning loops still finish.
    if (i + length > text.size()) {
        i = text.size();
        return 0xFFFD;
    }
    char32_t scalar = length == 1   ? lead
                      : length == 2 ? lead & 0x1F
                      : length == 3 ? lead & 0x0F
                                    : lead & 0x07;
    for (std::size_t k = 1; k < length; ++k)
        scalar = (scalar << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += length;
    return scalar;
}

// Scans the haystack scalar by scalar in place, without decoding it as a whole first.
bool hangulContains(std::string_view haystack, const std::u32string& term) {
    const std::size_t n = term.size();
    for (std::size_t start = 0; start < haystack.size();) {
        std::size_t at = start;
        std::size_t j = 0;
        // The bounds are tested before nextScalar reads. A mismatch also moves `at`, which does no
        // harm because each attempt sets it again from `start`.
        while (j < n && at < haystack.size() && scalarMatches(term[j], nextScalar(haystack, at), j + 1 == n))
            ++j;
        if (j == n) return true;
        // The start moves by a whole scalar, so an attempt never begins in the middle of a UTF-8
        // sequence.
        nextScalar(haystack, start);
    }
    return false;
}

std::string dateText(Time::SystemTime time) {
    const icu::Locale locale(Localizer::shared().locale().c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    // Without a formatter for the locale, the date is still shown, as ISO 8601.
    if (!format) return Time::iso8601(time);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    icu::UnicodeString text;
    format->format(static_cast<UDate>(millis), text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace

namespace StoreSearch {

const std::u32string initialConsonants = U"\u3131\u3132\u3134\u3137\u3138\u3139\u3141\u3142\u3143\u3145\u3146"
                                         U"\u3147\u3148\u3149\u314A\u314B\u314C\u314D\u314E";

// Case goes before width, so full-width Ａ becomes ａ and then a. Width goes before mark removal,
// because the half-width voiced sound mark counts as a non-spacing mark only once it is mapped to
// its ordinary form.
std::string fold(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString composed = nfc().normalize(source, status);
    composed.foldCase(U_FOLD_CASE_DEFAULT);
    const icu::UnicodeString decomposed = nfd().normalize(widthFolded(composed), status);
    icu::UnicodeString plain;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        // Dropping the marks turns é into e, and also グ into ク, since its voicing mark is split
        // off by the decomposition. Hangul jamo are letters, not marks, so they survive.
        if (u_charType(c) != U_NON_SPACING_MARK) plain.append(c);
    }
    // Composing again joins the jamo back into whole syllables, which the Hangul matching relies
    // on.
    const icu::UnicodeString result = nfc().normalize(plain, status);
    // ICU calls do nothing once the status holds a failure, so one check at the end covers all
    // three normalizations. The text then comes back unfolded.
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    result.toUTF8String(out);
    return out;
}

// Folding the whole query before cutting turns the ideographic space U+3000 into an ordinary one.
// A query of white space alone gives an empty list, which matches everything.
std::vector<std::string> terms(std::string_view query) {
    std::vector<std::string> result;
    std::string piece;
    for (const char32_t c : Text::codePoints(fold(query))) {
        if (Text::isWhitespace(c, Text::Whitespace::whiteSpaceAndNewlines)) {
            if (!piece.empty()) result.push_back(std::move(piece));
            // A moved-from string has an unspecified value, so it is cleared before the next piece
            // is collected.
            piece.clear();
        } else {
            piece += Text::fromCodePoint(c);
        }
    }
    if (!piece.empty()) result.push_back(std::move(piece));
    return result;
}

std::string haystack(const StoreEntry& entry) {
    return haystack(entry, [](const std::string& id) { return IntentNameCache::shared().names(id); });
}

// The order of the parts does not affect plain matching, but they are joined by a space so that a
// term cannot match across the end of one text and the start of the next in this first copy.
std::string haystack(const StoreEntry& entry, const IntentNames& intentNames) {
    std::vector<std::string> parts{entry.name, entry.description, entry.category.value_or("")};
    // std::map keeps its keys in byte order, which is code-point order for UTF-8.
    if (entry.descriptions)
        for (const auto& [code, text] : *entry.descriptions)
            parts.push_back(text);
    if (entry.names)
        for (const auto& [code, text] : *entry.names)
            parts.push_back(text);
    if (entry.intents)
        for (const auto& intent : *entry.intents)
            for (auto& name : intentNames(intent))
                parts.push_back(std::move(name));
    if (entry.isDurAdor()) parts.emplace_back("durador");
    std::string folded = joinedFolded(parts);

    std::vector<std::string> gathered;
    // An alias word found anywhere in the folded text, even inside a longer word, adds all its
    // names. They are folded too, because a query for グーグル arrives as クークル.
    for (const auto& alias : aliases())
        if (folded.find(alias.word) != std::string::npos)
            for (const auto name : alias.names)
                gathered.emplace_back(name);
    if (!gathered.empty()) folded += " " + joinedFolded(gathered);
    // The copy without white space lets a query typed as one word find a spaced text:
    // "googletranslate" finds "google translate".
    return folded + " " + withoutWhitespace(folded);
}

bool isCJK(std::string_view character) {
    const auto points = Text::codePoints(character);
    return !points.empty() && std::all_of(points.begin(), points.end(), isCJKScalar);
}

// Uses a plain byte search unless the term holds a lone initial consonant or ends in an open
// syllable. Those two cases need the slower scan that compares syllables by their parts.
bool containsTerm(std::string_view haystack, std::string_view term) {
    const std::u32string t = Text::codePoints(term);
    if (t.empty()) return true;
    const std::size_t n = t.size();
    std::size_t k = n;
    for (std::size_t i = 0; i < n; ++i)
        if (consonantPosition(t[i]) >= 0) {
            k = i;
            break;
        }
    const bool hangulMode = k < n || isOpenSyllable(t.back());
    if (!hangulMode) return haystack.find(term) != std::string_view::npos;
    // Scalars before the first lone consonant, the last one excepted, can match only themselves,
    // so a quick search for them rules out most misses. For 구글ㅂ, k is 2 and the prefix is 구글; for
    // 구그, k is 2 but n - 1 is 1, so the prefix is only 구.
    const std::u32string plain = t.substr(0, std::min(k, n - 1));
    if (!plain.empty()) {
        std::string plainText;
        for (const char32_t c : plain)
            plainText += Text::fromCodePoint(c);
        if (haystack.find(plainText) == std::string_view::npos) return false;
    }
    if (haystack.empty()) return false;
    return hangulContains(haystack, t);
}

// Finds a compound whose halves stand apart in the text, in either order. Both halves need two
// characters, so a term of five is tried as 2 + 3 and 3 + 2. The length check also keeps `n - 2`
// from wrapping below zero.
bool matchesSplit(std::string_view haystack, std::string_view term) {
    const auto characters = Text::graphemes(term);
    const std::size_t n = characters.size();
    if (n < 4) return false;
    if (!std::all_of(characters.begin(), characters.end(), [](const std::string& c) { return isCJK(c); }))
        return false;
    for (std::size_t k = 2; k <= n - 2; ++k) {
        std::string head, tail;
        for (std::size_t i = 0; i < n; ++i)
            (i < k ? head : tail) += characters[i];
        if (containsTerm(haystack, head) && containsTerm(haystack, tail)) return true;
    }
    return false;
}

bool matches(std::string_view haystack, const std::vector<std::string>& terms) {
    return std::all_of(terms.begin(), terms.end(), [&](const std::string& term) {
        return containsTerm(haystack, term) || matchesSplit(haystack, term);
    });
}

} // namespace StoreSearch

IntentNameCache& IntentNameCache::shared() {
    static IntentNameCache cache;
    return cache;
}

// The lock is released while the names are looked up, so a slow lookup does not hold up other
// callers. Two threads may compute the same row; the later one simply overwrites it. Callers get a
// copy, which haystack relies on when it moves the strings out.
std::vector<std::string> IntentNameCache::names(const std::string& identifier) {
    {
        MutexLock lock(lock_);
        const auto found = table_.find(identifier);
        if (found != table_.end()) return found->second;
    }
    auto names = IntentName::searchNames(identifier);
    MutexLock lock(lock_);
    table_.insert_or_assign(identifier, names);
    return names;
}

namespace StoreCatalog {

// Filters first, then sorts only what is left. With an empty query no haystack is read or built.
std::vector<StoreEntry> visible(const std::vector<StoreEntry>& entries, std::string_view query,
                                bool showUnlisted, const Haystacks* haystacks) {
    const auto queryTerms = StoreSearch::terms(query);
    std::vector<StoreEntry> kept;
    for (const auto& entry : entries) {
        if (entry.unlisted && !showUnlisted) continue;
        if (!queryTerms.empty()) {
            const std::string* stored = nullptr;
            if (haystacks && !haystacks->empty())
                if (const auto found = haystacks->find(entry.shortcode); found != haystacks->end())
                    stored = &found->second;
            // Prepared haystacks save work but are optional: an entry without one gets its text
            // built on the spot.
            const bool found = stored ? StoreSearch::matches(*stored, queryTerms)
                                      : StoreSearch::matches(StoreSearch::haystack(entry), queryTerms);
            if (!found) continue;
        }
        kept.push_back(entry);
    }

    // Sort keys of the system locale's collation, case ignored; one key per entry.
    UErrorCode status = U_ZERO_ERROR;
    // The POSIX locale's collation orders by code point (capitals first); a process without a
    // language setting sorts by the root collation instead.
    const icu::Locale system = icu::Locale::getDefault();
    const std::string_view systemName = system.getName();
    const bool posix = systemName.empty() || systemName == "c" || systemName.starts_with("en_US_POSIX");
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(posix ? icu::Locale::getRoot() : system, status));
    // Without a collator the matching entries are still returned, in catalogue order.
    if (U_FAILURE(status) || !collator) return kept;
    // Secondary strength ignores differences of case but still tells accented letters apart.
    collator->setStrength(icu::Collator::SECONDARY);
    const std::string language(rawValue(Localizer::shared().language()));
    std::vector<std::string> keys;
    keys.reserve(kept.size());
    for (const auto& entry : kept) {
        const std::string name = entry.localizedName(language);
        auto text =
            icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
        text.foldCase(U_FOLD_CASE_DEFAULT);
        // The first call, with no buffer, only reports the size of the key; the second writes it.
        // Sort keys compare correctly byte by byte, and std::string compares its bytes as unsigned
        // values.
        std::string key(static_cast<std::size_t>(collator->getSortKey(text, nullptr, 0)), '\0');
        collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
        keys.push_back(std::move(key));
    }
    // Positions are sorted instead of entries, because `keys` and `kept` are linked by index. Each
    // position occurs once, so each entry can be moved out afterwards.
    std::vector<std::size_t> order(kept.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<StoreEntry> sorted;
    sorted.reserve(kept.size());
    for (const auto index : order)
        sorted.push_back(std::move(kept[index]));
    return sorted;
}

Haystacks haystacks(const std::vector<StoreEntry>& entries) {
    Haystacks map;
    for (const auto& entry : entries)
        if (!map.contains(entry.shortcode)) map.emplace(entry.shortcode, StoreSearch::haystack(entry));
    return map;
}

// A load without an index leaves the previous one on show. A network error with an index to show
// names the date of that index; any other error gives just its description, and no error gives no
// message.
Resolved resolve(const StoreLoad& load, const std::optional<StoreIndex>& previous) {
    Resolved result{load.index ? load.index : previous, std::nullopt};
    if (!load.error) return result;
    if (load.error->kind == StoreError::Kind::network && result.index)
        result.message = Localizer::shared().format(
            "error.store.showingCached", {load.error->description(), dateText(result.index->fetchedAt)});
    else
        result.message = load.error->description();
    return result;
}

bool isOpenableLink(std::string_view url) {
    const auto scheme = URLText::scheme(url);
    if (!scheme) return false;
    const auto lower = Text::asciiLowercased(*scheme);
    if (lower != "http" && lower != "https") return false;
    std::string_view rest = url.substr(scheme->size() + 1);
    if (!rest.starts_with("//")) return false;
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // An IPv6 address in brackets contains colons itself, so it is handled before the port is cut
    // off; "[]" alone is refused.
    if (authority.starts_with('[')) return authority.size() > 2;
    // An authority with only a port, such as ":8080", has an empty host and is refused.
    return !authority.substr(0, authority.find(':')).empty();
}

} // namespace StoreCatalog

} // namespace velmo
