#include "Actions/ActionRegistry.h"
#include "Assistant/ChatGPTService.h"
#include "Base/Files.h"
#include "Locale/AppLanguage.h"
#include "Locale/L10n.h"
#include "Locale/Localizer.h"
#include "Sense/Session/SenseRelay.h"
#include "Sense/Store/SenseStore.h"
#include "Support/SenseRoadFixture.h"
#include "Support/TLSLoopbackServer.h"
#include "VelmoLogic/Controller/LazySenseStore.h"
#include "VelmoLogic/Sense/SenseClient.h"
#include "VelmoLogic/Sense/SenseClientJudge.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <sqlite3.h>
#include <thread>

namespace velmo {

using namespace std::chrono_literals;

namespace {

const std::string url = "https://example.com/page";
const std::string undecided = "10분 뒤에 알려줘";
const std::string snippet = "// #durador\n// name: My Tool\nlet x = 1;";
const std::string stopLine =
    "   ■ 결정: Mac이 정하지 못함 → ChatGPT도 안 씀(꺼짐·동의 없음·이 빌드에 로그인 없음): 여기서 "
    "멈춤 (Kesp에도 묻지 않음)";

bool holds(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool startsAny(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.starts_with(prefix); });
}

class SenseSession : public SenseRoadFixture {
protected:
    SenseSessionRoad::Matches matchesFor(const std::string& text, bool editable = true) {
        return ActionRegistry::availableMatches(BuiltinActions::all(), context(text, editable),
                                                controller->session().settings());
    }
    SenseSignature signatureOf(const std::string& text) {
        return SenseSignature(std::string("com.x"),
                              SenseSessionDecision::signatureFacts(SenseFacts::analyze(text, clock.now())));
    }
    void trainHabit(const std::string& text, const std::string& actionID) {
        const auto signature = signatureOf(text);
        for (int round = 0; round < 12; ++round) {
            controller->senseLearning.recordShown(signature, {actionID}, clock.now());
            controller->senseLearning.recordAccepted(signature, actionID, clock.now());
        }
    }
    // The start values of a session for `text`, as the selection road makes them.
    SenseSessionStart startFor(const std::string& text, bool basicBar = false, bool editable = true) {
        const auto ctx = context(text, editable);
        const auto look = road_().look(ctx);
        return SenseSessionStart{ctx,
                                 matchesFor(text, editable),
                                 controller->state().contextToken(),
                                 Rect{200, 300, 80, 20},
                                 {},
                                 basicBar,
                                 false,
                                 look,
                                 clock.continuousNow()};
    }
    SenseSessionRoad::DecisionResult quiet(const std::string& text) {
        return {{}, SenseReason::of(SenseReason::Kind::localUndecided), 5, signatureOf(text), std::nullopt};
    }
    SenseSessionRoad::DecisionResult suggesting(const std::string& text, std::vector<std::string> ids) {
        return {std::move(ids), SenseReason::kespSuggest(0.9), 5, signatureOf(text), std::nullopt};
    }
    std::vector<JSONValue> liveCases() {
        cases->flush();
        return SenseCaseRecorder::readLive(
            Files::readAll(folder.path() / "debug" / "sense-live.js").value_or(""));
    }
    static std::string member(const JSONValue& object, const std::string& name) {
        const auto* members = object.objectPayload();
        if (!members || members->count(name) == 0) return "<none>";
        const auto* text = members->at(name).stringPayload();
        return text ? *text : "<not text>";
    }
    void allowJudge(bool withRelay = true) {
        ASSERT_TRUE(defaults.set(DebugMode::sendKespKey, JSONValue(true)).has_value());
        if (withRelay) {
            ASSERT_TRUE(defaults.set(std::string(SenseRelay::hostDefaultsKey), JSONValue("relay.example"))
                            .has_value());
        }
    }
};

// MARK: Session and local stages

TEST_F(SenseSession, LocalStagesEndWithTheirReasons) {
    makeSense();
    struct Row {
        const char* name;
        std::string text;
        bool withMatches;
        SenseReason::Kind reason;
        std::string payload;
        bool signature;
        std::optional<std::string> missing;
    };
    const Row rows[] = {
        {"two letters in spaces", "  ab  ", false, SenseReason::Kind::tooShort, "", false, std::nullopt},
        {"certain intent, nothing installed", url, false, SenseReason::Kind::localNoAction, "open", true,
         "open"},
        {"a snippet to install", snippet, false, SenseReason::Kind::localNoAction, "installExtension", true,
         std::nullopt},
        {"certain intent with its action", url, true, SenseReason::Kind::localRule, "open", true,
         std::nullopt},
        {"undecided", undecided, true, SenseReason::Kind::localUndecided, "", true, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto result =
            decide(row.text, row.withMatches ? matchesFor(row.text) : SenseSessionRoad::Matches{});
        ASSERT_TRUE(result.reason);
        EXPECT_EQ(result.reason->kind, row.reason);
        EXPECT_EQ(result.reason->text, row.payload);
        EXPECT_EQ(result.signature.has_value(), row.signature);
        EXPECT_EQ(road_().decision().missing()
                      ? std::optional<std::string>(road_().decision().missing()->intentID)
                      : std::nullopt,
                  row.missing);
        EXPECT_EQ(trace().front(), "① 글 읽기");
    }
    EXPECT_EQ(decide("  ab  ").reason->kind, SenseReason::Kind::tooShort);
    EXPECT_EQ(trace(), (std::vector<std::string>{"① 글 읽기", "   글자 수: 2자 (2자 이하면 조용히)",
                                                 "   ■ 결정: 너무 짧음 → 조용히"}));
    // Three characters pass the gate.
    EXPECT_NE(decide(" abc ").reason->kind, SenseReason::Kind::tooShort);
    EXPECT_EQ(trace().at(1), "   글자 수: 3자 (2자 이하면 조용히)");

    // The suggestion carries the link action; the undecided text stops before the judge.
    EXPECT_EQ(decide(url, matchesFor(url)).ids, (std::vector<std::string>{"builtin.openLink"}));
    decide(undecided, matchesFor(undecided));
    EXPECT_TRUE(holds(trace(), "   ▶ 아직 확실하지 않음 → 다음 단계로"));
    EXPECT_EQ(trace().back(), stopLine);
    EXPECT_TRUE(road_().decision().stoppedAtJudge());
    EXPECT_TRUE(judge.asked.empty());
}

TEST_F(SenseSession, LearningOffAndDebugOffChangeOnlyWhatTheySay) {
    makeSense(R"("learn": false)", false);
    const auto quietResult = decide(undecided, matchesFor(undecided));
    EXPECT_EQ(quietResult.reason->kind, SenseReason::Kind::localUndecided);
    EXPECT_TRUE(trace().empty());

    ASSERT_TRUE(defaults.set(DebugMode::senseKey, JSONValue(true)).has_value());
    decide(undecided, matchesFor(undecided));
    EXPECT_TRUE(holds(trace(), "   ▶ 학습 꺼짐 → 다음 단계로"));
    EXPECT_EQ(trace().back(), stopLine);
}

TEST_F(SenseSession, HabitsBeatAMissingActionButNotALocalSuggestion) {
    makeSense();
    // The snippet is certain to want an install, which no matched action does.
    const auto pool = road_().decision().candidatePool(matchesFor(snippet)).first;
    const auto runnable =
        std::find_if(pool.begin(), pool.end(), [](const auto& c) { return c.actionID.has_value(); });
    ASSERT_NE(runnable, pool.end());
    const std::string habitual = *runnable->actionID;
    ASSERT_NE(habitual, "builtin.openLink");
    trainHabit(snippet, habitual);
    auto result = decide(snippet, matchesFor(snippet));
    EXPECT_EQ(result.reason->kind, SenseReason::Kind::learned);
    EXPECT_EQ(result.ids, (std::vector<std::string>{habitual}));
    EXPECT_TRUE(trace().back().starts_with("   ■ 결정: ")) << trace().back();
    EXPECT_FALSE(road_().decision().missing());

    trainHabit(url, habitual);
    result = decide(url, matchesFor(url));
    EXPECT_EQ(result.reason->kind, SenseReason::Kind::localRule);
    EXPECT_EQ(result.ids, (std::vector<std::string>{"builtin.openLink"}));
}

TEST_F(SenseSession, TheJudgesConsentIsAskedOnceAndAllowContinues) {
    makeSense();
    allowJudge();
    judge.answers = SenseAnswers{};
    judge.answers->act = 0.1;
    const auto result = decide(undecided, matchesFor(undecided));
    EXPECT_EQ(questions.relayAsks, 1);
    EXPECT_EQ(controller->session().settings().sense.consent, SenseConsent::granted);
    EXPECT_EQ(judge.asked.size(), 1u);
    EXPECT_EQ(result.reason->kind, SenseReason::Kind::quietLowNeed);
    decide(undecided, matchesFor(undecided));
    EXPECT_EQ(questions.relayAsks, 1);
    EXPECT_EQ(questions.assistantAsks, 0);
}

// Nothing is asked for what cannot happen: no relay host, no judge; an assistant that cannot run,
// no assistant; and its switch and consent stay as they were.
TEST_F(SenseSession, NoConsentIsAskedForAServiceThatCannotRun) {
    makeSense();
    allowJudge(false);
    EXPECT_EQ(decide(undecided).reason->kind, SenseReason::Kind::noConsent);
    EXPECT_EQ(questions.relayAsks, 0);
    EXPECT_EQ(controller->session().settings().sense.consent, SenseConsent::unknown);

    makeSense();
    ASSERT_TRUE(defaults.set(ChatGPTService::senseEnabledKey, JSONValue(true)).has_value());
    questions.allowAssistant = std::nullopt;
    decide(undecided);
    EXPECT_EQ(defaults.flag(ChatGPTService::senseEnabledKey), true);
    EXPECT_EQ(defaults.stringValue(ChatGPTService::senseConsentKey), std::nullopt);
}

TEST_F(SenseSession, ADeniedOrPausedJudgeIsNotAsked) {
    makeSense(R"("consent": "denied")");
    allowJudge();
    EXPECT_EQ(decide(undecided).reason->kind, SenseReason::Kind::noConsent);
    EXPECT_EQ(trace().back(), "   ■ 결정: 동의 안 함 → 조용히");
    EXPECT_EQ(questions.relayAsks, 0);

    makeSense(R"("consent": "granted")");
    judge.paused = clock.now() + 30s;
    EXPECT_EQ(decide(undecided).reason->kind, SenseReason::Kind::paused);
    EXPECT_TRUE(holds(trace(), "   동의 granted, 쉬는 중 true"));
    EXPECT_TRUE(judge.asked.empty());
}

// What a guarded selection leaves behind: no session, no judge, and neither the card nor the key
// in the case store, the live file or the log.
TEST_F(SenseSession, AGuardedSelectionIsNeverDecidedNorKept) {
    makeSense(R"("consent": "granted")");
    allowJudge();
    judge.answers = SenseAnswers{};
    const std::string card = "4111 1111 1111 1111";
    const std::string key = "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7";
    select("card " + card + "\n-----BEGIN PRIVATE KEY-----\n" + key + "\n-----END PRIVATE KEY-----");
    main.advance(1000ms);
    EXPECT_TRUE(judge.asked.empty());
    EXPECT_EQ(controller->state().shown().level, SenseLevel::chip);
    ASSERT_EQ(panel().shown.size(), 1u);
    EXPECT_EQ(panel().shown.front().front().id, "sense.guard");
    EXPECT_FALSE(road_().decision().session());
    EXPECT_EQ(liveCases().size(), 1u);
    store->flush();
    for (const auto& entry : fs::directory_iterator(folder.path() / "debug")) {
        const auto bytes = Files::readAll(entry.path()).value_or("");
        EXPECT_EQ(bytes.find(card), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.find(key), std::string::npos) << entry.path();
    }
    const auto log = Files::readAll(folder.path() / "velmo.log").value_or("");
    EXPECT_EQ(log.find(card), std::string::npos);
    EXPECT_EQ(log.find(key), std::string::npos);
}

// MARK: Judge stage

TEST_F(SenseSession, TheJudgesAnswerWithinItsBudget) {
    struct Row {
        const char* name;
        std::optional<double> act; // none: the relay fails at once
        std::chrono::milliseconds delay;
        SenseReason::Kind reason;
        std::string lastLine;
        int cancels;
    };
    const Row rows[] = {
        {"answer at 300 ms", 0.1, 300ms, SenseReason::Kind::quietLowNeed, "", 0},
        {"answer at 600 ms", 0.1, 600ms, SenseReason::Kind::timeout,
         "   ■ 결정: Kesp 답 없음(450ms, 기다림 한도 450ms): 조용히", 1},
        {"immediate failure", std::nullopt, 0ms, SenseReason::Kind::offline,
         "   ■ 결정: Kesp 답 없음(0ms, 기다림 한도 450ms): 조용히", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        makeSense(R"("consent": "granted")");
        allowJudge();
        judge.cancels = 0;
        judge.delay = row.delay;
        judge.answers.reset();
        if (row.act) {
            judge.answers = SenseAnswers{};
            judge.answers->act = row.act;
        }
        std::optional<SenseSessionRoad::DecisionResult> out;
        road_().decision().decide(
            context(undecided), SenseFacts::analyze(undecided, clock.now()), matchesFor(undecided),
            [&out](SenseSessionRoad::DecisionResult result) { out = std::move(result); });
        settle();
        main.advance(1000ms);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->reason->kind, row.reason);
        EXPECT_EQ(judge.cancels, row.cancels);
        EXPECT_TRUE(startsAny(trace(), "⑥ Kesp에게 보낸 것 (질문 "));
        if (row.act && row.delay < 450ms) {
            EXPECT_TRUE(holds(trace(), "⑦ Kesp 답 (300ms)"));
            EXPECT_TRUE(holds(trace(), "⑧ 점수 판정"));
            EXPECT_FALSE(holds(trace(), "   ■ 결정: 실패 → 조용히"));
        } else {
            EXPECT_TRUE(holds(trace(), "   ■ 결정: 실패 → 조용히"));
            EXPECT_EQ(trace().back(), row.lastLine);
        }
    }
}

// The relay client as the program binds it, over a loopback relay: an undecided selection reaches
// the relay only while the relay switch is on, whatever debug mode says, and then the relay's answer
// decides.
TEST_F(SenseSession, TheBoundRelayIsAskedOnlyWhileItsSwitchIsOn) {
    std::atomic<int> hits{0};
    TLSLoopbackServer relay("relay.test", [&hits](httplib::Server& server) {
        server.Post("/v1/decide", [&hits](const httplib::Request&, httplib::Response& response) {
            ++hits;
            response.set_content(R"({"answers":{"act":{"probability":0.1}}})", "application/json");
        });
    });
    SenseClient client(SenseClient::Services{
        .defaults = defaults,
        .main = main,
        .clock = clock,
        .network = std::make_shared<NetworkSession>(),
        .relay = SenseRelay("relay.test"),
        .connectTo = {relay.connectTo()},
        .certificateAuthorities = relay.certificateFile(),
        .timeout = 20s,
        .log = {},
    });
    SenseClientJudge bound(client);
    judge.through = &bound;

    struct Row {
        const char* name;
        bool debug;
        bool relaySwitch;
        SenseReason::Kind reason;
    };
    const Row rows[] = {
        {"debug off, switch off", false, false, SenseReason::Kind::localUndecided},
        {"debug on, switch off", true, false, SenseReason::Kind::localUndecided},
        {"debug off, switch on", false, true, SenseReason::Kind::quietLowNeed},
        {"debug on, switch on", true, true, SenseReason::Kind::quietLowNeed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::erase(arguments, std::string(DebugMode::launchArgument));
        makeSense(R"("consent": "granted")", row.debug);
        ASSERT_TRUE(defaults.set(DebugMode::sendKespKey, JSONValue(row.relaySwitch)).has_value());
        const int before = hits;
        std::optional<SenseSessionRoad::DecisionResult> out;
        road_().decision().decide(
            context(undecided), SenseFacts::analyze(undecided, clock.now()), matchesFor(undecided),
            [&out](SenseSessionRoad::DecisionResult result) { out = std::move(result); });
        // The relay answers on its own thread; the fake clock stands still, so the wait budget
        // never runs out here.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!out && std::chrono::steady_clock::now() < deadline)
            if (main.runAll() == 0) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(out);
        ASSERT_TRUE(out->reason);
        EXPECT_EQ(out->reason->kind, row.reason);
        EXPECT_EQ(hits - before, row.relaySwitch ? 1 : 0);
        EXPECT_EQ(judge.asked.size(), row.relaySwitch ? 1u : 0u);
        // Debug mode shows the relay's answer in the trace, and only that.
        EXPECT_EQ(startsAny(trace(), "⑦ Kesp 답 ("), row.debug && row.relaySwitch);
        judge.asked.clear();
    }
}

// The judge's threshold and its scores follow learning: with it off, neither the learned threshold
// nor the habits of the situation (too few to skip the judge) touch the scoring.
TEST_F(SenseSession, TheJudgesThresholdAndHabitsFollowLearning) {
    for (bool learn : {true, false}) {
        SCOPED_TRACE(learn ? "learning on" : "learning off");
        makeSense(std::string(R"("consent": "granted", "learn": )") + (learn ? "true" : "false"));
        allowJudge();
        controller->senseLearning.apps["com.x"].thresholdOffset = 0.1;
        for (int round = 0; round < 3; ++round) {
            controller->senseLearning.recordShown(signatureOf(undecided), {"builtin.search"}, clock.now());
            controller->senseLearning.recordAccepted(signatureOf(undecided), "builtin.search", clock.now());
        }
        judge.answers = SenseAnswers{};
        judge.answers->act = 0.9;
        judge.answers->actionProbabilities = {{"do:search", 0.2}};
        decide(undecided, matchesFor(undecided));
        main.advance(400ms);
        const auto& lines = trace();
        const auto scored = std::find(lines.begin(), lines.end(), "⑧ 점수 판정");
        ASSERT_NE(scored, lines.end());
        ASSERT_NE(scored + 1, lines.end());
        EXPECT_NE((scored + 1)->find(learn ? "표시 기준 0.70" : "표시 기준 0.60"), std::string::npos)
            << *(scored + 1);
        const std::string& scoring = *(scored + 1);
        ASSERT_NE(scoring.find("\n   do:search = "), std::string::npos) << scoring;
        // Three acceptances in three showings lift the judge's 0.20 only when habits are asked.
        EXPECT_EQ(scoring.find("\n   do:search = 0.20 ") != std::string::npos, !learn) << scoring;
    }
}

// Sense mode switched on after the start: the first sense selection opens the store, with the
// habits learned, before anything is judged; an arithmetic chip is judged by nothing else.
TEST_F(SenseSession, SenseModeTurnedOnLaterOpensTheStoreAtTheFirstSenseSelection) {
    SenseLearning learned;
    learned.recordShown(signatureOf(url), {"builtin.copy"}, clock.now());
    store->saveLearning(learned);
    makeRoad();
    select("12*3+4");
    EXPECT_EQ(senseStoreOpens, 0);
    auto edited = controller->session().settings();
    edited.sense.enabled = true;
    ASSERT_TRUE(controller->session().saveSettings(edited));
    select("12*3+4");
    EXPECT_EQ(senseStoreOpens, 1);
    EXPECT_EQ(controller->senseLearning, learned);
}

TEST_F(SenseSession, ASelectionDuringTheJudgesWaitIsTheOnlyOnePresented) {
    makeSense(R"("consent": "granted", "basicBar": false, "showDot": false)");
    allowJudge();
    judge.answers = SenseAnswers{};
    judge.answers->act = 0.95;
    judge.answers->actionProbabilities = {{"do:search", 0.95}};
    select(undecided);
    main.advance(100ms);
    select("20분 뒤에 알려줘");
    main.advance(1000ms);
    ASSERT_EQ(judge.asked.size(), 2u);
    EXPECT_EQ(controller->senseLog.entries.size(), 1u);
    ASSERT_EQ(panel().shown.size(), 1u);
    EXPECT_EQ(liveCases().size(), 1u);
}

// MARK: Presenting

TEST_F(SenseSession, APickInTheBasicBarShowsOnceShiningNotRecommended) {
    makeSense();
    auto start = startFor(undecided, true);
    const std::string first = start.matches.front().item.id;
    road_().presenter().presentSenseOutcome(suggesting(undecided, {first}), start);
    ASSERT_EQ(panel().shown.size(), 1u);
    const auto& items = panel().shown.front();
    EXPECT_EQ(
        std::count_if(items.begin(), items.end(), [&](const BarItem& item) { return item.id == first; }), 1);
    const auto pick =
        std::find_if(items.begin(), items.end(), [&](const BarItem& item) { return item.id == first; });
    EXPECT_TRUE(pick->isShining);
    EXPECT_FALSE(pick->isRecommended);
    EXPECT_EQ(items.back().id, "sense.more");
    EXPECT_EQ(controller->state().shown().level, SenseLevel::chip);
    EXPECT_TRUE(road_().presenter().basicShown());
    EXPECT_TRUE(road_().decision().session());
}

TEST_F(SenseSession, AQuietOutcomeWithTheBasicBarIsRecordedAsBasicBar) {
    makeSense();
    road_().presenter().presentSenseOutcome(quiet(undecided), startFor(undecided, true));
    EXPECT_EQ(controller->state().shown().level, SenseLevel::chip);
    EXPECT_TRUE(summonDot.shown.empty());
    const auto recorded = liveCases();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(member(recorded.front(), "decision"), "basicBar");
    EXPECT_TRUE(member(recorded.front(), "reason").starts_with("pass · "))
        << member(recorded.front(), "reason");
    // A quiet reason leaves a session to teach, remembered as the last quiet one.
    ASSERT_TRUE(road_().decision().session());
    EXPECT_TRUE(road_().decision().lastQuiet());
}

TEST_F(SenseSession, TheSummonDotWaitsUntilSixTenthsOfASecondAfterTheSelection) {
    makeSense(R"("basicBar": false)");
    struct Row {
        const char* name;
        std::chrono::milliseconds decidedAfter;
        std::chrono::milliseconds waitBefore; // nothing shown before this, shown at it
        bool newSelection;
    };
    const Row rows[] = {
        {"decided at 0.2 s", 200ms, 400ms, false},
        {"decided at 0.8 s", 800ms, 0ms, false},
        {"a new selection meanwhile", 200ms, 400ms, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        summonDot.shown.clear();
        auto start = startFor(undecided);
        start.instant = clock.continuousNow() - std::chrono::nanoseconds(row.decidedAfter).count();
        road_().presenter().presentSenseOutcome(quiet(undecided), start);
        if (row.waitBefore > 0ms) {
            main.advance(row.waitBefore - 1ms);
            EXPECT_TRUE(summonDot.shown.empty());
            if (row.newSelection) controller->runs().noteContextChange("new-bar");
            main.advance(1ms);
        }
        EXPECT_EQ(summonDot.shown.size(), row.newSelection ? 0u : 1u);
    }
}

TEST_F(SenseSession, LearningOffKeepsNoSessionRecord) {
    makeSense(R"("learn": false)");
    auto start = startFor(undecided, true);
    road_().presenter().presentSenseOutcome(suggesting(undecided, {start.matches.front().item.id}), start);
    EXPECT_FALSE(road_().decision().session());
    EXPECT_EQ(controller->senseLog.entries.size(), 1u);
}

TEST_F(SenseSession, AStaleOrSkippedDecisionRecordsNothing) {
    makeSense(R"("basicBar": false)");
    auto start = startFor(undecided);
    controller->runs().noteContextChange("new-bar");
    road_().presenter().presentSenseOutcome(quiet(undecided), start);
    main.advance(1000ms);
    EXPECT_TRUE(summonDot.shown.empty());
    EXPECT_TRUE(controller->senseLog.entries.empty());

    // Without a decision only the surfaces may show.
    road_().presenter().presentSenseOutcome(std::nullopt, startFor(undecided));
    main.advance(1000ms);
    EXPECT_EQ(summonDot.shown.size(), 1u);
    EXPECT_TRUE(controller->senseLog.entries.empty());
    EXPECT_TRUE(liveCases().empty());
}

// MARK: Events

TEST_F(SenseSession, TheFirstReactionTeachesAndLaterOnesDoNot) {
    makeSense();
    auto start = startFor(undecided);
    const auto picked = start.matches.front().item.id;
    const auto other = start.matches.at(1).item.id;
    const auto signature = signatureOf(undecided);
    road_().presenter().presentSenseOutcome(suggesting(undecided, {picked}), start);
    road_().chose(picked);
    road_().chose(other);
    const auto& stats = controller->senseLearning.entries.at(signature.key).stats;
    EXPECT_DOUBLE_EQ(stats.at(picked).accepted, 1);
    EXPECT_EQ(stats.count(other), 0u);
    EXPECT_TRUE(road_().decision().session()->resolved);

    // A close after suggestions resolves the session as dismissed.
    road_().presenter().presentSenseOutcome(suggesting(undecided, {picked}), startFor(undecided));
    controller->barClosed();
    EXPECT_TRUE(road_().decision().session()->resolved);
    EXPECT_GT(controller->senseLearning.entries.at(signature.key).stats.at(picked).ignored, 0);
}

TEST_F(SenseSession, AClosedQuietBarLeavesTheSessionForAMissLater) {
    makeSense(R"("basicBar": false)");
    road_().presenter().presentSenseOutcome(quiet(undecided), startFor(undecided));
    controller->barClosed();
    ASSERT_TRUE(road_().decision().session());
    EXPECT_FALSE(road_().decision().session()->resolved);
    road_().chose("builtin.copy");
    EXPECT_TRUE(road_().decision().session()->resolved);
    EXPECT_FALSE(road_().decision().lastQuiet());
    EXPECT_GT(
        controller->senseLearning.entries.at(signatureOf(undecided).key).stats.at("builtin.copy").missed, 0);
}

TEST_F(SenseSession, ASpellingGuessIsPastedAndOnlyAChangeFromSenseIsConfirmed) {
    makeSense();
    struct Row {
        const char* name;
        std::string guess;
        bool fromSense;
        std::size_t notices;
    };
    const Row rows[] = {
        {"equal to the text", "hello", true, 0},
        {"a change from sense", "hullo", true, 1},
        {"a change from the full bar", "hullo", false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        parts.notice->shown.clear();
        panel().calls.clear();
        controller->clicks().applySpellingFix(row.guess, row.fromSense, context("hello"));
        settle();
        EXPECT_EQ(parts.notice->shown.size(), row.notices);
        if (row.notices) {
            EXPECT_EQ(parts.notice->shown.front().text, L10n::t("sense.fixed.notice"));
        }
        EXPECT_EQ(panel().calls, (std::vector<std::string>{"success", "finish current dismiss"}));
    }
}

// MARK: Items

TEST_F(SenseSession, TheBasicBarHoldsTheFirstMatchedActions) {
    makeSense();
    const auto readOnly = context("some words here", false);
    const auto matches = matchesFor("some words here", false);
    const auto basic = SenseBasicBar::items(false, false, {});
    const auto items = road_().presenter().basicBarItems(matches, readOnly);
    ASSERT_EQ(items.size(), basic.size() + 1);
    std::size_t index = 0;
    for (const auto& entry : matches) {
        if (index == basic.size()) break;
        if (entry.item.isFiller()) continue;
        EXPECT_EQ(items[index++].id, entry.item.id);
    }
    EXPECT_EQ(items.back().id, "sense.more");
    EXPECT_TRUE(items.back().expandsOnHover);

    // Only fillers: no basic bar at all.
    ActionItem spacer("spacer.1", "", std::nullopt, {}, ActionKind::spacer());
    EXPECT_TRUE(
        road_().presenter().basicBarItems({{spacer, ActionMatch::whole(readOnly)}}, readOnly).empty());
}

TEST_F(SenseSession, TheGuardChipNamesOneKindOrMany) {
    makeSense();
    using K = SenseFacts::SensitiveKind;
    const auto ctx = context("x");
    EXPECT_EQ(road_().presenter().maskChipItem({{K::card, K::rrn}, "****"}, ctx).title,
              L10n::t("sense.guard.mask.multi"));
    EXPECT_EQ(road_().presenter().maskChipItem({{K::card}, "****"}, ctx).title,
              L10n::t("sense.guard.mask.card"));
    const auto chip = road_().presenter().maskChipItem({{K::card}, "****"}, ctx);
    EXPECT_EQ(chip.id, "sense.guard");
    EXPECT_TRUE(chip.isChip);
}

TEST_F(SenseSession, AnAnswerChipInAReadOnlyFieldCopiesItsCopyText) {
    makeSense();
    SenseChip chip{SenseChip::Kind::math, "= 42", "12 + 30 = 42", std::string("42"), "42.0", std::nullopt};
    const auto item = road_().presenter().answerChipItem(chip, context("12 + 30", false));
    EXPECT_EQ(item.tooltip, "12 + 30 = 42 — " + L10n::t("sense.chip.clickCopy"));
    item.perform();
    settle();
    EXPECT_EQ(pasteboardText(), "42.0");
    ASSERT_EQ(parts.notice->shown.size(), 1u);
    EXPECT_EQ(parts.notice->shown.front().text, L10n::t("notice.copied"));

    SenseChip colour{SenseChip::Kind::color, "#ff0000", "red",
                     std::nullopt,           "#ff0000", std::array<int, 3>{255, 0, 0}};
    const auto swatch = road_().presenter().answerChipItem(colour, context("#ff0000"));
    EXPECT_FALSE(swatch.icon);
    EXPECT_EQ(swatch.swatch, (std::vector<std::int64_t>{255, 0, 0}));
}

TEST_F(SenseSession, TheSummonDotAndTheMoreItemOpenTheFullBarOnce) {
    makeSense(R"("basicBar": false)");
    select(undecided);
    main.advance(1000ms);
    ASSERT_EQ(summonDot.shown.size(), 1u);
    EXPECT_TRUE(panel().shown.empty());
    ASSERT_TRUE(summonDot.onSummon);
    summonDot.onSummon();
    ASSERT_EQ(panel().shown.size(), 1u);
    EXPECT_EQ(controller->state().shown().level, SenseLevel::full);
    const int hides = summonDot.hides;
    summonDot.onSummon();
    EXPECT_EQ(summonDot.hides, hides + 1);
    EXPECT_EQ(panel().shown.size(), 1u);
}

TEST_F(SenseSession, TheMoreItemExpandsAndTheCollapseButtonReturns) {
    makeSense();
    road_().presenter().presentSenseOutcome(quiet(undecided), startFor(undecided, true));
    auto basic = panel().model().items.get();
    ASSERT_EQ(basic.back().id, "sense.more");
    basic.back().perform();
    EXPECT_EQ(controller->state().shown().level, SenseLevel::full);
    EXPECT_FALSE(road_().presenter().basicShown());
    ASSERT_TRUE(panel().collapseTap);
    basic.back().perform(); // a second expansion does nothing
    EXPECT_EQ(std::count(panel().calls.begin(), panel().calls.end(), "update"), 1);
    panel().collapseTap();
    EXPECT_EQ(controller->state().shown().level, SenseLevel::chip);
    EXPECT_TRUE(road_().presenter().basicShown());
    EXPECT_EQ(panel().model().items.get().back().id, "sense.more");
}

// MARK: Circles

TEST_F(SenseSession, CirclesShowOnlyWhatTheBarLacks) {
    makeSense();
    const auto facts = SenseFacts::analyze(url, clock.now());
    road_().circles().showIntentCircles(context("ab"), SenseFacts::analyze("ab", clock.now()), std::nullopt,
                                        matchesFor("ab"), {});
    EXPECT_TRUE(circles.shown.empty());

    // The link's action is a button of the bar: no circle for opening it.
    panel().show({RecordingSense::chip("builtin.openLink")}, false, {}, {});
    road_().circles().showIntentCircles(context(url), facts, std::nullopt, matchesFor(url), {});
    ASSERT_EQ(circles.shown.size(), 1u);
    for (const auto& spec : circles.shown.back())
        EXPECT_NE(spec.id, "open");

    // Nothing installed opens it: a circle offering the finder.
    panel().show({}, false, {}, {});
    road_().circles().showIntentCircles(context(url), facts, std::nullopt, {}, {});
    const auto& specs = circles.shown.back();
    const auto open =
        std::find_if(specs.begin(), specs.end(), [](const auto& spec) { return spec.id == "open"; });
    ASSERT_NE(open, specs.end());
    EXPECT_FALSE(open->installed);
    EXPECT_EQ(open->hint, L10n::t("sense.plus.tooltip"));
    EXPECT_EQ(road_().circles().circlesInfo()->count, static_cast<std::int64_t>(specs.size()));
    EXPECT_EQ(finderDot.badge, false);
    circles.tap("open");
    ASSERT_NE(finderPanel, nullptr);
    EXPECT_EQ(finderPanel->anchors.size(), 1u);
    EXPECT_TRUE(SenseSessionCircles::circlesDebugLine({0, "orbit", {}}).starts_with("   ◯ "));
    EXPECT_TRUE(SenseSessionCircles::circlesDebugLine({0, "orbit", {}}).ends_with(" []"));
}

TEST_F(SenseSession, AQuietSessionComesBackWithinTwoMinutes) {
    makeSense(R"("basicBar": false)");
    const auto signature = signatureOf(undecided);
    for (auto [after, restored] : {std::pair{90s, true}, std::pair{150s, false}}) {
        SCOPED_TRACE(after.count());
        road_().presenter().presentSenseOutcome(quiet(undecided), startFor(undecided));
        ASSERT_TRUE(road_().decision().lastQuiet());
        road_().resetForSelection();
        ASSERT_FALSE(road_().decision().session());
        clock.advance(after);
        road_().decision().restoreQuietSession(signature);
        EXPECT_EQ(road_().decision().session().has_value(), restored);
    }
    // A resolved quiet session never returns.
    road_().presenter().presentSenseOutcome(quiet(undecided), startFor(undecided));
    road_().chose("builtin.copy");
    road_().decision().restoreQuietSession(signature);
    EXPECT_TRUE(road_().decision().session()->resolved);
}

// MARK: Finder

TEST_F(SenseSession, TheFinderOffersThreeListedEntriesOrAsks) {
    writePackage(local, "M.zozuvidozi", "com.mine", 1);
    makeSense();
    auto entry = [](std::string shortcode, std::optional<std::string> identifier,
                    std::vector<std::string> intents) {
        StoreEntry made;
        made.shortcode = std::move(shortcode);
        made.identifier = std::move(identifier);
        made.intents = std::move(intents);
        return made;
    };
    struct Row {
        const char* name;
        std::optional<std::vector<StoreEntry>> cache;
        std::vector<std::string> offered;
        SenseFinderModel::Step step;
        std::optional<std::string> message;
    };
    const Row rows[] = {
        {"five fitting, one installed, one naming it second",
         std::vector<StoreEntry>{entry("later", "com.later", {"define", "translate"}),
                                 entry("mine", "com.mine", {"translate"}), entry("a", "com.a", {"translate"}),
                                 entry("b", std::nullopt, {"translate"}), entry("c", "com.c", {"translate"}),
                                 entry("d", "com.d", {"translate"})},
         {"a", "b", "c"},
         SenseFinderModel::Step::store,
         std::nullopt},
        {"second place only",
         std::vector<StoreEntry>{entry("later", "com.later", {"define", "translate"})},
         {"later"},
         SenseFinderModel::Step::store,
         std::nullopt},
        {"empty cache",
         std::nullopt,
         {},
         SenseFinderModel::Step::ask,
         L10n::t("sense.finder.storeUnavailable")},
        {"other intents only",
         std::vector<StoreEntry>{entry("x", "com.x", {"define"})},
         {},
         SenseFinderModel::Step::ask,
         L10n::t("sense.finder.noStore")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        storeIndex.cached.reset();
        if (row.cache) storeIndex.cached = StoreIndexSource::CachedIndex{clock.now(), *row.cache};
        road_().circles().openSenseFinder("translate", {"define"}, context("hello"), Rect{1, 2, 3, 4});
        ASSERT_NE(finderPanel, nullptr);
        std::vector<std::string> offered;
        for (const auto& listed : finderPanel->state.storeEntries.get())
            offered.push_back(listed.shortcode);
        EXPECT_EQ(offered, row.offered);
        EXPECT_EQ(finderPanel->state.step.get(), row.step);
        EXPECT_EQ(finderPanel->state.message.get(), row.message);
        ASSERT_EQ(finderPanel->state.choices->size(), 1u);
        EXPECT_EQ(finderPanel->state.choices->front().id, "define");
    }
}

TEST_F(SenseSession, TheFinderButtonsIgnoreBlanksAndABusyPanel) {
    makeSense();
    road_().circles().openSenseFinder("translate", {}, context("hello"), Rect{});
    auto& model = finderPanel->state;
    model.customText.set("   \n");
    model.onSubmitCustom();
    EXPECT_EQ(model.step.get(), SenseFinderModel::Step::ask);
    model.customText.set("  make it rhyme \n");
    model.onSubmitCustom();
    EXPECT_EQ(controller->maker().finderState().wantID, "custom");
    EXPECT_EQ(model.wantName.get(), "make it rhyme");
    EXPECT_EQ(model.step.get(), SenseFinderModel::Step::make);

    StoreEntry entry;
    entry.shortcode = "tool";
    model.onInstallStore(entry);
    model.onInstallStore(entry);
    EXPECT_EQ(flows, (std::vector<std::string>{"install tool"}));
    EXPECT_EQ(model.installingID.get(), "tool");
}

TEST_F(SenseSession, TheStandaloneFinderDotSitsBesideTheSelection) {
    makeSense();
    auto& localizer = Localizer::shared();
    for (bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        localizer.setChoice(rtl ? AppLanguage::ar : AppLanguage::ko);
        road_().circles().showFinderDot("translate", {}, context("hello"), {}, {}, Rect{200, 300, 80, 20});
        ASSERT_TRUE(finderDot.shown.back().standalone);
        EXPECT_EQ(finderDot.shown.back().standalone->x, rtl ? 164 : 316);
        EXPECT_FALSE(finderDot.shown.back().followBar);
    }
    localizer.setChoice(AppLanguage::ko);
}

// The process's store as the program makes it: shut until first used, then opened with the older
// learning file taken over, the built-in rules in place and the finished days rolled up; flushed
// at termination only once opened.
class LazySenseStoreTest : public ::testing::Test {
protected:
    // What the store's file holds, read over a connection of its own.
    std::string peek(const char* sql) {
        sqlite3* db = nullptr;
        std::string value;
        if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
            if (statement && sqlite3_step(statement) == SQLITE_ROW)
                value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return value;
    }
    // The files beside the store (its journal and shared memory too) with their bytes.
    std::map<std::string, std::string> storeFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            if (entry.path().filename().string().starts_with("sense.db"))
                files[entry.path().filename().string()] = Files::readAll(entry.path()).value_or("");
        return files;
    }
    SenseCaseRow caseOn(Time::SystemTime date) const {
        SenseCaseRow row;
        row.date = date;
        row.app = "com.x";
        row.signature = "com.x|en|short|";
        row.decision = "quiet";
        row.hypothesesJSON = "[]";
        return row;
    }

    TemporaryFolder folder{"velmo-sense-start-"};
    const fs::path database = folder.path() / "sense.db";
    const fs::path legacy = folder.path() / "sense-learning.json";
    const Time::SystemTime now{std::chrono::hours(24 * 365 * 55)};
    const SenseSignature signature{"com.x", "com.x|en|short|"};
};

TEST_F(LazySenseStoreTest, UntilFirstUseNothingOnDiskChanges) {
    SenseLearning older;
    older.recordShown(signature, {"builtin.copy"}, now);
    ASSERT_TRUE(older.save(legacy));
    for (const bool storeBefore : {false, true}) {
        SCOPED_TRACE(storeBefore ? "a store from an earlier launch" : "no store yet");
        if (storeBefore) {
            SenseStore earlier(database, nullptr, 10, nullptr, [this] { return now; });
            earlier.insert(caseOn(now));
        }
        const auto before = storeFiles();
        auto lazy = LazySenseStore::atFile(database, legacy, [this] { return now; });
        lazy.flush();
        EXPECT_EQ(lazy.opened(), nullptr);
        EXPECT_EQ(storeFiles(), before);
        EXPECT_TRUE(fs::exists(legacy)) << "the older learning waits for the store";
    }
}

TEST_F(LazySenseStoreTest, FirstUseOpensTakesOverRollsUpAndTerminationFlushes) {
    const auto yesterday = now - std::chrono::hours(24);
    {
        SenseStore earlier(database, nullptr, 10, nullptr, [&] { return yesterday; });
        earlier.insert(caseOn(yesterday));
    }
    SenseLearning older;
    older.recordShown(signature, {"builtin.copy"}, now);
    older.recordAccepted(signature, "builtin.copy", now);
    ASSERT_TRUE(older.save(legacy));

    auto lazy = LazySenseStore::atFile(database, legacy, [this] { return now; });
    auto* store = lazy.store();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(lazy.opened(), store);
    EXPECT_EQ(lazy.store(), store) << "opened once";
    ASSERT_TRUE(store->isOpen());
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_EQ(store->loadLearning().entries.count(signature.key), 1u);
    EXPECT_TRUE(store->rules().ruleState("signal.url").has_value());
    store->flush();
    EXPECT_EQ(peek("SELECT day || ' ' || items FROM runs WHERE kind = 'daily'"),
              Time::iso8601(yesterday).substr(0, 10) + " 1");

    // Queued work reaches the file by termination.
    for (int index = 0; index < 20; ++index)
        store->insert(caseOn(now));
    lazy.flush();
    EXPECT_EQ(peek("SELECT COUNT(*) FROM cases"), "21");
}

} // namespace
} // namespace velmo
