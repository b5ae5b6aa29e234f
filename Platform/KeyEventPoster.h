#pragma once

// Posts synthetic keyboard events. Key codes and flags are the program's own virtual key codes
// and event flag bits (Extension/KeyCombo.h reads them from extensions); a backend translates them to its
// keyboard.

#include <cstdint>

namespace velmo {

// One key event of a press.
struct KeyEventStep {
    std::uint16_t keyCode = 0;
    bool isDown = false;
    // A modifier key: posted as a flags-changed event.
    bool isModifier = false;
    std::uint64_t flags = 0;

    friend bool operator==(const KeyEventStep&, const KeyEventStep&) = default;
};

namespace Platform {

// Where an event goes: the whole session, one process, or the hardware level.
enum class KeyEventDestination { session, process, hid };

// Implementations say their thread rule; the key sender calls from the main thread.
class KeyEventPoster {
public:
    virtual ~KeyEventPoster() = default;

    // The front application's process identifier, 0 when there is none.
    virtual std::int32_t frontProcessIdentifier() = 0;
    // Posts one event carrying `marker`, so that the program can recognise its own events later.
    // `processIdentifier` is read only for `KeyEventDestination::process`. False when the event
    // could not be made (nothing was posted).
    virtual bool post(const KeyEventStep& step, std::uint32_t marker, KeyEventDestination destination,
                      std::int32_t processIdentifier) = 0;
    // Keeps the calling thread waiting, as a key held down for a moment.
    virtual void hold(std::int64_t milliseconds) = 0;
};

} // namespace Platform

} // namespace velmo
