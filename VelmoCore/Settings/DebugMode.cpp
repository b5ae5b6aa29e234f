#include "Settings/DebugMode.h"

#include <algorithm>

namespace velmo {

namespace DebugMode {

bool isEnabled(const DefaultsStore& defaults, const std::vector<std::string>& arguments) {
    return defaults.flag(senseKey) ||
           std::find(arguments.begin(), arguments.end(), launchArgument) != arguments.end();
}

Expected<void, FileError> setEnabled(bool enabled, DefaultsStore& defaults, NotificationCenter& center) {
    auto stored = enabled ? defaults.set(senseKey, JSONValue(true)) : defaults.remove(senseKey);
    // Observers read the state again, so they are told even when the store refused.
    center.post(didChange);
    return stored;
}

bool sendKespAllowed(const DefaultsStore& defaults) {
    return defaults.flag(sendKespKey);
}

} // namespace DebugMode

DebugToggleClicks::Outcome DebugToggleClicks::click(std::chrono::nanoseconds at, bool debugOn) {
    if (last && at - *last > maxGap) count = 0;
    last = at;
    ++count;
    if (count >= required) {
        count = 0;
        last.reset();
        return Outcome::toggle();
    }
    if (!debugOn && (count == 3 || count == 5)) return Outcome::hint(required - count);
    return Outcome::none();
}

} // namespace velmo
