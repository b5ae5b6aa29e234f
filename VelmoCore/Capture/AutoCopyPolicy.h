#pragma once

// When a selection made by dragging is copied to the pasteboard by itself, and whether that delayed
// copy may still go ahead when it falls due. Pure; safe from any thread. Instants are nanoseconds of
// the monotonic clock.

#include "Base/Time.h"
#include "Selection/SelectionGesture.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

namespace AutoCopyPolicy {

// What the controller held when it armed the copy; a second one taken when the copy is due must
// match it.
struct Ticket {
    std::int64_t contextToken = 0;
    std::int64_t inputSerial = 0;
    std::optional<std::int32_t> frontmostPID;
    friend bool operator==(const Ticket&, const Ticket&) = default;
};

// The least time from the end of the gesture, and from the bar's appearance, to the copy.
inline constexpr std::chrono::milliseconds delay{500};
inline constexpr std::chrono::milliseconds minimumAfterBar{300};

// Only a drag copies by itself, and only with the setting on.
bool isEligible(SelectionGesture gesture, bool enabled);
Time::Nanoseconds fireTime(Time::Nanoseconds endedAt, Time::Nanoseconds barShownAt);
// Nothing moved on in between: the same context, no new input, the same front application. A
// ticket without a front application never fires.
bool shouldFire(const Ticket& armed, const Ticket& now, bool enabled);
// The text unchanged when it holds anything but white space and line breaks.
std::optional<std::string> textToCopy(std::string_view text);

} // namespace AutoCopyPolicy

} // namespace velmo
