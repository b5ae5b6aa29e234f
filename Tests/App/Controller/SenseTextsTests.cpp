/*
 * Compares what SenseTexts returns with full expected values, calling it directly on input built
 * in each test: a plain struct, an in-memory defaults store or a simulated spell checker. The
 * Korean strings are matched character for character, so a changed space or arrow fails here. No
 * test needs another to have run, and the one that changes the process-wide locale restores it.
 */
#include "Base/Defaults.h"
#include "Platform/Sim/SimSpellChecker.h"
#include "VelmoLogic/Controller/SenseTexts.h"

#include <clocale>
#include <gtest/gtest.h>

namespace velmo {

namespace {

TEST(SenseTextsTest, ClosingLinesOfADecision) {
    SenseTexts::Outcome quiet{.resultText = "조용히", .latencyMs = 42};
    EXPECT_EQ(
        SenseTexts::outcomeLines(quiet, {"① a"}),
        (std::vector<std::string>{"결과: 조용히 → 0.6초 뒤 호출점(•)   (42ms · 조용히)", "① a", "⑨ 결과",
                                  "   ▶ 조용히 → 0.6초 뒤 호출점(•)", "   이유: 조용히 · 42ms"}));

    // Picks take over the headline from the quiet text, and basicBar adds the part after the plus
    // sign. Five lines are the headline, one circle line and three closing ones, as no step lines
    // are passed.
    SenseTexts::Outcome picked{.resultText = "제안",
                               .latencyMs = 7,
                               .picks = {"Translate", "Define"},
                               .basicBar = true,
                               .circleLines = {"circles: 2"}};
    auto lines = SenseTexts::outcomeLines(picked, {});
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(
        lines[0],
        "결과: 반짝이는 작은 바: Translate, Define + 기본 바(잘라내기·검색·복사·붙여넣기)   (7ms · 제안)");
    EXPECT_EQ(lines[1], "circles: 2");

    // A stop at the judge ends the text after the passed lines, without the closing result and
    // reason of the quiet outcome.
    SenseTexts::Outcome stopped{.resultText = "멈춤", .latencyMs = 3, .stoppedAtJudge = true};
    EXPECT_EQ(SenseTexts::outcomeLines(stopped, {"① a"}),
              (std::vector<std::string>{"결과: ▶ 여기서 멈춤 (Kesp에는 묻지 않음)   (3ms · 멈춤)", "① a"}));
    stopped.chatGPTAsked = true;
    EXPECT_EQ(SenseTexts::outcomeLines(stopped, {})[0],
              "결과: ▶ ChatGPT에 물어봄 (답을 기다리지 않음)   (3ms · 멈춤)");
}

TEST(SenseTextsTest, ScoresUseAPointWhateverTheLocale) {
    SenseAnswers answers;
    answers.category = "word";
    answers.categoryProbabilities = {{"word", 0.755}, {"code", 0.2}, {"url", 0.05}};
    answers.act = 0.5;
    answers.actionProbabilities = {{"define", 0.6}, {"translate", 0.3}, {"search", 0.08}, {"copy", 0.02}};
    answers.noul = {{"zeta", 0.1}, {"alpha", 0.9}};
    answers.inputTokens = 321;
    const std::string expected =
        "category: word  (word 0.76, code 0.20)\nact: 0.50\n"
        "action: define 0.60, translate 0.30, search 0.08\nnoul: alpha 0.90, zeta 0.10\n"
        "tokens: 321";
    EXPECT_EQ(SenseTexts::formatScores(answers), expected);
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The next setlocale call may invalidate the returned pointer, so the name is copied before
    // the change to German, whose decimal comma would turn 0.76 into 0,76.
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(SenseTexts::formatScores(answers), expected);
    std::setlocale(LC_ALL, saved.c_str());

    EXPECT_EQ(SenseTexts::formatScores(SenseAnswers{}), "category: -  ()\nact: -\naction: ");
}

TEST(SenseTextsTest, QuickAnswerReasons) {
    EXPECT_EQ(SenseTexts::quickAnswerReason(SenseChipKind::color), "Mac이 바로 답을 앎(색 코드)");
    EXPECT_EQ(SenseTexts::quickAnswerReason(SenseChipKind::count), "Mac이 바로 답을 앎(글자 수)");
}

TEST(SenseTextsTest, MatchOrderIsStable) {
    const std::vector<std::string> items = {"x", "b", "y", "a", "z"};
    // "a" sits at 3 and "b" at 1, so these lead in the wanted order; the repeated "a" adds
    // nothing, and 0, 2, 4 follow in their old order.
    EXPECT_EQ(SenseTexts::matchOrder(items, {"a", "b", "a"}), (std::vector<std::size_t>{3, 1, 0, 2, 4}));
}

TEST(SenseTextsTest, AlsoPossibleIntents) {
    EXPECT_EQ(SenseTexts::alsoPossibleIntents({"translate", "define"}, "translate", {"define", "lookup"}),
              (std::vector<std::string>{"define", "lookup"}));
    // "plain" is dropped and the list stops at five, which cuts "f".
    EXPECT_EQ(SenseTexts::alsoPossibleIntents({"plain", "a", "b", "c"}, "x", {"d", "e", "f"}),
              (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST(SenseTextsTest, MadeIntentsRejectTheWholeMapForOneBadValue) {
    MemoryDefaults defaults;
    EXPECT_TRUE(SenseTexts::storedMadeIntents(defaults).empty());
    JSONValue::Object good{{"a.one", JSONValue::Array{"define", "lookup"}}, {"b.two", JSONValue::Array{}}};
    ASSERT_TRUE(defaults.set(SenseTexts::madeIntentsKey, good));
    EXPECT_EQ(SenseTexts::storedMadeIntents(defaults), (std::map<std::string, std::vector<std::string>>{
                                                           {"a.one", {"define", "lookup"}}, {"b.two", {}}}));
    auto bad = good;
    // A string where a list belongs empties the whole result, though the other two entries were
    // accepted above.
    bad["c.three"] = "define";
    ASSERT_TRUE(defaults.set(SenseTexts::madeIntentsKey, bad));
    EXPECT_TRUE(SenseTexts::storedMadeIntents(defaults).empty());
}

// The count itself (at most 20 words in 600 characters) is the spell checker's, tested over the
// real checker; here the language it is asked in.
TEST(SenseTextsTest, SpellingCountAsksInTheFirstVariantOfTheBaseLanguage) {
    Platform::SimSpellChecker checker;
    // Only the base "pt" of "pt-BR" counts, so the first variant, pt_PT, is taken although pt_BR
    // exists. "ptx" comes earlier but must not match on its first letters.
    checker.available = {"en_US", "ptx", "pt_PT", "pt_BR"};
    checker.dictionaries["pt_PT"] = {.words = {"ok"}, .guesses = {}, .answers = true};
    EXPECT_EQ(SenseTexts::spellingCount("xq", "pt-BR", checker), 1u);
    ASSERT_FALSE(checker.checks.empty());
    EXPECT_EQ(checker.checks.back().second, "pt_PT");
    EXPECT_EQ(SenseTexts::spellingCount("ok", "pt", checker), 0u);
    checker.checks.clear();
    // An unavailable language, an unusable name and no language give no count rather than zero,
    // and the checker is left unasked.
    for (const std::optional<std::string>& language :
         {std::optional<std::string>("fr"), std::optional<std::string>("-"), std::optional<std::string>()}) {
        EXPECT_EQ(SenseTexts::spellingCount("xq", language, checker), std::nullopt);
    }
    EXPECT_TRUE(checker.checks.empty());
}

} // namespace

} // namespace velmo
