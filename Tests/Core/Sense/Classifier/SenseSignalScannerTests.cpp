#include "Base/Files.h"
#include "Base/JSON.h"
#include "Sense/Classifier/SenseSignalScanner.h"
#include "Support/SenseClassifierTesting.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace velmo {
namespace {

using namespace SenseTesting;
namespace SIC = SenseIntentClassifier;
using Kind = SenseFacts::Detection::Kind;

const FakeNameTagger noNames;

SIC::Scan scan(std::string_view text, const SenseFacts& facts,
               const SenseEvidenceEngine& engine = emptyEngine(), SIC::Services services = {}) {
    if (!services.tagger) services.tagger = &noNames;
    const std::string scanText = Text::graphemePrefix(text, SenseFacts::maxAnalyzed);
    const std::u16string ns = Text::toUTF16(scanText);
    return SIC::scanSignals(text, scanText, ns, facts, SenseLocal::nonWhitespaceCount(text),
                            std::string("KR"), engine, services);
}

std::vector<std::string> kinds(const SIC::Scan& result) {
    std::vector<std::string> found;
    for (const SenseSignal& signal : result.signals)
        found.push_back(signal.kind);
    return found;
}

const SenseSignal* first(const SIC::Scan& result, std::string_view kind) {
    for (const SenseSignal& signal : result.signals)
        if (signal.kind == kind) return &signal;
    return nullptr;
}

TEST(SenseSignalScanner, DetectorFindingsTakeTheirKindFromTheirText) {
    struct Case {
        const char* text;
        Kind detection;
        const char* kind;
    };
    for (const Case& c : std::vector<Case>{{"01012345678", Kind::phone, "phone"},
                                           {"12345678", Kind::phone, "phoneGuess"},
                                           {"+82 10 1234 5678", Kind::phone, "phone"},
                                           {"2024.3.5", Kind::date, "date"},
                                           {"12/25", Kind::date, "dateGuess"}}) {
        SenseFacts made = facts();
        made.detections = {{c.detection, TextRange{0, Text::utf16Length(c.text)}}};
        EXPECT_EQ(kinds(scan(c.text, made)), std::vector<std::string>{c.kind}) << c.text;
    }
}

TEST(SenseSignalScanner, PatternSignalsAndTheirChecks) {
    struct Case {
        const char* text;
        const char* kind;
        std::optional<bool> validated; // of the first signal of the kind
        bool present = true;
    };
    const std::vector<Case> cases = {
        {"#c0ffee", "hashtag", std::nullopt, false},
        {"#fff", "hashtag", std::nullopt, false},
        {"#2024", "hashtag", std::nullopt, false},
        {"#abc12", "hashtag", std::nullopt},
        {"#여행", "hashtag", std::nullopt},
        {"0123456789012345678901234567890123456789", "hash", std::nullopt, false},
        {"da39a3ee5e6b4b0d3255bfef95601890afd80709", "hash", std::nullopt},
        {"ISBN 0-306-40615-2", "isbn", true},
        {"0-306-40615-2", "isbn", std::nullopt, false},
        {"9780306406157", "isbn", true},
        {"10.0.0.256", "ipv4", false},
        {"10.0.0.255", "ipv4", true},
        {"fooBarBaz", "identifier", std::nullopt},
        {"fooBarBaz", "identifierGuess", std::nullopt, false},
        {"fooBar", "identifierGuess", std::nullopt},
        {"GB82 WEST 1234 5698 7654 32", "iban", true},
        {"GB82 WEST 1234 5698 7654 33", "iban", false},
        {"900515-1234567", "rrn", false},
        {"900515-1234567", "card", std::nullopt, false},
        {"9780306406157", "card", std::nullopt, false},
        {"9780306406158", "card", false},
        {"4111 1111 1111 1111", "card", true},
        {"4111 1111 1111 1112", "card", false},
        {"2001:db8::1", "ipv6", true},
        {"12:30:45", "ipv6", std::nullopt, false},
        {"KE 123", "flight", std::nullopt},
        {"XQ 123", "flightCode", std::nullopt},
        {"https://youtu.be/abc", "media", std::nullopt},
        {"spotify:track:6rqhFgbbKwnb9MLmUQDhG6", "media", std::nullopt},
        {"Ｔｏｋｙｏ", "fullwidth", std::nullopt},
    };
    for (const Case& c : cases) {
        SenseFacts made = facts();
        if (std::string_view(c.text).starts_with("https://"))
            made.detections = {{Kind::url, TextRange{0, Text::utf16Length(c.text)}}};
        const SIC::Scan result = scan(c.text, made);
        const SenseSignal* found = first(result, c.kind);
        EXPECT_EQ(found != nullptr, c.present) << c.text << " " << c.kind;
        if (found && c.present) {
            EXPECT_EQ(found->validated, c.validated) << c.text << " " << c.kind;
        }
    }
}

TEST(SenseSignalScanner, CleanUpKeepsTheSpecificSignal) {
    // A card that failed its check hides no phone number.
    SenseFacts made = facts();
    const std::string text = "4111 1111 1111 1112";
    made.detections = {{Kind::phone, TextRange{0, text.size()}}};
    EXPECT_EQ(kinds(scan(text, made)), (std::vector<std::string>{"phone", "card"}));
    const std::string valid = "4111 1111 1111 1111";
    EXPECT_EQ(kinds(scan(valid, made)), (std::vector<std::string>{"card"}));

    // A domain inside a link goes, and so does the file name that overlaps that domain.
    const std::string linked = "https://docs.example.com/readme.md";
    SenseFacts link = facts();
    link.detections = {{Kind::url, TextRange{0, linked.size()}}};
    EXPECT_EQ(kinds(scan(linked, link)), std::vector<std::string>{"url"});

    // Blanks around JSON are not part of its signal.
    SenseFacts json = facts();
    json.looksLike = {SenseFacts::LooksLike::json};
    const SIC::Scan shaped = scan("  {\"a\": 1}\n", json);
    ASSERT_EQ(shaped.signals.size(), 1u);
    EXPECT_EQ(shaped.signals[0].range, (TextRange{2, 8}));
    EXPECT_EQ(shaped.signals[0].validated, true);
}

TEST(SenseSignalScanner, BlanksNamesAndSensitiveSpans) {
    EXPECT_EQ(kinds(scan("one  two", facts())), std::vector<std::string>{});
    EXPECT_EQ(kinds(scan("one   two", facts())), std::vector<std::string>{"multiSpace"});
    EXPECT_EQ(kinds(scan("one  two  three", facts())),
              (std::vector<std::string>{"multiSpace", "multiSpace"}));

    const std::string text = "mail kim.minsu@example.com to 김민수";
    const FakeNameTagger tagger({{rangeOf(text, "kim"), NameTagger::Tag::personalName},
                                 {rangeOf(text, "김민수"), NameTagger::Tag::personalName},
                                 {rangeOf(text, "to"), NameTagger::Tag::placeName}});
    SenseFacts made = facts();
    made.detections = {{Kind::email, rangeOf(text, "kim.minsu@example.com")}};
    const SIC::Scan result = scan(text, made, emptyEngine(), services(&tagger));
    EXPECT_EQ(kinds(result), (std::vector<std::string>{"email", "personName"}));
    EXPECT_EQ(result.signals[1].text, "김민수");

    // A private key found past the scanned part is cut at its end, not dropped.
    const std::string key = std::string(1990, 'a') + " -----BEGIN PRIVATE KEY----- abc";
    SenseFacts secret = facts();
    secret.sensitive = {{SenseFacts::SensitiveKind::privateKey, TextRange{1991, key.size() - 1991}}};
    const SIC::Scan clipped = scan(key, secret);
    const SenseSignal* found = first(clipped, "privateKey");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->range, (TextRange{1991, 9}));
}

TEST(SenseSignalScanner, VerdictsReplaceTheDetectorsGuesses) {
    const std::string text = "010-1234-5678";
    SenseFacts made = SenseFacts::analyze(text, Time::SystemTime{}, {nullptr, std::string("KR")});
    const SIC::Scan result = scan(text, made, shippedEngine());
    ASSERT_FALSE(result.verdicts.empty());
    std::vector<const SenseSignal*> phones;
    for (const SenseSignal& signal : result.signals)
        if (signal.kind == "phone") phones.push_back(&signal);
    ASSERT_EQ(phones.size(), 1u);
    EXPECT_TRUE(phones[0]->certain);
    EXPECT_TRUE(phones[0]->score);

    // A resident number whose check digit is wrong: the pattern reads it as one that failed its check,
    // and the engine's failed check keeps its shape from becoming a stronger guess that would hide
    // that. Neither reads it as a card.
    const std::string rrn = "900515-1234567";
    const SenseFacts rrnFacts = SenseFacts::analyze(rrn, Time::SystemTime{}, {nullptr, std::string("KR")});
    const SIC::Scan shaped = scan(rrn, rrnFacts);
    ASSERT_TRUE(first(shaped, "rrn"));
    EXPECT_EQ(first(shaped, "rrn")->validated, false);
    EXPECT_FALSE(first(shaped, "card"));
    const SIC::Scan judged = scan(rrn, rrnFacts, shippedEngine());
    EXPECT_EQ(kinds(judged), std::vector<std::string>{"rrn"});
    EXPECT_EQ(first(judged, "rrn")->validated, false);

    // Eight bare digits are too weak for the engine and reach the scanner as the detector's guess.
    const std::string digits = "12345678";
    const SenseFacts digitFacts =
        SenseFacts::analyze(digits, Time::SystemTime{}, {nullptr, std::string("KR")});
    EXPECT_EQ(kinds(scan(digits, digitFacts, shippedEngine())), std::vector<std::string>{"phoneGuess"});
}

TEST(SenseSignalScanner, HostileTextsStayInsideTheScannedText) {
    const std::vector<std::string> texts = {std::string(10 * 1024 * 1024, 'x'),
                                            [] {
                                                std::string dots;
                                                for (int i = 0; i < 1000; ++i)
                                                    dots += "a.";
                                                return dots;
                                            }(),
                                            std::string(2000, '#'), "\xcc\x81\xcc\x81\xcc\x81 \xcd\x85",
                                            "０１０１２３４５６７８ １２３４ ５６７８ ９０１２ ３４５６"};
    for (const std::string& text : texts) {
        const SenseFacts made = SenseFacts::analyze(text, Time::SystemTime{}, {nullptr, std::string("KR")});
        const std::string scanText = Text::graphemePrefix(text, SenseFacts::maxAnalyzed);
        const std::size_t length = Text::utf16Length(scanText);
        for (const SenseSignal& signal : scan(text, made, shippedEngine()).signals) {
            EXPECT_LE(signal.range.end(), length) << signal.kind;
            EXPECT_EQ(Text::toUTF16(signal.text).size(), signal.range.length) << signal.kind;
        }
    }
}

// The pre-tests only skip patterns that cannot match: every signal of the corpus texts stays.
TEST(SenseSignalScanner, PreTestsChangeNoSignal) {
    const char* data = std::getenv("VELMO_TEST_DATA");
    ASSERT_TRUE(data);
    auto file = Files::readAll(std::filesystem::path(data) / "Sense" / "corpus.json");
    ASSERT_TRUE(file);
    auto corpus = JSON::read(*file);
    ASSERT_TRUE(corpus && corpus->arrayPayload());
    std::vector<std::string> texts;
    for (const JSONValue& entry : *corpus->arrayPayload())
        texts.push_back(*entry.member("text")->stringPayload());
    auto mixedFile = Files::readAll(std::filesystem::path(data) / "Sense" / "classifier-corpus.json");
    ASSERT_TRUE(mixedFile);
    auto mixed = JSON::read(*mixedFile);
    ASSERT_TRUE(mixed && mixed->arrayPayload());
    for (const JSONValue& entry : *mixed->arrayPayload())
        texts.push_back(*entry.stringPayload());
    for (const std::string& text : texts) {
        const SenseFacts made = SenseFacts::analyze(text, Time::SystemTime{}, {nullptr, std::string("KR")});
        const SIC::Scan fast = scan(text, made, shippedEngine());
        const SIC::Scan slow = scan(text, made, shippedEngine(), services(nullptr, false));
        EXPECT_EQ(fast.signals, slow.signals) << text;
    }
}

} // namespace
} // namespace velmo
