#include "Base/Text.h"
#include "Sense/Facts/SensePatterns.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmo {
namespace {

struct Found {
    std::vector<std::optional<TextRange>> ranges;
    std::vector<std::optional<std::string>> texts;
    friend bool operator==(const Found&, const Found&) = default;
};

std::vector<Found> found(const std::vector<RegexMatch>& matches) {
    std::vector<Found> made;
    for (const RegexMatch& match : matches)
        made.push_back({match.ranges, match.texts});
    return made;
}

std::optional<Found> found(const std::optional<RegexMatch>& match) {
    if (!match) return std::nullopt;
    return Found{match->ranges, match->texts};
}

// The searches over UTF-16 text keep one matcher per pattern and thread between searches: every
// pattern finds there what its `Regex` finds, whatever the search before it on the same matcher
// was (a region, a longer text, no match at all).
TEST(SensePattern, SearchesOverUnitsFindWhatTheRegexFinds) {
    std::vector<std::string> texts = {
        "",
        "내일 오후 3시에 회의, 연락처는 010-1234-5678 이고 kim@example.com, $1,234.50 due 2024-05-17",
        "Meet at 3pm KST near 서울특별시 중구 세종대로 110; colour #1e90ff, 120 km/h, 12 x 4 = 48 😀 "
        "1Z999AA10123456784",
        "ERROR: cannot find module 'x'\n    at main (app.js:10:5)\n- one\n- two",
    };
    // A pattern runs only on texts that hold a word it waits for: each such word alone, in other
    // cases, and in letters that fold to it (the long s, the Kelvin sign, a ligature, a dotted
    // capital I), then all of them in one text.
    const std::vector<std::string> words = {
        "Dec 5, 2024",
        "5 SEPT 2024",
        "jun 3",
        "10 am EST",
        "9 PM Kst",
        "8:30 p.m. CEST",
        "7 utc",
        "TODAY",
        "Tonight",
        "모레",
        "5월 3일",
        "9:30 P.M.",
        "1600 Pennsylvania Avenue, Washington, DC 20500",
        "5 Main St",
        "3 Elm Rd",
        "22 Ocean Dr",
        "12 RUE de la Paix, 75002 Paris",
        "3 ALLÉE Verte",
        "Hauptstrasse 5, 10115 Berlin",
        "Goethestr. 12a",
        "Berliner Allee 3",
        "〒100-0005 東京都千代田区丸の内1-9-1",
        "大阪府大阪市北区梅田1-1",
        "서울특별시 중구 세종대로 110",
        "강남구 테헤란길 15",
        "1z999aa10123456784",
        "120 Dollars",
        "30 EURO",
        "5 krw",
        "7 위안",
        "9 Usd",
        "7 ſep 2024",
        "10 am EſT",
        "9 PM \u212AST",
        "11 İST",
        "8 ﬆ",
        "Hauptstraße 5",
    };
    std::string together;
    for (const std::string& word : words) {
        texts.push_back(word);
        together += word + "; ";
    }
    texts.push_back(together);
    const std::vector<SensePattern> patterns = SensePattern::all();
    ASSERT_GT(patterns.size(), 100u);
    for (const SensePattern& pattern : patterns) {
        ASSERT_TRUE(pattern.regex()) << pattern.text();
        for (const std::string& text : texts) {
            const std::u16string units = Text::toUTF16(text);
            // A search inside a region first, which the next search must not keep.
            const TextRange middle{units.size() / 4, units.size() / 2};
            EXPECT_EQ(found(pattern.firstMatch(units, middle)),
                      found(pattern.regex()->firstMatch(units, middle)))
                << pattern.text() << "\n  in " << text;
            EXPECT_EQ(found(pattern.matches(units)), found(pattern.regex()->matches(text)))
                << pattern.text() << "\n  in " << text;
            EXPECT_EQ(found(pattern.firstMatch(units)), found(pattern.regex()->firstMatch(text)))
                << pattern.text() << "\n  in " << text;
        }
    }
}

} // namespace
} // namespace velmo
