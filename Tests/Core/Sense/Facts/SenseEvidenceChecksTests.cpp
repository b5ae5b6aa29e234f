/*
 * Runs evidence checks through a real engine and compares the resulting item text and weight with
 * fixed tables. In the main test each row builds an engine holding a single rule, so a verdict can
 * come from that rule alone, and rows that hit are gathered to prove that no check name goes
 * untested. The later tests cover how cue words are found beside a chunk, how wildcard rules
 * measure coverage, and the static helpers that format numbers, validate dates and match phone
 * prefixes. Region tables are built in code, so no resource file is read.
 */
#include "Base/Text.h"
#include "Sense/Facts/SenseEvidenceChecks.h"
#include "Sense/Facts/SenseEvidenceEngine.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace velmo {
namespace {

// Korea carries phone, account, postal and foreign-code data, while America has a postal pattern
// and no accounts. That gap is used: the same account number that hits under KR gives nothing
// under US.
std::vector<SenseLocaleData> tables() {
    SenseLocaleData korea;
    korea.region = "KR";
    korea.name = "한국";
    korea.callingCode = "82";
    korea.trunk = "0";
    // One entry matches by prefix list and the other by pattern, so both ways are exercised.
    // Lengths count the trunk 0: 010-1234-5678 has 11 digits and 031-123-4567 has 10.
    korea.phone = {{"mobile", "휴대전화", std::vector<std::string>{"010", "01"}, std::nullopt, {11}},
                   {"area", "지역", std::nullopt, std::string("^0[3-6][1-5]"), {10}}};
    // The first bank has no factor and its hit counts fully. The second needs the prefix 3333 and
    // carries 0.5, which is the delta expected for 3333-12-1234567; the same digits without
    // hyphens are expected at 0.3.
    korea.account = {{"b", "B은행", {3, 2, 6}, std::nullopt, std::nullopt},
                     {"k", "K은행", {4, 2, 7}, std::vector<std::string>{"3333"}, 0.5}};
    // The entry that cannot compile stands first on purpose: 04524 must still reach the zip entry
    // behind it, so a bad pattern may not end the search.
    korea.postal = {{"bad", "깨진", "(("}, {"zip", "우편번호", "^\\d{5}$"}};
    korea.intl = {{"81", "일본", {10}}};
    SenseLocaleData america;
    america.region = "US";
    america.name = "미국";
    america.callingCode = "1";
    america.postal = {{"zip", "ZIP", "^\\d{5}(?:-\\d{4})?$"}};
    return {korea, america};
}

// One row of the table. A missing detail means that no verdict may appear, whereas an empty string
// means a hit whose detail is empty; mixing up the two reverses the expectation.
struct CheckCase {
    std::string check;
    std::string text;
    std::optional<std::string> detail; // nothing: no hit
    // Expected delta of the item. The rule under test has weight 1, so the delta is the check's
    // own factor.
    double factor = 1;
    std::string region = "KR";
    // Divisor for coverage. Rows set it to pretend that the chunk sits in a longer text, or to 0
    // to try the empty case.
    std::optional<std::size_t> total = std::nullopt; // default: the text's non-white-space count
    std::vector<SenseFacts::Detection> detections = {};
    std::vector<std::string> words = {};
    std::optional<std::string> pattern = std::nullopt;
};

// Counts code points, not bytes, so a Hangul syllable adds one: "2024년 2월" gives 7.
std::size_t nonWhitespace(const std::string& text) {
    std::size_t count = 0;
    for (char32_t c : Text::codePoints(text))
        count += Text::isWhitespace(c, Text::Whitespace::whiteSpaceAndNewlines) ? 0 : 1;
    return count;
}

// A row that hits proves the detail and the factor; a row without detail proves the boundary next
// to it. A new check needs at least one hitting row here, or the loop over the names at the end
// fails.
TEST(SenseEvidenceChecks, EachCheckOnItsOwn) {
    using Kind = SenseFacts::Detection::Kind;
    // Some numbers behind the rows: "1+2+3" has 5 characters, so a total of 7 gives 71 percent and
    // a hit, while 6 gives 83 and none. Luhn sums 4111 1111 1111 1111 to 30, which divides by 10,
    // and the variant ending in 2 to 31. For 123-45-6789 the weighted sum is 165 plus 4 from the
    // ninth digit, 169, so the last digit must be 1. February 29 passes in 2024 and fails in 2023.
    const std::vector<CheckCase> cases = {
        // Phones.
        {"phoneTable", "010-1234-5678", "한국 휴대전화 010"},
        {"phoneTable", "+82 10-1234-5678", "한국 휴대전화 010"},
        {"phoneTable", "031-123-4567", "한국 지역 031"},
        {"phoneTable", "010-1234-567", std::nullopt},
        {"phonePartial", "010-1234-567", "010은 한국 휴대전화 국번이나 자릿수 10자리가 안 맞음"},
        {"phonePartial", "010-1234-5678", std::nullopt},
        {"phoneNone", "099-123-4567", "099은 한국 국번 아님"},
        {"phoneNone", "+999 123 4567", "알 수 없는 국가번호"},
        {"phoneNone", "010-1234-5678", std::nullopt},
        {"phoneNANP", "(415) 555-2671", "(415) 555-2671"},
        {"phoneNANP", "415-555-2671", "(415) 555-2671"},
        {"phoneNANP", "1-415-555-2671", "(415) 555-2671"},
        {"phoneNANP", "4155552671", "(415) 555-2671", 1, "US"},
        {"phoneNANP", "4155552671", std::nullopt},
        {"phoneNANP", "415-155-2671", std::nullopt},
        {"phoneNANP", "+1 415 555 2671", "(415) 555-2671"},
        {"phoneIntl", "+1 415 555 2671", std::nullopt},
        {"phoneIntl", "+81 90 1234 5678", "+81 일본"},
        {"phoneIntl", "+82 10-1234-5678", std::nullopt},
        {"phoneGroups", "+82 10-1234-5678", "2-4-4"},
        {"phoneGroups", "+8210-1234-5678", std::nullopt},
        {"phoneGroups", "010/1234/5678", std::nullopt},
        {"phoneLength", "12-34", "자릿수 4자리는 전화번호엔 모자람"},
        {"phoneLength", "1234567890123", "자릿수 13자리는 전화번호엔 너무 많음"},
        {"phoneLength", "+1234567890123", std::nullopt},
        {"phoneLength", "+1234567890123456", "자릿수 16자리는 전화번호엔 너무 많음"},
        {"detectorPhone", "010-1234-5678", "", 1, "KR", std::nullopt, {{Kind::phone, {2, 3}}}},
        {"detectorPhone", "x 010-1234-5678", std::nullopt, 1, "KR", std::nullopt, {{Kind::phone, {0, 2}}}},
        // Accounts.
        {"accountBank", "123-45-678901", "B은행 3-2-6"},
        {"accountBank", "3333-12-1234567", "K은행 4-2-7", 0.5},
        {"accountBank", "3333121234567", "K은행 4-2-7", 0.3},
        {"accountBank", "123-45-678901", std::nullopt, 1, "US"},
        {"accountGeneric", "1234-5678-9012", "4-4-4"},
        {"accountGeneric", "1234-5678", std::nullopt},
        // Arithmetic.
        {"mathParses", "10 / 3", "= 3.333"},
        {"mathParses", "12 x 4", "= 48"},
        {"mathOperator", "12 x 4", "x"},
        {"mathOperator", "-50+2", "+"},
        {"mathOperator", "(1+2)^3", "("},
        {"mathOperator", "10 / 3", "/"},
        {"mathHyphenOnly", "2024-05-17", ""},
        {"mathHyphenOnly", "100 - 5", std::nullopt},
        {"mathLeadingZero", "2024-05-17", "「05」"},
        {"mathPartial", "1+2+3", "71", 1, "KR", 7},
        {"mathPartial", "1+2+3", std::nullopt, 1, "KR", 6},
        // Dates and times.
        {"dateYMD", "2024.02.29", "2024.02.29"},
        {"dateYMD", "3024-01-01", "3024-01-01"},
        {"dateYMD", "2024년 2월", "2024년 2월"},
        {"dateMD", "2/30", "2/30"},
        {"dateMD", "12월 25일", "12월 25일"},
        {"dateMDY", "13/12/2024", "13/12/2024"},
        {"dateCompact", "20240229", "20240229"},
        {"dateCompact", "20240230", std::nullopt},
        {"dateTime", "9:05:30", "9:05:30"},
        {"dateTime", "24:00", std::nullopt},
        {"dateValid", "2024.02.29", "2024.02.29"},
        {"dateValid", "2023.02.29", std::nullopt},
        {"dateValid", "1/2/24", "1/2/24"},
        {"dateValid", "13/13/2024", std::nullopt},
        {"dateValid", "18991231", std::nullopt},
        {"dateValid", "23:59", std::nullopt},
        {"dateInvalid", "2/30", "없는 날짜·시각 2/30"},
        {"dateInvalid", "12:60", "없는 날짜·시각 12:60"},
        {"dateInvalid", "20240230", std::nullopt},
        {"detectorDate", "2024-05-17", "", 1, "KR", std::nullopt, {{Kind::date, {0, 10}}}},
        {"detectorDate", "2024-05-17", std::nullopt, 1, "KR", std::nullopt, {{Kind::phone, {0, 10}}}},
        // Tracking numbers.
        {"trackingUPS", "1Z999AA10123456784", ""},
        {"trackingUPSCheck", "1Z999AA10123456784", ""},
        {"trackingUPSCheck", "1Z999AA10123456785", std::nullopt},
        {"trackingS10", "RR123456785KR", "RR123456785KR"},
        {"trackingDigits", "1234567890", "10자리 (CJ·롯데)"},
        {"trackingDigits", "12345678901", std::nullopt},
        // Cards.
        {"cardShape", "4111 1111 1111 1111", "4-4-4-4"},
        {"cardShape", "4111111111111111", "16"},
        {"cardShapeLoose", "4111-1111-1111-111", "4-4-4-3"},
        {"cardShapeLoose", "4111111111111", "13"},
        {"cardShape", "411111111111", std::nullopt},
        {"cardLuhnPass", "4111 1111 1111 1111", ""},
        {"cardLuhnFail", "4111 1111 1111 1112", ""},
        {"cardBrand", "4111 1111 1111 1111", "Visa"},
        {"cardBrand", "2221000000000009", "Mastercard"},
        {"cardBrand", "2720990000000007", "Mastercard"},
        {"cardBrand", "2721000000000004", std::nullopt},
        {"cardBrand", "3714 496353 98431", "Amex"},
        {"cardPlus", "+1 234 567 890 1234", ""},
        // Identity numbers.
        {"rrnShape", "900515-1234567", ""},
        {"rrnBirth", "900515-1234567", "90-5-15"},
        {"rrnBirthInvalid", "901315-1234567", "90-13-15"},
        {"rrnBirthInvalid", "900230-1234567", "90-2-30"},
        {"rrnBirth", "900229-1234567", "90-2-29"},
        {"rrnCheckFail", "900515-1234567", ""},
        {"rrnCheckPass", "900515-1234569", ""},
        {"rrnShape", "900515-9234567", std::nullopt},
        {"biznoShape", "123-45-67890", ""},
        {"biznoCheckFail", "123-45-67890", ""},
        {"biznoCheckPass", "123-45-67891", ""},
        {"biznoShape", "1234567890", std::nullopt},
        {"postalShape", "04524", "우편번호"},
        {"postalShape", "04524-1234", "ZIP", 1, "US"},
        {"postalShape", "04524", std::nullopt, 1, "JP"},
        {"idnumGroups", "1234-5678", "4-4"},
        {"idnumGroups", "12345678", std::nullopt},
        {"idnumDigits", "123456", "6자리"},
        {"idnumDigits", "12345", std::nullopt},
        // Coverage and the rule's own data.
        {"coverHalf", "1234", "40", 1, "KR", 10},
        {"coverHalf", "1234", std::nullopt, 1, "KR", 4},
        {"coverPartial", "1234", "36", 1, "KR", 11},
        {"coverPartial", "1234", "0", 1, "KR", 0},
        {"cue", "AB 123-45-678901", "「AB」", 1, "KR", std::nullopt, {}, {"", "AB"}},
        {"cue", "ABC 123-45-678901", std::nullopt, 1, "KR", std::nullopt, {}, {"AB"}},
        {"cue", "123-45-678901 계좌로", "「계좌」", 1, "KR", std::nullopt, {}, {"계좌"}},
        {"chunkPattern", "123-45-678901", "123-45-678901", 1, "KR", std::nullopt, {}, {}, "^\\d{3}-"},
        {"chunkPattern", "123-45-678901", std::nullopt, 1, "KR", std::nullopt, {}, {}, "(("},
        // A pattern that backtracks without end runs out of time and finds nothing.
        {"chunkPattern", std::string(40, '1'), std::nullopt, 1, "KR", std::nullopt, {}, {}, "(\\d|\\d|1)+x"},
    };
    // Filled by rows that expect a hit and get past the no-hit branch, so a check with nothing but
    // negative rows still counts as uncovered.
    std::set<std::string> covered;
    for (const CheckCase& testCase : cases) {
        // The description is the bare placeholder, so the item text equals the check's detail with
        // nothing around it.
        SenseRule single = SenseRule::data("t", "phone", testCase.check, "{}", 1, testCase.words,
                                           testCase.pattern, true, "default");
        // A new engine for each row keeps rules and cached patterns from leaking between rows. The
        // rule's hypothesis must be in the list given here, since a score for an unknown
        // hypothesis is not reported.
        const SenseEvidenceEngine engine({single}, {{"phone", "전화번호", std::nullopt}}, tables());
        const std::size_t total = testCase.total.value_or(nonWhitespace(testCase.text));
        const std::vector<SenseVerdict> verdicts =
            engine.judge(testCase.text, {}, {}, testCase.detections, total, testCase.region);
        const std::string label = testCase.check + " on " + testCase.text;
        // The sole rule found nothing, so there is no evidence and the whole verdict must be
        // absent, not present with a zero score.
        if (!testCase.detail) {
            EXPECT_TRUE(verdicts.empty()) << label;
            continue;
        }
        covered.insert(testCase.check);
        // These are assertions rather than expectations because the code below indexes into both
        // lists. A failure ends the test, so later rows are not run.
        ASSERT_EQ(verdicts.size(), 1u) << label;
        ASSERT_EQ(verdicts[0].hypotheses.size(), 1u) << label;
        const SenseEvidenceItem& item = verdicts[0].hypotheses[0].items.at(0);
        EXPECT_EQ(item.text, *testCase.detail) << label;
        // Compares with a small tolerance, since a factor such as 0.3 has no exact binary form.
        EXPECT_DOUBLE_EQ(item.delta, testCase.factor) << label;
    }
    const std::vector<std::string>& names = SenseEvidenceChecks::names();
    // Pinning the count makes adding or removing a check a deliberate change: this number and the
    // table have to move together.
    EXPECT_EQ(names.size(), 48u);
    for (const std::string& name : names)
        EXPECT_TRUE(covered.count(name)) << name << " never hits in the table";
}

// Pins where a word may begin and end. A neighbouring Latin letter blocks the match, as in KBS and
// xkb, but a digit does not, as in KB123. Case is ignored, and a Hangul word is found inside a
// longer one.
TEST(SenseEvidenceChecks, WordsBesideTheChunk) {
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"KB123", "KB", true},  {"KBS", "KB", false},       {"xkb", "KB", false},
        {"a kb b", "KB", true}, {"국민은행", "은행", true}, {"", "KB", false},
    };
    for (const auto& [text, word, found] : cases)
        EXPECT_EQ(SenseEvidenceChecks::containsWord(text, word), found) << text << " / " << word;

    // A cue word that ends the line before the chunk is found; one 30 units away is not.
    auto cueHits = [](const std::string& text) {
        // The cue is the single rule, so a non-empty verdict list means that the word was found
        // near the chunk.
        SenseRule cue = SenseRule::data("c", "phone", "cue", "{}", 1, {"AB"}, std::nullopt, true, "default");
        return !SenseEvidenceEngine({cue}, {{"phone", "P", std::nullopt}}, {})
                    .judge(text, {}, {}, {}, 10, "KR")
                    .empty();
    };
    EXPECT_TRUE(cueHits("AB\n123-456"));
    // One space at the start of the chunk's line is enough to lose the word on the line above.
    EXPECT_FALSE(cueHits("AB\n 123-456"));
    // The 28 underscores and the space put 29 units between the end of AB and the chunk on the
    // same line.
    EXPECT_FALSE(cueHits("AB" + std::string(28, '_') + " 123-456"));
}

// A hypothesis rule measures the chunk alone, while a wildcard rule also counts the cue words
// found beside it. Here that is 6 of 8, 75 percent, against 3 of 8, 37 percent.
TEST(SenseEvidenceChecks, WildcardCoverageCountsTheCueWords) {
    // Both spellings match the same three letters. They must count once, giving 3 + 3 = 6
    // characters, and produce one item that names the first spelling.
    SenseRule cue =
        SenseRule::data("c", "phone", "cue", "{}", 1, {"Tel", "tel"}, std::nullopt, true, "default");
    SenseRule half = SenseRule::data("h", "*", "coverHalf", "{}", 1, {}, std::nullopt, true, "default");
    SenseRule partial = SenseRule::data("p", "*", "coverPartial", "{}", 1, {}, std::nullopt, true, "default");
    SenseRule direct =
        SenseRule::data("d", "phone", "coverPartial", "{}", 1, {}, std::nullopt, true, "default");
    const SenseEvidenceEngine engine({cue, half, partial, direct}, {{"phone", "P", std::nullopt}}, {});
    // With the cue word the wildcard rules see 6 of 8 characters; the direct rule sees the chunk's 3.
    const std::vector<SenseVerdict> verdicts = engine.judge("Tel 123", {}, {}, {}, 8, "KR");
    // Guards the indexing below; "Tel" has no digits and forms no chunk of its own.
    ASSERT_EQ(verdicts.size(), 1u);
    std::vector<std::string> rules;
    for (const SenseEvidenceItem& item : verdicts[0].hypotheses[0].items)
        rules.push_back(item.ruleID + ":" + item.text);
    // Comparing the whole list also proves that h and p are absent. If the wildcard rules saw just
    // the chunk, p would hit at 37 as d does. The 37.5 percent is cut to 37, not rounded up.
    EXPECT_EQ(rules, (std::vector<std::string>{"c:「Tel」", "d:37"}));
}

// These helpers are called directly, without an engine, so edge values can be tried that no chunk
// would easily produce.
TEST(SenseEvidenceChecks, SharedHelpers) {
    EXPECT_EQ(SenseEvidenceChecks::formatMathValue(42), "42");
    EXPECT_EQ(SenseEvidenceChecks::formatMathValue(-7), "-7");
    EXPECT_EQ(SenseEvidenceChecks::formatMathValue(10.0 / 3), "3.333");
    // A whole number this large prints in exponent form, so being whole is not enough for the
    // plain form that 42 gets.
    EXPECT_EQ(SenseEvidenceChecks::formatMathValue(1.5e12), "1.5e+12");
    EXPECT_TRUE(SenseEvidenceChecks::isValidDate(2000, 2, 29));
    // 1900 divides by 100 but not by 400, so it is no leap year, unlike 2000.
    EXPECT_FALSE(SenseEvidenceChecks::isValidDate(1900, 2, 29));
    // The day exists in the calendar, but a three-digit year is refused.
    EXPECT_FALSE(SenseEvidenceChecks::isValidDate(999, 1, 1));
    // The shorter prefix is listed first and the longer one must still win. The empty prefix
    // matches any number, so 912 yields an empty string, which is a match and differs from no
    // result; it also shows that the list is used ahead of the pattern.
    SensePhoneEntry entry{"e", "E", std::vector<std::string>{"01", "010", ""}, std::string("^9"), {11}};
    EXPECT_EQ(SenseEvidenceChecks::matchedPrefix(entry, "01012345678"), "010");
    EXPECT_EQ(SenseEvidenceChecks::matchedPrefix(entry, "912"), "");
    // Without a list the pattern decides, and the result is the text it matched.
    entry.prefixes.reset();
    EXPECT_EQ(SenseEvidenceChecks::matchedPrefix(entry, "912"), "9");
    // A pattern that does not compile gives no result instead of an error.
    entry.prefixPattern = "((";
    EXPECT_FALSE(SenseEvidenceChecks::matchedPrefix(entry, "912"));
}

} // namespace
} // namespace velmo
