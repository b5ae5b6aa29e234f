#pragma once

// Key combinations as extensions write them ("cmd shift z", "return", "wait 200", several joined
// by "then"), read into press and wait steps, and the key events that one press posts.
//
// Key codes and modifier masks are the virtual key codes and event flag bits stored in extension
// files and settings; the Linux backend translates them when it posts the events.

#include "Base/Modifier.h"
#include "Platform/KeyEventPoster.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmo {

class ConfigValue;

// One step of a key combination: a press of one key with modifier flags, or a pause.
struct KeyStep {
    struct Press {
        std::uint16_t keyCode = 0;
        std::uint64_t flags = 0;
        friend bool operator==(const Press&, const Press&) = default;
    };
    struct Wait {
        std::int64_t milliseconds = 0;
        friend bool operator==(const Wait&, const Wait&) = default;
    };

    std::variant<Press, Wait> step;

    static KeyStep press(std::uint16_t keyCode, std::uint64_t flags) {
        return KeyStep{Press{keyCode, flags}};
    }
    static KeyStep wait(std::int64_t milliseconds) { return KeyStep{Wait{milliseconds}}; }

    // The payload of that case, nothing for the other one.
    const Press* pressValue() const { return std::get_if<Press>(&step); }
    const Wait* waitValue() const { return std::get_if<Wait>(&step); }

    friend bool operator==(const KeyStep&, const KeyStep&) = default;
};

namespace KeyComboParser {

// Modifier flag masks of keyboard events, by the words extension files and settings write them.
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t numericPad = 0x200000;

// What the stored modifier bits mean on this keyboard, at each edge that keeps them.
// A recorded combination (an extension's shortcut option): the recorder writes Ctrl as control,
// Alt as option and Super as command, as the global hot key reads them.
std::uint64_t recordedFlags(Modifiers modifiers);
Modifiers recordedModifiers(std::uint64_t flags);
// The keys a posted press holds down: an extension's command and control both press Ctrl, so
// that the shortcuts it was written with ("cmd c") reach applications here.
Modifiers postedModifiers(std::uint64_t flags);
// The event flags scripts and the selection's runs receive for the held keys: Ctrl as command,
// Alt as option, Super as control.
std::uint64_t scriptFlags(Modifiers modifiers);

// The pause put between two presses that a sequence writes back to back.
inline constexpr std::int64_t pressGapMilliseconds = 100;

// Read-only tables, built on first use. Keys are lower case; the settings pages also read them
// in reverse (key code to name) to show combinations.
// Key name to key code ("return", "tab", "f1"...).
const std::map<std::string, std::uint16_t>& namedKeys();
// One character (letter, digit or US punctuation) to the code of the key that carries it.
const std::map<std::string, std::uint16_t>& characterKeys();
// A character typed with Shift on the US layout to the character of the same key ("!" -> "1").
const std::map<std::string, std::string>& shiftedCharacters();
// One character to the code of its numeric keypad key.
const std::map<std::string, std::uint16_t>& keypadKeys();

// The steps of one configuration value: a text is a sequence, anything else one press.
std::optional<std::vector<KeyStep>> steps(const ConfigValue& value);
// One or more combinations joined by "then".
std::optional<std::vector<KeyStep>> parseSequence(std::string_view text);
// One combination or one wait.
std::optional<KeyStep> parse(std::string_view text);
// One press from a configuration value (dictionary, key code or text).
std::optional<KeyStep> parse(const ConfigValue& value);
// The parts of a sequence text, one per step; "then" at an end or twice in a row gives empty parts.
std::vector<std::string> splitSequence(std::string_view text);

} // namespace KeyComboParser

namespace KeyStepTiming {

inline constexpr std::int64_t maxWaitMilliseconds = 10000;
// The length the sender actually pauses for a wait step: limited to 0...maxWaitMilliseconds.
std::int64_t clampedMilliseconds(std::int64_t milliseconds);

} // namespace KeyStepTiming

namespace KeyEventSequence {

// The sender pauses this long after each key-down event that is not a modifier event.
inline constexpr std::int64_t keyHoldMilliseconds = 9;
// Set in the flags of every event that `build` makes.
inline constexpr std::uint64_t nonCoalesced = 0x100;

// The events of one press: modifiers down (control, option, shift, command), the key down and up,
// then the modifiers up in reverse order. n active modifiers give 2n + 2 events.
std::vector<KeyEventStep> build(std::uint16_t keyCode, std::uint64_t flags);

} // namespace KeyEventSequence

} // namespace velmo
