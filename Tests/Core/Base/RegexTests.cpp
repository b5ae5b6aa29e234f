/*
 * Exercises the regular expression wrapper from compiling a pattern to searching, replacing and
 * stopping a search early. The tests build their expressions through one helper that records a
 * refused pattern as a failure, and cases that differ only in data are tables fed to parameterised
 * suites. Text goes in as UTF-8 or UTF-16, but ranges come back as a start and a length in UTF-16
 * units, so the expected numbers are not byte offsets. Searches that can be stopped return two
 * layers: the outer one tells whether the search finished, the inner one whether it found
 * anything.
 */
#include "Base/Regex.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace velmo {

namespace {

// Uses EXPECT because ASSERT cannot leave a function that returns a value. After a refused pattern
// the caller goes on with "(?!)", a negative look-ahead on nothing, which can never match.
// value_or evaluates its argument first, so that fallback is compiled on each call and must itself
// be a valid pattern.
Regex compile(const std::string& pattern, RegexOptions options = {}) {
    auto made = Regex::make(pattern, options);
    EXPECT_TRUE(made.has_value()) << pattern << ": " << (made ? "" : made.error().description);
    return made.value_or(*Regex::make("(?!)"));
}

TEST(Regex, RejectsMalformedPatternsWithADescription) {
    // In turn: an open group, an open set, bounds in falling order, a quantifier with nothing to
    // repeat, an unfinished group name, and a lone backslash with nothing to escape.
    for (const std::string pattern : {"(", "[a-", "a{2,1}", "*", "(?<name", "\\"}) {
        auto made = Regex::make(pattern);
        ASSERT_FALSE(made.has_value()) << pattern;
        EXPECT_FALSE(made.error().description.empty());
        // A stopped search sets this same flag, so it must stay false here for callers to tell a
        // bad pattern from a search that ran out of time.
        EXPECT_FALSE(made.error().timedOut);
    }
}

// The literal is split because "e" is a hexadecimal digit and would otherwise be read as part of
// the \x9F escape.
const std::string strasse = "stra\xC3\x9F"
                            "e";

struct OptionCase {
    std::string pattern;
    // The cases set the flags by position: the first ignores case, the second lets ^ and $ match
    // at line breaks, the third lets the dot match line separators. Reordering the fields would
    // silently change the cases.
    RegexOptions options;
    std::string text;
    bool found;
};

class RegexOptionsTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(RegexOptionsTest, ChangeWhatMatches) {
    const auto& c = GetParam();
    EXPECT_EQ(compile(c.pattern, c.options).firstMatch(c.text).has_value(), c.found) << c.pattern;
}

// Each pattern and text stands here twice, with its flag off and on, so that the flag alone
// explains the change. The last pair uses U+2028 to show that the dot stops at Unicode separators
// too, not just at a line feed.
INSTANTIATE_TEST_SUITE_P(Cases, RegexOptionsTest,
                         ::testing::Values(OptionCase{"abc", {}, "xABC", false},
                                           OptionCase{"abc", {true, false, false}, "xABC", true},
                                           OptionCase{strasse, {}, "STRASSE", false},
                                           // Case-insensitive literals fold fully: "ß" matches "SS".
                                           OptionCase{strasse, {true, false, false}, "STRASSE", true},
                                           OptionCase{"^b$", {}, "a\nb\nc", false},
                                           OptionCase{"^b$", {false, true, false}, "a\nb\nc", true},
                                           OptionCase{"a.b", {}, "a\nb", false},
                                           OptionCase{"a.b", {false, false, true}, "a\nb", true},
                                           OptionCase{"a.b",
                                                      {},
                                                      "a\xE2\x80\xA8"
                                                      "b",
                                                      false},
                                           OptionCase{"a.b",
                                                      {false, false, true},
                                                      "a\xE2\x80\xA8"
                                                      "b",
                                                      true}));

TEST(Regex, ReportsRangesInUTF16UnitsWithGroups) {
    // The emoji takes units 0 and 1 and the space unit 2, so the first word starts at 3. Its é is
    // two bytes but one unit, which puts "@" at 7 and "host" at 8; the whole match is 4 + 1 + 4 =
    // 9 units long.
    auto match = compile("(\\w+)@(x)?(\\w+)").firstMatch("\xF0\x9F\x98\x80 caf\xC3\xA9@host");
    ASSERT_TRUE(match);
    // Entry 0 is the whole match and the three groups follow. The optional group that took no part
    // keeps its slot as an empty value, so later groups keep their numbers.
    ASSERT_EQ(match->ranges.size(), 4u);
    EXPECT_EQ(match->range(), (TextRange{3, 9}));
    EXPECT_EQ(match->text(), "caf\xC3\xA9@host");
    EXPECT_EQ(match->ranges[1], (TextRange{3, 4}));
    EXPECT_EQ(match->texts[1], "caf\xC3\xA9");
    EXPECT_FALSE(match->ranges[2].has_value());
    EXPECT_FALSE(match->texts[2].has_value());
    EXPECT_EQ(match->ranges[3], (TextRange{8, 4}));
    // "." takes a whole supplementary character, two units.
    auto emoji = compile(".").firstMatch("\xF0\x9F\x98\x80");
    ASSERT_TRUE(emoji);
    EXPECT_EQ(emoji->range(), (TextRange{0, 2}));
}

TEST(Regex, ReadsMalformedTextAsRepaired) {
    // Each of the two bad bytes is read as one U+FFFD, one unit long, which puts the "a" at unit
    // 2.
    auto match = compile("a").firstMatch("\xFF\xFE"
                                         "a");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->range(), (TextRange{2, 1}));
    // The encoded surrogate becomes three replacement characters; the search reports the first of
    // them, at unit 1.
    auto replacement = compile("\\x{FFFD}").firstMatch("x\xED\xA0\x80");
    ASSERT_TRUE(replacement);
    EXPECT_EQ(replacement->range(), (TextRange{1, 1}));
}

struct RangeCase {
    std::string pattern;
    TextRange range;
    // Counted from the start of the whole text, not of the searched range: a search in {1, 5}
    // reports {3, 3}.
    std::optional<TextRange> match;
};

class RegexRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RegexRange, SearchesOnlyInsideTheRange) {
    const std::u16string text = u"abcabc";
    const auto& c = GetParam();
    auto found = compile(c.pattern).firstMatch(text, c.range);
    ASSERT_EQ(found.has_value(), c.match.has_value()) << c.pattern;
    if (found) {
        EXPECT_EQ(found->range(), *c.match);
    }
}

// Ranges are start and length, so {1, 5} covers "bcabc" and holds the second "abc", while {1, 4}
// covers "bcab" and cuts off its last letter.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegexRange,
    ::testing::Values(RangeCase{"abc", {1, 5}, TextRange{3, 3}}, RangeCase{"abc", {1, 4}, std::nullopt},
                      // Anchors match at the ends of the range.
                      RangeCase{"^bc$", {1, 2}, TextRange{1, 2}},
                      // Look-ahead does not see past the range.
                      RangeCase{"a(?=b)", {0, 1}, std::nullopt}, RangeCase{"a(?=b)", {0, 2}, TextRange{0, 1}},
                      // A range beyond the text is clipped to it.
                      RangeCase{"c", {5, 100}, TextRange{5, 1}}, RangeCase{"c", {100, 3}, std::nullopt}));

TEST(Regex, FindsEveryMatchIncludingEmptyOnes) {
    std::vector<TextRange> ranges;
    for (const auto& match : compile("a*").matches("baa"))
        ranges.push_back(match.range());
    // At 0 the "b" allows just an empty match, then "aa" is taken, then the end of the text gives
    // another empty one. After an empty match the search has to step forward, or it would stay at
    // 0.
    EXPECT_EQ(ranges, (std::vector<TextRange>{{0, 0}, {1, 2}, {3, 0}}));
    EXPECT_TRUE(compile("z").matches("abc").empty());
    // Many matches in a long text.
    std::string longText(200'000, 'x');
    EXPECT_EQ(compile("x").matches(longText).size(), longText.size());
}

TEST(Regex, MatchesWholeTextOnly) {
    auto digits = compile("\\d+");
    EXPECT_TRUE(digits.matchesWhole("123"));
    EXPECT_TRUE(digits.matchesWhole("\xD9\xA1\xD9\xA2")); // Arabic-Indic digits are \d in ICU
    EXPECT_FALSE(digits.matchesWhole("123a"));
    EXPECT_FALSE(digits.matchesWhole(""));
    // An ordinary search would settle for "a". Matching the whole text has to go back and try the
    // second alternative.
    EXPECT_TRUE(compile("a|ab").matchesWhole("ab"));
}

struct ReplaceCase {
    std::string pattern, text, replacement;
    std::optional<std::string> result; // none: the template is rejected
};

class RegexReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(RegexReplace, FillsTheTemplate) {
    const auto& c = GetParam();
    auto replaced = compile(c.pattern).replacingAll(c.text, c.replacement);
    ASSERT_EQ(replaced.has_value(), c.result.has_value()) << c.replacement;
    if (replaced) {
        EXPECT_EQ(*replaced, *c.result);
    } else {
        EXPECT_FALSE(replaced.error().description.empty());
    }
}

// In the escaped case "\$1=" stays literal, then $1 and $0 each add "a", giving "$1=aa". "b*"
// matches empty at 0, 1 and 2 of "ac", hence three dashes. "$2" names a group the pattern does not
// have, which is an error and not empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegexReplace,
    ::testing::Values(ReplaceCase{"(\\w+)@(\\w+)", "me@host, you@there", "$2 at $1",
                                  "host at me, there at you"},
                      ReplaceCase{"o", "foo", "0", "f00"}, ReplaceCase{"x", "abc", "y", "abc"},
                      ReplaceCase{"(a)", "a", "\\$1=$1$0", "$1=aa"}, ReplaceCase{"b*", "ac", "-", "-a-c-"},
                      ReplaceCase{"\xC3\xA9", "caf\xC3\xA9 \xC3\xA9t\xC3\xA9", "e", "cafe ete"},
                      ReplaceCase{"(a)", "a", "$2", std::nullopt}));

TEST(Regex, TimeLimitedSearchReportsATimeOut) {
    // Nested quantifiers backtrack exponentially on a near miss.
    auto catastrophic = compile("(a+)+$");
    // A run of 40 letters can be divided among the repeats in 2^39 ways, and the final "b" makes $
    // fail for each of them.
    std::string nearMiss(40, 'a');
    nearMiss += "b";
    auto outcome = catastrophic.firstMatchWithTimeLimit(nearMiss, 5);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_TRUE(outcome.error().timedOut);

    auto quick = compile("b+");
    auto found = quick.firstMatchWithTimeLimit("aabbb", 50);
    ASSERT_TRUE(found.has_value());
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ((*found)->range(), (TextRange{2, 3}));
    // Finishing without a match is a success that holds an empty value, not an error.
    auto missing = quick.firstMatchWithTimeLimit("aaa", 50);
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(missing->has_value());
}

TEST(Regex, SearchAsksWhetherToGoOn) {
    // Backtracking at one start position, and a long scan over positions without a match: both
    // ask, and the first refusal ends the search as timed out.
    struct Case {
        const char* pattern;
        std::u16string text;
    };
    const Case cases[] = {
        {"(a+)+$", std::u16string(40, u'a') + u"b"},
        {"zz", std::u16string(20000, u'x')},
    };
    for (const Case& c : cases) {
        int questions = 0;
        // The callback agrees twice and refuses the third time. A count of exactly 3 shows that
        // nothing is asked after the refusal.
        auto outcome = compile(c.pattern).firstMatchWhile(c.text, TextRange{0, c.text.size()},
                                                          [&] { return ++questions < 3; });
        ASSERT_FALSE(outcome.has_value()) << c.pattern;
        EXPECT_TRUE(outcome.error().timedOut);
        EXPECT_EQ(questions, 3);
    }

    // Allowed to go on: the first match inside the range, with its groups; none beyond the range.
    std::u16string text = u"key=1 name=22";
    // The range starts at the "y" of "key", so the match is "y=1" and not "key=1".
    auto found = compile("(\\w+)=(\\d+)(x)?").firstMatchWhile(text, TextRange{2, 11}, [] { return true; });
    ASSERT_TRUE(found.has_value());
    ASSERT_TRUE(found->has_value());
    EXPECT_EQ((*found)->texts, (std::vector<std::optional<std::string>>{"y=1", "y", "1", std::nullopt}));
    // Units 0 to 11 end between the two digits of "22", so just one of them is in reach.
    auto outside = compile("22").firstMatchWhile(text, TextRange{0, 12}, [] { return true; });
    ASSERT_TRUE(outside.has_value());
    EXPECT_FALSE(outside->has_value());
}

TEST(Regex, OneCompiledPatternServesManyThreads) {
    auto shared = compile("(\\d+)-(\\d+)");
    std::vector<std::thread> threads;
    std::vector<int> correct(8, 0);
    for (int t = 0; t < 8; ++t) {
        // The expression is shared by reference without a lock, so searching must not change state
        // in it. The thread number is captured by value because the loop goes on changing it. Each
        // thread writes its own int in the vector, which is no data race.
        threads.emplace_back([&, t] {
            std::string text = "id " + std::to_string(t) + "-" + std::to_string(t * 7);
            for (int i = 0; i < 200; ++i) {
                auto match = shared.firstMatch(text);
                if (match && match->texts[2] == std::to_string(t * 7)) ++correct[static_cast<std::size_t>(t)];
            }
        });
    }
    // The threads must end before the counts are read and before the locals they refer to are
    // destroyed.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(correct, std::vector<int>(8, 200));
}

} // namespace

} // namespace velmo
