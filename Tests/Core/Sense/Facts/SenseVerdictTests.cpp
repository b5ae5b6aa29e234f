#include "Base/JSON.h"
#include "Sense/Facts/SenseVerdict.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmo {
namespace {

SenseVerdict sample() {
    SenseVerdict verdict;
    verdict.chunk = "010-1234\n5678";
    verdict.range = {3, 13};
    verdict.coverage = 0.12345;
    verdict.hypotheses = {
        {"phone",
         "전화번호",
         4.999,
         true,
         {{"phone", "p.g", "모양 3-4-4", 5.125}, {"phone", "p.l", "짧음", -0.125}}},
        {"account", "계좌번호", -1.26, false, {{"account", "a.x", "", -1.26}}},
    };
    return verdict;
}

TEST(SenseVerdict, SignedTexts) {
    const std::vector<std::pair<double, std::string>> cases = {
        {-0.04, "+0.0"}, {-0.06, "\u22120.1"}, {0, "+0.0"},     {3.5, "+3.5"},
        {1.26, "+1.3"},  {-2, "\u22122.0"},    {-0.05, "+0.1"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(SenseVerdict::signedText(value), text) << value;
}

TEST(SenseVerdict, LookupsAndJSON) {
    const SenseVerdict verdict = sample();
    ASSERT_TRUE(verdict.certain());
    EXPECT_EQ(verdict.certain()->id, "phone");
    EXPECT_TRUE(verdict.score("account"));
    EXPECT_FALSE(verdict.score("Account"));

    EXPECT_EQ(
        JSON::write(verdict.json(false), {.sortedKeys = true}),
        R"({"certain":"phone","coverage":0.123,"list":[{"certain":true,"evidence":[{"delta":5.13,"rule":"p.g"},)"
        R"({"delta":-0.13,"rule":"p.l"}],"id":"phone","name":"전화번호","score":5},{"certain":false,"evidence":)"
        R"([{"delta":-1.26,"rule":"a.x"}],"id":"account","name":"계좌번호","score":-1.26}]})");
    const JSONValue withText = verdict.json(true);
    EXPECT_EQ(*withText.member("chunk")->stringPayload(), verdict.chunk);
    const JSONValue& empty = (*withText.member("list")->arrayPayload())[1];
    EXPECT_EQ(*(*empty.member("evidence")->arrayPayload())[0].member("text")->stringPayload(), "");

    SenseVerdict unsure = verdict;
    unsure.hypotheses[0].certain = false;
    EXPECT_FALSE(unsure.certain());
    EXPECT_TRUE(unsure.json(false).member("certain")->isNull());
}

TEST(SenseVerdict, DebugLines) {
    EXPECT_EQ(sample().debugLines(), (std::vector<std::string>{
                                         "   ⚖️ 가설  \"010-1234⏎5678\"  — 글의 12%",
                                         "   ● 전화번호  +5.0  (확실)",
                                         "      + 모양 3-4-4 (+5.1)",
                                         "      \u2212 짧음 (\u22120.1)",
                                         "   ○ 계좌번호  \u22121.3",
                                         "      \u2212  (\u22121.3)",
                                     }));
    SenseVerdict longer;
    longer.chunk = std::string(41, '1');
    longer.coverage = 0.29;
    EXPECT_EQ(longer.debugLines(),
              std::vector<std::string>{"   ⚖️ 가설  \"" + std::string(40, '1') + "…\"  — 글의 29%"});
    longer.chunk.pop_back();
    longer.coverage = 1;
    EXPECT_EQ(longer.debugLines()[0], "   ⚖️ 가설  \"" + std::string(40, '1') + "\"  — 글의 100%");

    SenseVerdict seven;
    for (int i = 0; i < 7; ++i)
        seven.hypotheses.push_back({"h" + std::to_string(i), "H", 1, false, {{"h", "r", "t", 1}}});
    EXPECT_EQ(seven.debugLines().size(), 1u + 5 * 2);
}

} // namespace
} // namespace velmo
