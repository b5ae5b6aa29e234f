/*
 * Checks what happens after classification: how a report with a certain intent and a pool of
 * candidates becomes a decision, and how that path is described in trace lines. Most tests build
 * the report and the pool directly with the small helpers, so no text is classified here. decide
 * settles the kind of result, while pickAction and actionID show which candidate serves an intent,
 * first by declared intents and then by a fallback. The name tests change process-wide state, the
 * app language and the intent catalogue, and put it back when they are done.
 */
#include "Locale/Localizer.h"
#include "Sense/Classifier/IntentName.h"
#include "Sense/Classifier/SenseIntentCatalog.h"
#include "Sense/Classifier/SenseIntentClassifier.h"
#include "Support/SenseClassifierTesting.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

using namespace SenseTesting;
namespace SIC = SenseIntentClassifier;
using C = SenseCertainty;
using I = SenseIntent;
using Result = SenseLocalResult;

// The key is used twice, as the candidate's key and inside its action ID, so it is copied rather
// than moved. The order of the intents matters: the first one is the extension's main intent.
SenseCandidate extension(std::string key, std::string description, std::vector<std::string> intents,
                         std::string category = "language") {
    return {key, "ext." + key, std::move(category), std::move(description), std::move(intents)};
}

// A task declares no intents and has no description, so it can be chosen only through the fallback
// rules, and not at all when it has no action.
SenseCandidate task(std::string key, std::optional<std::string> action, std::string category) {
    return {std::move(key), std::move(action), std::move(category), "", {}};
}

// Keeps report.intents and report.certain in agreement, as a classified report would have them.
// The signals and the language are left to the caller because the fallback rules and the language
// preferences read them.
SenseIntentReport certainReport(I intent, std::vector<SenseSignal> signals = {}, std::string language = "") {
    SenseIntentReport report;
    report.signals = std::move(signals);
    report.intents = {{intent, C::certain, 1, "x"}};
    report.certain = intent;
    report.textLanguage = std::move(language);
    return report;
}

TEST(SenseLocalDecision, ResultFollowsTheCertainIntent) {
    SenseIntentReport none;
    EXPECT_EQ(SIC::decide(none, {}, "ko"), (Result{Result::Kind::pass, {}, std::nullopt}));
    // Plain text stays quiet even though the pool holds an extension declaring that intent, and
    // the result does not name the intent.
    EXPECT_EQ(SIC::decide(certainReport(I::plain), {extension("a", "", {"plain"})}, "ko"),
              (Result{Result::Kind::quiet, {}, std::nullopt}));
    // An intent that is certain but has nothing to run is still reported, unlike the quiet case
    // above.
    EXPECT_EQ(SIC::decide(certainReport(I::remind), {}, "ko"),
              (Result{Result::Kind::certainNoAction, {}, I::remind}));
    EXPECT_EQ(SIC::decide(certainReport(I::translate), {extension("t", "", {"translate"})}, "en"),
              (Result{Result::Kind::suggest, {"ext.t"}, I::translate}));
}

TEST(SenseLocalDecision, DeclaringExtensionsComeFirst) {
    const std::vector<SenseCandidate> pool = {
        extension("deepl", "DeepL translate", {"translate"}),
        extension("papago", "Papago translate", {"translate", "define"}),
        extension("second", "translates too", {"define", "translate"}),
        task("do:translate", std::nullopt, "language"),
    };
    // English text for a Korean user: papago wins over deepl although deepl stands earlier in the
    // pool, so the language preference outranks pool order.
    const SenseActionPick korean =
        SIC::pickAction("translate", certainReport(I::translate, {}, "en"), pool, "ko-KR");
    EXPECT_EQ(korean.actionID, "ext.papago");
    EXPECT_EQ(korean.via, SenseActionPick::Via::intents);
    // Lists every extension that declares the intent, in pool order, including the one that names
    // it second. The task is absent since it declares nothing.
    EXPECT_EQ(korean.matched, (std::vector<std::string>{"deepl", "papago", "second"}));
    EXPECT_EQ(korean.fallbackID, "ext.papago");
    // With Swedish on both sides no preference applies, and the first declaring extension in the
    // pool is taken.
    EXPECT_EQ(SIC::pickAction("translate", certainReport(I::translate, {}, "sv"), pool, "sv").actionID,
              "ext.deepl");
    // An extension that declares the intent second serves only when none declares it first.
    EXPECT_EQ(SIC::pickAction("define", certainReport(I::define), {pool[2], pool[1]}, "en").actionID,
              "ext.second");
    EXPECT_EQ(SIC::pickAction("define", certainReport(I::define), {pool[1]}, "en").actionID, "ext.papago");
    // A user intent has no fallback; only declaring extensions serve it.
    const SenseActionPick mine = SIC::pickAction("myIntent", SenseIntentReport{}, pool, "en");
    EXPECT_EQ(mine.via, SenseActionPick::Via::none);
    EXPECT_FALSE(mine.fallbackID);
}

// None of the extensions in this table declares an intent, so each expected action comes from the
// fallback rules, which look at the signals, the built-in actions, and the extensions' categories
// and descriptions.
TEST(SenseLocalDecision, FallbacksByIntent) {
    const std::vector<SenseCandidate> tasks = {
        task("do:search", "builtin.search", "search"),
        task("do:link", "builtin.openLink", "search"),
        task("do:reveal", "builtin.revealInFinder", "other"),
        task("do:find", "builtin.findFile", "other"),
        task("do:dictionary", "builtin.dictionary", "dictionary"),
        task("do:fix", "builtin.spelling", "writing"),
    };
    // Search and open link without reveal. A path then falls back to search, not to opening a
    // link.
    const std::vector<SenseCandidate> noReveal = {tasks[0], tasks[1]};
    const auto path = signal("path", "/tmp/a", {0, 6}, 1);
    const auto tracking = signal("tracking", "1Z999", {0, 5}, 1);
    const auto flight = signal("flight", "KE 123", {0, 6}, 1);
    const auto email = signal("email", "a@b.co", {0, 6}, 1);
    std::vector<SenseCandidate> shops = tasks;
    // The plain shop is placed ahead of the parcel tracker in the same category, so a tracking
    // number reaches the tracker by its description and not by its position.
    shops.push_back(extension("shop", "online store", {}, "shopping"));
    shops.push_back(extension("parcel", "parcel delivery tracker", {}, "shopping"));
    std::vector<SenseCandidate> mail = tasks;
    // The chat app comes first for the same reason: a mail address must lead to the extension that
    // composes mail.
    mail.push_back(extension("chat", "chat app", {}, "social"));
    mail.push_back(extension("mailer", "compose a mail", {}, "contacts"));
    std::vector<SenseCandidate> dictionaries = {extension("dict", "a dictionary", {}, "dictionary")};
    // A media extension that does not speak text. Listening has to end with no action instead of
    // taking whatever is in a related category.
    std::vector<SenseCandidate> speakers = {extension("radio", "radio", {}, "media")};
    struct Case {
        I intent;
        std::vector<SenseSignal> signals;
        std::vector<SenseCandidate> pool;
        std::optional<std::string> expected;
    };
    // The signals steer the fallback within one intent: opening a path reveals it, while opening
    // without signals uses the link action. Likewise a flight number goes to search and a tracking
    // number to the parcel extension, from the same pool.
    const std::vector<Case> cases = {
        {I::open, {path}, tasks, "builtin.revealInFinder"},
        {I::open, {path}, noReveal, "builtin.search"},
        {I::open, {}, tasks, "builtin.openLink"},
        {I::lookup, {flight}, shops, "builtin.search"},
        {I::lookup, {tracking}, shops, "ext.parcel"},
        {I::contact, {email}, mail, "ext.mailer"},
        {I::define, {}, tasks, "builtin.dictionary"},
        {I::define, {}, dictionaries, "ext.dict"},
        {I::spellfix, {}, tasks, "builtin.spelling"},
        {I::listen, {}, speakers, std::nullopt},
        {I::remind, {}, tasks, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SIC::actionID(c.intent, certainReport(c.intent, c.signals), c.pool, "en"), c.expected)
            << rawValue(c.intent);

    // The fallback is named even when an extension wins.
    std::vector<SenseCandidate> withExtension = tasks;
    // Added at the end of the pool, so it wins by declaring the intent and not by standing first.
    withExtension.push_back(extension("opener", "opens", {"open"}, "other"));
    const SenseActionPick pick = SIC::pickAction("open", certainReport(I::open, {path}), withExtension, "en");
    EXPECT_EQ(pick.actionID, "ext.opener");
    EXPECT_EQ(pick.fallbackID, "builtin.revealInFinder");
}

TEST(SenseLocalDecision, Preferences) {
    EXPECT_EQ(SIC::findPlacePreferences("zh").size(), 3u);
    // One preference made of two words. The translation case below has two separate preferences,
    // the first again of two words.
    EXPECT_EQ(SIC::findPlacePreferences(""), (SIC::Preferences{{"apple", "maps"}}));
    EXPECT_EQ(SIC::translatePreferences("ar", "en"),
              (SIC::Preferences{{"google", "translate"}, {"google-translate"}}));
    EXPECT_TRUE(SIC::translatePreferences("sv", "en").empty());
    EXPECT_EQ(SIC::definePreferences("en", "ko").size(), 3u);
    // Nothing is preferred when the word is already in the user's own language; with English and
    // Korean there are three entries.
    EXPECT_TRUE(SIC::definePreferences("en", "en").empty());
}

TEST(SenseTraceLines, ReportLines) {
    EXPECT_EQ(SIC::debugLines(SenseIntentReport{}),
              (std::vector<std::string>{"   🔎 판별기가 찾은 것", "   ◆ 찾은 것 없음", "   🎯 의도",
                                        "   · 의도 없음"}));
    SenseIntentReport report;
    // The 0.29 needs rounding: as a double, 0.29 × 100 comes out just under 29, and cutting it off
    // would print 28%.
    report.signals = {signal("url", "https://a.co", {0, 12}, 0.29),
                      signal("rrn", "900515-1234567", {0, 14}, 1.0, false),
                      signal("card", "4111", {0, 4}, 0.5, false),
                      signal("iban", "GB82", {0, 4}, 0.5, true),
                      signal("code", std::string(41, 'x'), {0, 41}, 0.5),
                      signal("code", "a\nb", {0, 3}, 0.5)};
    const std::vector<std::string> lines = SIC::debugLines(report);
    // Two headings, six signals and one line saying there are no intents make nine.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[1], "   ◆ 링크  \"https://a.co\"  — 글의 29%");
    // A resident number with a wrong check digit gets its own note, saying it is protected on its
    // shape alone. A card that fails its check gets the general failure mark instead.
    EXPECT_EQ(lines[2],
              "   ◆ 주민등록번호  \"900515-1234567\"  — 글의 100%  (검사 숫자 불일치 — 모양만 보고 보호)");
    EXPECT_EQ(lines[3], "   ◆ 카드 번호  \"4111\"  — 글의 50%  (✗ 검증 실패)");
    EXPECT_EQ(lines[4], "   ◆ IBAN  \"GB82\"  — 글의 50%  (✓ 검증 통과)");
    // Quoted text is cut after 40 characters and marked with an ellipsis; here 41 go in.
    EXPECT_EQ(lines[5], "   ◆ 코드  \"" + std::string(40, 'x') + "…\"  — 글의 50%");
    // A line break is shown as a symbol so that each signal keeps to one trace line.
    EXPECT_EQ(lines[6], "   ◆ 코드  \"a⏎b\"  — 글의 50%");
}

TEST(SenseTraceLines, DecisionLines) {
    std::vector<std::string> lines;
    // Appends on every call, which is why the list is cleared before each further decision.
    const auto collect = [&](const std::string& line) { lines.push_back(line); };
    SIC::decide(certainReport(I::remind), {}, "ko", collect);
    ASSERT_GE(lines.size(), 2u);
    // The line about the pick comes just before the decision, so it is addressed from the end and
    // earlier trace lines may change freely.
    EXPECT_EQ(lines[lines.size() - 2],
              "   🧩 확장 고르기: intents 일치 없음 / 보조 매핑 없음 → none");
    EXPECT_TRUE(lines.back().starts_with("   ■ 결정: ")) << lines.back();
    EXPECT_TRUE(lines.back().ends_with(" 확실, 실행할 액션 없음 → 조용히 (Kesp 안 부름)"));

    lines.clear();
    // Both extensions match and no preference separates them, so the first is suggested. It is
    // also the fallback, and the end of the line tells that it was chosen through its declared
    // intents.
    SIC::decide(certainReport(I::translate),
                {extension("a", "", {"translate"}), extension("b", "", {"translate"})}, "en", collect);
    EXPECT_EQ(lines[lines.size() - 2],
              "   🧩 확장 고르기: intents 일치 a, b / 보조 매핑 ext.a → intents");
    EXPECT_TRUE(lines.back().ends_with(" 확실 → ext.a 제안"));

    lines.clear();
    SIC::decide(SenseIntentReport{}, {}, "ko", collect);
    EXPECT_EQ(lines.back(), "   ▶ 확실한 의도 없음 (불확실) → 다음 단계로");
    // A default result equals the pass result, and deciding works without a trace callback.
    EXPECT_FALSE(SIC::decide(SenseIntentReport{}, {}, "ko") != Result{});
}

TEST(SenseIntentNames, NamesFallBackInOrder) {
    Localizer& localizer = Localizer::shared();
    // The localizer is shared by the whole process, so the choice is remembered here and restored
    // at the end; otherwise later tests would see another language.
    const AppLanguage before = localizer.choice();
    localizer.setChoice(AppLanguage::en);
    // Debug names stay Korean while the app language is English. They join the short name and the
    // display name.
    EXPECT_EQ(IntentName::debug("translate"), "번역(번역하기)");
    EXPECT_EQ(IntentName::sentence("translate"), "Translate");
    EXPECT_EQ(IntentName::shortName("saveContact"), "Save contact");
    EXPECT_EQ(displayName(I::translate), "번역하기");
    EXPECT_EQ(englishDescription(I::translate), "Translate");
    // An intent of the user's: the catalogue's names, then the id.
    ASSERT_EQ(SenseIntentCatalog::registerIntents(
                  {{"myTrace", "내 의도", "My intent", "user", std::nullopt, std::nullopt, std::nullopt}}),
              1u);
    EXPECT_EQ(IntentName::shortName("myTrace"), "My intent");
    EXPECT_EQ(IntentName::debug("myTrace"), "내 의도");
    // The registered intent would otherwise stay in the shared catalogue for later tests. After
    // this, an ID without an entry is shown as it stands.
    EXPECT_TRUE(SenseIntentCatalog::unregister("myTrace"));
    EXPECT_EQ(IntentName::shortName("noSuchIntent"), "noSuchIntent");
    EXPECT_EQ(IntentName::debug("noSuchIntent"), "noSuchIntent");
    localizer.setChoice(AppLanguage::ko);
    EXPECT_EQ(IntentName::shortName("translate"), "번역");
    localizer.setChoice(before);
}

} // namespace
} // namespace velmo
