/*
 * Keeps registrations in a table and simulates a key press by searching it and calling the one
 * installed handler. Refusals come back as status numbers.
 */
#include "Platform/Sim/SimGlobalHotKeys.h"

#include <algorithm>

namespace velmo {

namespace Platform {

int SimGlobalHotKeys::installPressHandler(std::function<void()> handler) {
    // A nonzero status leaves any earlier handler in place.
    if (installStatus_ == 0) handler_ = std::move(handler);
    return installStatus_;
}

Expected<std::uint64_t, int> SimGlobalHotKeys::registerHotKey(std::uint32_t keyCode, Modifiers modifiers) {
    // Key code 127 is accepted, 128 is refused.
    if (keyCode > lastKeyCode) return unexpected(noSuchKey);
    if (std::find(heldElsewhere_.begin(), heldElsewhere_.end(), Combination{keyCode, modifiers}) !=
        heldElsewhere_.end())
        return unexpected(alreadyHeld);
    // Numbers are not reused, so an old one cannot remove a newer registration.
    auto registration = nextRegistration_++;
    registrations_[registration] = {keyCode, modifiers};
    return registration;
}

void SimGlobalHotKeys::unregisterHotKey(std::uint64_t registration) {
    registrations_.erase(registration);
}

bool SimGlobalHotKeys::press(std::uint32_t keyCode, Modifiers modifiers) {
    for (const auto& [registration, combination] : registrations_) {
        if (combination == Combination{keyCode, modifiers} && handler_) {
            handler_();
            // Returning at once runs the handler once even if the combination is registered twice,
            // and lets the handler unregister without upsetting the loop.
            return true;
        }
    }
    return false;
}

} // namespace Platform

} // namespace velmo
