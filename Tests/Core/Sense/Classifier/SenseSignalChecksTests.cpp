/*
 * Tests the parts beneath the classifier: its compiled patterns, the helpers that measure ranges,
 * words and lines, and the checks that separate a real identifier from a lookalike. Ranges are
 * start and length in UTF-16 units, and the line and table helpers take UTF-16 text, whereas the
 * checks take UTF-8. Several cases come in pairs that differ in one character or one line, so that
 * a single rule decides between them.
 */
#include "Base/Encoding.h"
#include "Base/Regex.h"
#include "Base/Text.h"
#include "Sense/Classifier/SenseClassifierPatterns.h"
#include "Sense/Classifier/SenseSignalChecks.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmo {
namespace {

namespace SIC = SenseIntentClassifier;

TEST(SenseClassifierPatterns, EveryPatternCompiles) {
    // The table sizes are pinned, so adding or removing a rule, cue or kind means updating the
    // number here as well.
    ASSERT_EQ(SIC::rules().size(), 44u);
    // A rule needs either a regex that compiled or a find function of its own. The pointer and the
    // slot behind it are both tested, since a pattern that failed to compile leaves the slot
    // empty.
    for (const SIC::Rule& rule : SIC::rules())
        EXPECT_TRUE((rule.regex && *rule.regex) || rule.find) << rule.kind;
    ASSERT_EQ(SIC::cues().size(), 6u);
    for (const SIC::Cue& cue : SIC::cues())
        for (const SensePattern& part : cue.parts)
            EXPECT_TRUE(part) << cue.label;
    for (const auto* slot :
         {&SIC::cardRunRegex(), &SIC::flightCodeRegex(), &SIC::listLineRegex(), &SIC::errorStartRegex(),
          &SIC::errorPhraseRegex(), &SIC::stackLineRegex(), &SIC::errorWordRegex(), &SIC::base64Regex(),
          &SIC::ipv6Regex(), &SIC::mediaURIRegex(), &SIC::letterQuantityRegex(), &SIC::multiSpaceRegex(),
          &SIC::codePattern().regex(), &SIC::flightNumberRegex()})
        EXPECT_TRUE(slot->has_value());
    EXPECT_EQ(SIC::engineBlockedKinds().size(), 31u);
    EXPECT_EQ(SIC::verdictReplacedKinds().size(), 10u);
}

// A cue kept in parts finds first what its whole alternation finds first: the earliest match, and
// where a model number and a product name begin at one place, the model number, its first
// alternative.
TEST(SenseClassifierPatterns, CuesInPartsFindWhatTheirWholeAlternationFinds) {
    const std::vector<std::string> texts = {
        "",
        "buy the AB-12 now",
        "AB-12, then buy",
        "PS5-12",
        "1A-23 only",
        "PS5 or X1234",
        "내일 구매할 MacBook A2338",
        "xAB-12 y-X123 _Z999",
        "45% according to them",
        "According To the 12.5 % rise",
        "Según los datos, 3 %",
        "ſtudies say so",
        "ſelon 5",
        "https://example.com/" + std::string(600, 'a'),
    };
    for (const SIC::Cue& cue : SIC::cues()) {
        std::string whole;
        // Parts are joined in their own order because a regex tries alternatives from left to
        // right and keeps the first that fits at a position. Another order could give a different
        // match for "PS5-12".
        for (const SensePattern& part : cue.parts)
            whole += (whole.empty() ? "" : "|") + part.text();
        // The case rule is read from the first part and applied to the whole pattern, so this
        // comparison relies on all parts of a cue sharing it.
        const auto regex =
            Regex::make(whole, RegexOptions{.caseInsensitive = cue.parts.front().caseInsensitive()});
        ASSERT_TRUE(regex) << cue.label;
        for (const std::string& text : texts) {
            const auto expected = regex->firstMatch(text);
            const auto actual = cue.firstMatch(Text::toUTF16(text));
            // Texts without a match count too: the parts must stay silent wherever the whole
            // pattern does. This assertion also guards the access to actual below.
            ASSERT_EQ(actual.has_value(), expected.has_value()) << cue.label << "\n  in " << text;
            if (expected) {
                EXPECT_EQ(actual->range(), expected->range()) << cue.label << "\n  in " << text;
                EXPECT_EQ(actual->text(), expected->text()) << cue.label << "\n  in " << text;
            }
        }
    }
}

TEST(SenseClassifierPatterns, MeasuresOfRangesAndWords) {
    const std::u16string text = u"abcdefghij";
    // Input may be unsorted, and ranges that touch are joined: {0, 2} ends at 2 where {2, 2}
    // begins, which gives {0, 4}. The range at 5 stays separate because position 4 lies between.
    EXPECT_EQ(SIC::mergedRanges({{5, 3}, {0, 2}, {2, 2}}, text), (std::vector<TextRange>{{0, 4}, {5, 3}}));
    EXPECT_EQ(SIC::mergedRanges({{0, 2}, {3, 1}}, text), (std::vector<TextRange>{{0, 2}, {3, 1}}));
    // A range that runs past the end, here 8 + 5 = 13 in a text of 10, is dropped rather than
    // shortened, and so is an empty one.
    EXPECT_EQ(SIC::mergedRanges({{8, 5}, {1, 0}}, text), std::vector<TextRange>{});
    EXPECT_EQ(SIC::coverage({}, 0, text), 0);
    const std::u16string linked = u"see https://a.com now";
    // The 13 units from position 4 are the link, which leaves "see" and "now".
    EXPECT_EQ(SIC::wordsOutside({{4, 13}}, linked), 2u);
    EXPECT_EQ(SenseLocal::nonWhitespaceCount(" a b\n"), 2u);
    EXPECT_EQ(SenseLocal::nonWhitespaceCount(""), 0u);
}

TEST(SenseClassifierPatterns, LinesBreakAtEveryLineEndAndDropBlanks) {
    // Mixes CR LF, the Unicode line separator, NEL and a lone CR. NEL followed directly by CR
    // encloses an empty line, which has to disappear.
    const std::u16string text = u"  - item\r\nsecond\u2028third\u0085\rlast \t";
    const std::vector<SIC::Line> lines = SIC::lines(text);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (SIC::Line{"- item", {2, 6}}));
    EXPECT_EQ(lines[1].text, "second");
    EXPECT_EQ(lines[2].text, "third");
    // Ranges point into the original text but cover the trimmed line. A space and a tab follow the
    // four letters, so the line starts six units before the end.
    EXPECT_EQ(lines[3], (SIC::Line{"last", {text.size() - 6, 4}}));
}

TEST(SenseSignalChecks, ScannerChecks) {
    struct Case {
        bool (*check)(std::string_view);
        const char* text;
        bool expected;
    };
    // In "13/13/2024" neither number can be a month, while "5/13/24" works with the month first.
    // The ISBN-10 sum for 0-306-40615-2 is 130 + 2 = 132, a multiple of 11; an X stands for 10 and
    // is accepted only as the last character. For the resident number 900515-123456 the weighted
    // sum is 178, which leaves 2 modulo 11, so the check digit is 11 − 2 = 9 and 7 is refused.
    const std::vector<Case> cases = {
        {SIC::isDateLike, "2024-03-05", true},
        {SIC::isDateLike, "3월 5일", true},
        {SIC::isDateLike, "13/13/2024", false},
        {SIC::isDateLike, "5/13/24", true},
        {SIC::isDateLike, "32/01/2024", false},
        {SIC::isDateLike, "12/25", false},
        {SIC::isValidISBN, "0-306-40615-2", true},
        {SIC::isValidISBN, "978-0-306-40615-7", true},
        {SIC::isValidISBN, "0-8044-2957-X", true},
        {SIC::isValidISBN, "0-8044-X957-2", false},
        {SIC::looksLikeShellCommand, "$ ", false},
        {SIC::looksLikeShellCommand, "$ ls", true},
        {SIC::looksLikeShellCommand, "git status", true},
        {SIC::looksLikeShellCommand, "ls -la", true},
        {SIC::looksLikeShellCommand, "cd to the folder.", false},
        {SIC::looksLikeShellCommand, "git is the tool we use", false},
        {SIC::isBase64Text, "serendipitousone", false},
        {SIC::isValidCoordinate, "37.5665, 126.9780", true},
        {SIC::isValidCoordinate, "95.0, 10.0", false},
        {SIC::isValidCoordinate, "37°33′N 126°58′E", true},
        {SIC::isValidIPv4, "192.168.0.255", true},
        {SIC::isValidIPv4, "192.168.0.256", false},
        {SIC::isValidRRN, "900515-1234569", true},
        {SIC::isValidRRN, "900515-1234567", false},
        {SIC::isValidRRN, "900515-123456", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.check(c.text), c.expected) << c.text;
    // Valid Base64 characters are not enough: the decoded bytes must be readable text. The
    // 16-letter word above has a fitting length and alphabet but is refused.
    EXPECT_TRUE(SIC::isBase64Text(Encoding::base64Encoded("Hello, readable world", false, false)));
    EXPECT_FALSE(
        SIC::isBase64Text(Encoding::base64Encoded(std::string("\xff\xfe\x00\x01\x02\x03", 6), false, false)));
}

TEST(SenseSignalChecks, Validators) {
    struct Case {
        bool (*check)(std::string_view);
        std::string text;
        bool expected;
    };
    // Builds a key body as SSH stores it: a four-byte length of 11, the type name, a length of 32,
    // then 32 bytes. The 19 counts 4 + 11 + 4 and is needed because of the zero bytes.
    const std::string key = Encoding::base64Encoded(
        std::string("\0\0\0\x0bssh-ed25519\0\0\0\x20", 19) + std::string(32, 'k'), false, false);
    // A length field of 2³²−1 must be refused, not wrap around.
    const std::string hugeLength =
        Encoding::base64Encoded(std::string("\xff\xff\xff\xffssh-ed25519", 15), false, false);
    const std::string header = Encoding::base64Encoded(R"({"alg":"HS256","typ":"JWT"})", true, true);
    // Identifiers with a checksum are paired with a copy whose last character differs. The SSH
    // type in front must match the one inside the key, and a JWT header must name an algorithm,
    // though its signature is not verified. Base58 has no 0, and Bech32 may be all lower or all
    // upper case but not mixed.
    const std::vector<Case> cases = {
        {SIC::isValidIBAN, "GB82 WEST 1234 5698 7654 32", true},
        {SIC::isValidIBAN, "GB82 WEST 1234 5698 7654 33", false},
        {SIC::isValidIBAN, "GB82 WEST", false},
        {SIC::isValidSSHKey, "ssh-ed25519 " + key + " me@host", true},
        {SIC::isValidSSHKey, "ssh-rsa " + key, false},
        {SIC::isValidSSHKey, "ssh-ed25519 " + hugeLength, false},
        {SIC::isValidJWT, header + ".eyJzdWIiOiIxIn0.sig", true},
        {SIC::isValidJWT, Encoding::base64Encoded(R"({"typ":"JWT"})", true, true) + ".x.y", false},
        {SIC::isValidBase58Check, "1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2", true},
        {SIC::isValidBase58Check, "1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN3", false},
        {SIC::isValidBase58Check, "1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN0", false},
        {SIC::isValidBech32, "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4", true},
        {SIC::isValidBech32, "BC1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KV8F3T4", true},
        {SIC::isValidBech32, "bc1QW508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4", false},
        {SIC::isValidBech32, "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t5", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.check(c.text), c.expected) << c.text;
}

// Pipes make a table from two rows, but commas need three, since they also occur in numbers and
// prose. Even three lines are refused when the commas are thousands separators or belong to
// sentences.
TEST(SenseSignalChecks, TablesAndBrokenLines) {
    const auto linesOf = [](std::u16string_view text) { return SIC::lines(text); };
    EXPECT_EQ(SIC::tableRows(linesOf(u"a|b\nc|d")).size(), 2u);
    EXPECT_TRUE(SIC::tableRows(linesOf(u"1,234\n5,678\n9,012")).empty());
    EXPECT_TRUE(SIC::tableRows(linesOf(u"a,b\nc,d")).empty());
    EXPECT_EQ(SIC::tableRows(linesOf(u"a,b\nc,d\ne,f")).size(), 3u);
    EXPECT_TRUE(SIC::tableRows(linesOf(u"I came, I saw.\nYou came, you saw.\nWe came, we saw.")).empty());

    EXPECT_TRUE(SIC::brokenLinesRange(
        linesOf(u"this line is cut in the middle of\nthe sentence and goes on more\nend")));
    // A hyphen at the line end is enough to see a break in two lines.
    EXPECT_TRUE(SIC::brokenLinesRange(linesOf(u"we need more infor-\nmation")));
    EXPECT_FALSE(
        SIC::brokenLinesRange(linesOf(u"this line ends like a sentence.\nthis one ends as well ok.\nend")));
    const auto range = SIC::brokenLinesRange(linesOf(u"  we need more infor-\nmation  "));
    ASSERT_TRUE(range);
    // The range leaves out the blanks at both ends: 19 units, the line break and 6 more make 26,
    // starting at 2.
    EXPECT_EQ(*range, (TextRange{2, 26}));
}

} // namespace
} // namespace velmo
