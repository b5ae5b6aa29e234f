#pragma once

// The raw pointer and keyboard input of the whole session, as a listener sees it: left-button
// presses, movements while held and releases, key presses and scrolls. It only listens: nothing is
// held up, changed or swallowed. Positions have their origin at the top left of the primary screen
// (y down, logical pixels); the held modifiers are the keys of the user's keyboard, and key codes
// are the program's own, which a backend translates from its keyboard.
//
// Thread contract: main thread only. A backend with a descriptor is pumped by its owner: watch
// `fileDescriptor` and call `dispatchPendingEvents` when it is readable; the handler runs inside
// that call.

#include "Base/Geometry.h"
#include "Base/Modifier.h"

#include <cstdint>
#include <functional>

namespace velmo {

namespace Platform {

// The program's virtual key code of the key at the A position; keys without one of the program's
// codes report `unknownKeyCode`.
inline constexpr std::uint16_t keyCodeA = 0;
inline constexpr std::uint16_t unknownKeyCode = 0xFFFF;

enum class InputEventType { leftMouseDown, leftMouseUp, leftMouseDragged, keyDown, scrollWheel };

struct InputEvent {
    InputEventType type = InputEventType::leftMouseDown;
    Point location;
    // Presses in a row of this one, counted by the source; 0 for a release whose press it never saw.
    std::int64_t clickCount = 0;
    // Shift, Ctrl, Alt and Super as held at the event; locks and other shifts are left out.
    Modifiers modifiers;
    std::uint16_t keyCode = unknownKeyCode;
    // The marker of an event the program posted itself, 0 for the user's own input.
    std::uint32_t userData = 0;

    static InputEvent of(InputEventType type) {
        InputEvent event;
        event.type = type;
        return event;
    }

    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

class InputSource {
public:
    using Handler = std::function<void(const InputEvent&)>;

    virtual ~InputSource() = default;
    // Starts listening; later calls change nothing. False when the session's input cannot be
    // observed (no display, or a server too old to report raw input).
    virtual bool start() = 0;
    // Replaces the handler; an empty one stops the calls.
    virtual void setHandler(Handler handler) = 0;
    // The descriptor to watch, -1 when there is none (or the source has ended).
    virtual int fileDescriptor() const = 0;
    // Hands every event that has arrived to the handler.
    virtual void dispatchPendingEvents() = 0;
};

} // namespace Platform

} // namespace velmo
