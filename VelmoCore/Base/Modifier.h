#pragma once

// The modifier keys of the user's keyboard, and the one table that names them to the user.
//
// Inside the program a held or recorded modifier is a `Modifier`; the bit words that settings,
// extension files and scripts keep are read and written only at those edges (Extension/KeyCombo.h).
// A combination is shown in the desktop's own form: the modifiers in the order Ctrl, Alt, Shift,
// Super, each followed by "+", then the key ("Ctrl+Alt+Super+P"); the names are the same in every
// interface language, as the desktop's own shortcut texts are.
//
// Thread contract: pure values and functions, safe from any thread.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace velmo {

enum class Modifier : std::uint8_t { Shift, Control, Alt, Super };

// A set of modifiers.
class Modifiers {
public:
    constexpr Modifiers() = default;
    constexpr Modifiers(Modifier modifier) : bits_(bit(modifier)) {}
    constexpr Modifiers(std::initializer_list<Modifier> modifiers) {
        for (const auto modifier : modifiers)
            bits_ |= bit(modifier);
    }

    constexpr bool contains(Modifier modifier) const { return (bits_ & bit(modifier)) != 0; }
    // True when every modifier of `other` is held too.
    constexpr bool containsAll(Modifiers other) const { return (bits_ & other.bits_) == other.bits_; }
    constexpr bool empty() const { return bits_ == 0; }

    constexpr Modifiers& operator|=(Modifiers other) {
        bits_ |= other.bits_;
        return *this;
    }
    friend constexpr Modifiers operator|(Modifiers a, Modifiers b) { return a |= b; }
    friend constexpr bool operator==(Modifiers, Modifiers) = default;

private:
    static constexpr std::uint8_t bit(Modifier modifier) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(modifier));
    }

    std::uint8_t bits_ = 0;
};

constexpr Modifiers operator|(Modifier a, Modifier b) {
    return Modifiers{a, b};
}

namespace ModifierNames {

// The name the desktop gives the key: "Ctrl", "Alt", "Shift", "Super".
std::string_view displayName(Modifier modifier);

// The combination of `modifiers` and the key named `key`: "Ctrl+Shift+K"; the key alone when no
// modifier is held.
std::string combination(Modifiers modifiers, std::string_view key);

} // namespace ModifierNames

} // namespace velmo
