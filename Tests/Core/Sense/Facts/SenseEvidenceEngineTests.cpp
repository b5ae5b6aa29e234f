/*
 * Tests the engine from loading to verdict: rule weights learned from hits and misses, JSON
 * resources read from a temporary folder, merging and applying rules, the pattern cache, the
 * shared instance, splitting text into chunks, and scoring. Small builders supply rules,
 * hypotheses and a Korean table, so the scoring tests depend on no files. Most scoring goes
 * through one check that hits on a known phone number, which leaves the rule weights as the thing
 * that varies. Ranges are in UTF-16 units throughout.
 */
#include "Base/Files.h"
#include "Base/Text.h"
#include "Sense/Facts/SenseEvidenceEngine.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace velmo {
namespace {

// Builds an enabled default rule without words or pattern. The default description is the bare
// placeholder, so the item text is then the check's detail.
SenseRule rule(std::string id, std::string hypothesis, std::string check, double weight,
               std::string description = "{}") {
    SenseRule made = SenseRule::data(std::move(id), std::move(hypothesis), std::move(check),
                                     std::move(description), weight, {}, std::nullopt, true, "default");
    return made;
}

// The order matters: hypotheses with equal scores are reported in this order. The false on idnum
// bars it from ever being the certain answer, however high its score; leaving the flag out permits
// certainty.
std::vector<SenseHypothesisInfo> hypotheses() {
    return {{"phone", "전화번호", std::nullopt},
            {"account", "계좌번호", std::nullopt},
            {"idnum", "식별 번호", false},
            {"date", "날짜", std::nullopt}};
}

// A table with two prefix-based phone entries. Lengths include the trunk 0, so 010-1234-5678
// counts 11 digits and 02-123-4567 counts 9.
SenseLocaleData korea() {
    SenseLocaleData table;
    table.region = "KR";
    table.name = "한국";
    table.callingCode = "82";
    table.trunk = "0";
    table.phone = {{"mobile", "휴대전화", std::vector<std::string>{"010", "01"}, std::nullopt, {11}},
                   {"seoul", "서울", std::vector<std::string>{"02"}, std::nullopt, {9, 10}}};
    return table;
}

// Covers the arithmetic by which user feedback changes a rule's weight, and the state of a newly
// made rule.
TEST(SenseRuleLearning, FactorWeightAndDecay) {
    const double inf = std::numeric_limits<double>::infinity();
    // Hits raise the factor and misses lower it, within 0.5 and 1.5: 10 hits give 4/3, 30 reach
    // the ceiling, and 20 misses already reach the floor. Negative and NaN counts act as 0.
    // Infinite counts must not leak NaN: infinity on both sides gives 1.
    const std::vector<std::tuple<double, double, double>> factors = {
        {0, 0, 1},     {10, 0, 4.0 / 3}, {30, 0, 1.5},         {0, 20, 0.5},
        {0, 30, 0.5},  {-5, 0, 1},       {std::nan(""), 0, 1}, {inf, 0, 1.5},
        {0, inf, 0.5}, {inf, inf, 1},    {inf, 1e300, 1.5},
    };
    for (const auto& [hits, misses, factor] : factors)
        EXPECT_DOUBLE_EQ(SenseRule::factor(hits, misses), factor) << hits << " " << misses;
    // The factor multiplies the base and keeps its sign: -2 times 1.5 is -3, so hits make a rule
    // that speaks against a hypothesis speak against it more strongly.
    EXPECT_DOUBLE_EQ(SenseRule::learnedWeight(-2, 30, 0), -3);
    // Counts halve every 30 days, so 8 becomes 4 and then 2 after 60. A negative or NaN age leaves
    // the count alone, and a negative count becomes 0.
    const std::vector<std::tuple<double, double, double>> decays = {
        {8, 30, 4}, {8, 60, 2}, {8, 0, 8}, {8, -5, 8}, {-1, 10, 0}, {0, 10, 0}, {8, std::nan(""), 8},
    };
    for (const auto& [count, days, decayed] : decays)
        EXPECT_DOUBLE_EQ(SenseRule::decayed(count, days), decayed) << count << " " << days;

    // The arguments carry no kind; it is derived from the check name. Weight and base weight both
    // start from the one number passed.
    const SenseRule cue =
        SenseRule::data("u.1", "phone", "cue", "d", 2, {"tel"}, std::nullopt, false, "user");
    EXPECT_EQ(cue.kind, SenseRuleKind::cue);
    EXPECT_EQ(cue.baseWeight, 2);
    EXPECT_EQ(cue.weight, 2);
    EXPECT_FALSE(cue.enabled);
    // The name is compared with case, so "Cue" is not a cue and falls back to the format kind, as
    // chunkPattern does below.
    EXPECT_EQ(SenseRule::data("u", "p", "Cue", "d", 1, {}, std::nullopt, true, "user").kind,
              SenseRuleKind::format);
    EXPECT_EQ(SenseRule::data("u", "p", "chunkPattern", "d", 1, {}, "x", true, "user").kind,
              SenseRuleKind::format);
}

// GoogleTest makes a new fixture object for each test, so each one starts with its own folder and
// sees no files from another.
class SenseResourceFiles : public ::testing::Test {
protected:
    TemporaryFolder folder;
    // A fatal assertion requires a void function and leaves just this helper, so after a failed
    // write the calling test carries on. Writing to an existing name replaces the file, which the
    // loop over broken texts relies on.
    void write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(Files::writeAtomically(folder.path() / name, text).has_value());
    }
};

// Separates two outcomes: a value of the wrong type rejects the whole file, while a rule with an
// unknown kind is dropped and its neighbours stay.
TEST_F(SenseResourceFiles, RuleFileLoadsWholeOrNotAtAll) {
    // Rule b differs from a valid one by the capital in "Format". Rule c mixes a null flag, a
    // pattern its check does not use and an unknown key. Rule d names a check that does not exist,
    // and still loads.
    write("sense-rules.json",
          R"({"hypotheses":[{"id":"phone","ko":"전화"},{"id":"x","ko":"X","certain":false}],
        "rules":[{"id":"a","hypothesis":"phone","kind":"format","check":"phoneGroups","description":"d","weight":2},
                 {"id":"b","hypothesis":"phone","kind":"Format","check":"phoneGroups","description":"d","weight":1},
                 {"id":"c","hypothesis":"*","kind":"cue","check":"cue","description":"d","weight":1.5,
                  "enabled":null,"words":["tel"],"pattern":"ignored","extra":1},
                 {"id":"d","hypothesis":"phone","kind":"exclude","check":"nope","description":"d","weight":-1,
                  "enabled":false}]})");
    auto loaded = SenseEvidenceEngine::loadResources(folder.path());
    EXPECT_EQ(loaded.hypotheses,
              (std::vector<SenseHypothesisInfo>{{"phone", "전화", std::nullopt}, {"x", "X", false}}));
    // Four rules went in and b was dropped, so the indexes below stand for a, c and d.
    ASSERT_EQ(loaded.rules.size(), 3u);
    EXPECT_EQ(loaded.rules[0].weight, 2);
    // The file holds one weight, which fills both the current and the base value.
    EXPECT_EQ(loaded.rules[0].baseWeight, 2);
    EXPECT_EQ(loaded.rules[0].source, "default");
    // A null flag counts as absent, and an absent flag means enabled.
    EXPECT_TRUE(loaded.rules[1].enabled);
    EXPECT_EQ(loaded.rules[1].words, std::vector<std::string>{"tel"});
    // The text had a pattern, but a cue rule does not keep one.
    EXPECT_FALSE(loaded.rules[1].pattern);
    EXPECT_FALSE(loaded.rules[2].enabled);
    EXPECT_TRUE(loaded.locales.empty());

    // One defect each: no hypotheses list, a weight given as text, a numeric id, a flag given as
    // text, and input that is not JSON. Each must leave both lists empty, even where the other
    // list was well formed.
    const std::vector<std::string> broken = {
        R"({"rules":[]})",
        R"({"hypotheses":[],"rules":[{"id":"a","hypothesis":"p","kind":"cue","check":"cue","description":"d","weight":"2"}]})",
        R"({"hypotheses":[{"id":1,"ko":"x"}],"rules":[]})",
        R"({"hypotheses":[],"rules":[{"id":"a","hypothesis":"p","kind":"cue","check":"cue","description":"d","weight":2,"enabled":"yes"}]})",
        "not json",
    };
    for (const std::string& text : broken) {
        write("sense-rules.json", text);
        auto failed = SenseEvidenceEngine::loadResources(folder.path());
        EXPECT_TRUE(failed.rules.empty()) << text;
        EXPECT_TRUE(failed.hypotheses.empty()) << text;
    }
    // After the failures a good file loads again in the same folder. An empty rules list is valid,
    // unlike a missing hypotheses list.
    write("sense-rules.json", R"({"hypotheses":[{"id":"p","ko":"P"}],"rules":[]})");
    EXPECT_EQ(SenseEvidenceEngine::loadResources(folder.path()).hypotheses.size(), 1u);
}

// Locale files are found by name and read one by one. A bad one is left out without affecting the
// rest, unlike a defect inside the rule file.
TEST_F(SenseResourceFiles, LocaleFilesLoadInNameOrderAndFailAlone) {
    write("sense-locale-US.json", R"({"region":"US","name":"미국","callingCode":"1"})");
    // The region comes from the content, not from the file name: this DE file declares "kr", in
    // lower case to test the lookup further down.
    write("sense-locale-DE.json", R"({"region":"kr","name":"둘째","callingCode":"82","trunk":"0",
        "phone":[{"id":"m","label":"L","lengths":[11]}],
        "account":[{"id":"a","bank":"B","groups":[3,2,6]}],
        "postal":[{"id":"z","label":"Z","pattern":"^\\d{5}$"}],
        "intl":[{"cc":"81","label":"일본","lengths":[10]}]})");
    // Nothing stands between the hyphen and the extension, yet the file counts. Its dot sorts
    // before any letter, so it loads first.
    write("sense-locale-.json", R"({"region":"XX","name":"빈","callingCode":"999"})");
    // The calling code must be a string; a number makes this file fail. The next one fails because
    // a group size of 1.5 is not an integer.
    write("sense-locale-BAD.json", R"({"region":"BD","name":"x","callingCode":880})");
    write(
        "sense-locale-BAE.json",
        R"({"region":"BE","name":"x","callingCode":"32","account":[{"id":"a","bank":"b","groups":[1.5]}]})");
    // Neither this name, with its capital S, nor the next, without the second hyphen, fits the
    // expected prefix, so code 7 must not appear among the known codes.
    write("Sense-locale-ZZ.json", R"({"region":"ZZ","name":"z","callingCode":"7"})");
    write("sense-localeYY.json", R"({"region":"YY","name":"y","callingCode":"7"})");
    write("sense-rules.json", R"({"hypotheses":[],"rules":[]})");

    const auto loaded = SenseEvidenceEngine::loadResources(folder.path());
    // Two of the seven locale-like files fail to parse and two have names that do not fit, which
    // leaves three in file name order.
    ASSERT_EQ(loaded.locales.size(), 3u);
    EXPECT_EQ(loaded.locales[0].region, "XX");
    EXPECT_EQ(loaded.locales[1].region, "kr");
    EXPECT_EQ(loaded.locales[2].region, "US");
    const SenseLocaleData& second = loaded.locales[1];
    EXPECT_EQ(second.trunk, "0");
    // A missing optional field stays unset instead of turning into an empty value, while a missing
    // list becomes an empty one, as the US table shows.
    EXPECT_FALSE(second.phone[0].prefixes);
    EXPECT_FALSE(second.account[0].factor);
    EXPECT_FALSE(loaded.locales[2].trunk);
    EXPECT_TRUE(loaded.locales[2].phone.empty());

    const SenseEvidenceEngine engine({}, {}, loaded.locales);
    // The lookup ignores case in both directions. Comparing addresses shows that it returns the
    // engine's own table and not a copy.
    EXPECT_EQ(engine.locale("KR"), &engine.localeTables()[1]);
    EXPECT_EQ(engine.locale("us"), &engine.localeTables()[2]);
    // The set joins each table's own code with the codes in its foreign list: 999, 82 and 1 from
    // the tables, 81 from the list.
    EXPECT_EQ(engine.knownCallingCodes(), (std::set<std::string>{"1", "81", "82", "999"}));
    EXPECT_EQ(engine.intlEntry("81")->label, "일본");
    EXPECT_TRUE(SenseEvidenceEngine({}, {}, {}).knownCallingCodes().empty());
}

// The return value is the number of rules taken, so each refusal shows up as a 0.
TEST(SenseEvidenceEngine, MergeTakesOnlyUsableNewRules) {
    SenseEvidenceEngine engine({rule("present", "phone", "phoneGroups", 1)}, hypotheses(), {});
    auto cue = [](std::string id, std::vector<std::string> words, std::string hypothesis = "phone") {
        return SenseRule::data(std::move(id), std::move(hypothesis), "cue", "d", 1, std::move(words),
                               std::nullopt, true, "user");
    };
    auto pattern = [](std::string id, std::optional<std::string> text) {
        return SenseRule::data(std::move(id), "account", "chunkPattern", "d", 1, {}, std::move(text), true,
                               "user");
    };
    EXPECT_EQ(engine.merge({}), 0u);
    EXPECT_EQ(engine.merge({cue("present", {"tel"})}), 0u);
    // Ids must also be unique within one batch. The first of the two wins, which the words of the
    // last stored rule confirm.
    EXPECT_EQ(engine.merge({cue("twice", {"a"}), cue("twice", {"b"})}), 1u);
    EXPECT_EQ(engine.rules().back().words, std::vector<std::string>{"a"});
    // One reason each: a cue without words, a pattern that is missing, empty, 121 characters long
    // or does not compile, a check that is neither cue nor chunkPattern, and a hypothesis the
    // engine does not know.
    const std::vector<SenseRule> refused = {
        cue("empty", {}),
        pattern("none", std::nullopt),
        pattern("blank", ""),
        pattern("long", std::string(121, 'a')),
        pattern("bad", "(("),
        SenseRule::data("other", "phone", "phoneTable", "d", 1, {}, std::nullopt, true, "user"),
        cue("unknown", {"a"}, "nobody"),
    };
    // Merged one at a time, so a failure names the candidate that slipped through.
    for (const SenseRule& candidate : refused)
        EXPECT_EQ(engine.merge({candidate}), 0u) << candidate.id;
    // 120 characters is the longest pattern accepted. The wildcard is allowed although it is not
    // in the hypothesis list.
    EXPECT_EQ(engine.merge({pattern("exact", std::string(120, 'a')), cue("wild", {"a"}, "*")}), 2u);
    // The rules are present, twice, exact and wild.
    EXPECT_EQ(engine.rules().size(), 4u);
    EXPECT_TRUE(SenseEvidenceEngine({}, hypotheses(), {}).wouldAccept(cue("x", {"a"})));
    EXPECT_FALSE(SenseEvidenceEngine({}, hypotheses(), {}).wouldAccept(pattern("y", "((")));
}

TEST(SenseEvidenceEngine, ApplySetsLearnedStateOnly) {
    SenseEvidenceEngine engine({rule("a", "phone", "phoneGroups", 2), rule("b", "phone", "phoneGroups", 3)},
                               hypotheses(), {});
    engine.apply({});
    // The values are weight, enabled, hits and misses. An id with no matching rule is ignored and
    // does not create one.
    engine.apply({{"a", {3, false, 4, 1}}, {"ghost", {9, true, 0, 0}}});
    const std::vector<SenseRule> rules = engine.rules();
    EXPECT_EQ(rules[0].weight, 3);
    // The base weight stays at 2, so later learning can start again from the original value.
    EXPECT_EQ(rules[0].baseWeight, 2);
    EXPECT_FALSE(rules[0].enabled);
    EXPECT_EQ(rules[0].hits, 4);
    EXPECT_EQ(rules[0].misses, 1);
    EXPECT_EQ(rules[1].weight, 3);
    EXPECT_TRUE(rules[1].enabled);
}

TEST(SenseEvidenceEngine, PatternsAreCachedByText) {
    const SenseEvidenceEngine engine({}, {}, {});
    EXPECT_FALSE(engine.regex(""));
    EXPECT_FALSE(engine.regex("(("));
    // Asking twice matters: the first failure may be remembered, and the repeat must still report
    // no pattern.
    EXPECT_FALSE(engine.regex("(("));
    // Fatal on failure, because the next line dereferences the result.
    ASSERT_TRUE(engine.regex("\\d+"));
    EXPECT_EQ(engine.regex("\\d+")->pattern(), "\\d+");
    EXPECT_TRUE(engine.regex(std::string(120, 'a')));
    // The same limit of 120 characters applies here as when rules are merged.
    EXPECT_FALSE(engine.regex(std::string(121, 'a')));
}

TEST(SenseEvidenceEngine, SharedEngineIsMadeOnce) {
    // Sized before the threads start, so the vector never reallocates while they write. Each
    // thread writes its own element, and no lock is needed.
    std::vector<const SenseEvidenceEngine*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = SenseEvidenceEngine::shared().get(); });
    // All threads must have ended before the results are read; joining also makes their writes
    // visible here.
    for (std::thread& thread : threads)
        thread.join();
    for (const SenseEvidenceEngine* engine : seen)
        EXPECT_EQ(engine, seen.front());
}

// Chunk ranges count UTF-16 units, so the slice is taken from the UTF-16 text and converted back.
// Cutting the UTF-8 string with these numbers would go wrong after the first Hangul syllable.
std::vector<std::string> chunkTexts(const std::string& text) {
    const std::u16string units = Text::toUTF16(text);
    std::vector<std::string> texts;
    for (const TextRange& range : SenseEvidenceEngine::chunkRanges(units))
        texts.push_back(Text::fromUTF16(std::u16string_view(units).substr(range.location, range.length)));
    return texts;
}

TEST(SenseEvidenceEngine, Chunks) {
    using Texts = std::vector<std::string>;
    // Spaces and tabs may lie inside a chunk, but a line break or a comma with a space ends it.
    // Two digits are too few and three are enough, even when spread out as in "1 + 2 = 3".
    // Trailing operators and full stops are cut off. Digits that run into letters are refused,
    // except in the form 1Z plus 16 letters or digits.
    const std::vector<std::pair<std::string, Texts>> cases = {
        {"", {}},
        {"no digits", {}},
        {"010-1234-5678 / 02-123-4567", {"010-1234-5678", "02-123-4567"}},
        {"1 + 2 = 3", {"1 + 2 = 3"}},
        {"2 + 3 + 4 = ", {"2 + 3 + 4"}},
        {"42", {}},
        {"421", {"421"}},
        {"1ZABCDEFGHIJKLMNOP", {"1ZABCDEFGHIJKLMNOP"}},
        {"call 010-1234-5678.", {"010-1234-5678"}},
        {"123\n456", {"123", "456"}},
        {"123 \t456", {"123 \t456"}},
        {"123, 456", {"123", "456"}},
        {"2024년 5월 17일", {"2024년 5월 17일"}},
        {"123abc", {}},
        {"tel: +82 10-1234-5678", {"+82 10-1234-5678"}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(chunkTexts(text), expected) << text;

    // Ten lines with one number each yield six chunks, so a text gives at most the first six.
    std::string ten;
    for (int i = 0; i < 10; ++i)
        ten += std::to_string(100 + i) + "\n";
    EXPECT_EQ(chunkTexts(ten), (Texts{"100", "101", "102", "103", "104", "105"}));
    // A mebibyte of digits must come back as one chunk, neither split nor lost.
    EXPECT_EQ(chunkTexts(std::string(1024 * 1024, '9')).size(), 1u);
}

TEST(SenseEvidenceEngine, JudgesTheExampleWithOneRule) {
    SenseEvidenceEngine engine({rule("p.g", "phone", "phoneGroups", 5, "모양 {}")}, hypotheses(), {korea()});
    // In UTF-16 units the first number covers 3 to 15 and the second starts at 19. The text has 2
    // + 13 + 1 + 11 = 27 characters that are not white space, which is the total passed below.
    const std::string text = "전화 010-1234-5678 / 02-123-4567";
    const std::vector<SenseVerdict> verdicts = engine.judge(text, {}, {}, {}, 27, "KR");
    ASSERT_EQ(verdicts.size(), 2u);
    EXPECT_EQ(verdicts[0].range, (TextRange{3, 13}));
    ASSERT_TRUE(verdicts[0].certain());
    // The rule's weight of 5 is the whole score, and it is just enough to be certain.
    EXPECT_EQ(verdicts[0].certain()->score, 5);
    EXPECT_EQ(verdicts[0].hypotheses[0].items[0].text, "모양 3-4-4");
    const JSONValue json = verdicts[0].json(false);
    // 13 of 27 is 0.48148, written with three decimals.
    EXPECT_EQ(*json.member("coverage")->numberPayload(), 0.481);
    // With false as the argument the JSON leaves out the chunk's own text.
    EXPECT_FALSE(json.member("chunk"));
    EXPECT_EQ(verdicts[1].range, (TextRange{19, 11}));
    EXPECT_EQ(verdicts[1].hypotheses[0].items[0].text, "모양 2-3-4");

    // Blocked ranges: one unit of overlap skips, touching does not.
    EXPECT_EQ(engine.judge(text, {{15, 1}}, {}, {}, 27, "KR").size(), 1u);
    // This range fills units 16 to 18 exactly, touching the end of one chunk and the start of the
    // next.
    EXPECT_EQ(engine.judge(text, {{16, 3}}, {}, {}, 27, "KR").size(), 2u);
    // A total of 0 must give a coverage of 0 and not a division by zero.
    EXPECT_EQ(engine.judge(text, {}, {}, {}, 0, "KR")[0].coverage, 0);

    // No enabled rule, no verdict.
    engine.apply({{"p.g", {5, false, 0, 0}}});
    EXPECT_TRUE(engine.judge(text, {}, {}, {}, 27, "KR").empty());
}

// An engine whose rules answer with fixed weights through checks that hit on "010-1234-5678".
std::vector<SenseVerdict> judgeWithWeights(std::vector<std::pair<std::string, double>> weights,
                                           std::vector<SenseRule> extra = {}) {
    // The spaces around each description are there on purpose, so that the trimming of item texts
    // can be tested.
    std::vector<SenseRule> rules;
    int index = 0;
    for (const auto& [hypothesis, weight] : weights)
        rules.push_back(rule("r" + std::to_string(index++), hypothesis, "phoneGroups", weight, " 근거 {} "));
    // Extra rules go after the numbered ones, so the caller decides their order at the end of the
    // list.
    rules.insert(rules.end(), extra.begin(), extra.end());
    const SenseEvidenceEngine engine(rules, hypotheses(), {korea()});
    return engine.judge("010-1234-5678", {}, {}, {}, 13, "KR");
}

// A hypothesis is certain when it scores at least 5, leads the next one by enough, and its entry
// does not forbid it.
TEST(SenseEvidenceEngine, CertaintyAndOrder) {
    struct Case {
        std::vector<std::pair<std::string, double>> weights;
        std::optional<std::string> certain;
        std::vector<std::string> order;
    };
    // A lead of 2 is enough (5 against 3) and 1.5 is not (5 against 3.5); 4.99 alone falls short.
    // The three-way tie is listed in hypothesis order, not rule order. A lone negative score, a
    // zero score and an unknown hypothesis leave nothing to report.
    const std::vector<Case> cases = {
        {{{"phone", 5}, {"account", 3}}, "phone", {"phone", "account"}},
        {{{"phone", 5}, {"account", 3.5}}, std::nullopt, {"phone", "account"}},
        {{{"phone", 4.99}}, std::nullopt, {"phone"}},
        {{{"phone", 5}}, "phone", {"phone"}},
        {{{"idnum", 9}}, std::nullopt, {"idnum"}},
        {{{"date", 2}, {"account", 2}, {"phone", 2}}, std::nullopt, {"phone", "account", "date"}},
        {{{"phone", -1}}, std::nullopt, {}},
        {{{"phone", 0}, {"account", 1}}, std::nullopt, {"account"}},
        {{{"ghost", 6}}, std::nullopt, {}},
    };
    for (const Case& testCase : cases) {
        const std::vector<SenseVerdict> verdicts = judgeWithWeights(testCase.weights);
        // Both stay empty when there is no verdict at all, so rows that expect nothing use the
        // same comparison as the others.
        std::vector<std::string> order;
        std::optional<std::string> certain;
        if (!verdicts.empty()) {
            for (const SenseHypothesisScore& score : verdicts[0].hypotheses)
                order.push_back(score.id);
            if (verdicts[0].certain()) certain = verdicts[0].certain()->id;
        }
        EXPECT_EQ(order, testCase.order) << testCase.weights.size();
        EXPECT_EQ(certain, testCase.certain) << testCase.weights.size();
    }
    // The description's placeholder takes the detail, and the text is trimmed.
    EXPECT_EQ(judgeWithWeights({{"phone", 1}})[0].hypotheses[0].items[0].text, "근거 3-4-4");
}

// A wildcard rule supports hypotheses that already have a positive score. It neither creates one
// nor softens one that is negative.
TEST(SenseEvidenceEngine, WildcardRulesAddToPositiveHypothesesOnly) {
    SenseRule wildcard = rule("w", "*", "phoneGroups", 0.5, "함께 {}");
    SenseRule against = rule("n", "account", "phoneGroups", -1);
    const std::vector<SenseVerdict> verdicts = judgeWithWeights({{"phone", 2}}, {against, wildcard});
    ASSERT_EQ(verdicts.size(), 1u);
    const SenseHypothesisScore* phone = verdicts[0].score("phone");
    // Fatal on failure, because the pointer is used right after.
    ASSERT_TRUE(phone);
    EXPECT_EQ(phone->score, 2.5);
    // The item names the hypothesis it was added to instead of the star, and keeps the wildcard
    // rule's id. It comes after the hypothesis's own item.
    EXPECT_EQ(phone->items.back().hypothesis, "phone");
    EXPECT_EQ(phone->items.back().ruleID, "w");
    // Had the wildcard been added here too, the score would be -0.5.
    EXPECT_EQ(verdicts[0].score("account")->score, -1);
    EXPECT_FALSE(verdicts[0].score("*"));
}

} // namespace
} // namespace velmo
