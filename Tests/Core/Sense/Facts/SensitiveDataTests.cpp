#include "Sense/Facts/Luhn.h"
#include "Sense/Facts/SenseFacts.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmo {
namespace {

using Kind = SenseFacts::SensitiveKind;

std::vector<SenseFacts::Sensitive> findingsOf(const std::string& text) {
    return SenseFacts::analyze(text, Time::SystemTime{}).sensitive;
}

struct FinderCase {
    const char* name;
    std::string text;
    std::vector<SenseFacts::Sensitive> expected;
};

TEST(SensitiveData, FindsEachKindWhereItStands) {
    const std::string awsKey = "AKIAABCDEFGHIJKLMNOP";
    const std::string googleKey = "AIza" + std::string(35, 'x');
    const std::string pem = "-----BEGIN RSA PRIVATE KEY-----\nMIIE\n-----END RSA PRIVATE KEY-----\n";
    const std::vector<FinderCase> cases = {
        {"card in groups ends at its last digit", "pay 4111 1111 1111 1111 now", {{Kind::card, {4, 19}}}},
        {"card with a trailing hyphen", "4111-1111-1111-1111- x", {{Kind::card, {0, 19}}}},
        {"failing checksum", "4111 1111 1111 1112", {}},
        {"twelve digits are too short for a card", "000000000000", {}},
        {"resident number, not a card, though its digits pass", "id 900101-1234563.", {{Kind::rrn, {3, 14}}}},
        {"resident number needs a 1 to 8 after the hyphen", "900101-9234563", {}},
        {"access key identifier", "key=" + awsKey, {{Kind::apiKey, {4, 20}}}},
        {"access key identifier inside a word", "x" + awsKey, {}},
        {"browser key of fixed length", googleKey + "yyy", {{Kind::apiKey, {0, 39}}}},
        {"github token", "ghp_" + std::string(30, 'a'), {{Kind::apiKey, {0, 34}}}},
        {"github token body too short", "ghp_" + std::string(29, 'a'), {}},
        {"fine-grained token", "github_pat_" + std::string(30, '_'), {{Kind::apiKey, {0, 41}}}},
        {"chat token", "xoxb-1234567890", {{Kind::apiKey, {0, 15}}}},
        {"secret key", "sk-" + std::string(20, 'Z'), {{Kind::apiKey, {0, 23}}}},
        {"private key reaches the end, a second block adds nothing",
         "a\n" + pem + pem,
         {{Kind::privateKey, {2, 2 * pem.size()}}}},
        {"ordered by position whatever the kind",
         "900101-1234563 " + awsKey + " 4111111111111111",
         {{Kind::rrn, {0, 14}}, {Kind::apiKey, {15, 20}}, {Kind::card, {36, 16}}}},
        {"plain prose", "Meet me at 10:30 on the 3rd floor.", {}},
        // Invisible characters between the digits hide nothing; the range covers them too.
        {"card split by zero-width spaces",
         "pay 4111\u200B1111\u200B1111\u200B1111",
         {{Kind::card, {4, 19}}}},
        {"card split by every invisible joiner",
         "4\u200C1\u200D1\u20601\uFEFF111111111111 x",
         {{Kind::card, {0, 20}}}},
        {"invisible characters before shift later findings",
         "\u200B\u200B900101-1234563 " + awsKey,
         {{Kind::rrn, {2, 14}}, {Kind::apiKey, {17, 20}}}},
        {"private key after an invisible character still reaches the end",
         "\uFEFF" + pem + "\u200B",
         {{Kind::privateKey, {1, pem.size() + 1}}}},
        {"invisible characters do not make a card of a failing number", "4111\u200B1111 1111 1112", {}},
    };
    for (const FinderCase& testCase : cases) {
        EXPECT_EQ(findingsOf(testCase.text), testCase.expected) << testCase.name;
    }
}

TEST(SensitiveData, SearchesTheWholeSelection) {
    // A card or a key past the first 2,000 characters must still be masked.
    const std::string card = "4111111111111111";
    const std::string filler(2990, 'a');
    EXPECT_EQ(findingsOf(filler + card), (std::vector<SenseFacts::Sensitive>{{Kind::card, {2990, 16}}}));
    std::string wide;
    for (int i = 0; i < 2500; ++i)
        wide += "é";
    EXPECT_EQ(findingsOf(wide + card).size(), 1u);

    // A private key's range runs to the end of the whole text.
    const std::string key =
        "-----BEGIN PRIVATE KEY-----\n" + std::string(3000, 'Q') + "\n-----END PRIVATE KEY-----";
    const std::string text = "x " + key;
    EXPECT_EQ(findingsOf(text),
              (std::vector<SenseFacts::Sensitive>{{Kind::privateKey, {2, text.size() - 2}}}));
}

TEST(Luhn, AcceptsOnlyWholeDigitStringsThatPass) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"4111111111111111", true},
        {"4111111111111112", false},
        {"000000000000", true},
        {"00000000000", false},
        {"4111 1111 1111 1111", false},
        {"4111-1111-1111-1111", false},
        {"", false},
        {"٤١١١١١١١١١١١١١١١", true}, // Arabic-Indic digits
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(Luhn::isValid(text), valid) << text;
}

} // namespace
} // namespace velmo
