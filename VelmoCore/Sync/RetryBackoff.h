#pragma once

// The waiting time of a retry loop: 1 s at rest; each failure doubles it, to at most 60 s, and the
// doubled value is the pause to wait, so consecutive failures wait 2, 4, 8, 16, 32, 60, 60 ... s.
// A plain value owned by the loop that uses it.

#include <algorithm>
#include <cstdint>

namespace velmo {

struct RetryBackoff {
    static constexpr std::int64_t maxSeconds = 60;

    std::int64_t seconds = 1;

    // Doubles the pause (at most 60 s) and gives the new value.
    std::int64_t next() {
        seconds = std::min(seconds * 2, maxSeconds);
        return seconds;
    }
    void reset() { seconds = 1; }

    friend bool operator==(const RetryBackoff&, const RetryBackoff&) = default;
};

} // namespace velmo
