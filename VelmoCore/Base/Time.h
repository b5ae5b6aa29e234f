#pragma once

// Wall-clock stamps and the two steady clocks. "Continuous" keeps counting while the machine
// sleeps (CLOCK_BOOTTIME), "monotonic" does not (CLOCK_MONOTONIC). Both are injectable for tests.

#include "Base/Mutex.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace Time {

using SystemTime = std::chrono::system_clock::time_point;

// ISO 8601 internet date-time in UTC, whole seconds, "Z": 2025-03-01T08:15:30Z.
std::string iso8601(SystemTime time);
// Reads that form (also with fractional seconds or a numeric offset); nothing for anything else.
std::optional<SystemTime> parseISO8601(std::string_view text);
// A date the way the platform prints one where it has no other text for it: "2024-01-31 10:00:00
// +0000" (UTC, whole seconds). It takes whole seconds rather than a SystemTime, which spans only
// about 292 years either side of 1970, so that every year of the calendar types (-32767 to 32767)
// prints.
std::string dateDescription(std::chrono::sys_seconds time);
// A stamp in the local time zone with a fixed pattern of the letters yyyy MM dd HH mm ss
// (e.g. "yyyyMMdd-HHmmss"); other characters are copied.
std::string localStamp(SystemTime time, std::string_view pattern);
// Seconds since 2001-01-01T00:00:00Z, where stored values use that reference.
double secondsSinceReferenceDate(SystemTime time);
// Values beyond what the clock holds give its first or last time; not-a-number the reference date.
SystemTime fromSecondsSinceReferenceDate(double seconds);

// Nanoseconds of a steady clock; compare these, never floating seconds.
using Nanoseconds = std::int64_t;

// The moment `delay` after `now` (a negative delay counts as none), held at the last moment the
// type can hold instead of overflowing for an absurd delay.
Nanoseconds after(Nanoseconds now, std::chrono::nanoseconds delay);

class Clock {
public:
    virtual ~Clock() = default;
    virtual SystemTime now() const = 0;
    virtual Nanoseconds continuousNow() const = 0;
    virtual Nanoseconds monotonicNow() const = 0;
};

// The real clocks.
Clock& systemClock();

// A clock that only moves when told to. Safe from any thread: a test moves it while queues and
// the code under test read it elsewhere. The three readings are guarded by lock_.
class FakeClock : public Clock {
public:
    explicit FakeClock(SystemTime start = SystemTime{}) : wall_(start) {}
    SystemTime now() const override;
    Nanoseconds continuousNow() const override;
    Nanoseconds monotonicNow() const override;
    // Moves all three clocks.
    void advance(std::chrono::nanoseconds by);
    // Moves the wall and continuous clocks only, as a sleep of the machine does.
    void sleep(std::chrono::nanoseconds by);
    void setNow(SystemTime time);

private:
    mutable Mutex lock_;
    SystemTime wall_ GUARDED_BY(lock_);
    Nanoseconds continuous_ GUARDED_BY(lock_) = 0;
    Nanoseconds monotonic_ GUARDED_BY(lock_) = 0;
};

} // namespace Time

} // namespace velmo
