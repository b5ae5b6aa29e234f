#include "Base/Files.h"
#include "Base/JSON.h"
#include "Base/Text.h"
#include "Sense/Facts/SensePatterns.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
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
        "sk-abcdefghijklmnopqrstuvwxyz",
        "ghs_abcdefghijklmnopqrstuvwxyz0123456789",
        "github_pat_abcdefghijklmnopqrstuvwxyz_0123456789",
        "AKIAABCDEFGHIJKLMNOP",
        "AIzaSyA-abcdefghijklmnopqrstuvwxyz01234",
        "xoxp-1234567890-abc",
        "-----BEGIN RSA PRIVATE KEY-----",
        "900101-1234567",
        "-12 km, ,,3 mi, 1,,2 kg",
        "١٢٣ km ٤٥ 달러",
        "𝟏𝟐 mi 𝟑,𝟒 euros",
        "𝟏𝟐:𝟑𝟎 a.m. CEST, 123 PST 4:05pm gmt",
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

// Texts made of the pieces the patterns' pre-tests decide on: digits of several scripts (one beyond
// the first plane), the commas, dots, signs and spaces around numbers, units, currency words and
// signs, zone names, key prefixes, product and claim words, the marks of code, the marks around names and
// addresses, and letters that case folding turns into ASCII.
std::vector<std::string> generatedTexts(std::size_t count) {
    static const std::vector<std::string> pieces = {
        "1",
        "7",
        "0",
        "٣",
        "𝟗",
        "٫",
        ",",
        ",,",
        ".",
        "-",
        "−",
        " ",
        "\n",
        "\t",
        "km",
        "mi",
        "g",
        "°C",
        "km/h",
        "원",
        "달러",
        "EUR",
        "euros",
        "$",
        "₩",
        "€",
        "KST",
        "CEST",
        "p.m.",
        "a.m.",
        "am",
        "ſ",
        "\u212A",
        "ﬆ",
        "sk-",
        "ghp_",
        "AKIA",
        "AIza",
        "xoxb-",
        "-----BEGIN ",
        "PRIVATE KEY-----",
        "a",
        "Z",
        "_",
        "#",
        ":",
        "/",
        "내일",
        "x",
        "12:30",
        "%",
        "AB",
        "X",
        "9X-",
        "e8",
        "@",
        "example.com",
        "iPhone",
        "buy",
        "according to",
        "Según ",
        "let ",
        "(",
        ";",
        "<",
    };
    std::mt19937 random(20241218);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<std::size_t> length(1, 24);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < count; ++i) {
        std::string text;
        for (std::size_t n = length(random); n > 0; --n)
            text += pieces[piece(random)];
        texts.push_back(std::move(text));
    }
    return texts;
}

// The texts of the sense corpora and the fuzzers' seeds, where the source tree is at hand.
std::vector<std::string> corpusTexts() {
    std::vector<std::string> texts;
    const char* data = std::getenv("VELMO_TEST_DATA");
    if (!data) return texts;
    const std::filesystem::path folder(data);
    for (const char* name : {"corpus.json", "classifier-corpus.json"}) {
        auto read = Files::readAll(folder / "Sense" / name);
        if (!read) continue;
        auto corpus = JSON::read(*read);
        if (!corpus || !corpus->arrayPayload()) continue;
        for (const JSONValue& entry : *corpus->arrayPayload()) {
            // One corpus lists texts, the other entries holding one.
            const JSONValue* text = entry.stringPayload() ? &entry : entry.member("text");
            if (text && text->stringPayload()) texts.push_back(*text->stringPayload());
        }
    }
    for (const char* fuzzer : {"SenseFactsFuzzer", "SenseClassifierFuzzer"}) {
        std::error_code error;
        const std::filesystem::path seeds = folder / ".." / ".." / "Fuzz" / "seeds" / fuzzer;
        for (std::filesystem::directory_iterator entry(seeds, error), end; !error && entry != end;
             entry.increment(error))
            if (auto read = Files::readAll(entry->path())) texts.push_back(Text::repairUTF8(*read));
    }
    return texts;
}

// A pattern's pre-tests (the texts it needs, the characters it may begin with) only spare the
// engine work: over generated texts dense in what they decide on, the corpora and the fuzzers'
// seeds, every pattern finds what its `Regex` finds, all its matches and its first.
TEST(SensePattern, PreTestsNeverChangeWhatIsFound) {
    std::vector<std::string> texts = generatedTexts(300);
    const std::vector<std::string> corpus = corpusTexts();
    EXPECT_FALSE(corpus.empty());
    texts.insert(texts.end(), corpus.begin(), corpus.end());
    for (const SensePattern& pattern : SensePattern::all()) {
        ASSERT_TRUE(pattern.regex()) << pattern.text();
        for (const std::string& text : texts) {
            const std::u16string units = Text::toUTF16(text);
            ASSERT_EQ(found(pattern.matches(units)), found(pattern.regex()->matches(text)))
                << pattern.text() << "\n  in " << text;
            ASSERT_EQ(found(pattern.firstMatch(units)), found(pattern.regex()->firstMatch(text)))
                << pattern.text() << "\n  in " << text;
        }
    }
}

} // namespace
} // namespace velmo
