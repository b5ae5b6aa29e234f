/*
 * Decides whether a selection gesture leads to a delayed copy, sets its due time and rechecks the
 * conditions when that time comes.
 */
#include "Capture/AutoCopyPolicy.h"

#include "Base/Text.h"

#include <algorithm>

namespace velmo {

namespace AutoCopyPolicy {

bool isEligible(SelectionGesture gesture, bool enabled) {
    return enabled && gesture == SelectionGesture::drag;
}

Time::Nanoseconds fireTime(Time::Nanoseconds endedAt, Time::Nanoseconds barShownAt) {
    // The later bound wins: a gesture ending at 0 ms fires at 500 with the bar shown at 100, and
    // at 700 with the bar shown at 400.
    return std::max(Time::after(endedAt, delay), Time::after(barShownAt, minimumAfterBar));
}

bool shouldFire(const Ticket& armed, const Ticket& now, bool enabled) {
    // Presence is tested first because two empty PIDs would compare equal.
    return enabled && armed.contextToken == now.contextToken && armed.inputSerial == now.inputSerial &&
           armed.frontmostPID.has_value() && now.frontmostPID.has_value() &&
           *armed.frontmostPID == *now.frontmostPID;
}

std::optional<std::string> textToCopy(std::string_view text) {
    if (Text::trimmed(text, Text::Whitespace::whiteSpaceAndNewlines).empty()) return std::nullopt;
    return std::string(text);
}

} // namespace AutoCopyPolicy

} // namespace velmo
