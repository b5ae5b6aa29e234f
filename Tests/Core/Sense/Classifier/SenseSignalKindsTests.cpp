#include "Sense/Classifier/SenseIntentReport.h"
#include "Sense/Classifier/SenseSignalKinds.h"
#include "Support/SenseClassifierTesting.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using namespace SenseTesting;
namespace SIC = SenseIntentClassifier;

TEST(SenseSignalKinds, VocabularyHasItsWeakAndRuleBearingKinds) {
    EXPECT_EQ(SIC::signalKinds().size(), 73u);
    std::size_t weak = 0;
    for (const auto& [kind, row] : SIC::signalKinds())
        weak += row.weak ? 1 : 0;
    EXPECT_EQ(weak, 16u);
    const std::vector<std::string> learnable = SIC::sortedSignalRuleKinds();
    ASSERT_EQ(learnable.size(), 48u);
    EXPECT_EQ((std::vector<std::string>(learnable.begin(), learnable.begin() + 5)),
              (std::vector<std::string>{"address", "amount", "apiKey", "base64", "btcAddress"}));
    EXPECT_EQ((std::vector<std::string>(learnable.end() - 3, learnable.end())),
              (std::vector<std::string>{"url", "uuid", "wifi"}));
    EXPECT_TRUE(SIC::learnableKinds().contains("datePhrase"));
    for (const char* engineKind : {"date", "dateGuess", "phoneGuess", "phone", "card", "rrn"})
        EXPECT_FALSE(SIC::learnableKinds().contains(engineKind)) << engineKind;
}

TEST(SenseSignalKinds, HypothesesLeadToIntentsThroughTheirKinds) {
    struct Case {
        const char* hypothesis;
        std::optional<SenseIntent> intent;
    };
    for (const Case& c : std::vector<Case>{{"idnum", SenseIntent::lookup},
                                           {"bizno", SenseIntent::lookup},
                                           {"card", SenseIntent::protect},
                                           {"phone", SenseIntent::contact},
                                           {"date", SenseIntent::schedule},
                                           {"weather", std::nullopt}})
        EXPECT_EQ(SIC::intent(c.hypothesis), c.intent) << c.hypothesis;
    EXPECT_EQ(SIC::guessKinds().count("card"), 0u);
    EXPECT_TRUE(SIC::isWeakKind("idNumberGuess"));
    EXPECT_FALSE(SIC::isWeakKind("foo"));
    EXPECT_FALSE(SIC::intentOfKind("foo"));
    EXPECT_EQ(signal("url", "", {}, 0).kindName(), "링크");
    EXPECT_EQ(signal("foo", "", {}, 0).kindName(), "foo");
}

// A date verdict that is certain while its phone hypothesis also gathered evidence.
SenseIntentReport dateVerdictReport() {
    SenseVerdict verdict;
    verdict.chunk = "2024-05-17";
    verdict.hypotheses = {hypothesis("date", 6, true, {{"date.ymd", 4}, {"date.zero", 0}, {"date.cue", 2}}),
                          hypothesis("phone", 2, false, {{"phone.len", 3}, {"phone.neg", -1}}),
                          hypothesis("account", 2, false, {{"account.len", 2}})};
    SenseVerdict again = verdict;
    SenseIntentReport report;
    report.verdicts = {verdict, again};
    return report;
}

TEST(SenseIntentReport, RuleIDsFollowTheDecidedOrTheBestHypothesis) {
    const SenseIntentReport report = dateVerdictReport();
    EXPECT_EQ(report.winningRuleIDs(), (std::vector<std::string>{"date.ymd", "date.cue"}));
    EXPECT_EQ(report.winningRuleIDs("schedule"), (std::vector<std::string>{"date.ymd", "date.cue"}));
    EXPECT_TRUE(report.winningRuleIDs("contact").empty());
    EXPECT_EQ(report.supportingRuleIDs("contact"), (std::vector<std::string>{"phone.len"}));
    // Of the hypotheses, only account leads to protect.
    EXPECT_EQ(report.supportingRuleIDs("protect"), (std::vector<std::string>{"account.len"}));
    EXPECT_TRUE(report.supportingRuleIDs("madeUp").empty());
    EXPECT_EQ(SIC::ruleIDs("contact", report), report.supportingRuleIDs("contact"));
    EXPECT_EQ(SIC::decidedRuleIDs("schedule", report), report.winningRuleIDs("schedule"));
}

TEST(SenseIntentReport, SignalRulesComeOncePerLearnableKind) {
    SenseIntentReport report;
    report.signals = {signal("url", "a.com", {0, 5}, 0.4),
                      signal("url", "b.com", {6, 5}, 0.4),
                      signal("domain", "c.com", {12, 5}, 0.4, false),
                      signal("fileRef", "x.md", {18, 4}, 0.2, true),
                      signal("phone", "010", {23, 3}, 0.1),
                      signal("phoneGuess", "123", {27, 3}, 0.1),
                      signal("email", "a@b.c", {31, 5}, 0.2, std::nullopt, 3.0)};
    EXPECT_EQ(report.signalRuleIDs("open"), (std::vector<std::string>{"signal.url", "signal.fileRef"}));
    EXPECT_TRUE(report.signalRuleIDs("contact").empty());
    EXPECT_EQ(report.winningRuleIDs("open"), report.signalRuleIDs("open"));
    EXPECT_TRUE(report.winningRuleIDs().empty());

    report.intents = {{SenseIntent::open, SenseCertainty::certain, 1, ""},
                      {SenseIntent::explain, SenseCertainty::needsMeaning, 0, ""}};
    EXPECT_EQ(report.matches(SenseCertainty::needsMeaning).size(), 1u);
    EXPECT_TRUE(report.matches(SenseCertainty::candidate).empty());
}

} // namespace
} // namespace velmo
