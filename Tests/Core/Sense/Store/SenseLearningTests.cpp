/*
 * Checks how past choices shape later suggestions, from the key that names a situation to the
 * effect of a finished session. A SenseSignature gives the key under which SenseLearning counts
 * what was shown, accepted, ignored or missed; those counts move the app's threshold and decide
 * when skipKesp() may answer from habit. Further tests cover the coverage a signal needs, the
 * short log with its wording, and the table that maps a session event to changes in habits and
 * rules. Times are passed in as arguments, so decay and pruning can be tested without waiting.
 */
#include "Locale/Localizer.h"
#include "Sense/Classifier/SenseSignalWeights.h"
#include "Sense/Classifier/SenseSignature.h"
#include "Sense/Session/SenseLog.h"
#include "Sense/Session/SenseSessionPolicy.h"
#include "Sense/Store/SenseLearning.h"
#include "Support/TemporaryFolder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace velmo {

namespace {

using namespace std::chrono_literals;

// A fixed day, 20000 days after the epoch, so that decay over a given span gives exact expected
// numbers.
const Time::SystemTime day0 = Time::SystemTime{} + std::chrono::hours(24 * 20000);

SenseSignatureFacts factsWith(std::int64_t chars, std::optional<std::string> language = std::nullopt) {
    SenseSignatureFacts facts;
    facts.chars = chars;
    facts.language = std::move(language);
    return facts;
}

// App and key are given directly here, without going through SenseSignatureFacts. The key still
// has the usual shape: app, language, length and kinds, split by bars.
const SenseSignature situation("app.one", "app.one|en|short|url");

} // namespace

TEST(SenseSignatureTests, LengthLanguageAndKindsMakeTheKey) {
    struct Case {
        std::int64_t chars;
        const char* length;
    };
    // The values sit on both sides of each limit: up to 12 characters is tiny, up to 40 short, up
    // to 180 medium, and 181 is long. With no app, language or kinds, the key for 12 is
    // "?|und|tiny|", so the last bar stays even when nothing follows it.
    for (Case c : {Case{12, "tiny"}, Case{13, "short"}, Case{40, "short"}, Case{41, "medium"},
                   Case{180, "medium"}, Case{181, "long"}}) {
        EXPECT_EQ(SenseSignature(std::nullopt, factsWith(c.chars)).key,
                  std::string("?|und|") + c.length + "|")
            << c.chars;
    }
    // Case and separator must not split one language into several keys. The first non-empty part
    // between hyphens or underscores counts, so "-en" gives "en", and a tag made of separators
    // alone gives an empty string.
    for (const char* tag : {"PT-br", "pt_BR"})
        EXPECT_EQ(SenseLocal::baseLanguage(std::string(tag)), "pt");
    EXPECT_EQ(SenseLocal::baseLanguage(std::string("-_-")), "");
    EXPECT_EQ(SenseLocal::baseLanguage(std::string("-en")), "en");
    EXPECT_EQ(SenseSignature(std::string(""), factsWith(5)).app, "?");

    SenseSignatureFacts facts = factsWith(25, "PT-br");
    facts.phones = 1;
    facts.amounts = 1;
    // Only "list" reaches the key; "word" does not appear in it.
    facts.looksLike = {"list", "word"};
    EXPECT_EQ(SenseSignature(std::nullopt, facts).key, "?|pt|short|phone+amount+list");

    SenseSignatureFacts dated = factsWith(25, "ko");
    dated.datePhrases = 1;
    // A kind is named once however often it occurs: two urls still give a single "url", placed
    // after "date".
    dated.urls = 2;
    SenseSignature inApp(std::string("org.app"), dated);
    EXPECT_EQ(inApp.key, "org.app|ko|short|date+url");
    EXPECT_EQ(SenseSignature::fromJSON(inApp.json()), inApp);
    // An object without the key field is refused, not filled in with a default.
    EXPECT_FALSE(SenseSignature::fromJSON(JSONValue(JSONValue::Object{{"app", "a"}})));
}

TEST(SenseLearningTests, ThresholdOffsetFollowsIgnoredAndMissedEvents) {
    SenseLearning learning;
    std::vector<double> offsets;
    // The first ignored showing costs nothing and each further one in a row adds 0.05, so five
    // give 0, 0.05, 0.10, 0.15 and 0.20. The offset is read after each call to pin down every
    // step.
    for (int i = 0; i < 5; ++i) {
        learning.recordIgnored(situation, {"a"}, day0);
        offsets.push_back(learning.apps["app.one"].thresholdOffset);
    }
    std::vector<double> expected{0, 0.05, 0.10, 0.15, 0.20};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(offsets[i], expected[i], 1e-12) << i;
    // A missed event takes one step of 0.05 back off and ends the streak. The threshold is then
    // the base plus the offset, 0.6 + 0.15 = 0.75; without an app there is no offset to add and
    // the base comes back unchanged.
    learning.recordMissed(situation, "a", day0);
    EXPECT_NEAR(learning.apps["app.one"].thresholdOffset, 0.15, 1e-12);
    EXPECT_EQ(learning.apps["app.one"].ignoredStreak, 0);
    EXPECT_NEAR(learning.threshold(std::string("app.one"), 0.6), 0.75, 1e-12);
    EXPECT_EQ(learning.threshold(std::nullopt, 0.6), 0.6);

    SenseLearning fresh;
    // The offset may go below zero but stops at -0.15, which is why the fourth missed event
    // changes nothing.
    for (double want : {-0.05, -0.1, -0.15, -0.15}) {
        fresh.recordMissed(situation, "a", day0);
        EXPECT_NEAR(fresh.apps["app.one"].thresholdOffset, want, 1e-12);
    }
    // An accept resets the streak: the next ignored showing does not raise the offset.
    SenseLearning streak;
    streak.recordIgnored(situation, {}, day0);
    streak.recordAccepted(situation, "a", day0);
    streak.recordIgnored(situation, {}, day0);
    EXPECT_EQ(streak.apps["app.one"].thresholdOffset, 0);
    EXPECT_TRUE(streak.entries.count(situation.key));
}

TEST(SenseLearningTests, SkippingTheJudgeNeedsAStrongHabit) {
    struct Case {
        int shown, accepted, missed;
        bool habit;
    };
    // Eight showings, all accepted, make a habit. 7 of 8 is too low a share and 7 of 7 too few
    // showings. Eight missed events are enough with no recorded showing at all, because the action
    // was chosen each time without being offered.
    for (Case c : {Case{8, 8, 0, true}, Case{8, 7, 0, false}, Case{7, 7, 0, false}, Case{0, 0, 8, true}}) {
        SenseLearning learning;
        for (int i = 0; i < c.shown; ++i)
            learning.recordShown(situation, {"a"}, day0);
        for (int i = 0; i < c.accepted; ++i)
            learning.recordAccepted(situation, "a", day0);
        for (int i = 0; i < c.missed; ++i)
            learning.recordMissed(situation, "a", day0);
        EXPECT_EQ(learning.skipKesp(situation, {"a"}, day0).has_value(), c.habit)
            << c.shown << "/" << c.accepted;
        // A habit counts only if its action is among those passed in as available.
        EXPECT_FALSE(learning.skipKesp(situation, {"b"}, day0)) << "not available";
    }

    SenseLearning learning;
    for (int i = 0; i < 8; ++i) {
        learning.recordShown(situation, {"a"}, day0);
        learning.recordAccepted(situation, "a", day0);
    }
    int habits = 0;
    // skipKesp() keeps count of its own calls, so asking is not free of side effects: the 20th
    // call gives no habit although the counts are unchanged, and the one after it answers again. A
    // fresh object is used because the loop above has already spent calls on the others.
    for (int call = 1; call <= 20; ++call) {
        auto habit = learning.skipKesp(situation, {"a"}, day0);
        if (habit) {
            ++habits;
            EXPECT_EQ(*habit, (SenseLearning::Habit{"a", 8, 8}));
        }
        if (call == 20) {
            EXPECT_FALSE(habit);
        }
    }
    EXPECT_EQ(habits, 19);
    EXPECT_TRUE(learning.skipKesp(situation, {"a"}, day0));
}

TEST(SenseLearningTests, CountsDecayAndOldSituationsArePruned) {
    SenseLearning learning;
    // The same id listed twice counts as two showings, so the counts start at 2 shown and 1
    // accepted. Fourteen days halve both, to 1.0 and 0.5.
    learning.recordShown(situation, {"a", "a"}, day0);
    learning.recordAccepted(situation, "a", day0);
    auto later = learning.habit(situation, "a", day0 + std::chrono::hours(24 * 14));
    ASSERT_TRUE(later);
    EXPECT_NEAR(later->first, 1.0, 1e-12);
    EXPECT_NEAR(later->second, 0.5, 1e-12);
    // A time before the last event must not make counts grow: going back an hour leaves 2.0, not
    // slightly more.
    auto earlier = learning.habit(situation, "a", day0 - 1h);
    EXPECT_NEAR(earlier->first, 2.0, 1e-12);
    EXPECT_FALSE(learning.habit(situation, "b", day0));

    // Fills the store to its limit of 2000 situations, each seen one second after the one before,
    // so that their age order is known. The new key would make 2001, and the situation seen
    // longest ago has to go.
    SenseLearning many;
    for (int i = 0; i < 2000; ++i)
        many.recordShown(SenseSignature("app", "app|" + std::to_string(i)), {"a"},
                         day0 + std::chrono::seconds(i));
    many.recordShown(SenseSignature("app", "app|0"), {"a"}, day0 + 5000s); // touches; 1 is now the oldest
    many.recordShown(SenseSignature("app", "app|new"), {"a"}, day0 + 6000s);
    EXPECT_EQ(many.entries.size(), 2000u);
    EXPECT_TRUE(many.entries.count("app|0"));
    EXPECT_FALSE(many.entries.count("app|1"));
    EXPECT_TRUE(many.entries.count("app|new"));
}

TEST(SenseLearningTests, SummaryClearAndStoredForm) {
    SenseLearning learning;
    SenseSignature other("app.two", "app.two|en|tiny|");
    learning.recordAccepted(situation, "a", day0);
    learning.recordAccepted(situation, "b", day0);
    learning.recordAccepted(situation, "b", day0);
    learning.recordShown(situation, {"c"}, day0);
    learning.recordShown(other, {"z"}, day0);
    auto rows = learning.summary(day0);
    ASSERT_EQ(rows.size(), 2u);
    // Actions are ordered by how often they were accepted, so "b" with two comes before "a" with
    // one. "c" was shown but never accepted and is left out, and for the same reason the second
    // app has an empty list.
    EXPECT_EQ(rows[0], (SenseLearning::AppSummary{"app.one", 1, {"b", "a"}}));
    EXPECT_EQ(rows[1], (SenseLearning::AppSummary{"app.two", 1, {}}));

    TemporaryFolder folder;
    // The folder "deep" does not exist yet, so save() has to create it on the way.
    auto file = folder.path() / "deep" / "sense-learning.json";
    ASSERT_TRUE(learning.save(file));
    SenseLearning read = SenseLearning::load(file);
    EXPECT_EQ(read.encode(), learning.encode());
    EXPECT_EQ(read.entries.size(), 2u);

    // Decoding is all or nothing: empty text, a missing "apps", an app with fields left out or a
    // lastSeen of the wrong type each reject the whole document. A missing file, on the other
    // hand, loads as an empty SenseLearning.
    for (const char* broken :
         {"", "{\"entries\":{}}", "{\"entries\":{},\"apps\":{\"x\":{\"thresholdOffset\":1}}}",
          "{\"entries\":{\"k\":{\"app\":\"a\",\"stats\":{},\"lastSeen\":\"no\",\"skips\":0}},"
          "\"apps\":{}}"}) {
        EXPECT_FALSE(SenseLearning::decode(broken)) << broken;
    }
    EXPECT_EQ(SenseLearning::load(folder.path() / "missing.json"), SenseLearning{});

    // Clearing one app removes its situations as well as its threshold offset and leaves the other
    // app alone; no app at all means clear everything.
    learning.clear(std::string("app.one"));
    EXPECT_EQ(learning.entries.size(), 1u);
    EXPECT_FALSE(learning.apps.count("app.one"));
    learning.clear(std::nullopt);
    EXPECT_TRUE(learning.entries.empty());
}

TEST(SenseSignalWeightsTests, FactorsSetTheNeededCoverage) {
    SenseSignalWeights weights;
    // With no kinds the base passes through, even above 1. With a kind the result has a floor, so
    // a base of 0.3 is raised to 0.6.
    EXPECT_EQ(weights.coverageNeeded({}, 2.0), 2.0);
    EXPECT_EQ(weights.coverageNeeded({"url"}, 0.8), 0.8);
    EXPECT_EQ(weights.coverageNeeded({"url"}, 0.3), 0.6);
    // Rules are matched by the id "signal." plus the kind. The entry named just "email" is
    // therefore ignored, and its factor stays 1 although the entry is switched off.
    weights.apply({{"signal.url", {1, true, 20, 0}}, {"email", {1, false, 0, 0}}});
    EXPECT_NEAR(weights.coverageNeeded({"url"}, 0.8), 0.6, 1e-12);
    EXPECT_EQ(weights.factor("email"), 1.0);
    // The counts pull both ways: 20 in the third place lowered the need from 0.8 to 0.6, and 20 in
    // the fourth raises it to 0.95.
    weights.apply({{"signal.url", {1, true, 0, 20}}});
    EXPECT_NEAR(weights.coverageNeeded({"url"}, 0.8), 0.95, 1e-12);
    // A switched-off rule has factor 0, so the need becomes infinite and no coverage can meet it,
    // even though the other kind is still on. The negative count for email leaves its factor at 1.
    weights.apply({{"signal.url", {1, false, 0, 0}}, {"signal.email", {1, true, -5, 0}}});
    EXPECT_EQ(weights.coverageNeeded({"url", "email"}, 0.8), std::numeric_limits<double>::infinity());
    EXPECT_EQ(weights.factor("email"), 1.0);
    // Applying an empty set does not reset earlier factors, so url stays at 0.
    weights.apply({});
    EXPECT_EQ(weights.factor("url"), 0.0);
    EXPECT_EQ(SenseSignalWeights::ruleID(""), "signal.");
}

TEST(SenseLogTests, KeepsTwentyAndWordsReasons) {
    SenseLog log;
    // Entries "0" to "20" are 21 in number, one more than the log holds, so "0" drops off the
    // front and "1" becomes the oldest.
    for (int i = 0; i < 21; ++i)
        log.record(std::to_string(i), SenseOutcome::quiet(), SenseReason::of(SenseReason::Kind::timeout), i,
                   day0);
    ASSERT_EQ(log.entries.size(), 20u);
    EXPECT_EQ(log.entries.front().appName, "1");
    EXPECT_EQ(log.entries.back().appName, "20");
    // An empty app name is stored as "?". This entry stays the newest and is the one whose full
    // line is checked at the end.
    log.record(std::string(), SenseOutcome::chip(), SenseReason::s0Chip("x"), std::nullopt, day0);
    EXPECT_EQ(log.entries.back().appName, "?");

    Localizer localizer(AppLanguage::en, Localizer::resourceBundle(),
                        [] { return std::vector<std::string>{"en"}; });
    // The lambda that puts "the " before an id shows where names are looked up: the wording for an
    // intent uses it, while suggested actions appear here as plain ids.
    auto text = [&](SenseOutcome outcome, SenseReason reason) {
        return SenseLogEntry{day0, "app", std::move(outcome), std::move(reason), std::nullopt}.resultText(
            localizer, [](const std::string& id) { return "the " + id; });
    };
    // Shares are rounded to whole percents with the half going up: 99.5 gives 100, 12.5 gives 13
    // and 99.4 gives 99.
    EXPECT_EQ(text(SenseOutcome::quiet(), SenseReason::chatgpt("mystery", 0.995)),
              "ChatGPT: the mystery (100%)");
    EXPECT_EQ(text(SenseOutcome::quiet(), SenseReason::chatgpt("mystery", 0.125)),
              "ChatGPT: the mystery (13%)");
    EXPECT_EQ(text(SenseOutcome::quiet(), SenseReason::chatgpt("mystery", 0.994)),
              "ChatGPT: the mystery (99%)");
    EXPECT_EQ(text(SenseOutcome::suggested({"a", "b"}), SenseReason::kespSuggest(0.9)),
              "Judge suggested a, b");
    // The ids come from the outcome, not the reason, so a quiet outcome leaves the list empty and
    // the text ends in a space.
    EXPECT_EQ(text(SenseOutcome::quiet(), SenseReason::kespSuggest(0.9)), "Judge suggested ");
    EXPECT_EQ(text(SenseOutcome::quiet(), SenseReason::learned(9, 8)), "Habit: shown 9, taken 8");
    EXPECT_TRUE(SenseReason::of(SenseReason::Kind::timeout).isQuietVerdict());
    EXPECT_FALSE(SenseReason::of(SenseReason::Kind::guarded).isQuietVerdict());
    std::string line = log.entries.back().line("en_US", localizer);
    EXPECT_NE(line.find("?"), std::string::npos);
    EXPECT_NE(line.find("Quick answer shown"), std::string::npos);
}

TEST(SenseSessionPolicyTests, DecisionTable) {
    // The three situations the table draws on: suggestions with a decided intent and its rules, an
    // intent without suggestions, and suggestions without an intent. Rule r2 belongs to the
    // decided rules and also supports "mail", which the table uses to check overlaps.
    SenseSessionFacts decided{{"s1", "s2"}, std::string("parcel"), {"r1", "r2"}, {{"mail", {"r2", "r9"}}}};
    SenseSessionFacts none{{}, std::string("parcel"), {"r1"}, {}};
    SenseSessionFacts undecided{{"s1"}, std::nullopt, {}, {}};
    using H = SenseHabitChange;
    using O = SenseCaseOutcome;
    struct Case {
        const char* name;
        SenseSessionEvent event;
        // Held by reference, so the facts above have to live as long as the table.
        const SenseSessionFacts& facts;
        SenseSessionEffect want;
    };
    // In each expected effect the first rule list holds rules the choice bears out, the second
    // those it goes against. Choosing "mail" when "parcel" was decided gives r2 and r9 first, and
    // of the decided r1 and r2 only r1 second, because r2 supports "mail" too. A built-in action
    // taken instead of a suggestion is no evidence against the rules, so both lists stay empty.
    // With nothing suggested, the same action counts as missed.
    const Case cases[] = {
        {"circle, suggested",
         SenseSessionEvent::chose("s1", std::string("mail")),
         decided,
         {H::accepted("s1"), {"r2", "r9"}, {"r1"}, std::string("mail"), O::circle}},
        {"circle, nothing suggested",
         SenseSessionEvent::chose("x", std::string("parcel")),
         none,
         {H::missed("x"), {"r1"}, {}, std::string("parcel"), O::circle}},
        {"circle, other",
         SenseSessionEvent::chose("x", std::string("mail")),
         decided,
         {H::ignored(), {"r2", "r9"}, {"r1"}, std::string("mail"), O::circle}},
        {"chose without suggestions",
         SenseSessionEvent::chose("builtin.copy"),
         none,
         {H::missed("builtin.copy"), {}, {}, std::nullopt, O::missed}},
        {"chose a suggestion",
         SenseSessionEvent::chose("s2"),
         decided,
         {H::accepted("s2"), {"r1", "r2"}, {}, std::string("parcel"), O::accepted}},
        {"chose a suggestion, no intent",
         SenseSessionEvent::chose("s1"),
         undecided,
         {H::accepted("s1"), {}, {}, std::nullopt, O::accepted}},
        {"chose a built-in",
         SenseSessionEvent::chose("builtin.copy"),
         decided,
         {H::ignored(), {}, {}, std::nullopt, O::basic}},
        {"chose another",
         SenseSessionEvent::chose("ext.x"),
         decided,
         {H::ignored(), {}, {"r1", "r2"}, std::nullopt, O::other}},
        {"chose another, no intent",
         SenseSessionEvent::chose("ext.x"),
         undecided,
         {H::ignored(), {}, {}, std::nullopt, O::other}},
        {"picked with suggestions",
         SenseSessionEvent::pickedIntent("mail"),
         decided,
         {H::ignored(), {"r2", "r9"}, {"r1"}, std::string("mail"), O::circle}},
        {"picked without suggestions",
         SenseSessionEvent::pickedIntent("zip"),
         none,
         {H::unchanged(), {}, {"r1"}, std::string("zip"), O::circle}},
        {"picked, undecided",
         SenseSessionEvent::pickedIntent("zip"),
         undecided,
         {H::ignored(), {}, {}, std::string("zip"), O::circle}},
        {"dismissed nothing", SenseSessionEvent::dismissed(), none, SenseSessionEffect::nothing()},
        {"dismissed suggestions",
         SenseSessionEvent::dismissed(),
         decided,
         {H::ignored(), {}, {}, std::nullopt, O::dismissed}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SenseSessionPolicy::effect(c.event, c.facts), c.want) << c.name;

    SenseSessionFacts::Report report{
        {"mail", "parcel", "mail", "zip"},
        [](const std::string& intent) {
            return intent == "zip" ? std::vector<std::string>{} : std::vector<std::string>{"r." + intent};
        },
        [](const std::string& intent) { return std::vector<std::string>{"d." + intent}; }};
    // "mail" occurs twice in the report but gets one entry, and "zip" has no supporting rules and
    // gets none, which leaves two. The decided rules come from the report's last function, asked
    // for the decided intent.
    auto facts = SenseSessionFacts::from(report, {"s"}, std::string("mail"));
    EXPECT_EQ(facts.decidedRuleIDs, std::vector<std::string>{"d.mail"});
    EXPECT_EQ(facts.supportingRuleIDs.size(), 2u);
    // Without a report there is nothing to ask, so a decided intent alone brings no rules.
    EXPECT_EQ(SenseSessionFacts::from(std::nullopt, {}, std::string("mail")).decidedRuleIDs.size(), 0u);
}

} // namespace velmo
