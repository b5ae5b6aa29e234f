#include "Base/Text.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

namespace velmo {

namespace Text {
namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// ICU's UTF-8 entry points take 32-bit lengths. Longer texts are handled in pieces that end just
// after a line feed: grapheme clusters, normalisation and case mapping all have a boundary there.
constexpr std::size_t largestPiece = std::size_t{1} << 30;

// Decodes the code point at `p`. An ill-formed sequence gives U+FFFD and consumes its maximal
// subpart: the longest prefix that could start a well-formed sequence, or one byte when there is
// none. Surrogates (ED A0..BF ..) and overlong forms are ill-formed.
char32_t decode(const unsigned char* p, const unsigned char* end, std::size_t& length) {
    unsigned char lead = *p;
    length = 1;
    if (lead < 0x80) return lead;
    int trailCount;
    char32_t value;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailCount = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailCount = 2;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailCount = 3;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return replacementCharacter;
    }
    for (int i = 1; i <= trailCount; ++i) {
        if (i >= end - p) return replacementCharacter;
        unsigned char byte = p[i];
        if (i == 1 ? (byte < low || byte > high) : (byte < 0x80 || byte > 0xBF)) return replacementCharacter;
        value = (value << 6) | (byte & 0x3F);
        length = static_cast<std::size_t>(i) + 1;
    }
    return value;
}

void appendUTF8(std::string& out, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = replacementCharacter;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Calls `visit(codePoint)` for each code point of `text`, ill-formed subparts as U+FFFD.
template <typename Visit> void forEachCodePoint(std::string_view text, Visit visit) {
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    auto end = p + text.size();
    while (p < end) {
        std::size_t length;
        char32_t c = decode(p, end, length);
        visit(c);
        p += length;
    }
}

// `text` itself when it is well-formed, otherwise its repaired copy kept in `storage`.
std::string_view wellFormed(std::string_view text, std::string& storage) {
    if (isValidUTF8(text)) return text;
    storage = repairUTF8(text);
    return storage;
}

// Splits well-formed text into pieces ICU can take, each ending just after a line feed where
// possible, and never inside a code point.
template <typename Visit> void forEachPiece(std::string_view text, Visit visit) {
    while (text.size() > largestPiece) {
        std::string_view window = text.substr(0, largestPiece);
        std::size_t cut = window.rfind('\n');
        if (cut == std::string_view::npos || cut == 0) {
            cut = largestPiece;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
                --cut;
        } else {
            cut += 1;
        }
        visit(text.substr(0, cut));
        text.remove_prefix(cut);
    }
    visit(text);
}

// A character break iterator over one piece of UTF-8, taken from a per-thread stock so that a
// visitor may itself walk clusters (each walk holds its own iterator).
class ClusterBreaks {
public:
    explicit ClusterBreaks(std::string_view piece) {
        auto& stock = spares();
        if (!stock.empty()) {
            iterator_ = std::move(stock.back());
            stock.pop_back();
        } else {
            UErrorCode status = U_ZERO_ERROR;
            iterator_.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            if (U_FAILURE(status) || !iterator_) std::abort(); // ICU data missing: nothing can work
        }
        UErrorCode status = U_ZERO_ERROR;
        utext_openUTF8(&utext_, piece.data(), static_cast<int64_t>(piece.size()), &status);
        if (U_SUCCESS(status)) iterator_->setText(&utext_, status);
        ok_ = U_SUCCESS(status);
    }
    ~ClusterBreaks() {
        // The iterator keeps pointing at the finished text until its next use sets a new one.
        utext_close(&utext_);
        auto& stock = spares();
        if (stock.size() < 4) stock.push_back(std::move(iterator_));
    }
    ClusterBreaks(const ClusterBreaks&) = delete;
    ClusterBreaks& operator=(const ClusterBreaks&) = delete;

    bool ok() const { return ok_; }
    icu::BreakIterator& operator*() { return *iterator_; }
    icu::BreakIterator* operator->() { return iterator_.get(); }

private:
    static std::vector<std::unique_ptr<icu::BreakIterator>>& spares() {
        thread_local std::vector<std::unique_ptr<icu::BreakIterator>> stock;
        return stock;
    }
    std::unique_ptr<icu::BreakIterator> iterator_;
    UText utext_ = UTEXT_INITIALIZER;
    bool ok_ = false;
};

// Whether `c` neither joins a cluster before it nor takes one after it, as long as its neighbour is
// of the same sort: ASCII but CR, the Latin-1 and Latin Extended-A letters, Greek, Cyrillic but
// its combining marks, kana, the common CJK ideographs and the precomposed Hangul syllables. None
// is Extend, ZWJ, SpacingMark, Prepend, a regional indicator, an extended pictograph or a jamo, so
// between two of them the cluster rules always break.
bool standsAlone(char32_t c) {
    if (c < 0x80) return c != '\r';
    if (c < 0x3000)
        return (c >= 0xC0 && c <= 0x17F) || (c >= 0x370 && c <= 0x3FF) || (c >= 0x400 && c <= 0x482) ||
               (c >= 0x48A && c <= 0x4FF);
    return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A0 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xAC00 && c <= 0xD7A3);
}

// Calls `visit(start, end)` with the byte range of each cluster of a well-formed stretch that
// begins and ends at cluster boundaries, offsets counted from `base`, until it returns false.
template <typename Visit> bool visitStretch(std::string_view stretch, std::size_t base, Visit& visit) {
    bool going = true;
    forEachPiece(stretch, [&](std::string_view piece) {
        if (!going) return;
        ClusterBreaks breaks(piece);
        if (!breaks.ok()) {
            going = visit(base, base + piece.size());
        } else {
            int32_t start = breaks->first();
            for (int32_t end = breaks->next(); going && end != icu::BreakIterator::DONE;
                 start = end, end = breaks->next())
                going = visit(base + static_cast<std::size_t>(start), base + static_cast<std::size_t>(end));
        }
        base += piece.size();
    });
    return going;
}

// Calls `visit(start, end)` with the byte range of each grapheme cluster of well-formed text, in
// order, until it returns false. Between two code points that stand alone there is always a
// boundary, and the rules never look across one, so only the stretches between such boundaries
// that hold more than one code point need the break iterator.
template <typename Visit> void forEachClusterRange(std::string_view text, Visit visit) {
    if (isASCII(text)) {
        // In ASCII only CR LF joins into one cluster.
        for (std::size_t i = 0; i < text.size();) {
            std::size_t end = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? i + 2 : i + 1;
            if (!visit(i, end)) return;
            i = end;
        }
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t stretch = 0; // where the stretch not yet visited begins: a boundary
    std::size_t last = 0;    // where its last code point begins
    bool lastAlone = false;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length;
        const bool alone = standsAlone(decode(bytes + at, bytes + text.size(), length));
        if (alone && lastAlone) {
            const bool going = last == stretch
                                   ? visit(stretch, at)
                                   : visitStretch(text.substr(stretch, at - stretch), stretch, visit);
            if (!going) return;
            stretch = at;
        }
        lastAlone = alone;
        last = at;
        at += length;
    }
    if (last == stretch)
        visit(stretch, text.size());
    else
        visitStretch(text.substr(stretch), stretch, visit);
}

// Whether a grapheme cluster boundary lies at byte `offset` of well-formed text.
bool isClusterBoundary(std::string_view text, std::size_t offset) {
    if (offset == 0 || offset >= text.size()) return true;
    if (isASCII(text.substr(offset - 1, 2))) return !(text[offset - 1] == '\r' && text[offset] == '\n');
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t before = offset - 1;
    while (before > 0 && (bytes[before] & 0xC0) == 0x80)
        --before;
    std::size_t length;
    if (standsAlone(decode(bytes + before, bytes + text.size(), length)) && before + length == offset &&
        standsAlone(decode(bytes + offset, bytes + text.size(), length)))
        return true;
    if (text.size() <= largestPiece) {
        ClusterBreaks breaks(text);
        return breaks.ok() && breaks->isBoundary(static_cast<int32_t>(offset));
    }
    bool found = false;
    forEachClusterRange(text, [&](std::size_t start, std::size_t) {
        found = start == offset;
        return start < offset;
    });
    return found;
}

// Where `part` first occurs in `text` at or after `from`. glibc's memmem is a two-way search,
// linear in both lengths; std::string_view::find compares naively, which is quadratic for a part
// such as "aaa…ab" in a text of "a"s.
std::size_t findBytes(std::string_view text, std::string_view part, std::size_t from) {
    if (from > text.size()) return std::string_view::npos;
    if (part.empty()) return from;
    const void* found = ::memmem(text.data() + from, text.size() - from, part.data(), part.size());
    if (!found) return std::string_view::npos;
    return static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
}

// Whether non-empty `part` occurs in `text` as whole characters: at an offset where `isBoundary`
// holds at both ends.
template <typename IsBoundary>
bool occursWhole(std::string_view text, std::string_view part, IsBoundary isBoundary) {
    auto whole = [&](std::size_t start) { return isBoundary(start) && isBoundary(start + part.size()); };
    std::size_t found = findBytes(text, part, 0);
    if (found == std::string_view::npos) return false;
    if (whole(found)) return true;
    // The first occurrence splits a character. Searching again after each such occurrence would
    // read the part once per occurrence, and they may overlap (a letter with a combining mark,
    // repeated): the rest of the text is read once instead, with the longest border of each
    // prefix of the part telling how much of a failed match can carry over (Knuth-Morris-Pratt).
    std::vector<std::size_t> border(part.size(), 0);
    for (std::size_t i = 1, length = 0; i < part.size(); ++i) {
        while (length > 0 && part[i] != part[length])
            length = border[length - 1];
        if (part[i] == part[length]) ++length;
        border[i] = length;
    }
    std::size_t matched = 0;
    for (std::size_t i = found + 1; i < text.size(); ++i) {
        while (matched > 0 && text[i] != part[matched])
            matched = border[matched - 1];
        if (text[i] == part[matched]) ++matched;
        if (matched == part.size()) {
            if (whole(i + 1 - part.size())) return true;
            matched = border[matched - 1];
        }
    }
    return false;
}

const icu::Normalizer2& nfcNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !normalizer) std::abort();
    return *normalizer;
}

enum class CaseMapping { lower, upper };

std::string mapCase(std::string_view text, CaseMapping mapping) {
    std::string storage;
    std::string_view valid = wellFormed(text, storage);
    std::string result;
    if (isASCII(valid)) {
        return mapping == CaseMapping::lower ? asciiLowercased(valid) : asciiUppercased(valid);
    }
    result.reserve(valid.size());
    icu::StringByteSink<std::string> sink(&result);
    forEachPiece(valid, [&](std::string_view piece) {
        UErrorCode status = U_ZERO_ERROR;
        icu::StringPiece source(piece.data(), static_cast<int32_t>(piece.size()));
        // "" is the root locale: no Turkish or Lithuanian rules whatever the process locale.
        if (mapping == CaseMapping::lower)
            icu::CaseMap::utf8ToLower("", 0, source, sink, nullptr, status);
        else
            icu::CaseMap::utf8ToUpper("", 0, source, sink, nullptr, status);
        if (U_FAILURE(status)) result.append(piece);
    });
    return result;
}

icu::Collator& fileBrowserCollator() {
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !made) std::abort();
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        made->setStrength(icu::Collator::SECONDARY);
        return made;
    }();
    return *collator;
}

} // namespace

// --- UTF-8 / UTF-16 ---------------------------------------------------------------------------

bool isASCII(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ULL) return false;
    }
    for (; p < end; ++p)
        if (static_cast<unsigned char>(*p) & 0x80) return false;
    return true;
}

bool isValidUTF8(std::string_view text) {
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    auto end = p + text.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        std::size_t length;
        if (decode(p, end, length) == replacementCharacter) {
            // U+FFFD itself is fine; only a substitution is not.
            if (length != 3 || p[0] != 0xEF || p[1] != 0xBF || p[2] != 0xBD) return false;
        }
        p += length;
    }
    return true;
}

std::string repairUTF8(std::string_view bytes) {
    if (isValidUTF8(bytes)) return std::string(bytes);
    std::string result;
    result.reserve(bytes.size() + bytes.size() / 2);
    forEachCodePoint(bytes, [&](char32_t c) { appendUTF8(result, c); });
    return result;
}

std::u16string toUTF16(std::string_view text) {
    // No byte gives more than one unit (four-byte sequences give two), so the text's size bounds
    // the result; ASCII, most of any script, is widened without decoding.
    std::u16string result(text.size(), u'\0');
    std::size_t out = 0;
    std::size_t ascii = 0;
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) {
        result[out++] = static_cast<char16_t>(text[ascii]);
        ++ascii;
    }
    forEachCodePoint(text.substr(ascii), [&](char32_t c) {
        if (c < 0x10000) {
            result[out++] = static_cast<char16_t>(c);
        } else {
            result[out++] = static_cast<char16_t>(0xD7C0 + (c >> 10));
            result[out++] = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
        }
    });
    result.resize(out);
    return result;
}

std::string fromUTF16(std::u16string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            appendUTF8(result, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            appendUTF8(result, unit); // a lone surrogate becomes U+FFFD there
        }
    }
    return result;
}

std::size_t utf16Length(std::string_view text) {
    std::size_t length = 0;
    forEachCodePoint(text, [&](char32_t c) { length += c < 0x10000 ? 1 : 2; });
    return length;
}

std::u32string codePoints(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c) { result += c; });
    return result;
}

std::string fromCodePoint(char32_t codePoint) {
    std::string result;
    appendUTF8(result, codePoint);
    return result;
}

// --- Grapheme clusters ------------------------------------------------------------------------

void forEachGrapheme(std::string_view text, const std::function<void(std::string_view)>& visit) {
    std::string storage;
    std::string_view valid = wellFormed(text, storage);
    forEachClusterRange(valid, [&](std::size_t start, std::size_t end) {
        visit(valid.substr(start, end - start));
        return true;
    });
}

std::size_t graphemeCount(std::string_view text) {
    std::string storage;
    std::string_view valid = wellFormed(text, storage);
    std::size_t count = 0;
    forEachClusterRange(valid, [&](std::size_t, std::size_t) { return ++count, true; });
    return count;
}

std::vector<std::string> graphemes(std::string_view text) {
    std::vector<std::string> result;
    forEachGrapheme(text, [&](std::string_view cluster) { result.emplace_back(cluster); });
    return result;
}

std::string graphemePrefix(std::string_view text, std::size_t count) {
    std::string storage;
    std::string_view valid = wellFormed(text, storage);
    std::size_t seen = 0, prefixEnd = 0;
    // Stops at the wanted cluster: a short prefix of a long text costs little.
    forEachClusterRange(valid, [&](std::size_t, std::size_t end) {
        if (seen == count) return false;
        prefixEnd = end;
        ++seen;
        return true;
    });
    return std::string(valid.substr(0, prefixEnd));
}

// --- Normalisation and comparison -------------------------------------------------------------

std::string nfc(std::string_view text) {
    std::string storage;
    std::string_view valid = wellFormed(text, storage);
    if (isASCII(valid)) return std::string(valid);
    const auto& normalizer = nfcNormalizer();
    std::string result;
    result.reserve(valid.size());
    icu::StringByteSink<std::string> sink(&result);
    forEachPiece(valid, [&](std::string_view piece) {
        UErrorCode status = U_ZERO_ERROR;
        icu::StringPiece source(piece.data(), static_cast<int32_t>(piece.size()));
        if (normalizer.isNormalizedUTF8(source, status) && U_SUCCESS(status)) {
            result.append(piece);
            return;
        }
        status = U_ZERO_ERROR;
        normalizer.normalizeUTF8(0, source, sink, nullptr, status);
        if (U_FAILURE(status)) result.append(piece);
    });
    return result;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Different ASCII texts stay different under normalisation.
    if (isASCII(a) && isASCII(b)) return false;
    return nfc(a) == nfc(b);
}

bool canonicallyEqualOptional(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || canonicallyEqual(*a, *b);
}

bool canonicallyEqualLists(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const std::string& x, const std::string& y) { return canonicallyEqual(x, y); });
}

// The canonical searches match whole characters only: "é" does not begin with "e", and a flag
// does not contain half of itself.
bool hasPrefix(std::string_view text, std::string_view prefix) {
    std::string normalText = nfc(text), normalPrefix = nfc(prefix);
    if (normalText.compare(0, normalPrefix.size(), normalPrefix) != 0) return false;
    return isClusterBoundary(normalText, normalPrefix.size());
}

bool hasSuffix(std::string_view text, std::string_view suffix) {
    std::string normalText = nfc(text), normalSuffix = nfc(suffix);
    if (normalSuffix.size() > normalText.size()) return false;
    std::size_t start = normalText.size() - normalSuffix.size();
    if (normalText.compare(start, std::string::npos, normalSuffix) != 0) return false;
    return isClusterBoundary(normalText, start);
}

bool contains(std::string_view text, std::string_view part) {
    // ASCII needs no normalisation, so two ASCII texts are searched as they are. One outside ASCII
    // is normalised with its partner: its composed form may be ASCII (the Kelvin sign is "K").
    std::string textStorage, partStorage;
    std::string_view normalText = text, normalPart = part;
    if (!isASCII(text) || !isASCII(part)) {
        textStorage = nfc(text);
        partStorage = nfc(part);
        normalText = textStorage;
        normalPart = partStorage;
    }
    if (normalPart.empty()) return true;
    if (isASCII(normalText))
        return occursWhole(normalText, normalPart,
                           [&](std::size_t offset) { return isClusterBoundary(normalText, offset); });
    // One pass over the clusters, made only once there is a candidate to check.
    std::vector<bool> boundaries;
    return occursWhole(normalText, normalPart, [&](std::size_t offset) {
        if (boundaries.empty()) {
            boundaries.resize(normalText.size() + 1);
            forEachClusterRange(normalText, [&](std::size_t start, std::size_t) {
                boundaries[start] = true;
                return true;
            });
            boundaries[normalText.size()] = true;
        }
        return bool(boundaries[offset]);
    });
}

int compare(std::string_view a, std::string_view b) {
    // UTF-8 byte order is code-point order.
    int result = nfc(a).compare(nfc(b));
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int localizedStandardCompare(std::string_view a, std::string_view b) {
    std::string storageA, storageB;
    std::string_view validA = wellFormed(a, storageA), validB = wellFormed(b, storageB);
    // ICU compares at most 2 GiB of each side; texts that long are not file names.
    auto clip = [](std::string_view text) {
        std::size_t length = std::min<std::size_t>(text.size(), INT32_MAX);
        while (length < text.size() && length > 0 &&
               (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
        return icu::StringPiece(text.data(), static_cast<int32_t>(length));
    };
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = fileBrowserCollator().compareUTF8(clip(validA), clip(validB), status);
    if (U_FAILURE(status)) return compare(validA, validB);
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

namespace {

// The collator's order of the ASCII characters that are not ignorable, digits aside (all ASCII
// controls but these five are ignorable); letters follow in alphabet order, case aside.
constexpr std::string_view asciiCollationOrder = "\t\n\v\f\r _-,;:!?.'\"()[]{}@*/\\&#%`^+<=>|~$";

// Each ASCII character's place in the collator's order from 1, 0 for an ignorable one; every digit
// has the place of numbers.
constexpr std::array<std::uint8_t, 128> asciiCollationRanks = [] {
    std::array<std::uint8_t, 128> ranks{};
    std::uint8_t rank = 0;
    for (const char c : asciiCollationOrder)
        ranks[static_cast<unsigned char>(c)] = ++rank;
    ++rank;
    for (char digit = '0'; digit <= '9'; ++digit)
        ranks[static_cast<unsigned char>(digit)] = rank;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        ranks[static_cast<unsigned char>(letter)] = ++rank;
        ranks[static_cast<unsigned char>(letter - 'a' + 'A')] = rank;
    }
    return ranks;
}();
constexpr std::uint8_t numberRank = asciiCollationRanks['0'];

// The key of an ASCII text as the collator orders it at secondary strength with numeric ordering:
// one byte per character that is not ignorable, and a run of digits as the number's place, its
// length and its digits, without leading zeros (one zero is kept), in pieces of at most 254 digits
// as the collator cuts long runs.
std::string asciiSortKey(std::string_view text) {
    std::string key;
    key.reserve(text.size() + 2);
    for (std::size_t at = 0; at < text.size();) {
        const std::uint8_t rank = asciiCollationRanks[static_cast<unsigned char>(text[at])];
        if (rank != numberRank) {
            if (rank != 0) key.push_back(static_cast<char>(rank));
            ++at;
            continue;
        }
        const std::size_t end = std::min(text.find_first_not_of("0123456789", at), text.size());
        while (at < end) {
            while (at + 1 < end && text[at] == '0')
                ++at;
            const std::size_t length = std::min<std::size_t>(end - at, 254);
            key.push_back(static_cast<char>(numberRank));
            key.push_back(static_cast<char>(length));
            key.append(text.substr(at, length));
            at += length;
        }
    }
    return key;
}

std::string collatorSortKey(std::string_view text) {
    std::string storage;
    const std::string_view valid = wellFormed(text, storage);
    const icu::UnicodeString units = icu::UnicodeString::fromUTF8(
        icu::StringPiece(valid.data(), static_cast<int32_t>(std::min<std::size_t>(valid.size(), INT32_MAX))));
    icu::Collator& collator = fileBrowserCollator();
    std::string key(64, '\0');
    for (;;) {
        const int32_t length = collator.getSortKey(units, reinterpret_cast<uint8_t*>(key.data()),
                                                   static_cast<int32_t>(key.size()));
        if (length <= 0) return {};
        if (static_cast<std::size_t>(length) <= key.size()) {
            key.resize(static_cast<std::size_t>(length));
            return key;
        }
        key.resize(static_cast<std::size_t>(length));
    }
}

} // namespace

std::vector<std::size_t> fileBrowserOrder(const std::vector<std::string_view>& texts) {
    // Keys of the two kinds do not compare with each other: one list takes one kind.
    const bool ascii =
        std::all_of(texts.begin(), texts.end(), [](std::string_view text) { return isASCII(text); });
    std::vector<std::string> keys;
    keys.reserve(texts.size());
    for (const std::string_view text : texts)
        keys.push_back(ascii ? asciiSortKey(text) : collatorSortKey(text));
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    return order;
}

// --- Case mapping -----------------------------------------------------------------------------

std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = asciiLowercased(c);
    return result;
}

std::string asciiUppercased(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = asciiUppercased(c);
    return result;
}

std::string lowercased(std::string_view text) {
    return mapCase(text, CaseMapping::lower);
}

std::string uppercased(std::string_view text) {
    return mapCase(text, CaseMapping::upper);
}

// --- Character properties ---------------------------------------------------------------------

bool isUppercaseProperty(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool isLowercaseProperty(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

bool hasEmojiPresentation(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION) != 0;
}

bool hasNumericType(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::optional<std::int64_t> wholeNumberValue(char32_t c) {
    const double value = u_getNumericValue(static_cast<UChar32>(c));
    // ICU's numeric values stay far below 2^53, so the bounds test keeps the cast defined.
    if (value == U_NO_NUMERIC_VALUE || value != std::floor(value) || std::fabs(value) > 9.0e15)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// --- Whitespace sets --------------------------------------------------------------------------

bool isWhitespace(char32_t c, Whitespace set) {
    switch (set) {
    case Whitespace::whiteSpaceAndNewlines:
        return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
    case Whitespace::spacesAndTabs:
        return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
    case Whitespace::blanksAndTabs:
        return c == U' ' || c == U'\t';
    }
    return false;
}

bool holdsLineBreak(std::string_view text) {
    const std::u32string points = codePoints(text);
    return std::any_of(points.begin(), points.end(), [](char32_t c) {
        return isWhitespace(c, Whitespace::whiteSpaceAndNewlines) &&
               !isWhitespace(c, Whitespace::spacesAndTabs);
    });
}

std::string trimmed(std::string_view text, Whitespace set) {
    std::string storage;
    std::string_view valid = wellFormed(text, storage);
    auto p = reinterpret_cast<const unsigned char*>(valid.data());
    auto end = p + valid.size();
    // Walks in from both ends only: a long text with a word at each end costs two characters.
    std::size_t first = 0; // byte range of the kept part
    while (p + first < end) {
        std::size_t length;
        if (!isWhitespace(decode(p + first, end, length), set)) break;
        first += length;
    }
    if (first == valid.size()) return {};
    std::size_t last = valid.size();
    while (last > first) {
        // `valid` is well-formed, so the character before `last` starts at the last non-continuation byte.
        std::size_t start = last - 1;
        while ((p[start] & 0xC0) == 0x80)
            --start;
        std::size_t length;
        if (!isWhitespace(decode(p + start, end, length), set)) break;
        last = start;
    }
    return std::string(valid.substr(first, last - first));
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index > 0) text += separator;
        text += parts[index];
    }
    return text;
}

std::vector<std::string> splitWords(std::string_view text, Whitespace set) {
    std::string storage;
    std::string_view valid = wellFormed(text, storage);
    std::vector<std::string> result;
    auto p = reinterpret_cast<const unsigned char*>(valid.data());
    auto end = p + valid.size();
    std::size_t offset = 0, wordStart = std::string::npos;
    while (p + offset < end) {
        std::size_t length;
        char32_t c = decode(p + offset, end, length);
        if (isWhitespace(c, set)) {
            if (wordStart != std::string::npos)
                result.emplace_back(valid.substr(wordStart, offset - wordStart));
            wordStart = std::string::npos;
        } else if (wordStart == std::string::npos) {
            wordStart = offset;
        }
        offset += length;
    }
    if (wordStart != std::string::npos) result.emplace_back(valid.substr(wordStart));
    return result;
}

std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string textStorage, fromStorage, toStorage;
    std::string_view validText = wellFormed(text, textStorage);
    std::string_view validFrom = wellFormed(from, fromStorage);
    std::string_view validTo = wellFormed(to, toStorage);
    if (validFrom.empty()) return std::string(validText);
    std::string result;
    result.reserve(validText.size());
    std::size_t position = 0;
    for (std::size_t found = findBytes(validText, validFrom, 0); found != std::string_view::npos;
         found = findBytes(validText, validFrom, position)) {
        result.append(validText.substr(position, found - position));
        result.append(validTo);
        position = found + validFrom.size();
    }
    result.append(validText.substr(position));
    return result;
}

} // namespace Text

} // namespace velmo
