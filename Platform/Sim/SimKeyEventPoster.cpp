/*
 * Writes posted events and holds to one ordered list, from which the events alone can be read
 * back.
 */
#include "Platform/Sim/SimKeyEventPoster.h"

namespace velmo {

namespace Platform {

bool SimKeyEventPoster::post(const KeyEventStep& step, std::uint32_t marker, KeyEventDestination destination,
                             std::int32_t processIdentifier) {
    // A refused event leaves no entry. Code 127 passes unless listed as unmakeable; 128 never
    // does.
    if (step.keyCode > lastKeyCode || unmakeable_.count(step.keyCode) != 0) return false;
    entries_.push_back({Posted{step, marker, destination, processIdentifier}, 0});
    return true;
}

std::vector<SimKeyEventPoster::Posted> SimKeyEventPoster::posted() const {
    std::vector<Posted> events;
    for (const auto& entry : entries_) {
        // Holds carry no event and are dropped here.
        if (entry.posted) events.push_back(*entry.posted);
    }
    return events;
}

} // namespace Platform

} // namespace velmo
