#include "Base/Text.h"
#include "Sense/Facts/LanguageRecognizer.h"
#include "Sense/Facts/SenseFacts.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmo {
namespace {

using LooksLike = SenseFacts::LooksLike;
using Kind = SenseFacts::Detection::Kind;

// Answers with a fixed language and counts what it was shown.
class FakeRecognizer : public LanguageRecognizer {
public:
    std::optional<RecognizedLanguage> answer;
    mutable std::vector<std::string> seen;
    std::optional<RecognizedLanguage> dominantLanguage(std::string_view text) const override {
        seen.emplace_back(text);
        return answer;
    }
};

SenseFacts factsOf(const std::string& text, const std::string& region = "KR",
                   const LanguageRecognizer* recognizer = nullptr) {
    static const FakeRecognizer silent;
    return SenseFacts::analyze(text, Time::SystemTime{}, {recognizer ? recognizer : &silent, region});
}

TEST(SenseFacts, ShapesAndCounts) {
    struct Case {
        std::string text;
        std::vector<LooksLike> shapes;
        std::size_t words;
        std::size_t lines;
    };
    const std::vector<Case> cases = {
        {"", {}, 0, 0},
        {"   ", {}, 0, 1},
        {"hello", {LooksLike::word}, 1, 1},
        {"hello world", {LooksLike::sentence}, 2, 1},
        {"hello\n", {LooksLike::sentence}, 1, 2},
        {"a\r\nb", {LooksLike::sentence}, 2, 2},
        {"a\n\nb", {LooksLike::sentence}, 2, 3},
        {"[1,2]", {LooksLike::json, LooksLike::word}, 1, 1},
        {"{\"a\": 1}", {LooksLike::json}, 2, 1},
        {"{not json}", {LooksLike::sentence}, 2, 1},
        {"let x = 1; return x", {LooksLike::code}, 5, 1},
        {"a&&b||c;", {LooksLike::code, LooksLike::word}, 3, 1},
        {"Yes.", {LooksLike::word}, 1, 1},
        {"- milk\n- eggs", {LooksLike::list}, 2, 2},
        {"- buy milk today please\n- eggs", {LooksLike::list, LooksLike::sentence}, 5, 2},
        {"1. milk\n2) eggs", {LooksLike::list, LooksLike::sentence}, 4, 2},
        {"- milk\n- eggs.", {LooksLike::list, LooksLike::sentence}, 2, 2},
        {"1.milk\n2.eggs", {LooksLike::sentence}, 4, 2},
        {"ok\nfine", {LooksLike::sentence}, 2, 2},
        {std::string(41, 'x'), {LooksLike::sentence}, 1, 1},
    };
    for (const Case& testCase : cases) {
        const SenseFacts facts = factsOf(testCase.text);
        EXPECT_EQ(facts.looksLike, testCase.shapes) << testCase.text;
        EXPECT_EQ(facts.words, testCase.words) << testCase.text;
        EXPECT_EQ(facts.lines, testCase.lines) << testCase.text;
    }
}

TEST(SenseFacts, CountsCoverTheWholeTextWhileListsStopAtTheCut) {
    const std::string whole = std::string(1999, 'a') + " 3pm KST";
    const SenseFacts exact = factsOf(std::string(2000, 'a'));
    EXPECT_FALSE(exact.truncated);
    EXPECT_EQ(exact.chars, 2000u);

    const SenseFacts cut = factsOf(std::string(2000, 'a') + "b\nc d");
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.chars, 2005u);
    EXPECT_EQ(cut.lines, 2u);
    EXPECT_EQ(cut.words, 3u);
    // A zoned time past the cut is not read.
    EXPECT_TRUE(factsOf(whole).timeZones.empty());
    EXPECT_EQ(factsOf(std::string(1990, 'a') + " 3pm KST").timeZones.size(), 1u);
}

TEST(SenseFacts, ReadTheSameUnderAGermanProcessLocale) {
    const std::string text = "$1,234.50 and 120 km/h";
    const SenseFacts plain = factsOf(text);
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    const SenseFacts german = factsOf(text);
    const SenseFacts truncated = factsOf(std::string(2001, 'x'));
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(german, plain);
    ASSERT_EQ(german.amounts.size(), 1u);
    EXPECT_EQ(german.amounts[0].value, 1234.5);
    EXPECT_EQ(german.quantities[0].value, 120);
    EXPECT_TRUE(truncated.truncated);
    EXPECT_EQ(truncated.chars, 2001u);
}

TEST(SenseFacts, LanguageGoesThroughTheRecognizer) {
    FakeRecognizer recognizer;
    recognizer.answer = RecognizedLanguage{"ko", 0.87};
    const SenseFacts korean = factsOf("안녕하세요 반갑습니다", "KR", &recognizer);
    EXPECT_EQ(korean.language, "ko");
    EXPECT_DOUBLE_EQ(korean.languageConfidence, 0.87);

    // One character after trimming is never shown to the recogniser.
    recognizer.seen.clear();
    const SenseFacts single = factsOf("  x \n", "KR", &recognizer);
    EXPECT_TRUE(recognizer.seen.empty());
    EXPECT_FALSE(single.language);
    EXPECT_EQ(single.languageConfidence, 0);

    // It sees at most 600 characters of the untrimmed text.
    (void)factsOf(" " + std::string(700, 'z'), "KR", &recognizer);
    ASSERT_EQ(recognizer.seen.size(), 1u);
    EXPECT_EQ(Text::graphemeCount(recognizer.seen[0]), 600u);
    EXPECT_EQ(recognizer.seen[0].front(), ' ');

    recognizer.answer.reset();
    EXPECT_FALSE(factsOf("hello there", "KR", &recognizer).language);
}

TEST(SenseFacts, DetectorCodesBecomeLanguageTags) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"zh", "zh-Hans"}, {"zh-Hant", "zh-Hant"}, {"ko", "ko"},
        {"iw", "he"},      {"un", std::nullopt},   {"", std::nullopt},
    };
    for (const auto& [code, tag] : cases)
        EXPECT_EQ(LanguageRecognizer::tagForDetectorCode(code), tag) << code;
    // The detector itself, on texts long enough to be sure of.
    const auto korean = LanguageRecognizer::shared().dominantLanguage(
        "오늘 오후에 회의실에서 다음 분기 계획을 함께 이야기하기로 했습니다. 자료를 미리 읽어 주세요.");
    ASSERT_TRUE(korean);
    EXPECT_EQ(korean->code, "ko");
    EXPECT_GT(korean->probability, 0.5);
    const auto english = LanguageRecognizer::shared().dominantLanguage(
        "The quarterly planning meeting moved to Thursday afternoon in the large conference room.");
    ASSERT_TRUE(english);
    EXPECT_EQ(english->code, "en");
    // Short phrases of real words keep their language; runs of random letters, which the detector
    // still names Norwegian or Portuguese at over 90 per cent, are no language.
    const std::vector<std::pair<std::string, std::optional<std::string>>> phrases = {
        {"Muito obrigado", "pt"},
        {"Jeg kommer hjem i morgen", "no"},
        {"Ik kom morgen", "nl"},
        {"dnkre de ipnb", std::nullopt},
        {"fa im zqhzlcufrb iaxipgwfp em", std::nullopt},
        {"bur tusot xphfabb amfhfby atr", std::nullopt},
    };
    for (const auto& [text, code] : phrases) {
        const auto found = LanguageRecognizer::shared().dominantLanguage(text);
        EXPECT_EQ(found ? std::optional<std::string>(found->code) : std::nullopt, code) << text;
    }
}

// A language module that is missing and a library that is not the module are errors naming the
// file, never the end of the program.
TEST(SenseFacts, UnloadableLanguageModuleIsAnError) {
    const auto missing = DetectorRecognizer::load("/nonexistent/velmo-language.so");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("/nonexistent/velmo-language.so"), std::string::npos);
    const auto other = DetectorRecognizer::load("libm.so.6");
    ASSERT_FALSE(other);
    EXPECT_NE(other.error().message.find(LanguageModule::entryName), std::string::npos);
}

TEST(SenseFacts, DetectorFindsLinksMailPhonesDatesAndAddresses) {
    const std::string text =
        "mail kim@example.com, see https://velmo.example/docs, call 010-1234-5678 on 2024-05-17";
    const SenseFacts facts = factsOf(text, "KR");
    EXPECT_EQ(facts.emails, 1u);
    EXPECT_EQ(facts.urls, 1u);
    EXPECT_EQ(facts.phones, 1u);
    EXPECT_EQ(facts.dates, std::vector<std::string>{"2024-05-17"});
    ASSERT_EQ(facts.detections.size(), 4u);
    EXPECT_EQ(facts.detections[0].kind, Kind::email);
    EXPECT_EQ(facts.detections[1].kind, Kind::url);
    EXPECT_EQ(facts.detections[2], (SenseFacts::Detection{Kind::phone, {59, 13}}));
    EXPECT_EQ(facts.detections[3].kind, Kind::date);

    // Ranges count UTF-16 units, also after letters of other scripts.
    const SenseFacts korean = factsOf("전화 010-1234-5678", "KR");
    ASSERT_EQ(korean.detections.size(), 1u);
    EXPECT_EQ(korean.detections[0], (SenseFacts::Detection{Kind::phone, {3, 13}}));
    EXPECT_EQ(factsOf("Ship to 1600 Pennsylvania Avenue, Washington, DC 20500").addresses, 1u);
    EXPECT_EQ(factsOf("서울특별시 중구 세종대로 110").addresses, 1u);

    // A bare run of eight or more digits is read as a phone number even when it is no valid one;
    // a shorter run, digits around a hyphen that no valid number explains, or a run too long for
    // any phone number are not, and a number next to such a run keeps its place.
    const std::vector<std::pair<std::string, std::vector<SenseFacts::Detection>>> bare = {
        {"12345678", {{Kind::phone, {0, 8}}}},
        {"call 12345678 now", {{Kind::phone, {5, 8}}}},
        {"1234567", {}},
        {"900515-1234567", {}},
        {std::string(41, '1'), {}},
        {std::string(40, '7') + " 010-1234-5678", {{Kind::phone, {41, 13}}}},
        {"1,2,3,4,5,6,7,8 010-1234-5678", {{Kind::phone, {16, 13}}}},
        {"\uFF10\uFF11\uFF10-\uFF11\uFF12\uFF13\uFF14-\uFF15\uFF16\uFF17\uFF18", {{Kind::phone, {0, 13}}}},
    };
    for (const auto& [digits, expected] : bare)
        EXPECT_EQ(factsOf(digits, "KR").detections, expected) << digits;

    // The matcher reads the character beside a number: a Latin letter, a currency sign or a per
    // cent sign there refuses it, a Hangul syllable or a colon does not, and two numbers in one
    // stretch of text are both read.
    const std::vector<std::pair<std::string, std::vector<SenseFacts::Detection>>> beside = {
        {"abc010-1234-5678", {}},
        {"$010-1234-5678", {}},
        {"010-1234-5678%", {}},
        {"번호010-1234-5678번", {{Kind::phone, {2, 13}}}},
        {"Rufnummer:010-1234-5678", {{Kind::phone, {10, 13}}}},
        {"tel 010-1234-5678, fax 02-123-4567", {{Kind::phone, {4, 13}}, {Kind::phone, {23, 11}}}},
    };
    for (const auto& [text, expected] : beside)
        EXPECT_EQ(factsOf(text, "KR").detections, expected) << text;
}

// Dates as the text's language writes them, with or without the year and the weekday, and postal
// addresses as several countries write them; words that only look like a month, a street or a
// number with a street word are none.
TEST(SenseFacts, DatesInTheTextsLanguageAndPostalAddresses) {
    struct Case {
        const char* language;
        std::string text;
        std::vector<std::string> dates;
        std::size_t addresses;
    };
    const Case cases[] = {
        {"en", "Let's meet on March 15, 2025 at the office", {"March 15, 2025"}, 0},
        {"en", "It may rain in the market square", {}, 0},
        {"de", "Das Treffen ist am 15. März 2025 in Berlin.", {"15. März 2025"}, 0},
        {"de", "Abgabe bis 3. Oktober, dann Urlaub", {"3. Oktober"}, 0},
        {"de", "Montag, 3. März 2025 um zehn", {"Montag, 3. März 2025"}, 0},
        {"fr", "Rendez-vous le 15 mars 2025 à Paris", {"15 mars 2025"}, 0},
        {"fr", "Mars est une planète rouge", {}, 0},
        {"es", "La reunión es el 15 de marzo de 2025.", {"15 de marzo de 2025"}, 0},
        {"it", "Scadenza: 15 marzo 2025", {"15 marzo 2025"}, 0},
        {"pt", "Entrega em 15 de março de 2025", {"15 de março de 2025"}, 0},
        {"nl", "We vertrekken op 15 maart 2025", {"15 maart 2025"}, 0},
        {"ja", "会議は2025年3月15日です", {"2025年3月15日"}, 0},
        {"zh-Hans", "会议定于2025年3月15日举行", {"2025年3月15日"}, 0},
        {"en", "Ship to 350 Fifth Avenue, New York, NY 10118", {}, 1},
        {"de", "Bitte an Hauptstraße 5, 10115 Berlin schicken", {}, 1},
        {"de", "Wir wohnen in der Goethestr. 12a", {}, 1},
        {"fr", "Envoyez-le au 12 rue de la Paix, 75002 Paris", {}, 1},
        {"es", "Oficina: Calle Mayor 5, 28013 Madrid", {}, 1},
        {"it", "Sede in Via Roma 10, 00184 Roma", {}, 1},
        {"ja", "〒100-0005 東京都千代田区丸の内1-9-1", {}, 1},
        {"ko", "서울특별시 중구 세종대로 110", {}, 1},
        {"en", "I read 5 books on the way home", {}, 0},
        {"it", "Via email, per favore", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FakeRecognizer recognizer;
        recognizer.answer = RecognizedLanguage{c.language, 0.9};
        const SenseFacts facts = factsOf(c.text, "US", &recognizer);
        EXPECT_EQ(facts.dates, c.dates);
        EXPECT_EQ(facts.addresses, c.addresses);
    }
}

TEST(SenseFacts, Amounts) {
    using A = SenseFacts::Amount;
    const std::vector<std::pair<std::string, std::vector<A>>> cases = {
        {"$1,234.50", {{1234.5, "USD", {0, 9}}}},
        {"100원", {{100, "KRW", {0, 4}}}},
        {"10 Dollars", {{10, "USD", {0, 10}}}},
        {"5 yen", {}},
        {"5 €", {}},
        {"$5 USD", {{5, "USD", {0, 2}}, {5, "USD", {1, 5}}}},
        {"１２원", {}}, // full-width digits match but do not read as numbers
        // Commas before a number are no part of its range.
        {"x,5원", {{5, "KRW", {2, 2}}}},
        {"1,1,1,1원", {{1111, "KRW", {0, 8}}}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(factsOf(text).amounts, expected) << text;
}

TEST(SenseFacts, QuantitiesZonedTimesAndColors) {
    using Q = SenseFacts::Quantity;
    const std::vector<std::pair<std::string, std::vector<Q>>> quantities = {
        {"120 km/h", {{120, "km/h", {0, 8}}}},
        {"5 min", {}},
        {"5kg,3kg", {{5, "kg", {0, 3}}, {3, "kg", {4, 3}}}},
        {"a,,-2 kg", {{-2, "kg", {3, 5}}}},
        {"x1,2kg", {{2, "kg", {3, 3}}}}, // "1" follows a letter and starts no number; "2" does
        {"-3.5°C", {{-3.5, "°C", {0, 6}}}},
        {"v1.5 kg", {}},
        {"5 KM", {{5, "KM", {0, 4}}}},
    };
    for (const auto& [text, expected] : quantities)
        EXPECT_EQ(factsOf(text).quantities, expected) << text;

    struct TimeCase {
        std::string text;
        std::optional<std::pair<int, int>> time;
        std::string zone;
    };
    const std::vector<TimeCase> times = {
        {"3pm KST", {{15, 0}}, "KST"},  {"12am UTC", {{0, 0}}, "UTC"},    {"12pm UTC", {{12, 0}}, "UTC"},
        {"13 UTC", {{13, 0}}, "UTC"},   {"13pm UTC", std::nullopt, ""},   {"25 UTC", std::nullopt, ""},
        {"9:75 GMT", std::nullopt, ""}, {"3 p.m. est", {{15, 0}}, "EST"}, {"10:30 cest", {{10, 30}}, "CEST"},
    };
    for (const TimeCase& testCase : times) {
        const SenseFacts facts = factsOf(testCase.text);
        if (!testCase.time) {
            EXPECT_TRUE(facts.timeZones.empty()) << testCase.text;
            continue;
        }
        ASSERT_EQ(facts.timeZones.size(), 1u) << testCase.text;
        EXPECT_EQ(facts.timeZones[0].hour, testCase.time->first) << testCase.text;
        EXPECT_EQ(facts.timeZones[0].minute, testCase.time->second) << testCase.text;
        EXPECT_EQ(facts.timeZones[0].abbreviation, testCase.zone) << testCase.text;
    }

    using C = SenseFacts::ColorCode;
    const std::vector<std::pair<std::string, std::vector<C>>> colors = {
        {"#fff", {{255, 255, 255, true, {0, 4}}}},
        {"#11223344", {{17, 34, 51, true, {0, 9}}}},
        {"#1234", {}},
        {"a#fff", {}},
        {"rgb(255, 0, 0)", {{255, 0, 0, false, {0, 14}}}},
        {"rgb(300,0,0)", {}},
        {"rgb(1,2,3) #ABC", {{170, 187, 204, true, {11, 4}}, {1, 2, 3, false, {0, 10}}}},
    };
    for (const auto& [text, expected] : colors)
        EXPECT_EQ(factsOf(text).colors, expected) << text;
}

TEST(SenseFacts, TrackingNumbers) {
    using T = SenseFacts::Tracking;
    const std::vector<std::pair<std::string, std::vector<T>>> cases = {
        {"1Z999AA10123456784", {{"UPS", "1Z999AA10123456784"}}},
        {" 1234567890 ", {{"CJ", "1234567890"}}},
        {"123456789012", {{"CJ", "123456789012"}}},
        {"378282246310005", {}}, // passes the card checksum
        {"378282246310006", {{"FedEx", "378282246310006"}}},
        {"1234567812345678", {}}, // 16 digits: no carrier
        {"12345678901234567890", {{"USPS", "12345678901234567890"}}},
        {"1234 567890", {}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(factsOf(text).tracking, expected) << text;
}

TEST(SenseFacts, DatePhrasesFollowTheLanguage) {
    EXPECT_EQ(SenseFacts::findDatePhrases("Wir sehen uns nächsten Montag", "de"),
              std::vector<std::string>{"nächsten Montag"});
    EXPECT_TRUE(SenseFacts::findDatePhrases("Wir sehen uns nächsten Montag", "en").empty());
    EXPECT_EQ(SenseFacts::findDatePhrases("다음 주 월요일에 봐요", "ko"),
              std::vector<std::string>{"다음 주 월요일"});
    EXPECT_EQ(SenseFacts::findDatePhrases("tomorrow or next Friday", "en-US"),
              (std::vector<std::string>{"next Friday", "tomorrow"}));
    EXPECT_EQ(SenseFacts::findDatePhrases("明天见", "zh-Hans"), std::vector<std::string>{"明天"});
    EXPECT_TRUE(SenseFacts::findDatePhrases("tomorrow", std::nullopt).empty());
    FakeRecognizer korean;
    korean.answer = RecognizedLanguage{"ko", 0.9};
    EXPECT_EQ(factsOf("다음 주 월요일", "KR", &korean).datePhrases,
              std::vector<std::string>{"다음 주 월요일"});
}

TEST(SenseFacts, ArithmeticOfTheTrimmedText) {
    EXPECT_EQ(factsOf("  1,000 × 2 \n").math, 2000);
    EXPECT_FALSE(factsOf("42").math);
}

TEST(SenseFacts, BadInputStaysBounded) {
    // Two megabytes of one digit line: counts stay linear, the lists stop at the cut.
    const std::string digits(2 * 1024 * 1024, '7');
    const SenseFacts long_ = factsOf(digits);
    EXPECT_EQ(long_.chars, digits.size());
    EXPECT_EQ(long_.lines, 1u);
    EXPECT_TRUE(long_.truncated);
    EXPECT_TRUE(long_.sensitive.empty());

    // Lone combining marks, full-width digits, bytes that are not UTF-8.
    const std::vector<std::string> odd = {"\xCC\x81\xCC\x81\xCC\x81", "１２３４５６７８９０１２",
                                          "ab\xFF\xFE cd \xC3", "2^1024"};
    for (const std::string& text : odd) {
        const SenseFacts facts = factsOf(text);
        EXPECT_FALSE(facts.math) << text;
        EXPECT_LE(facts.chars, text.size());
    }
    EXPECT_EQ(factsOf("ab\xFF").chars, 3u);
    // Full-width digits are number characters, though they read as no number.
    EXPECT_EQ(factsOf("１２３４５６７８９０１２").tracking.size(), 1u);
    EXPECT_FALSE(factsOf("１+２").math);
}

} // namespace
} // namespace velmo
