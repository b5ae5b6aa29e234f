#include "Base/JSON.h"
#include "Base/Text.h"
#include "Sense/Session/SenseAnswers.h"
#include "Sense/Session/SenseChatGPT.h"
#include "Sense/Session/SenseCombine.h"
#include "Sense/Session/SenseQuestions.h"
#include "Sense/Session/SenseRelay.h"
#include "Sense/Session/SenseState.h"

#include <cmath>
#include <gtest/gtest.h>

namespace velmo {

namespace {

SenseCandidate candidate(std::string key, std::optional<std::string> actionID, std::string category = "other",
                         std::string description = "does a thing") {
    return {std::move(key), std::move(actionID), std::move(category), std::move(description), {}};
}

std::string repeated(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

} // namespace

// --- Snapshot ---------------------------------------------------------------------------------

TEST(SenseStateTest, BuildCutsAndRoundsWhatTheJudgeSees) {
    SenseFacts facts;
    facts.languageConfidence = 0.125;
    facts.dates = {"3/1", "3/2"};
    facts.datePhrases = {"tomorrow", "next week", "today"};
    facts.looksLike = {SenseFacts::LooksLike::sentence, SenseFacts::LooksLike::json};
    facts.quantities.resize(2);
    const std::string text = repeated("👩‍👩‍👧", 599) + "ab";
    const auto state = SenseState::build(text, facts, std::nullopt, "com.google.Chrome.app.Mail", true, "ko",
                                         {"a", "b", "c", "d", "e", "f", "g"});
    EXPECT_EQ(state.app.name, "Unknown");
    EXPECT_EQ(state.app.kind, "email");
    EXPECT_EQ(state.selection.text, repeated("👩‍👩‍👧", 599) + "a");
    EXPECT_EQ(state.selection.language, "und");
    EXPECT_DOUBLE_EQ(state.selection.languageConfidence, 0.13);
    EXPECT_EQ(state.selection.looksLike, (std::vector<std::string>{"sentence", "json"}));
    EXPECT_EQ(state.detected.dates, (std::vector<std::string>{"3/1", "3/2", "tomorrow"}));
    EXPECT_EQ(state.detected.units, 2);
    EXPECT_EQ(state.user.recentInApp, (std::vector<std::string>{"c", "d", "e", "f", "g"}));

    EXPECT_EQ(SenseState::fromJSON(state.json()), state);
    JSONValue missing = state.json();
    missing.objectPayload()->at("user").objectPayload()->erase("recent_in_app");
    EXPECT_FALSE(SenseState::fromJSON(missing));
    JSONValue mistyped = state.json();
    mistyped.objectPayload()->at("field").objectPayload()->at("editable") = JSONValue(1);
    EXPECT_FALSE(SenseState::fromJSON(mistyped));
}

TEST(SenseStateTest, AppKindsGoByTheFirstMatchingPrefix) {
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {"COM.APPLE.Safari", "browser"},
        {"com.jetbrains.pycharm", "code"},
        {"com.apple.mailx", "email"},
        {"com.apple.reminders", "notes"},
        {"", "other"},
        {std::nullopt, "other"},
        {"org.gnome.Terminal", "other"},
    };
    for (const auto& [bundle, kind] : cases)
        EXPECT_EQ(SenseAppKind::kind(bundle), kind) << bundle.value_or("(none)");
}

// --- Questions and body -----------------------------------------------------------------------

TEST(SenseQuestionsTest, TheQuestionSetAlwaysAsksCategoryActAndAction) {
    const auto questions = SenseQuestions::single({}, {"do:none"});
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions.at("act").kind, SenseQuestion::Kind::noul);
    EXPECT_EQ(questions.at("category").choices->size(), 15u);
    EXPECT_EQ(
        questions.at("action").choices,
        (std::map<std::string, std::string>{{"none", "Nothing clearly helps with this selected text"}}));
}

TEST(SenseQuestionsTest, ActionChoicesStopAt254AndYesNoQuestionsReachTheWholePool) {
    std::vector<SenseCandidate> pool;
    for (int i = 0; i < 300; ++i)
        pool.push_back(candidate("act:x.a" + std::to_string(i), "x.a" + std::to_string(i), "other",
                                 "action “" + std::to_string(i) + "”"));
    const auto questions =
        SenseQuestions::single(pool, {"act:x.a279", "act:nothing", "act:x.a1", "act:x.a2"});
    EXPECT_EQ(questions.at("action").choices->size(), 255u);
    EXPECT_FALSE(questions.at("action").choices->contains("act:x.a254"));
    EXPECT_EQ(questions.at("is_act_x_a279").instructions,
              "Is \u201Caction “279”\u201D the right action for this selected text?");
    EXPECT_TRUE(questions.contains("is_act_x_a1"));
    EXPECT_FALSE(questions.contains("is_act_x_a2"));
    EXPECT_EQ(questions.size(), 5u);
}

TEST(SenseQuestionsTest, QuestionKeysKeepLettersAndNumeralsOnly) {
    EXPECT_EQ(SenseQuestions::noulQuestionKey("act:com.a.b"), "is_act_com_a_b");
    EXPECT_EQ(SenseQuestions::noulQuestionKey("do:translate"), "is_do_translate");
    EXPECT_EQ(SenseQuestions::noulQuestionKey("x-٣é"), "is_x_٣_");
}

TEST(SenseRequestTest, TheBodyIsCompactSortedAndBounded) {
    SenseState state = SenseState::build("hello", SenseFacts{}, "Editor", "org.x", false, "en", {});
    const auto questions = SenseQuestions::single({}, {});
    auto body = SenseRequest::body("DEV", "1.0", state, questions);
    ASSERT_TRUE(body);
    EXPECT_TRUE(
        body->starts_with(R"({"app_version":"1.0","device_id":"DEV","questions":{"act":{"instructions":)"))
        << *body;
    EXPECT_NE(body->find(R"("state":{"app":{"kind":"other","name":"Editor"},"detected":{"addresses":0,)"),
              std::string::npos);
    EXPECT_EQ(JSON::write(*JSON::read(*body), {.sortedKeys = true, .escapeSlashes = false}), *body);

    auto seven = questions;
    for (const char* key : {"is_a", "is_b", "is_c", "is_d"})
        seven[key] = SenseQuestion::noul("?");
    EXPECT_FALSE(SenseRequest::body("DEV", "1.0", state, seven));
    EXPECT_FALSE(SenseRequest::body("DEV", "1.0", state, {}));

    // Grow the text until the body is exactly at the limit, then one byte over.
    const std::size_t base = SenseRequest::body("DEV", "1.0", state, questions)->size();
    state.selection.text = "hello" + std::string(SenseRequest::maxBodyBytes - base, 'x');
    body = SenseRequest::body("DEV", "1.0", state, questions);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->size(), SenseRequest::maxBodyBytes);
    state.selection.text += "x";
    EXPECT_FALSE(SenseRequest::body("DEV", "1.0", state, questions));
}

// --- Answers ----------------------------------------------------------------------------------

TEST(SenseAnswersTest, RepliesAreReadLenientlyAndTyped) {
    struct Case {
        std::string reply;
        std::optional<double> act;
        std::optional<std::int64_t> tokens = std::nullopt;
    };
    const Case cases[] = {
        {R"({"answers":{"act":{"answer":false,"confidence":0.9}},"usage":{"input_tokens":1234.9}})", 0.1,
         1234},
        {R"({"answers":{"act":{"answer":true}}})", 1.0},
        {R"({"answers":{"act":{"noul":"x","probabilities":{"Yes":0.4,"yes":0.6}}}})", 0.6},
        {R"({"answers":{"act":{"noul":0.2,"probability":0.9}}})", 0.2},
        {R"({"answers":{"act":{"confidence":0.3}}})", 0.3},
        {R"({"answers":{"act":{"choice":true,"confidence":0.8}}})", 0.8},
        {R"({"answers":{"act":0.9}})", std::nullopt},
        {R"({"answers":{},"usage":{"input_tokens":1e300}})", std::nullopt, std::nullopt},
        {R"({"answers":{},"usage":{"input_tokens":-9.5}})", std::nullopt, -9},
    };
    for (const auto& c : cases) {
        const auto answers = SenseAnswers::parse(c.reply);
        ASSERT_TRUE(answers) << c.reply;
        ASSERT_EQ(answers->act.has_value(), c.act.has_value()) << c.reply;
        if (c.act) {
            EXPECT_NEAR(*answers->act, *c.act, 1e-12) << c.reply;
        }
        EXPECT_EQ(answers->inputTokens, c.tokens) << c.reply;
    }
}

TEST(SenseAnswersTest, ChoicesTablesAndYesNoEntriesAreCollected) {
    const auto answers = SenseAnswers::parse(
        R"({"answers":{"category":{"choice":"math","probabilities":{"math":0.7,"other":"x"}},)"
        R"("action":{"choice":7,"probabilities":{"do:calc":0.6,"none":true}},)"
        R"("is_do_calc":{"probability":0.6},"is_x":0.5,"nope":{"probability":1}}})");
    ASSERT_TRUE(answers);
    EXPECT_EQ(answers->category, "math");
    EXPECT_EQ(answers->categoryProbabilities, (std::map<std::string, double>{{"math", 0.7}}));
    EXPECT_FALSE(answers->action);
    EXPECT_EQ(answers->actionProbabilities, (std::map<std::string, double>{{"do:calc", 0.6}, {"none", 1}}));
    EXPECT_EQ(answers->noul, (std::map<std::string, double>{{"is_do_calc", 0.6}}));
}

TEST(SenseAnswersTest, AnErrorTextIsAllThatIsReadAndUnusableRepliesGiveNothing) {
    auto withError = SenseAnswers::parse(R"({"error":"busy","answers":{"act":{"probability":1}}})");
    ASSERT_TRUE(withError);
    SenseAnswers onlyError;
    onlyError.error = "busy";
    EXPECT_EQ(*withError, onlyError);
    auto numericError = SenseAnswers::parse(R"({"error":5,"answers":{"act":{"probability":1}}})");
    ASSERT_TRUE(numericError);
    EXPECT_EQ(numericError->act, 1.0);
    for (std::string_view reply : {R"({"usage":{}})", R"({"answers":[]})", "[]", "not json", ""})
        EXPECT_FALSE(SenseAnswers::parse(reply)) << reply;
    std::string big = R"({"answers":{},"pad":")";
    big += std::string(SenseAnswers::maxReplyBytes + 1 - big.size() - 2, 'x') + "\"}";
    ASSERT_EQ(big.size(), SenseAnswers::maxReplyBytes + 1);
    EXPECT_FALSE(SenseAnswers::parse(big));
    big.erase(big.size() - 3, 1);
    EXPECT_TRUE(SenseAnswers::parse(big));
}

// --- Combining --------------------------------------------------------------------------------

TEST(SenseCombineTest, ScoresMixChoiceYesNoCategoryAndHabit) {
    const std::vector<SenseCandidate> pool = {candidate("act:a", "a", "math"), candidate("act:b", "b"),
                                              candidate("act:c", "c", "math"), candidate("act:d", "d")};
    const std::map<std::string, double> choices = {{"act:a", 0.7}, {"act:b", 0.8}, {"act:c", 0.95}};
    const std::map<std::string, double> noul = {{"is_act_a", 0.9}, {"is_act_d", 1}};
    SenseCombine::Habit habit = [](const std::string& id) -> std::optional<std::pair<double, double>> {
        if (id == "b") return std::pair{5.0, 0.0};
        return std::nullopt;
    };
    const auto scored = SenseCombine::scores(std::string("math"), choices, noul, pool, habit);
    ASSERT_EQ(scored.size(), 3u);
    EXPECT_NEAR(scored[0].second, 0.9, 1e-12);
    EXPECT_NEAR(scored[1].second, 0.8 * 0.5 + (1.0 / 7) * 0.5, 1e-12);
    EXPECT_NEAR(scored[1].second, 0.4714, 1e-4);
    EXPECT_EQ(scored[2].second, 1);
}

TEST(SenseCombineTest, DecisionsFollowTheThresholdsAndTheSpellChecker) {
    const std::vector<SenseCandidate> pool = {candidate("do:fix", "builtin.spelling", "writing"),
                                              candidate("do:calendar", std::nullopt, "calendar"),
                                              candidate("act:a", "a"), candidate("act:b", "b"),
                                              candidate("act:a2", "a")};
    using Reason = SenseReason;
    struct Case {
        std::string name;
        SenseCombine::Inputs in;
        std::vector<std::string> ids;
        Reason reason;
    };
    auto inputs = [&](std::optional<double> act, std::map<std::string, double> choices) {
        SenseCombine::Inputs in;
        in.act = act;
        in.choiceProbabilities = std::move(choices);
        in.pool = pool;
        return in;
    };
    std::vector<Case> cases = {
        {"pair", inputs(0.9, {{"act:a", 0.75}, {"act:b", 0.625}}), {"a", "b"}, Reason::kespSuggest(0.75)},
        {"wide gap", inputs(0.9, {{"act:a", 0.8}, {"act:b", 0.625}}), {"a"}, Reason::kespSuggest(0.8)},
        {"second too low", inputs(0.9, {{"act:a", 0.6}, {"act:b", 0.44}}), {"a"}, Reason::kespSuggest(0.6)},
        {"same action", inputs(0.9, {{"act:a", 0.7}, {"act:a2", 0.69}}), {"a"}, Reason::kespSuggest(0.7)},
        {"act quiet", inputs(0.49, {{"act:a", 0.9}}), {}, Reason::quietLowNeed(0.49)},
        {"act on", inputs(0.5, {{"act:a", 0.9}}), {"a"}, Reason::kespSuggest(0.9)},
        {"no act", inputs(std::nullopt, {{"act:a", 0.9}}), {}, Reason::quietLowNeed(0)},
        {"low", inputs(0.9, {{"act:a", 0.59}}), {}, Reason::quietLowScore(0.59)},
        {"empty", inputs(0.9, {}), {}, Reason::quietLowScore(0)},
        {"task",
         inputs(0.9, {{"do:calendar", 0.9}, {"act:a", 0.85}}),
         {},
         Reason::of(Reason::Kind::quietNoAction)},
    };
    Case spelled{
        "en-GB errors", inputs(0.1, {{"act:a", 0.9}}), {"builtin.spelling"}, Reason::spellChecker(2)};
    spelled.in.language = "en-GB";
    spelled.in.spellErrors = 2;
    cases.push_back(spelled);
    Case clean{
        "en no errors", inputs(0.9, {{"do:fix", 0.95}, {"act:a", 0.7}}), {"a"}, Reason::kespSuggest(0.7)};
    clean.in.language = "en";
    clean.in.spellErrors = 0;
    cases.push_back(clean);
    Case korean{
        "ko errors", inputs(0.9, {{"do:fix", 0.95}}), {"builtin.spelling"}, Reason::kespSuggest(0.95)};
    korean.in.language = "ko";
    korean.in.spellErrors = 3;
    cases.push_back(korean);

    for (const auto& c : cases) {
        const auto [suggestion, reason] = SenseCombine::decideWithReason(c.in);
        EXPECT_EQ(suggestion.actionIDs, c.ids) << c.name;
        EXPECT_EQ(reason.kind, c.reason.kind) << c.name;
        EXPECT_NEAR(reason.number, c.reason.number, 1e-12) << c.name;
        EXPECT_EQ(reason.count, c.reason.count) << c.name;
    }
    EXPECT_EQ(SenseCombine::spellOnly("en-GB", 2, pool).actionIDs,
              std::vector<std::string>{"builtin.spelling"});
    EXPECT_TRUE(SenseCombine::spellOnly("en", 2, {candidate("do:fix", std::nullopt)}).isQuiet());
    EXPECT_TRUE(SenseCombine::spellOnly("ko", 2, pool).isQuiet());
}

// --- Relay rules and recents ------------------------------------------------------------------

TEST(SenseRelayTest, OnlyTheRelayHostOverPlainHTTPSIsAllowed) {
    const SenseRelay relay("judge.example.test");
    EXPECT_EQ(relay.endpoint(), "https://judge.example.test/v1/decide");
    const std::pair<std::string_view, bool> cases[] = {
        {"https://judge.example.test/v1/decide", true},
        {"https://JUDGE.Example.test/v1/other?x=1", true},
        {"https://judge.example.test", true},
        {"https://judge.example.test:443/v1/decide", false},
        {"https://user@judge.example.test/v1/decide", false},
        {"https://user:pw@judge.example.test/", false},
        {"http://judge.example.test/v1/decide", false},
        {"HTTPS://judge.example.test/v1/decide", false},
        {"https://other.example.test/v1/decide", false},
        {"https://judge.example.test.evil/", false},
        {"judge.example.test/v1/decide", false},
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(relay.isAllowed(url), allowed) << url;
    EXPECT_EQ(SenseRelay("bad host/").host(), SenseRelay::defaultHost);
    EXPECT_TRUE(std::string(SenseRelay().host()).ends_with(".invalid"));
}

TEST(SenseRelayTest, PausesAreReadFromRetryAfterWithinBounds) {
    const std::pair<std::optional<std::string_view>, double> cases[] = {
        {"120", 120},       {" 0.5 ", 1}, {"\t7200", 3600},
        {"inf", 3600},      {"-5", 60},   {"120\n", 60},
        {std::nullopt, 60}, {"soon", 60}, {"Wed, 21 Oct 2026 07:28:00 GMT", 60},
        {"nan", 60},        {"0x10", 16}, {"1e3", 1000},
        {"+2", 2},          {"", 60},
    };
    for (const auto& [header, seconds] : cases)
        EXPECT_EQ(SenseRelay::pauseSeconds(header), seconds) << header.value_or("(none)");
}

TEST(SenseRelayTest, SelectionsOfThreeCharactersOrMoreAreSentUnlessGuarded) {
    EXPECT_FALSE(SenseRelay::shouldSend(" \nab\n ", false));
    EXPECT_TRUE(SenseRelay::shouldSend(" abc ", false));
    EXPECT_FALSE(SenseRelay::shouldSend("abcdef", true));
}

TEST(SenseRecentsTest, TheLastFiveActionsPerAppAreKeptWithoutRepeats) {
    SenseRecents recents;
    for (const char* id : {"a", "b", "c", "d", "e", "f"})
        recents.record(id, std::string("app"));
    EXPECT_EQ(recents.recent(std::string("app")), (std::vector<std::string>{"b", "c", "d", "e", "f"}));
    recents.record("c", std::string("app"));
    EXPECT_EQ(recents.recent(std::string("app")), (std::vector<std::string>{"b", "d", "e", "f", "c"}));
    recents.record("x", std::nullopt);
    recents.record("", std::string("app"));
    recents.record("y", std::string());
    EXPECT_EQ(recents.byApp.size(), 2u);
    EXPECT_EQ(recents.recent(std::string()), std::vector<std::string>{"y"});
    EXPECT_TRUE(recents.recent(std::nullopt).empty());
    EXPECT_EQ(SenseRecents::fromJSON(recents.json()), recents);
    EXPECT_FALSE(SenseRecents::fromJSON(JSONValue::Object{{"apps", JSONValue::Object{}}}));
}

// --- Assistant judge --------------------------------------------------------------------------

TEST(SenseChatGPTTest, RepliesAreReadBetweenTheOuterBracesAndChecked) {
    const std::set<std::string> valid = {"translate", "define"};
    struct Case {
        std::string reply;
        std::optional<std::string> intent;
        double confidence = 0;
        bool confident = false;
    };
    const Case cases[] = {
        {"Sure! ```{\"intent\": \" translate \", \"confidence\": 1.4}``` done", "translate", 1, true},
        {R"({"intent":"define","confidence":0.7})", "define", 0.7, true},
        {R"({"intent":"define","confidence":-0.2})", "define", 0, false},
        {R"({"intent":"define","confidence":true})", "define", 1, true},
        {R"({"intent":"dance","confidence":0.9})", "none", 0.9, false},
        {R"({"intent":"new","confidence":0.9,"newIntent":{"id":"plan_trip","ko":"여행","en":"Trip"}})",
         "plan_trip", 0.9, true},
        {R"({"intent":"new","newIntent":{"id":"Plan","ko":"a","en":"b"}})", "none"},
        {R"({"intent":"new","newIntent":{"id":"9plan","ko":"a","en":"b"}})", "none"},
        {R"({"intent":"new","newIntent":{"id":")" + std::string(42, 'a') + R"(","ko":"a","en":"b"}})",
         "none"},
        {R"({"intent":"  "})", std::nullopt},
        {R"({"confidence":1})", std::nullopt},
        {"} no {", std::nullopt},
        {"{not json}", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto answer = SenseChatGPT::parseAnswer(c.reply, valid);
        ASSERT_EQ(answer.has_value(), c.intent.has_value()) << c.reply;
        if (!answer) continue;
        EXPECT_EQ(answer->intent, *c.intent) << c.reply;
        EXPECT_EQ(answer->confidence, c.confidence) << c.reply;
        EXPECT_EQ(answer->isConfident(), c.confident) << c.reply;
    }
    const auto answer =
        SenseChatGPT::parseAnswer(R"({"intent":"none","alsoPossible":[1,"define","dance","define"],"why":")" +
                                      std::string(301, 'w') + "\"}",
                                  valid);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->alsoPossible, (std::vector<std::string>{"define", "define"}));
    EXPECT_EQ(answer->why.size(), 300u);
}

TEST(SenseChatGPTTest, InputListsTheCatalogueTheReportAndTheCutText) {
    SenseIntentReport report;
    report.signals = {{"url", "x", {}, 0.125, true, std::nullopt, false},
                      {"phone", "y", {}, 0.5, std::nullopt, std::nullopt, false}};
    report.intents = {{SenseIntent::protect, SenseCertainty::candidate, 0.5, ""}};
    const std::vector<SenseIntentInfo> intents = {{"translate", "번역", "Translate it", "g", {}, {}, {}},
                                                  {"define", "뜻", "Define it", "g", {}, {}, {}}};
    const std::string input = SenseChatGPT::judgeInput(std::string(601, 'z'), report, intents);
    EXPECT_EQ(
        input,
        "Intents:\n- translate: Translate it\n- define: Define it\n\nClassifier signals: url 13% valid; "
        "phone 50%\nClassifier candidates: protect(candidate)\n\nSelected text:\n<<<\n" +
            std::string(600, 'z') + "\n>>>");
    EXPECT_EQ(SenseChatGPT::judgeSummary(std::string(601, 'z'), report, intents),
              "의도 2개 목록 + 신호 2개 요약 + 글 600자");
    EXPECT_FALSE(SenseChatGPT::shouldSend("hello there", false, report)); // protect
    report.intents.clear();
    EXPECT_TRUE(SenseChatGPT::shouldSend("hello there", false, report));
    EXPECT_FALSE(SenseChatGPT::shouldSend(" ab ", false, report));
    EXPECT_FALSE(SenseChatGPT::shouldSend("hello there", true, report));
    report.certain = SenseIntent::plain;
    EXPECT_FALSE(SenseChatGPT::shouldSend("hello there", false, report));
    EXPECT_FALSE(SenseChatGPT::judgeInstructions().ends_with("\n"));
}

} // namespace velmo
