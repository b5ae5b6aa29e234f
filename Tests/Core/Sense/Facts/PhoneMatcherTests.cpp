#include "Sense/Facts/PhoneMatcher.h"
#include "Sense/Facts/SenseDataDetector.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace velmo {
namespace {

using Kind = SenseFacts::Detection::Kind;

// The module the program ships is found and loaded by the same path the program takes, and its
// matches come back as byte ranges of the text given.
TEST(PhoneMatcherTests, SharedModuleMatchesByteRanges) {
    const auto& matcher = PhoneMatcher::shared();
    ASSERT_TRUE(matcher) << matcher.error().message;
    struct Case {
        std::string text;
        std::string region;
        bool possible;
        std::vector<PhoneMatcher::Match> expected;
    };
    const std::vector<Case> cases = {
        {"전화 010-1234-5678 주세요", "KR", false, {{7, 13}}},
        {"Ruf an: 030 1234567", "DE", false, {{8, 11}}},
        {"12345678", "KR", false, {}},
        {"12345678", "KR", true, {{0, 8}}},
        {"", "US", true, {}},
    };
    for (const Case& c : cases) {
        const auto found = matcher->matches(c.text, c.region, c.possible);
        ASSERT_TRUE(found) << c.text;
        EXPECT_EQ(*found, c.expected) << c.text;
    }
}

// A module that is missing, or a library that is not the module, is an error naming the file,
// never the end of the program.
TEST(PhoneMatcherTests, UnloadableModuleIsAnError) {
    const auto missing = PhoneMatcher::load("/nonexistent/velmo-phone.so");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("/nonexistent/velmo-phone.so"), std::string::npos);

    const auto other = PhoneMatcher::load("libm.so.6");
    ASSERT_FALSE(other);
    EXPECT_NE(other.error().message.find(PhoneNumberModule::entryName), std::string::npos);
}

// Without the matcher the text's other findings stay and no phone number is made up.
TEST(PhoneMatcherTests, DetectionWithoutMatcherKeepsOtherFindings) {
    const std::string text = "mail a@example.com or call 010-1234-5678";
    const auto without = SenseDataDetector::detect(text, "KR", std::nullopt, nullptr);
    ASSERT_EQ(without.size(), 1u);
    EXPECT_EQ(without[0].kind, Kind::email);

    const auto with = SenseDataDetector::detect(text, "KR", std::nullopt);
    ASSERT_EQ(with.size(), 2u);
    EXPECT_EQ(with[1], (SenseFacts::Detection{Kind::phone, {27, 13}}));
}

} // namespace
} // namespace velmo
