/*
 * Converts system times to and from ISO 8601 text and seconds counted from 2001, formats them for
 * display, and supplies a real and a settable clock. The formatters floor a time to whole seconds,
 * then split it into a day and a time of day; the parser goes the other way, reading left to right
 * through one shared position and giving up at the first mismatch. Results that would overflow
 * 64-bit nanoseconds are refused by the parser, clamped by the conversion from 2001 seconds and
 * saturated by the deadline sum. The settable clock keeps three readings behind one lock, and its
 * methods differ in which of them they move.
 */
#include "Base/Time.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <time.h>

namespace velmo {

namespace Time {

namespace {

using std::chrono::duration_cast;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// 2001-01-01T00:00:00Z in seconds since 1970.
constexpr std::int64_t referenceDateUnixSeconds = 978307200;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads exactly `count` digits at `position`, advancing it.
std::optional<int> digits(std::string_view text, std::size_t& position, std::size_t count) {
    if (text.size() < position + count) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[position + i];
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    position += count;
    return value;
}

// Consumes `c` only when it is next, so a failed call costs nothing and the same helper serves for
// required and optional characters.
bool expect(std::string_view text, std::size_t& position, char c) {
    if (position >= text.size() || text[position] != c) return false;
    ++position;
    return true;
}

Nanoseconds readClock(clockid_t id) {
    timespec now{};
    ::clock_gettime(id, &now);
    return static_cast<Nanoseconds>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The two elapsed-time readings differ during suspend: CLOCK_BOOTTIME keeps counting while the
// machine sleeps, CLOCK_MONOTONIC does not. Neither follows changes to the wall clock, so their
// values are not dates.
class SystemClock : public Clock {
public:
    SystemTime now() const override { return std::chrono::system_clock::now(); }
    Nanoseconds continuousNow() const override { return readClock(CLOCK_BOOTTIME); }
    Nanoseconds monotonicNow() const override { return readClock(CLOCK_MONOTONIC); }
};

} // namespace

std::string iso8601(SystemTime time) {
    // Calendar arithmetic of <chrono> is exact for every representable time and never depends on
    // the process's time zone or locale.
    auto wholeSeconds = std::chrono::floor<seconds>(time);
    // Flooring, not truncating, keeps the time of day between 0 and 24 hours before 1970 too: one
    // second before the epoch gives day -1 and 86399 seconds, printed as 1969-12-31T23:59:59Z.
    auto day = std::chrono::floor<std::chrono::days>(wholeSeconds);
    std::chrono::year_month_day date{day};
    std::chrono::hh_mm_ss clock{wholeSeconds - day};
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return buffer;
}

// Always UTC, which is why the offset can be a fixed part of the format.
std::string dateDescription(std::chrono::sys_seconds time) {
    auto day = std::chrono::floor<std::chrono::days>(time);
    std::chrono::year_month_day date{day};
    std::chrono::hh_mm_ss clock{time - day};
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02d:%02d:%02d +0000", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return buffer;
}

std::optional<SystemTime> parseISO8601(std::string_view text) {
    std::size_t position = 0;
    auto year = digits(text, position, 4);
    if (!year || !expect(text, position, '-')) return std::nullopt;
    auto month = digits(text, position, 2);
    if (!month || !expect(text, position, '-')) return std::nullopt;
    auto day = digits(text, position, 2);
    if (!day || !expect(text, position, 'T')) return std::nullopt;
    auto hour = digits(text, position, 2);
    if (!hour || !expect(text, position, ':')) return std::nullopt;
    auto minute = digits(text, position, 2);
    if (!minute || !expect(text, position, ':')) return std::nullopt;
    auto second = digits(text, position, 2);
    if (!second) return std::nullopt;

    // The chrono types store out-of-range numbers without complaint, so the check has to follow:
    // `ok()` refuses month 13 or 2023-02-29. A leap second written as 60 is refused as well.
    std::chrono::year_month_day date{std::chrono::year(*year),
                                     std::chrono::month(static_cast<unsigned>(*month)),
                                     std::chrono::day(static_cast<unsigned>(*day))};
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;

    // Fractional seconds: any number of digits, kept to the nanosecond.
    std::int64_t fraction = 0;
    if (expect(text, position, '.')) {
        std::size_t start = position;
        // The first digit is worth 100,000,000 ns and each later one a tenth of that: ".25" gives
        // 200,000,000 + 50,000,000. After nine digits the scale is 0, so further digits are
        // consumed but add nothing.
        std::int64_t scale = 100'000'000;
        while (position < text.size() && isDigit(text[position])) {
            fraction += (text[position] - '0') * scale;
            scale /= 10;
            ++position;
        }
        // A point must be followed by at least one digit.
        if (position == start) return std::nullopt;
    }

    std::int64_t offsetSeconds = 0;
    // A zone is required: either Z, which leaves the offset at 0, or a signed offset.
    if (expect(text, position, 'Z')) {
    } else if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        int sign = text[position] == '-' ? -1 : 1;
        ++position;
        auto offsetHours = digits(text, position, 2);
        if (!offsetHours) return std::nullopt;
        // The result is ignored because the colon is optional: "+0130" and "+01:30" both give 5400
        // seconds.
        expect(text, position, ':');
        auto offsetMinutes = digits(text, position, 2);
        if (!offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) return std::nullopt;
        offsetSeconds = sign * (*offsetHours * 3600 + *offsetMinutes * 60);
    } else {
        return std::nullopt;
    }
    // Anything left after the zone, even a space, makes the whole text invalid.
    if (position != text.size()) return std::nullopt;

    // Subtracting the offset turns the written local time into UTC: 00:30 at +01:00 becomes 23:30
    // of the day before. The sum stays in whole seconds, where any four-digit year fits, so the
    // range can be checked before converting to nanoseconds.
    auto local = std::chrono::sys_days(date) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
                 seconds(*second) - seconds(offsetSeconds);
    // A system time counts nanoseconds in 64 bits, about 292 years either side of 1970: a date
    // outside that span has no value rather than an overflowed one.
    constexpr auto limit = duration_cast<seconds>(SystemTime::duration::max()) - seconds(1);
    if (local.time_since_epoch() > limit || local.time_since_epoch() < -limit) return std::nullopt;
    return SystemTime(duration_cast<SystemTime::duration>(local.time_since_epoch() + nanoseconds(fraction)));
}

std::string localStamp(SystemTime time, std::string_view pattern) {
    auto wholeSeconds = std::chrono::floor<seconds>(time);
    std::time_t unix = static_cast<std::time_t>(wholeSeconds.time_since_epoch().count());
    std::tm parts{};
    // Falls back to UTC when the local conversion fails.
    if (!::localtime_r(&unix, &parts)) ::gmtime_r(&unix, &parts);

    struct Field {
        std::string_view letters;
        int value;
    };
    // Matching is by case, so MM is the month and mm the minute. tm counts years from 1900 and
    // months from 0, hence the additions.
    const Field fields[] = {{"yyyy", parts.tm_year + 1900}, {"MM", parts.tm_mon + 1}, {"dd", parts.tm_mday},
                            {"HH", parts.tm_hour},          {"mm", parts.tm_min},     {"ss", parts.tm_sec}};
    std::string result;
    std::size_t position = 0;
    while (position < pattern.size()) {
        bool replaced = false;
        for (const auto& field : fields) {
            // Near the end of the pattern `substr` returns a shorter piece, which simply doesn't
            // match.
            if (pattern.substr(position, field.letters.size()) == field.letters) {
                char buffer[16];
                // The width is the number of letters, so March under "MM" becomes "03".
                std::snprintf(buffer, sizeof buffer, "%0*d", static_cast<int>(field.letters.size()),
                              field.value);
                result += buffer;
                position += field.letters.size();
                replaced = true;
                break;
            }
        }
        // Everything else is copied as it stands, including a lone "M" or "d".
        if (!replaced) result += pattern[position++];
    }
    return result;
}

double secondsSinceReferenceDate(SystemTime time) {
    auto sinceReference =
        duration_cast<nanoseconds>(time.time_since_epoch()) - seconds(referenceDateUnixSeconds);
    // Whole seconds and the fraction apart, so that neither loses digits on the way to a double.
    auto whole = std::chrono::floor<seconds>(sinceReference);
    // Never negative, since the whole part was floored: -0.25 s splits into -1 and 0.75.
    auto fraction = sinceReference - whole;
    return static_cast<double>(whole.count()) + static_cast<double>(fraction.count()) / 1e9;
}

SystemTime fromSecondsSinceReferenceDate(double sinceReference) {
    // A time the clock cannot hold is clamped to its ends; not-a-number is the reference date.
    // The system clock counts nanoseconds in 64 bits: about 292 years either side of 1970.
    constexpr double limit = 9'223'372'035.0;
    if (std::isnan(sinceReference)) sinceReference = 0;
    double sinceUnix = sinceReference + static_cast<double>(referenceDateUnixSeconds);
    if (sinceUnix >= limit) return SystemTime::max();
    if (sinceUnix <= -limit) return SystemTime::min();
    // Whole seconds and the fraction apart: the fraction of a double is exact, while scaling the whole
    // value to nanoseconds would lose digits past 2^53.
    double whole = std::floor(sinceReference);
    // Rounding can yield a full 1,000,000,000 ns, which the final sum carries into the next
    // second.
    auto fraction = nanoseconds(std::llround((sinceReference - whole) * 1e9));
    auto total =
        duration_cast<nanoseconds>(seconds(static_cast<std::int64_t>(whole) + referenceDateUnixSeconds));
    return SystemTime(duration_cast<SystemTime::duration>(total + fraction));
}

// A negative delay counts as zero, so the deadline is never before `now`. A sum past the 64-bit
// range becomes INT64_MAX, a deadline that is in effect never reached, instead of wrapping to one
// already past.
Nanoseconds after(Nanoseconds now, std::chrono::nanoseconds delay) {
    Nanoseconds due = 0;
    if (__builtin_add_overflow(now, std::max<Nanoseconds>(delay.count(), 0), &due)) return INT64_MAX;
    return due;
}

// One shared instance, built on first use; the language makes that initialisation safe across
// threads.
Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

SystemTime FakeClock::now() const {
    MutexLock guard(lock_);
    return wall_;
}

Nanoseconds FakeClock::continuousNow() const {
    MutexLock guard(lock_);
    return continuous_;
}

Nanoseconds FakeClock::monotonicNow() const {
    MutexLock guard(lock_);
    return monotonic_;
}

// Time passing while awake: all three readings move by the same amount under one lock, so no
// reader sees a half-made step.
void FakeClock::advance(std::chrono::nanoseconds by) {
    MutexLock guard(lock_);
    wall_ += duration_cast<SystemTime::duration>(by);
    continuous_ += by.count();
    monotonic_ += by.count();
}

// Time passing in suspend: the monotonic reading stays still, as CLOCK_MONOTONIC does in the real
// clock. After advancing 5 s and sleeping 10 s, the continuous reading has gained 15 s and the
// monotonic one 5 s.
void FakeClock::sleep(std::chrono::nanoseconds by) {
    MutexLock guard(lock_);
    wall_ += duration_cast<SystemTime::duration>(by);
    continuous_ += by.count();
}

// Moves the wall time alone, forwards or backwards, as when the system date is changed;
// elapsed-time readings are unaffected.
void FakeClock::setNow(SystemTime time) {
    MutexLock guard(lock_);
    wall_ = time;
}

} // namespace Time

} // namespace velmo
