#pragma once

// How often an attempt is allowed per key: the controller keys it by extension identifier so that
// the automatic reload after a hung or abandoned script environment is tried at most once per
// interval for each extension. Instants are of the continuous clock, so sleep counts and changes
// of the wall clock do not.
//
// Thread contract: a plain value without a lock; its owner changes it on the main thread only.

#include "Base/Time.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

class RecoveryThrottle {
public:
    explicit RecoveryThrottle(std::chrono::nanoseconds interval) : interval_(interval) {}

    // False while less than the interval has passed since the key was last allowed; otherwise
    // records `now` for the key. Exactly one interval later is allowed.
    bool allow(std::string_view key, Time::Nanoseconds now);
    // How long until `allow` would answer true; nothing exactly when it would now.
    std::optional<std::chrono::nanoseconds> remaining(std::string_view key, Time::Nanoseconds now) const;

    std::chrono::nanoseconds interval() const { return interval_; }

private:
    std::chrono::nanoseconds interval_;
    // One entry per key ever allowed; there are only as many as extensions that needed recovery.
    std::map<std::string, Time::Nanoseconds, std::less<>> last_;
};

} // namespace velmo
