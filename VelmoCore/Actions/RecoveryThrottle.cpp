/*
 * Remembers when each key was last allowed and refuses it until the interval has passed.
 */
#include "Actions/RecoveryThrottle.h"

namespace velmo {

bool RecoveryThrottle::allow(std::string_view key, Time::Nanoseconds now) {
    if (remaining(key, now)) return false;
    // Only an allowed attempt is recorded, so refused ones do not prolong the wait.
    last_.insert_or_assign(std::string(key), now);
    return true;
}

std::optional<std::chrono::nanoseconds> RecoveryThrottle::remaining(std::string_view key,
                                                                    Time::Nanoseconds now) const {
    auto entry = last_.find(key);
    if (entry == last_.end()) return std::nullopt;
    // With an interval of 10 s and a key allowed at 100 s, 104 s leaves 6 s and 110 s leaves zero,
    // which counts as free.
    const std::chrono::nanoseconds left = interval_ - std::chrono::nanoseconds(now - entry->second);
    if (left <= std::chrono::nanoseconds::zero()) return std::nullopt;
    return left;
}

} // namespace velmo
