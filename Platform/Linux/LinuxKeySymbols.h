#pragma once

// The one table between the program's virtual key codes and X key symbols, read both ways: forward
// to post a key press, backward to learn which key the user pressed. Key symbols are plain numbers
// here so that no X header reaches the includer.
//
// Thread contract: safe from any thread (the table is built once).

#include <cstdint>
#include <optional>

namespace velmo {

namespace Platform {

namespace LinuxKeySymbols {

// The key symbol the key carries on the layout the codes were made for.
std::optional<unsigned long> keySymbol(std::uint16_t keyCode);

struct Key {
    std::uint16_t keyCode = 0;
    bool numericPad = false; // a keypad key, which the program marks with its own modifier bit
    friend bool operator==(const Key&, const Key&) = default;
};
// The key of a pressed key symbol. Letters count in either case; a symbol the table lacks is
// nothing.
std::optional<Key> key(unsigned long keySymbol);

} // namespace LinuxKeySymbols

} // namespace Platform

} // namespace velmo
