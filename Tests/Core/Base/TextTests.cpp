/*
 * Tests Unicode text handling on UTF-8 strings: repair, conversion to and from UTF-16, grapheme
 * clusters, normalisation, search, ordering, case mapping and white space. Two rules run through
 * the cases: malformed bytes read as their repaired form, and searching compares whole
 * user-perceived characters by canonical equivalence. Small tables give the expected results
 * directly, while larger generated inputs are checked against an independent reference, such as
 * ICU's break iterator or the pairwise comparison. The string constants at the top are shared by
 * most groups, and bytewise replacement at the end is the exception that does not normalise.
 */
#include "Base/Text.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>
#include <vector>

namespace velmo {

namespace {

// U+FFFD, the replacement character, in UTF-8.
const std::string fffd = "\xEF\xBF\xBD";
const std::string eAcuteComposed = "\xC3\xA9";    // U+00E9
const std::string eAcuteDecomposed = "e\xCC\x81"; // e + U+0301
// A flag is a pair of regional indicators, each four bytes long: two code points, four UTF-16
// units, one cluster.
const std::string flagFR = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
const std::string flagDE = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
// Three pictographs held together by two zero-width joiners, so five code points must count as one
// cluster.
const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
const std::string lineSeparator = "\xE2\x80\xA8"; // U+2028

std::string repeat(const std::string& piece, std::size_t times) {
    std::string result;
    // Reserved up front because some callers ask for a million copies.
    result.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        result += piece;
    return result;
}

// --- UTF-8 repair -------------------------------------------------------------------------------

struct RepairCase {
    std::string bytes;
    std::string repaired;
};

class TextRepair : public ::testing::TestWithParam<RepairCase> {};

TEST_P(TextRepair, ReplacesEachMaximalSubpart) {
    const auto& c = GetParam();
    EXPECT_EQ(Text::repairUTF8(c.bytes), c.repaired);
    // Text is valid exactly when repairing it changes nothing, so the table needs no separate
    // column for validity.
    EXPECT_EQ(Text::isValidUTF8(c.bytes), c.bytes == c.repaired);
    EXPECT_TRUE(Text::isValidUTF8(Text::repairUTF8(c.bytes)));
    // Every other function reads the bytes as their repaired form.
    EXPECT_EQ(Text::fromUTF16(Text::toUTF16(c.bytes)), c.repaired);
    // The length is taken from the unrepaired bytes, so it must count one unit for each
    // replacement character that a conversion would produce.
    EXPECT_EQ(Text::utf16Length(c.bytes), Text::toUTF16(c.repaired).size());
    EXPECT_EQ(Text::codePoints(c.bytes), Text::codePoints(c.repaired));
    EXPECT_EQ(Text::graphemes(c.bytes), Text::graphemes(c.repaired));
    EXPECT_EQ(Text::nfc(c.bytes), Text::nfc(c.repaired));
    EXPECT_EQ(Text::uppercased(c.bytes), Text::uppercased(c.repaired));
}

// How many replacements appear depends on how far a sequence could still have been valid. F0 9F 98
// is a proper start of a four-byte sequence, so cutting it there costs one. After E0 a byte 80 is
// not allowed, so E0 80 80 breaks at once and costs three. In the long example F1 80 80, E1 80 and
// C2 are three such starts, which gives the three replacements between "a" and "b".
INSTANTIATE_TEST_SUITE_P(
    Cases, TextRepair,
    ::testing::Values(
        RepairCase{"", ""}, RepairCase{"plain", "plain"},
        RepairCase{eAcuteComposed + family, eAcuteComposed + family},
        RepairCase{fffd, fffd}, // U+FFFD itself is well-formed
        RepairCase{"a\x80"
                   "b",
                   "a" + fffd + "b"},                              // stray continuation byte
        RepairCase{"\xC0\xAF", fffd + fffd},                       // overlong lead never starts a sequence
        RepairCase{"\xE0\x80\x80", fffd + fffd + fffd},            // overlong three-byte form
        RepairCase{"\xED\xA0\x80", fffd + fffd + fffd},            // an encoded surrogate
        RepairCase{"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // beyond U+10FFFF
        RepairCase{"\xF5\xFF", fffd + fffd}, RepairCase{"\xE2\x82", fffd}, // truncated: one replacement
        RepairCase{"\xE2\x82"
                   "A",
                   fffd + "A"},
        RepairCase{"\xF0\x9F\x98", fffd}, RepairCase{"\xF0\x9F\x98\xE2\x82\xAC", fffd + "\xE2\x82\xAC"},
        // The example sequence of the Unicode Standard (U+FFFD substitution of maximal subparts).
        RepairCase{"a\xF1\x80\x80\xE1\x80\xC2"
                   "b\x80"
                   "c\x80\xBF"
                   "d",
                   "a" + fffd + fffd + fffd + "b" + fffd + "c" + fffd + fffd + "d"}));

// --- UTF-16 -------------------------------------------------------------------------------------

TEST(TextUTF16, CountsSupplementaryCharactersAsTwoUnits) {
    EXPECT_EQ(Text::utf16Length("abc"), 3u);
    EXPECT_EQ(Text::utf16Length(eAcuteComposed), 1u);
    // Two code points beyond the Basic Multilingual Plane, each a surrogate pair.
    EXPECT_EQ(Text::utf16Length(flagFR), 4u);
    EXPECT_EQ(Text::toUTF16("a\xF0\x9F\x98\x80"), std::u16string(u"a\U0001F600"));
    EXPECT_EQ(Text::fromUTF16(u"a\U0001F600"), "a\xF0\x9F\x98\x80");
}

TEST(TextUTF16, LoneSurrogatesBecomeReplacementCharacters) {
    // A pair must be high then low. Here the low one comes first, and the high one is followed by
    // a letter, so each is replaced on its own and the letter survives.
    const std::u16string lowFirst = {0xDC00, 0xD800, u'x'};
    // The text ends where the low half should come, so the decoder must check the length before it
    // looks ahead.
    const std::u16string highAtEnd = {u'x', 0xD83D};
    EXPECT_EQ(Text::fromUTF16(lowFirst), fffd + fffd + "x");
    EXPECT_EQ(Text::fromUTF16(highAtEnd), "x" + fffd);
}

TEST(TextUTF16, CodePointsOutsideUnicodeEncodeAsReplacement) {
    EXPECT_EQ(Text::fromCodePoint(U'A'), "A");
    EXPECT_EQ(Text::fromCodePoint(0x1F600), "\xF0\x9F\x98\x80");
    // A surrogate is within the numeric range but is no character, while 0x110000 is the first
    // value past the last code point.
    EXPECT_EQ(Text::fromCodePoint(0xD800), fffd);
    EXPECT_EQ(Text::fromCodePoint(0x110000), fffd);
    // Splitting into code points does not compose: the letter and its accent stay two.
    EXPECT_EQ(Text::codePoints(eAcuteDecomposed), (std::u32string{U'e', 0x301}));
}

// --- Grapheme clusters --------------------------------------------------------------------------

struct ClusterCase {
    std::string text;
    // The expected pieces in order, in repaired form: the bytes FF FE are listed as two
    // replacement characters.
    std::vector<std::string> clusters;
};

class TextGraphemes : public ::testing::TestWithParam<ClusterCase> {};

TEST_P(TextGraphemes, SplitsIntoUserPerceivedCharacters) {
    const auto& c = GetParam();
    EXPECT_EQ(Text::graphemes(c.text), c.clusters);
    EXPECT_EQ(Text::graphemeCount(c.text), c.clusters.size());
    // The expected prefix is built from the expected clusters, so texts with fewer than two
    // clusters are covered by the same check.
    std::string firstTwo;
    for (std::size_t i = 0; i < c.clusters.size() && i < 2; ++i)
        firstTwo += c.clusters[i];
    EXPECT_EQ(Text::graphemePrefix(c.text, 2), firstTwo);
}

// CR and LF join just in that order, so "\n\r" is two clusters and in "\r\r\n" the first CR stands
// alone. The four regional indicators of two adjacent flags pair off from the left, which needs a
// count of those before, not just a look at the neighbour.
INSTANTIATE_TEST_SUITE_P(Cases, TextGraphemes,
                         ::testing::Values(ClusterCase{"", {}}, ClusterCase{"ab", {"a", "b"}},
                                           ClusterCase{"a\r\nb", {"a", "\r\n", "b"}},
                                           ClusterCase{"\n\r", {"\n", "\r"}},
                                           ClusterCase{"\r\r\n", {"\r", "\r\n"}},
                                           ClusterCase{eAcuteDecomposed + "x", {eAcuteDecomposed, "x"}},
                                           ClusterCase{flagFR + flagDE, {flagFR, flagDE}},
                                           ClusterCase{family + "!", {family, "!"}},
                                           ClusterCase{"a" + lineSeparator + "b", {"a", lineSeparator, "b"}},
                                           // Hangul jamo L + V + T form one syllable.
                                           ClusterCase{"\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8",
                                                       {"\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8"}},
                                           ClusterCase{"\xFF\xFE", {fffd, fffd}}));

TEST(TextGraphemes, PrefixLongerThanTheTextIsTheWholeText) {
    EXPECT_EQ(Text::graphemePrefix("ab", 5), "ab");
    EXPECT_EQ(Text::graphemePrefix(family, 0), "");
    // Two families with nothing between them still split, because no joiner links the last
    // pictograph of one to the first of the next.
    EXPECT_EQ(Text::graphemePrefix(family + family, 1), family);
}

TEST(TextGraphemes, AVisitorMayWalkClustersItself) {
    std::vector<std::size_t> inner;
    std::vector<std::string> outer;
    // The visitor starts a second walk while the first is under way, so the two must not disturb
    // each other's state. The clusters are copied into strings because the text they view is a
    // temporary that ends with this statement.
    Text::forEachGrapheme(family + eAcuteDecomposed + flagFR, [&](std::string_view cluster) {
        outer.emplace_back(cluster);
        inner.push_back(Text::graphemeCount(std::string(cluster) + eAcuteDecomposed));
    });
    EXPECT_EQ(outer, (std::vector<std::string>{family, eAcuteDecomposed, flagFR}));
    // Each inner text is one cluster followed by an accented letter, hence two each time.
    EXPECT_EQ(inner, (std::vector<std::size_t>{2, 2, 2}));
}

// ICU's break iterator over the whole text at once: what the walk must always agree with.
std::vector<std::string> wholeTextClusters(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // The iterator reads the UTF-8 bytes directly, so its boundaries are byte offsets and can be
    // used in substr without conversion.
    UText utext = UTEXT_INITIALIZER;
    utext_openUTF8(&utext, text.data(), static_cast<int64_t>(text.size()), &status);
    breaks->setText(&utext, status);
    std::vector<std::string> clusters;
    // For an empty text the first call to next already gives DONE, and the list stays empty.
    for (int32_t start = breaks->first(), end = breaks->next(); end != icu::BreakIterator::DONE;
         start = end, end = breaks->next())
        clusters.push_back(
            text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    // Closed after the walk, since the iterator reads the text through it.
    utext_close(&utext);
    return clusters;
}

TEST(TextGraphemes, AgreeWithTheBreakIteratorOverTheWholeText) {
    // Every code point of the Basic Multilingual Plane between, before and after letters that
    // stand alone (ASCII, Latin-1, Cyrillic, kana, ideographs, Hangul syllables), doubled.
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        // Surrogates are skipped because fromCodePoint turns them into U+FFFD, which the loop
        // reaches by itself.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string point = Text::fromCodePoint(c);
        // The doubled point shows how it joins with itself, the single ones how it joins with
        // letters of one, two and three bytes on either side. A shortcut for simple letters would
        // show here if it missed a combining neighbour.
        const std::string text = "a" + point + "b" + point + point + "\xC3\xA9" + point + "\xD0\x96" + point +
                                 "\xE3\x81\x82" + point + "\xE4\xB8\x80" + point + "\xEA\xB0\x80" + point;
        ASSERT_EQ(Text::graphemes(text), wholeTextClusters(text)) << "U+" << std::hex << static_cast<int>(c);
    }
    // Random strings over code points of every kind the cluster rules name, among ones that
    // stand alone: controls and CR LF; letters alone and the soft hyphen, ©, a Cyrillic and a
    // kana combining mark, ×; Extend, ZWJ, ZWNJ, a virama, a spacing mark, Prepend, Thai; the
    // Hangul jamo L, V, T and syllables LV, LVT; a regional indicator, pictographs, a skin tone,
    // a variation selector, a tag, the line separator.
    std::vector<std::string> alphabet;
    for (const char32_t c :
         {U'a',          U' ',      U'\r',     U'\n',         U'\t',         U'\x7F',       U'\u00E9',
          U'\u0416',     U'\u3042', U'\u30FC', U'\u4E00',     U'\u00AD',     U'\u00A9',     U'\u0483',
          U'\u3099',     U'\u00D7', U'\u0374', U'\u0301',     U'\u200D',     U'\u200C',     U'\u094D',
          U'\u093E',     U'\u0915', U'\u0600', U'\u0E01',     U'\u0E33',     U'\u1100',     U'\u1161',
          U'\u11A8',     U'\uAC00', U'\uAC01', U'\U0001F1EB', U'\U0001F468', U'\U0001F3FB', U'\uFE0F',
          U'\U000E0001', U'\u2028'})
        alphabet.push_back(Text::fromCodePoint(c));
    // The fixed seed lets a failing round come back in the next run.
    std::mt19937 random(20261219);
    // Each text has 1 to 16 code points, enough for several rules to meet in one string.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(1, 16);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        for (std::size_t n = length(random); n > 0; --n)
            text += alphabet[pick(random)];
        ASSERT_EQ(Text::graphemes(text), wholeTextClusters(text)) << text;
        ASSERT_EQ(Text::graphemeCount(text), wholeTextClusters(text).size()) << text;
        // A suffix counts only where a cluster begins.
        const std::string normal = Text::nfc(text);
        // Marks the byte offsets at which a cluster starts, with one extra slot for the end of the
        // text, where the empty suffix matches. For "a\r\n" offsets 0, 1 and 3 are marked and 2 is
        // not, so "\n" alone is no suffix.
        std::vector<bool> begins(normal.size() + 1, false);
        std::size_t offset = 0;
        for (const std::string& cluster : wholeTextClusters(normal))
            begins[offset] = true, offset += cluster.size();
        begins[normal.size()] = true;
        // Offsets at continuation bytes (10xxxxxx) are left out: a suffix cut there would be
        // malformed and read as replacement characters instead of as the end of the text.
        for (std::size_t at = 0; at <= normal.size(); ++at)
            if (at == normal.size() || (static_cast<unsigned char>(normal[at]) & 0xC0) != 0x80) {
                ASSERT_EQ(Text::hasSuffix(normal, normal.substr(at)), begins[at]) << normal << " at " << at;
            }
    }
}

TEST(TextGraphemes, HugeTextsAreWalkedInLinearTime) {
    // A quadratic walk over this many clusters would not finish in a test run.
    const std::size_t count = 1'000'000;
    std::string accents = repeat(eAcuteDecomposed, count);
    EXPECT_EQ(Text::graphemeCount(accents), count);
    EXPECT_EQ(Text::graphemePrefix(accents, 3), repeat(eAcuteDecomposed, 3));
    EXPECT_EQ(Text::nfc(accents), repeat(eAcuteComposed, count));
    std::string ascii = repeat("ab\r\n", count);
    // "a", "b" and the CR LF pair make three clusters in each repeat.
    EXPECT_EQ(Text::graphemeCount(ascii), 3 * count);
    // The match sits at the very end, after a run of near misses, and is spelled composed while
    // the text is decomposed. Both the search and the normalising must stay linear.
    EXPECT_TRUE(Text::contains(accents + "x", eAcuteComposed + "x"));
    // No "e" here stands without its accent, so none is a whole character, although the byte
    // occurs a million times.
    EXPECT_FALSE(Text::contains(accents, "e"));
}

// --- Normalisation and comparison ---------------------------------------------------------------

TEST(TextNormalisation, ComposesCanonicallyEquivalentForms) {
    EXPECT_EQ(Text::nfc(eAcuteDecomposed), eAcuteComposed);
    EXPECT_EQ(Text::nfc("\xE2\x84\xAB"), "\xC3\x85"); // the angstrom sign is Å
    // Hangul composes by arithmetic on the jamo: the consonant and the vowel become one syllable.
    EXPECT_EQ(Text::nfc("\xE1\x84\x80\xE1\x85\xA1"), "\xEA\xB0\x80");
    EXPECT_TRUE(Text::canonicallyEqual(eAcuteComposed, eAcuteDecomposed));
    EXPECT_FALSE(Text::canonicallyEqual("e", eAcuteComposed));
    // Compatibility forms stay apart: the "fi" ligature is not "fi".
    EXPECT_FALSE(Text::canonicallyEqual("\xEF\xAC\x81", "fi"));
}

struct SearchCase {
    std::string text, part;
    // Prefix and suffix are listed apart from containment because a part can be inside the text
    // without touching either end.
    bool prefix, suffix, contained;
};

class TextCanonicalSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(TextCanonicalSearch, MatchesWholeCharactersByEquivalence) {
    const auto& c = GetParam();
    EXPECT_EQ(Text::hasPrefix(c.text, c.part), c.prefix);
    EXPECT_EQ(Text::hasSuffix(c.text, c.part), c.suffix);
    EXPECT_EQ(Text::contains(c.text, c.part), c.contained);
}

// The empty part is found in any text, even an empty one. The regional indicators in the flag case
// are the second half of one flag and the first half of the next: the bytes are there, but both
// ends cut a cluster. In the overlapping case the part occurs at bytes 0, 3 and 6; the first two
// end on an "a" that carries a mark, so the search must go on after a rejected hit. That rejected
// first hit is also why the prefix check is false.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextCanonicalSearch,
    ::testing::Values(
        SearchCase{"hello", "he", true, false, true}, SearchCase{"hello", "lo", false, true, true},
        SearchCase{"hello", "", true, true, true}, SearchCase{"", "a", false, false, false},
        SearchCase{"caf" + eAcuteDecomposed, "caf" + eAcuteComposed, true, true, true},
        SearchCase{eAcuteComposed + "t" + eAcuteComposed, eAcuteDecomposed, true, true, true},
        // Half a character is no match.
        SearchCase{eAcuteDecomposed, "e", false, false, false},
        SearchCase{"x" + flagFR + flagDE, "\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9", false, false, false},
        SearchCase{"a\r\nb", "a\r", false, false, false}, SearchCase{"a\r\nb", "\r\nb", false, true, true},
        SearchCase{"", "", true, true, true}, SearchCase{"he", "hello", false, false, false},
        // Ill-formed bytes read as U+FFFD on both sides.
        SearchCase{"a\xFF"
                   "b",
                   fffd + "b", false, true, true},
        SearchCase{"a" + fffd, "\xC0", false, true, true},
        // A first occurrence that splits a character, and a whole one later (U+0332 has no composed
        // form, so it stays a mark of its own).
        SearchCase{"a\r\nb\n", "\n", false, true, true},
        SearchCase{"e\xCC\xB2"
                   "e",
                   "e", false, true, true},
        SearchCase{"e\xCC\xB2"
                   "x",
                   "e", false, false, false},
        // Overlapping occurrences: the first two end inside a character, the third is whole.
        SearchCase{repeat("a\xCC\xB2", 3) + "a",
                   "a\xCC\xB2"
                   "a",
                   false, true, true}));

TEST(TextCompare, OrdersByCodePointsOfComposedForms) {
    EXPECT_EQ(Text::compare(eAcuteComposed, eAcuteDecomposed), 0);
    // This order is by plain code point, so capitals come before all small ASCII letters.
    EXPECT_LT(Text::compare("Z", "a"), 0);
    EXPECT_LT(Text::compare("a", "ab"), 0);
    EXPECT_GT(Text::compare("b", "ab"), 0);
    // U+FF61 sorts before U+10000 by code point, though its UTF-16 unit is larger than a surrogate.
    EXPECT_LT(Text::compare("\xEF\xBD\xA1", "\xF0\x90\x80\x80"), 0);
    // Composed é (U+00E9) sorts after "f" though its decomposed form starts with "e".
    EXPECT_GT(Text::compare(eAcuteDecomposed, "f"), 0);
}

TEST(TextCompare, FileBrowserOrderIsNumericAndIgnoresCase) {
    // Runs of digits compare as numbers, 2 before 10, where a comparison by characters would put
    // "file10" first.
    EXPECT_LT(Text::localizedStandardCompare("file2", "file10"), 0);
    EXPECT_GT(Text::localizedStandardCompare("File10", "file9"), 0);
    // Case makes no difference at all here: the result is zero, so a sort has to settle the tie by
    // other means.
    EXPECT_EQ(Text::localizedStandardCompare("Readme", "README"), 0);
    EXPECT_LT(Text::localizedStandardCompare("apple", "Banana"), 0);
    // Ignoring case does not mean ignoring accents; just the two spellings of the same accented
    // letter are equal.
    EXPECT_NE(Text::localizedStandardCompare("e", eAcuteComposed), 0);
    EXPECT_EQ(Text::localizedStandardCompare(eAcuteDecomposed, eAcuteComposed), 0);
}

// Random ASCII texts, every character likely, digits and zeros more so, and long runs of digits
// around the length the collator cuts numbers at.
std::vector<std::string> generatedASCIINames() {
    // A fixed seed keeps the list the same from run to run.
    std::mt19937 random(20261229);
    std::vector<std::string> names;
    for (int i = 0; i < 600; ++i) {
        std::string name;
        // Lengths run from 0 to 6, so empty names and duplicates turn up and put the handling of
        // ties to the test.
        const int length = static_cast<int>(random() % 7);
        for (int at = 0; at < length; ++at) {
            switch (random() % 4) {
            case 0:
                // The whole ASCII range, control characters and NUL included; std::string carries
                // a NUL like any other character.
                name.push_back(static_cast<char>(random() % 128));
                break;
            case 1:
                // Just 0, 1 and 2, so that leading zeros and equal values are frequent.
                name.push_back(static_cast<char>('0' + random() % 3));
                break;
            case 2:
                name.push_back("aAzZ"[random() % 4]);
                break;
            default:
                name.push_back(" _-.$~\t"[random() % 7]);
                break;
            }
        }
        names.push_back(std::move(name));
    }
    // The lengths lie on both sides of 254 and of twice that, 508, where a long number would be
    // cut into pieces.
    for (const std::size_t digits : {253, 254, 255, 300, 508, 509}) {
        names.push_back(std::string(digits, '9'));
        // The run of digits is as long as asked but its value is 1, so leading zeros have to be
        // dropped across a cut.
        names.push_back("a" + std::string(digits - 1, '0') + "1");
        names.push_back(std::string(digits, '0'));
        // The digit that differs lies beyond the first 254. The subtraction is unsigned, so no
        // length in the list may go below 253.
        names.push_back(std::string(254, '1') + std::string(digits - 253, '0') + "2");
    }
    return names;
}

// The order must be the comparison's, ties in the list's order: a list of ASCII texts alone is
// keyed without the collator, any other list by the collator's keys.
TEST(TextCompare, FileBrowserOrderSortsAsTheComparisonDoes) {
    // Holds names that differ by case alone, by leading zeros, or by a space or control character
    // between digits. The literals with \x01 are split so that the digits after it are not read
    // into the escape.
    std::vector<std::string> asciiNames = {"file2",
                                           "file10",
                                           "File10",
                                           "file9",
                                           "Readme",
                                           "README",
                                           "apple",
                                           "Banana",
                                           "",
                                           "x 1 2",
                                           "x 12",
                                           "x\x01"
                                           "12",
                                           "x1\x01"
                                           "2",
                                           "007",
                                           "00",
                                           "a01b",
                                           "a1b",
                                           "a1",
                                           "10"};
    // Every character alone, so that each has its place checked.
    for (int c = 0; c < 128; ++c)
        asciiNames.push_back(std::string(1, static_cast<char>(c)));
    // Copied after the single characters were added, so the same ASCII names are sorted a second
    // time by the route for mixed lists.
    std::vector<std::string> mixedNames = asciiNames;
    mixedNames.insert(mixedNames.end(), {eAcuteComposed, eAcuteDecomposed, "e", "한글 2", "Ä",
                                         "a\xFF"
                                         "b",
                                         "a\xEF\xBF\xBD"
                                         "b",
                                         "\xF0\x9F\x98\x80"});
    const std::vector<std::vector<std::string>> lists = {asciiNames, mixedNames, generatedASCIINames()};
    for (const auto& list : lists) {
        // The views point into the list, which outlives them.
        const std::vector<std::string_view> texts(list.begin(), list.end());
        const std::vector<std::size_t> order = Text::fileBrowserOrder(texts);
        ASSERT_EQ(order.size(), list.size());
        // Sorted, the indices must be 0, 1, 2 and so on, which proves that none is lost, repeated
        // or out of range. This comes first because the loop below uses them to index the list.
        std::vector<std::size_t> indices = order;
        std::sort(indices.begin(), indices.end());
        for (std::size_t i = 0; i < indices.size(); ++i)
            ASSERT_EQ(indices[i], i) << "not an order of the list";
        // Checking neighbours is enough, because a consistent comparison carries the order on to
        // names further apart.
        for (std::size_t i = 1; i < order.size(); ++i) {
            const std::string& before = list[order[i - 1]];
            const std::string& after = list[order[i]];
            const int compared = Text::localizedStandardCompare(before, after);
            EXPECT_LE(compared, 0) << "\"" << before << "\" before \"" << after << "\"";
            if (compared == 0) {
                // Names that compare equal keep their order in the input, so the lower index must
                // come first.
                EXPECT_LT(order[i - 1], order[i]) << "equals \"" << before << "\", \"" << after << "\"";
            }
        }
    }
}

// --- Case mapping -------------------------------------------------------------------------------

struct CaseCase {
    // Lower and upper forms are both given because neither can be derived from the other: "ß"
    // becomes "SS", which would lower-case to "ss".
    std::string text, lower, upper;
};

class TextCaseMapping : public ::testing::TestWithParam<CaseCase> {};

TEST_P(TextCaseMapping, MapsWithFullRootRules) {
    const auto& c = GetParam();
    EXPECT_EQ(Text::lowercased(c.text), c.lower) << c.text;
    EXPECT_EQ(Text::uppercased(c.text), c.upper) << c.text;
}

// Mapping can change the length of a text and can depend on its surroundings: the same capital
// sigma becomes one letter at the start of the word and another at its end, so characters cannot
// be mapped one at a time. The dotless i maps up to plain I, which maps down to plain i. The table
// must stay below the string constants it uses, since objects of one file are initialised in
// order.
const std::vector<CaseCase> caseCases = {
    {"Hello, World 42", "hello, world 42", "HELLO, WORLD 42"},
    {"stra\xC3\x9F"
     "e",
     "stra\xC3\x9F"
     "e",
     "STRASSE"},
    // Dotted capital I lower-cases to i + combining dot; plain I is plain i (no Turkish rules).
    {"\xC4\xB0", "i\xCC\x87", "\xC4\xB0"},
    {"I", "i", "I"},
    {"\xC4\xB1", "\xC4\xB1", "I"},
    // Final sigma.
    {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82", "\xCE\xA3\xCE\x91\xCE\xA3"},
    {"\xEF\xAC\x81", "\xEF\xAC\x81", "FI"},
    {eAcuteDecomposed, eAcuteDecomposed, "E\xCC\x81"},
    {flagFR, flagFR, flagFR},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextCaseMapping, ::testing::ValuesIn(caseCases));

TEST(TextCaseMappingLocale, IgnoresTheProcessLocale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale previous = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    // Non-ASCII text, so that ICU maps it: plain I and i keep their root mappings.
    EXPECT_EQ(Text::lowercased("TITLE \xC3\x89T\xC3\x89 I"), "title \xC3\xA9t\xC3\xA9 i");
    EXPECT_EQ(Text::uppercased("title \xC3\xA9t\xC3\xA9 i"), "TITLE \xC3\x89T\xC3\x89 I");
    // The default locale belongs to the whole process, so it must be put back for later tests. The
    // checks above are EXPECT, so a failed one still reaches this line.
    icu::Locale::setDefault(previous, status);
}

// "@" and "[" are the neighbours of "A" and "Z" in ASCII, so a range that is one too wide would
// change them.
TEST(TextCaseMappingASCII, ChangesOnlyLatinCapitals) {
    // Non-ASCII bytes pass untouched, so UTF-8 sequences survive.
    EXPECT_EQ(Text::asciiLowercased("Content-Type: \xC3\x89T\xC3\x89 [AZ@]"),
              "content-type: \xC3\x89t\xC3\x89 [az@]");
}

// --- Character properties and whitespace --------------------------------------------------------

TEST(TextProperties, ReportsUnicodeProperties) {
    EXPECT_TRUE(Text::isUppercaseProperty(U'A'));
    // The property is wider than the category of capital letters: this is a number by category,
    // yet it counts as uppercase.
    EXPECT_TRUE(Text::isUppercaseProperty(0x2160));  // Roman numeral one
    EXPECT_FALSE(Text::isUppercaseProperty(0x01C5)); // titlecase ǅ
    EXPECT_TRUE(Text::isLowercaseProperty(U'\u00DF'));
    EXPECT_TRUE(Text::isLowercaseProperty(0x00AA)); // ª
    EXPECT_FALSE(Text::isLowercaseProperty(U'1'));
    EXPECT_TRUE(Text::hasNumericType(U'7'));
    EXPECT_TRUE(Text::hasNumericType(0x0663)); // Arabic-Indic three
    // Any numeric value counts, fractions and Roman numerals included, so a true answer does not
    // mean a decimal digit.
    EXPECT_TRUE(Text::hasNumericType(0x00BD)); // ½
    EXPECT_TRUE(Text::hasNumericType(0x2160));
    EXPECT_FALSE(Text::hasNumericType(U'x'));
}

struct WhitespaceCase {
    char32_t c;
    // In the table the sets narrow from left to right: line breaks are just in the first, the
    // no-break and ideographic spaces in the first two, the plain space and tab in all three.
    bool whiteSpaceAndNewlines, spacesAndTabs, blanksAndTabs;
};

class TextWhitespace : public ::testing::TestWithParam<WhitespaceCase> {};

TEST_P(TextWhitespace, BelongsToTheRightSets) {
    const auto& c = GetParam();
    EXPECT_EQ(Text::isWhitespace(c.c, Text::Whitespace::whiteSpaceAndNewlines), c.whiteSpaceAndNewlines);
    EXPECT_EQ(Text::isWhitespace(c.c, Text::Whitespace::spacesAndTabs), c.spacesAndTabs);
    EXPECT_EQ(Text::isWhitespace(c.c, Text::Whitespace::blanksAndTabs), c.blanksAndTabs);
}

// The zero-width space U+200B belongs to none of the sets despite its name.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextWhitespace,
    ::testing::Values(WhitespaceCase{U' ', true, true, true}, WhitespaceCase{U'\t', true, true, true},
                      WhitespaceCase{U'\n', true, false, false}, WhitespaceCase{U'\r', true, false, false},
                      WhitespaceCase{0x0085, true, false, false}, WhitespaceCase{0x00A0, true, true, false},
                      WhitespaceCase{0x2028, true, false, false}, WhitespaceCase{0x3000, true, true, false},
                      WhitespaceCase{0x200B, false, false, false},
                      WhitespaceCase{U'x', false, false, false}));

TEST(TextWhitespace, TrimsAndSplitsByTheChosenSet) {
    using Text::Whitespace;
    const std::string text = "\n \xC2\xA0"
                             "a b\tc\xE2\x80\xA8"
                             "d \r\n";
    EXPECT_EQ(Text::trimmed(text, Whitespace::whiteSpaceAndNewlines), "a b\tc\xE2\x80\xA8"
                                                                      "d");
    // A line feed stands at each end and is not in this set, so trimming stops at once and the
    // spaces behind it stay.
    EXPECT_EQ(Text::trimmed(text, Whitespace::spacesAndTabs), text);
    // The no-break space is not a blank, so it is kept and ends the trimming from the right.
    EXPECT_EQ(Text::trimmed(" \ta\xC2\xA0\t", Whitespace::blanksAndTabs), "a\xC2\xA0");
    EXPECT_EQ(Text::trimmed(" \t ", Whitespace::blanksAndTabs), "");
    // A run of several separators counts as one, and those at the ends add no empty words.
    EXPECT_EQ(Text::splitWords(text, Whitespace::whiteSpaceAndNewlines),
              (std::vector<std::string>{"a", "b", "c", "d"}));
    // With line breaks outside the set they become words themselves or stay inside one, as U+2028
    // does between "c" and "d".
    EXPECT_EQ(Text::splitWords(text, Whitespace::spacesAndTabs), (std::vector<std::string>{"\n", "a", "b",
                                                                                           "c\xE2\x80\xA8"
                                                                                           "d",
                                                                                           "\r\n"}));
    // An empty text gives no words, not one empty word.
    EXPECT_EQ(Text::splitWords("", Whitespace::blanksAndTabs), std::vector<std::string>{});
    // A combining mark after a blank survives trimming: only code points of the set go.
    EXPECT_EQ(Text::trimmed(" \xCC\x81"
                            "a ",
                            Whitespace::blanksAndTabs),
              "\xCC\x81"
              "a");
    // Trimming also repairs: the bad byte comes back as U+FFFD.
    EXPECT_EQ(Text::trimmed("\xFF ", Whitespace::blanksAndTabs), fffd);
    // Trailing white space of several bytes, after a kept character of several bytes.
    EXPECT_EQ(Text::trimmed("\xC3\xA9\xE3\x80\x80\xE2\x80\xA8", Whitespace::whiteSpaceAndNewlines),
              "\xC3\xA9");
    EXPECT_EQ(Text::trimmed(" \xF0\x9F\x99\x82\xCC\x81\t", Whitespace::blanksAndTabs),
              "\xF0\x9F\x99\x82\xCC\x81");
}

TEST(TextReplacing, ReplacesEveryOccurrenceBytewise) {
    // The replacement contains the searched text, so the search must go on after the inserted
    // piece or it would never end.
    EXPECT_EQ(Text::replacingAll("a-b-c", "-", "+-+"), "a+-+b+-+c");
    // Matches are taken from the left without overlap, two in all, and the result is not searched
    // again, or it would shrink to "a".
    EXPECT_EQ(Text::replacingAll("aaaa", "aa", "a"), "aa");
    // An empty search text matches nothing here and leaves the text as it is.
    EXPECT_EQ(Text::replacingAll("abc", "", "x"), "abc");
    EXPECT_EQ(Text::replacingAll("abc", "abc", ""), "");
    // No normalisation: a decomposed é is not the composed one.
    EXPECT_EQ(Text::replacingAll(eAcuteDecomposed, eAcuteComposed, "x"), eAcuteDecomposed);
}

} // namespace

} // namespace velmo
