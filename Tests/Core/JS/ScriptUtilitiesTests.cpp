#include "JS/Natives/ScriptUtilities.h"

#include <gtest/gtest.h>

namespace velmo {

namespace {

TEST(ScriptUtilitiesTest, LocaleFacts) {
    using Info = ScriptUtilities::LocaleInfo;
    const std::vector<Info> cases = {
        {"de_DE", "DE", "de", ",", ".", "EUR", "€"},
        {"ko_KR", "KR", "ko", ".", ",", "KRW", "₩"},
        {"en_US", "US", "en", ".", ",", "USD", "$"},
        {"en", "", "en", ".", ",", "", ""},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.localeIdentifier);
        EXPECT_EQ(ScriptUtilities::localeInfo(expected.localeIdentifier), expected);
    }
}

TEST(ScriptUtilitiesTest, TimeZoneFactsAtAMoment) {
    struct Case {
        std::string zone;
        double millisecondsSince1970;
        ScriptUtilities::TimeZoneInfo expected;
    };
    const double january2024 = 1705276800000;
    const double july2024 = 1719792000000;
    const std::vector<Case> cases = {
        {"America/New_York", january2024, {"America/New_York", "EST", -18000, false}},
        {"America/New_York", july2024, {"America/New_York", "EDT", -14400, true}},
        {"Europe/Berlin", july2024, {"Europe/Berlin", "GMT+2", 7200, true}},
        {"Asia/Seoul", july2024, {"Asia/Seoul", "GMT+9", 32400, false}},
        {"UTC", july2024, {"UTC", "UTC", 0, false}},
    };
    for (const auto& [zone, moment, expected] : cases) {
        SCOPED_TRACE(zone);
        EXPECT_EQ(ScriptUtilities::timeZoneInfo(zone, moment), expected);
    }
}

} // namespace

} // namespace velmo
