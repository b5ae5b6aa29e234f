/*
 * Runs the intent classifier over short texts paired with facts that are mostly built by hand, and
 * pins the intents, certainties and evidence strings that come back. A test fills in a SenseFacts
 * with language, counts and detections, passes it through the local classify helper, and pulls
 * single intents out of the report with match. Setting the facts by hand lets a test move one
 * input at a time and sit exactly on a threshold. The last test instead analyses its text for real
 * and carries the report on into the decision step. Evidence is compared literally, so rewording a
 * Korean message in the classifier breaks these tests.
 */
#include "Sense/Classifier/SenseIntentClassifier.h"
#include "Support/SenseClassifierTesting.h"

#include <clocale>
#include <gtest/gtest.h>

namespace velmo {
namespace {

using namespace SenseTesting;
namespace SIC = SenseIntentClassifier;
using Kind = SenseFacts::Detection::Kind;
using C = SenseCertainty;
using I = SenseIntent;

// Default tagger with no names to report, so a test gets a personal name only by passing its own
// tagger.
const FakeNameTagger noNames;

// Fixes the region to KR and gives the remaining inputs neutral defaults, so a call spells out
// just what it varies. Parameter order differs from the real function: spellErrors comes last here
// but fourth there.
SenseIntentReport classify(std::string_view text, const SenseFacts& facts, std::string_view user = "ko-KR",
                           const SenseSignalWeights& weights = SenseSignalWeights(),
                           std::optional<std::string> appKind = std::nullopt,
                           const NameTagger& tagger = noNames,
                           const SenseEvidenceEngine& engine = emptyEngine(),
                           std::optional<int> spellErrors = {}) {
    // The services object receives the tagger's address, so the tagger has to live until this call
    // returns. Even a temporary bound to the reference parameter does.
    return SIC::classify(text, facts, user, spellErrors, std::string("KR"), engine, weights, appKind,
                         services(&tagger));
}

// Returns the first entry for the intent as a copy, which is why callers may pass a temporary
// report and still use the result afterwards.
std::optional<SenseIntentMatch> match(const SenseIntentReport& report, I intent) {
    for (const SenseIntentMatch& found : report.intents)
        if (found.intent == intent) return found;
    return std::nullopt;
}

TEST(SenseIntentClassifier, EmptyTextHasNoClue) {
    const SenseIntentReport report = classify("", facts());
    EXPECT_TRUE(report.signals.empty());
    // Even empty text yields one entry, but its certainty is needsMeaning, so report.certain stays
    // unset.
    EXPECT_EQ(report.intents,
              (std::vector<SenseIntentMatch>{{I::justCopy, C::needsMeaning, 0, "단서 없음"}}));
    EXPECT_FALSE(report.certain);
    EXPECT_EQ(report.textLanguage, "");
}

// Shares are counted over non-blank characters. The link has 25 of them: with four single letters
// around it that is 25/29 = 86%, with three it is 25/28 = 89%. Both lie below 90%, so the number
// of words outside decides: three still allow certain, four do not.
TEST(SenseIntentClassifier, LinksWithWordsAroundThemAreCandidates) {
    struct Case {
        const char* text;
        C certainty;
        const char* evidence;
    };
    const char* link = "https://example.com/a/b/c";
    for (const Case& c :
         std::vector<Case>{{"a b c d https://example.com/a/b/c", C::candidate,
                            "링크이 글의 86%, 링크 밖 글이 4낱말(90% 미만이면 3낱말 이하여야 함)"},
                           {"a b c https://example.com/a/b/c", C::certain, "링크이 글의 89%"}}) {
        SenseFacts made = facts("en", 0.9);
        // The link reaches the classifier as a detection with its range. The range has to be found
        // anew for each text because the words before it shift it.
        made.detections = {{Kind::url, rangeOf(c.text, link)}};
        const std::optional<SenseIntentMatch> open = match(classify(c.text, made), I::open);
        ASSERT_TRUE(open) << c.text;
        EXPECT_EQ(open->certainty, c.certainty) << c.text;
        EXPECT_EQ(open->evidence, c.evidence);
    }
}

TEST(SenseIntentClassifier, ContactCardBindsMailAndPhone) {
    const std::string text = "김민수 minsu@example.com 010-1234-5678";
    SenseFacts made = facts("ko", 0.9);
    made.detections = {{Kind::email, rangeOf(text, "minsu@example.com")},
                       {Kind::phone, rangeOf(text, "010-1234-5678")}};
    // The name's three characters join the 17 of the mail address and the 13 of the phone number,
    // which makes 33 of 33 and gives the 100% expected below.
    const FakeNameTagger tagger({{rangeOf(text, "김민수"), NameTagger::Tag::personalName}});
    const SenseIntentReport report =
        classify(text, made, "ko-KR", SenseSignalWeights(), std::nullopt, tagger);
    ASSERT_FALSE(report.intents.empty());
    EXPECT_EQ(report.intents[0],
              (SenseIntentMatch{I::saveContact, C::certain, 1.0,
                                "연락 신호 2종(메일 주소·전화번호), 이름·회사·주소까지 합쳐 글의 100%"}));
    EXPECT_EQ(report.certain, I::saveContact);
    const std::optional<SenseIntentMatch> contact = match(report, I::contact);
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->certainty, C::candidate);
    EXPECT_TRUE(contact->evidence.ends_with(", 명함으로 묶임")) << contact->evidence;

    // Below 70 % the card is only a candidate; one kind alone makes none.
    const std::string longer = text + " 내일 회의 자료를 꼭 챙겨 오세요";
    SenseFacts spread = made;
    // No tagger is passed here, so the name does not count. Mail and phone cover 30 of 46
    // non-blank characters, about 65%. With the name it would be 33 of 46, about 72%, and the card
    // would no longer fall below the limit.
    const SenseIntentReport loose = classify(longer, spread);
    ASSERT_TRUE(match(loose, I::saveContact));
    EXPECT_EQ(match(loose, I::saveContact)->certainty, C::candidate);
    EXPECT_TRUE(match(loose, I::saveContact)->evidence.ends_with(", 명함 기준 70% 미만"));
    SenseFacts mailOnly = made;
    // Drops the phone detection, which is last in the list. The number still stands in the text,
    // but without its detection it does not count as a second kind of contact.
    mailOnly.detections.pop_back();
    EXPECT_FALSE(match(classify(text, mailOnly), I::saveContact));
}

TEST(SenseIntentClassifier, CertainIntentPrefersSignalsOverWholeTextRules) {
    // German text that is almost all one amount: translation is certain at 1.0 and conversion at
    // 0.875, and the conversion is the one held for certain.
    const std::string text = "1.234.567,89 € ok";
    SenseFacts made = facts("de", 0.95);
    made.looksLike = {SenseFacts::LooksLike::sentence};
    made.words = 3;
    made.lines = 1;
    made.chars = 17;
    made.amounts = {{1234567.89, "EUR", rangeOf(text, "1.234.567,89 €")}};
    const SenseIntentReport report = classify(text, made);
    ASSERT_GE(report.intents.size(), 2u);
    EXPECT_EQ(report.intents[0].intent, I::translate);
    EXPECT_EQ(report.intents[1].intent, I::convert);
    EXPECT_EQ(report.certain, I::convert);

    // A kind whose learned rule is switched off can no longer make the intent certain.
    SenseSignalWeights off;
    // The false in the rule state is what switches the amount rule off. The evidence then names a
    // limit of 100%, which this text misses because "ok" lies outside the amount.
    off.apply({{"signal.amount", SenseRuleState{1, false, 0, 0}}});
    const std::optional<SenseIntentMatch> convert = match(classify(text, made, "ko-KR", off), I::convert);
    ASSERT_TRUE(convert);
    EXPECT_EQ(convert->certainty, C::candidate);
    EXPECT_TRUE(convert->evidence.ends_with("확실 기준 100% 미만")) << convert->evidence;
}

// Full coverage is not enough when the shape is weak. Eight bare digits fill the whole text, yet
// the evidence says that so broad a pattern cannot support certainty.
TEST(SenseIntentClassifier, WeakShapesAreCandidates) {
    const std::string text = "12345678";
    SenseFacts made = facts();
    made.detections = {{Kind::phone, TextRange{0, 8}}};
    const std::optional<SenseIntentMatch> contact = match(classify(text, made), I::contact);
    ASSERT_TRUE(contact);
    EXPECT_EQ(contact->evidence, "전화번호 모양(숫자만)이 글의 100%, 넓은 패턴이라 확실의 근거로 못 씀");
}

// Facts for a single line of text. One word is marked as a word, any other count as a sentence,
// and the word count is taken on trust rather than measured from a text.
SenseFacts wordFacts(std::string language, double confidence, std::size_t words = 1) {
    SenseFacts made = facts(std::move(language), confidence);
    made.words = words;
    made.lines = 1;
    made.looksLike = {words == 1 ? SenseFacts::LooksLike::word : SenseFacts::LooksLike::sentence};
    return made;
}

// Listening and pronouncing are offered for the English word when the user's language is Korean,
// but not when it is English. The repeated Korean letters get no definition at all.
TEST(SenseIntentClassifier, SingleWordsAreDefinedAndLearned) {
    struct Case {
        const char* text;
        const char* user;
        std::vector<std::pair<I, C>> expected;
    };
    const std::vector<Case> cases = {
        {"Serendipity", "en-US", {{I::define, C::certain}, {I::memorize, C::candidate}}},
        {"Serendipity",
         "ko-KR",
         {{I::define, C::certain},
          {I::listen, C::candidate},
          {I::pronounce, C::candidate},
          {I::memorize, C::candidate}}},
        {"ㅋㅋㅋ", "ko-KR", {{I::memorize, C::candidate}, {I::rewrite, C::needsMeaning}}},
    };
    for (const Case& c : cases) {
        // The first byte tells the two sample texts apart: the Korean one starts with a UTF-8 lead
        // byte, never with 'S'.
        const SenseIntentReport report =
            classify(c.text, wordFacts(c.text[0] == 'S' ? "en" : "ko", 0.9), c.user);
        std::vector<std::pair<I, C>> found;
        for (const SenseIntentMatch& m : report.intents)
            found.emplace_back(m.intent, m.certainty);
        // Both lists are sorted so that the comparison covers which intents appear and how certain
        // they are, not their order in the report.
        std::sort(found.begin(), found.end());
        std::vector<std::pair<I, C>> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << c.text << " " << c.user;
    }
    EXPECT_EQ(classify("Serendipity", wordFacts("en", 0.9), "en").certain, I::define);

    // Short phrases: three words are a candidate, four are not, a digit is never defined.
    const std::optional<SenseIntentMatch> phrase =
        match(classify("big red apple", wordFacts("en", 0.9, 3), "en"), I::define);
    ASSERT_TRUE(phrase);
    EXPECT_EQ(*phrase, (SenseIntentMatch{I::define, C::candidate, 0, "짧은 말(3단어)"}));
    EXPECT_FALSE(match(classify("a big red apple", wordFacts("en", 0.9, 4), "en"), I::define));
    EXPECT_FALSE(match(classify("route 66", wordFacts("en", 0.9, 2), "en"), I::define));
}

// The 30 characters in the evidence come from the facts. The text itself is shorter, so the
// classifier is shown to quote the given count instead of recounting.
TEST(SenseIntentClassifier, ForeignSentencesAreTranslated) {
    const std::string text = "今日はとても良い天気ですね、散歩に行きましょう。本当に";
    SenseFacts made = facts("ja", 0.95);
    made.words = 8;
    made.lines = 1;
    made.chars = 30;
    const char* before = std::setlocale(LC_ALL, nullptr);
    // Copied into a string because later setlocale calls may overwrite the buffer behind the
    // returned pointer.
    const std::string saved = before ? before : "C";
    // German formatting writes a decimal comma, so the evidence must say 0.95 whatever the C
    // locale is. Where that locale is not installed, setlocale changes nothing and the second
    // round repeats the first.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        std::setlocale(LC_ALL, locale);
        const std::optional<SenseIntentMatch> translate = match(classify(text, made, "ko-KR"), I::translate);
        ASSERT_TRUE(translate);
        EXPECT_EQ(*translate, (SenseIntentMatch{I::translate, C::certain, 1.0,
                                                "내 언어(ko)가 아닌 문장: ja 확신 0.95, 30자"}));
    }
    std::setlocale(LC_ALL, saved.c_str());

    // A date next to the foreign sentence changes the evidence: it still names the language but
    // adds that there is a deadline or date clue.
    SenseFacts dated = made;
    const std::string withDate = text + " 2024-05-17";
    dated.detections = {{Kind::date, rangeOf(withDate, "2024-05-17")}};
    EXPECT_EQ(match(classify(withDate, dated), I::translate)->evidence,
              "다른 언어(ja, 확신 0.95, 30자)이나 마감·날짜 단서가 있음");
}

TEST(SenseIntentClassifier, PlainTextAndCode) {
    const std::string sentence =
        "오늘은 날씨가 좋아서 공원에 산책을 다녀왔는데 사람이 정말 많아서 조금 놀랐어요";
    SenseFacts made = facts("ko", 0.8);
    made.looksLike = {SenseFacts::LooksLike::sentence};
    made.words = 11;
    made.lines = 1;
    const SenseIntentReport plain = classify(sentence, made);
    EXPECT_EQ(plain.certain, I::plain);
    ASSERT_TRUE(match(plain, I::rewrite));
    EXPECT_EQ(match(plain, I::rewrite)->certainty, C::needsMeaning);

    // Selected in a terminal, the same text is code: no plain, no translation.
    const SenseIntentReport terminal =
        classify(sentence, made, "ko", SenseSignalWeights(), std::string("terminal"));
    EXPECT_FALSE(match(terminal, I::plain));
    EXPECT_FALSE(match(terminal, I::translate));

    // An explanation cue blocks plain and keeps its own text.
    const std::string question = "이 문장에서 무슨 뜻인지 잘 모르겠어요 설명해 주세요 부탁합니다 정말로요";
    // Reuses the facts of the first sentence, so the different outcome comes from the wording. The
    // evidence quotes the part that matched, not the whole text.
    const SenseIntentReport cue = classify(question, made);
    EXPECT_FALSE(match(cue, I::plain));
    ASSERT_TRUE(match(cue, I::explain));
    EXPECT_EQ(match(cue, I::explain)->evidence, "설명 요청 표현: \"무슨 뜻\"");
}

// Both limits include their boundary, counting the marks. A question of 200 characters may get a
// reply and one of 201 may not; a quotation needs 20 characters with its quote marks, and 19 are
// too few.
TEST(SenseIntentClassifier, HintsByLengthAndMarks) {
    struct Case {
        std::string text;
        I intent;
        bool present;
    };
    const std::vector<Case> cases = {
        {std::string(199, 'a') + "?", I::reply, true},
        {std::string(200, 'a') + "?", I::reply, false},
        {"\"" + std::string(18, 'a') + "\"", I::quote, true},
        {"\"" + std::string(17, 'a') + "\"", I::quote, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(match(classify(c.text, facts()), c.intent).has_value(), c.present) << c.text.size();
}

// With the real facts and the shipped engine, a line of code is certain developer material that
// may be worth explaining, and with no actions in the pool the decision stays quiet.
TEST(SenseIntentClassifier, CodeEndToEnd) {
    const std::string text = "let x = 1; return x";
    // A fixed default time keeps the analysis independent of the day the test runs.
    const SenseFacts made = SenseFacts::analyze(text, Time::SystemTime{}, {nullptr, std::string("KR")});
    const SenseIntentReport report = SIC::classify(text, made, "en", std::nullopt, std::nullopt,
                                                   shippedEngine(), SenseSignalWeights(), std::nullopt, {});
    EXPECT_EQ(report.intents,
              (std::vector<SenseIntentMatch>{{I::developer, C::certain, 1.0, "코드이 글의 100%"},
                                             {I::explain, C::needsMeaning, 0, "코드·에러 글"}}));
    EXPECT_EQ(SIC::decide(report, {}, "en"),
              (SenseLocalResult{SenseLocalResult::Kind::certainNoAction, {}, I::developer}));
}

} // namespace
} // namespace velmo
