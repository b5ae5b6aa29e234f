#include "Base/Time.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace velmo {

namespace {

using namespace std::chrono;
using Time::SystemTime;

SystemTime utc(int y, unsigned m, unsigned d, int hh, int mm, int ss, milliseconds extra = {}) {
    return SystemTime(sys_days(year(y) / month(m) / day(d)).time_since_epoch() + hours(hh) + minutes(mm) +
                      seconds(ss) + extra);
}

TEST(Time, ISO8601IsUTCInWholeSeconds) {
    struct Case {
        SystemTime time;
        const char* text;
    };
    const Case cases[] = {
        {SystemTime{}, "1970-01-01T00:00:00Z"},
        {utc(2025, 3, 1, 8, 15, 30), "2025-03-01T08:15:30Z"},
        {utc(2025, 3, 1, 8, 15, 30, milliseconds(999)), "2025-03-01T08:15:30Z"},
        {utc(2024, 2, 29, 23, 59, 59), "2024-02-29T23:59:59Z"},
        // Before 1970 the fraction still rounds down to the earlier second.
        {SystemTime{} - milliseconds(500), "1969-12-31T23:59:59Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Time::iso8601(c.time), c.text);
}

TEST(Time, DateDescriptionIsUTCWithAZeroOffset) {
    auto at = [](int y, unsigned m, unsigned d, int hh, int mm, int ss) {
        return sys_seconds(sys_days(year(y) / month(m) / day(d))) + hours(hh) + minutes(mm) + seconds(ss);
    };
    struct Case {
        sys_seconds time;
        const char* text;
    };
    const Case cases[] = {
        {sys_seconds{}, "1970-01-01 00:00:00 +0000"},
        {at(2024, 1, 31, 10, 0, 0), "2024-01-31 10:00:00 +0000"},
        {at(2024, 2, 29, 23, 59, 59), "2024-02-29 23:59:59 +0000"},
        // Before 1970 a day still begins at midnight.
        {sys_seconds{seconds(-1)}, "1969-12-31 23:59:59 +0000"},
        {sys_seconds{seconds(-86400)}, "1969-12-31 00:00:00 +0000"},
        // Years that SystemTime cannot hold.
        {at(9999, 12, 31, 23, 59, 59), "9999-12-31 23:59:59 +0000"},
        {at(0, 1, 1, 0, 0, 0), "0000-01-01 00:00:00 +0000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Time::dateDescription(c.time), c.text);
}

TEST(Time, ParsesInternetDateTimes) {
    struct Case {
        const char* text;
        SystemTime time;
    };
    const Case cases[] = {
        {"2025-03-01T08:15:30Z", utc(2025, 3, 1, 8, 15, 30)},
        {"2025-03-01T08:15:30.250Z", utc(2025, 3, 1, 8, 15, 30, milliseconds(250))},
        {"2025-03-01T08:15:30.1234567891Z", utc(2025, 3, 1, 8, 15, 30) + nanoseconds(123456789)},
        {"2025-03-01T17:15:30+09:00", utc(2025, 3, 1, 8, 15, 30)},
        {"2025-03-01T06:45:30-0130", utc(2025, 3, 1, 8, 15, 30)},
        {"2025-03-01T00:00:00+01:00", utc(2025, 2, 28, 23, 0, 0)},
        {"2024-02-29T00:00:00Z", utc(2024, 2, 29, 0, 0, 0)},
        {"1960-06-15T12:00:00Z", utc(1960, 6, 15, 12, 0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Time::parseISO8601(c.text), std::optional<SystemTime>(c.time)) << c.text;
}

TEST(Time, RefusesMalformedDateTimes) {
    const char* texts[] = {
        "",
        "2025-03-01",
        "2025-03-01T08:15:30",  // no zone
        "2025-03-01 08:15:30Z", // blank for T
        "2025-03-01t08:15:30z",
        "2025-3-1T08:15:30Z",
        "2025-02-30T08:15:30Z", // no such day
        "2023-02-29T08:15:30Z",
        "2025-13-01T08:15:30Z",
        "2025-03-01T24:00:00Z",
        "2025-03-01T08:60:00Z",
        "2025-03-01T08:15:60Z",
        "2025-03-01T08:15:30.Z",
        "2025-03-01T08:15:30+25:00",
        "2025-03-01T08:15:30+09",
        "2025-03-01T08:15:30Zjunk",
        "+2025-03-01T08:15:30Z",
        "4052-02-17T10:10:00Z", // past what a system time holds
        "1600-01-01T00:00:00Z",
    };
    for (const char* text : texts)
        EXPECT_EQ(Time::parseISO8601(text), std::nullopt) << text;
}

TEST(Time, ISO8601RoundTrips) {
    for (const char* text : {"2025-03-01T08:15:30Z", "1999-12-31T23:59:59Z", "2001-01-01T00:00:00Z"}) {
        auto parsed = Time::parseISO8601(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(Time::iso8601(*parsed), text);
    }
}

// Sets the process's time zone for one test and puts the previous one back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> previous_;
};

TEST(Time, LocalStampUsesTheLocalZoneAndCopiesOtherCharacters) {
    struct Case {
        const char* zone;
        const char* pattern;
        const char* stamp;
    };
    // POSIX zone strings, so no time zone database is needed.
    const Case cases[] = {
        {"UTC0", "yyyyMMdd-HHmmss", "20250301-081530"},
        {"KST-9", "yyyyMMdd-HHmmss", "20250301-171530"},
        {"EST5", "yyyy-MM-dd HH:mm:ss", "2025-03-01 03:15:30"},
        {"KST-9", "settings.corrupt-yyyyMMdd-HHmmss.json", "settings.corrupt-20250301-171530.json"},
        {"UTC0", "y M d yyy", "y M d yyy"},
    };
    for (const auto& c : cases) {
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(Time::localStamp(utc(2025, 3, 1, 8, 15, 30, milliseconds(900)), c.pattern), c.stamp)
            << c.zone;
    }
}

TEST(Time, SecondsSinceReferenceDate) {
    struct Case {
        SystemTime time;
        double seconds;
    };
    const Case cases[] = {
        {utc(2001, 1, 1, 0, 0, 0), 0},
        {utc(2001, 1, 1, 0, 0, 1, milliseconds(500)), 1.5},
        {SystemTime{}, -978307200},
        {utc(2025, 3, 1, 8, 15, 30, milliseconds(250)), 762509730.25},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Time::secondsSinceReferenceDate(c.time), c.seconds);
        EXPECT_EQ(Time::fromSecondsSinceReferenceDate(c.seconds), c.time);
    }
}

TEST(Time, SecondsSinceReferenceDateOutsideTheClockAreClamped) {
    EXPECT_EQ(Time::fromSecondsSinceReferenceDate(std::nan("")), utc(2001, 1, 1, 0, 0, 0));
    EXPECT_EQ(Time::fromSecondsSinceReferenceDate(1e300), SystemTime::max());
    EXPECT_EQ(Time::fromSecondsSinceReferenceDate(-HUGE_VAL), SystemTime::min());
}

TEST(Time, AMomentAfterNeverOverflows) {
    using std::chrono::nanoseconds;
    EXPECT_EQ(Time::after(100, nanoseconds(5)), 105);
    EXPECT_EQ(Time::after(100, nanoseconds(-5)), 100);
    EXPECT_EQ(Time::after(INT64_MAX - 1, nanoseconds(5)), INT64_MAX);
    EXPECT_EQ(Time::after(1, nanoseconds::max()), INT64_MAX);
}

TEST(Time, FakeClockSleepStopsOnlyTheMonotonicClock) {
    Time::FakeClock clock(utc(2025, 3, 1, 0, 0, 0));
    clock.advance(seconds(2));
    clock.sleep(minutes(1));
    clock.advance(milliseconds(5));
    EXPECT_EQ(clock.now(), utc(2025, 3, 1, 0, 1, 2, milliseconds(5)));
    EXPECT_EQ(clock.continuousNow(), 62'005'000'000);
    EXPECT_EQ(clock.monotonicNow(), 2'005'000'000);
}

TEST(Time, SystemClocksRunForward) {
    auto& clock = Time::systemClock();
    auto monotonic = clock.monotonicNow();
    auto continuous = clock.continuousNow();
    // The continuous clock counts everything the monotonic one does, plus time asleep.
    EXPECT_GE(continuous, monotonic);
    EXPECT_GE(clock.monotonicNow(), monotonic);
    EXPECT_LT(abs(clock.now() - system_clock::now()), seconds(5));
}

} // namespace

} // namespace velmo
