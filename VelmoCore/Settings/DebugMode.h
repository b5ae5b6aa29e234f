#pragma once

// The sense debug switch: on when stored in the user defaults or when the program was started with
// "--debug-sense" (for that run only). A second, independent switch says whether the sense session
// may ask the remote judge at all; nothing in the program sets it. `DebugToggleClicks` turns a quick
// series of clicks on the version item into a toggle of the stored switch.
//
// DebugMode touches only the defaults store and the notification centre, both safe from any thread;
// DebugToggleClicks is a plain value owned by one thread.

#include "Base/Defaults.h"
#include "Base/Expected.h"
#include "Base/Files.h"
#include "Base/Notifications.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

namespace DebugMode {

inline constexpr const char* senseKey = "velmo.debug.sense";
inline constexpr const char* sendKespKey = "velmo.debug.sense.sendKesp";
// Posted after every `setEnabled`.
inline constexpr const char* didChange = "kr.velmo.mac.debugModeDidChange";
inline constexpr const char* launchArgument = "--debug-sense";

// True when the store holds true under senseKey or an argument is exactly "--debug-sense".
bool isEnabled(const DefaultsStore& defaults, const std::vector<std::string>& arguments);

// On stores true under senseKey; off removes the key (never stores false). Then posts didChange
// on the calling thread, also when the store refused the change, whose error it gives.
Expected<void, FileError> setEnabled(bool enabled, DefaultsStore& defaults,
                                     NotificationCenter& center = NotificationCenter::shared());

// True when the store holds true under sendKespKey.
bool sendKespAllowed(const DefaultsStore& defaults);

} // namespace DebugMode

// Seven clicks, each at most 0.6 s after the one before, make a toggle. While the mode is off, the
// third and the fifth click give a hint with the number of clicks still needed.
struct DebugToggleClicks {
    static constexpr std::int64_t required = 7;
    static constexpr std::chrono::nanoseconds maxGap = std::chrono::milliseconds(600);

    struct Outcome {
        enum class Kind { hint, none, toggle };
        Kind kind = Kind::none;
        std::int64_t remaining = 0; // for `hint`: clicks still needed

        static Outcome hint(std::int64_t remaining) { return {Kind::hint, remaining}; }
        static Outcome none() { return {Kind::none, 0}; }
        static Outcome toggle() { return {Kind::toggle, 0}; }
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    std::int64_t count = 0;
    std::optional<std::chrono::nanoseconds> last; // monotonic time of the previous click

    // `at` is the click's time on the monotonic clock; a gap of exactly maxGap still continues the
    // series. A completed series starts over fresh.
    Outcome click(std::chrono::nanoseconds at, bool debugOn);

    friend bool operator==(const DebugToggleClicks&, const DebugToggleClicks&) = default;
};

} // namespace velmo
