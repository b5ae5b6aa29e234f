#pragma once

// Key combinations as the user reads and records them: the stored text form of a pressed key with
// its modifier flags ("control option left"), the form the user is shown, in the desktop's names
// of the keys ("Ctrl+Alt+Left"), the test whether an extension option holds a keyboard shortcut,
// and the recogniser of a combination pressed twice in a short window.
//
// Key codes and flags are the virtual key codes and event flag bits of KeyComboParser; the text
// form is what KeyComboParser reads back.
//
// Thread contract: `ShortcutCombo` and `ShortcutOption` are pure and safe from any thread (their
// tables are built once); a `DoublePressRecorder` is a plain value owned by one thread.

#include "Extension/ExtensionOption.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmo {

namespace ShortcutCombo {

// The modifier words (control, option, shift, command, as held), "numpad" for a keypad key, then
// the key's word: a named key as the table spells it, a character key upper-cased, else "0x" and
// the code in lower-case hexadecimal; joined by single blanks. Only the five modifier bits count.
std::string string(std::uint16_t keyCode, std::uint64_t flags);

// How the stored modifier words of a combination are read (see KeyComboParser): as a shortcut the
// user recorded, or as the keys an extension's press holds down.
enum class ComboReading { recorded, posted };

// The desktop's name of a key: "P", "Return", "Backspace", "F5", "Num+5" for a keypad key, else
// "0x" and the code in lower-case hexadecimal.
std::string keyName(std::uint16_t keyCode, bool numericPad);

// The shown form of a combination ("Ctrl+Shift+A", "Num+5", "F5") or of a sequence, whose steps'
// forms are joined by ", "; nothing when the text or any step of it is no key press.
std::optional<std::string> displayText(std::string_view text, ComboReading reading);

// The text of the double press: the text, " then ", the text.
std::string doubled(std::string_view text);

} // namespace ShortcutCombo

namespace ShortcutOption {

// True when the option, by its identifier, label and description, asks for a keyboard shortcut
// (and not for the name of a Shortcuts shortcut). Only single-line string options can.
bool isShortcut(const ExtensionOption& option);

} // namespace ShortcutOption

// The same combination pressed twice within `window` seconds is recorded as a two-step sequence.
class DoublePressRecorder {
public:
    static constexpr double defaultWindow = 0.4;

    struct Outcome {
        enum class Kind { commit, waiting };
        Kind kind = Kind::waiting;
        std::string text; // the value to store, for `commit`

        static Outcome commit(std::string text) { return {Kind::commit, std::move(text)}; }
        static Outcome waiting() { return {Kind::waiting, {}}; }
        friend bool operator==(const Outcome& a, const Outcome& b) {
            return a.kind == b.kind && (a.kind == Kind::waiting || a.text == b.text);
        }
    };

    explicit DoublePressRecorder(double window = defaultWindow) : window_(window) {}

    double window() const { return window_; }
    bool isPending() const { return pending_.has_value(); }

    // A first press waits for its twin; a second press commits: the double press when it is the
    // same combination at most `window` after the first, else the first press alone (the second is
    // then dropped). Nothing is pending after a commit.
    Outcome capture(const std::string& text, double time);
    // The pending combination once its window has run out (a gap of exactly `window` counts),
    // which is then dropped; nothing otherwise.
    std::optional<std::string> expire(double time);
    void reset() { pending_.reset(); }

private:
    double window_;
    std::optional<std::pair<std::string, double>> pending_;
};

} // namespace velmo
