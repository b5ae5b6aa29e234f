#include "Platform/Linux/LinuxKeySymbols.h"

#include "Extension/KeyCombo.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <map>
#include <string>
#include <utility>

namespace velmo {

namespace Platform {

namespace LinuxKeySymbols {

namespace {

// Virtual key code to the X key symbol that key carries on the layout the codes were made for.
const std::map<std::uint16_t, KeySym>& keySymbols() {
    static const auto table = [] {
        std::map<std::uint16_t, KeySym> symbols;
        // Printable ASCII characters have key symbols equal to their code.
        for (const auto& [character, code] : KeyComboParser::characterKeys()) {
            if (character.size() == 1) symbols.emplace(code, static_cast<unsigned char>(character[0]));
        }
        const std::map<std::string, KeySym> named = {
            {"return", XK_Return},    {"tab", XK_Tab},       {"space", XK_space},
            {"delete", XK_BackSpace}, {"escape", XK_Escape}, {"left", XK_Left},
            {"right", XK_Right},      {"down", XK_Down},     {"up", XK_Up},
        };
        for (const auto& [name, code] : KeyComboParser::namedKeys()) {
            if (auto found = named.find(name); found != named.end()) {
                symbols.emplace(code, found->second);
            } else if (name.size() > 1 && name[0] == 'f') {
                symbols.emplace(code, XK_F1 + static_cast<KeySym>(std::stoi(name.substr(1)) - 1));
            }
        }
        const std::map<std::string, KeySym> keypad = {
            {".", XK_KP_Decimal},  {"*", XK_KP_Multiply}, {"+", XK_KP_Add}, {"/", XK_KP_Divide},
            {"-", XK_KP_Subtract}, {"=", XK_KP_Equal},    {"0", XK_KP_0},   {"1", XK_KP_1},
            {"2", XK_KP_2},        {"3", XK_KP_3},        {"4", XK_KP_4},   {"5", XK_KP_5},
            {"6", XK_KP_6},        {"7", XK_KP_7},        {"8", XK_KP_8},   {"9", XK_KP_9},
        };
        for (const auto& [character, code] : KeyComboParser::keypadKeys()) {
            if (auto found = keypad.find(character); found != keypad.end())
                symbols.emplace(code, found->second);
        }
        // Modifier keys, translated for Linux applications; keys the text forms never name.
        const std::pair<std::uint16_t, KeySym> others[] = {
            {55, XK_Control_L}, {54, XK_Control_R}, {59, XK_Control_L},  {62, XK_Control_R}, {58, XK_Alt_L},
            {61, XK_Alt_R},     {56, XK_Shift_L},   {60, XK_Shift_R},    {117, XK_Delete},   {115, XK_Home},
            {119, XK_End},      {116, XK_Page_Up},  {121, XK_Page_Down}, {76, XK_KP_Enter},  {71, XK_Clear},
        };
        for (const auto& [code, symbol] : others)
            symbols.emplace(code, symbol);
        return symbols;
    }();
    return table;
}

bool isModifier(KeySym symbol) {
    return (symbol >= XK_Shift_L && symbol <= XK_Hyper_R) || symbol == XK_ISO_Level3_Shift ||
           symbol == XK_Mode_switch || symbol == XK_Num_Lock;
}

// Key symbol back to the key: the table read backwards, keypad keys marked. Where two codes give
// one symbol (both Control keys), the lower code wins; modifier keys are left out, since a
// modifier pressed alone is no key press of its own.
const std::map<KeySym, Key>& keys() {
    static const auto table = [] {
        std::map<KeySym, Key> found;
        std::map<std::uint16_t, bool> keypad;
        for (const auto& [character, code] : KeyComboParser::keypadKeys())
            keypad[code] = true;
        for (const auto& [code, symbol] : keySymbols()) {
            if (isModifier(symbol)) continue;
            found.emplace(symbol, Key{code, keypad.count(code) > 0});
        }
        return found;
    }();
    return table;
}

} // namespace

std::optional<unsigned long> keySymbol(std::uint16_t keyCode) {
    auto found = keySymbols().find(keyCode);
    if (found == keySymbols().end()) return std::nullopt;
    return found->second;
}

std::optional<Key> key(unsigned long keySymbol) {
    KeySym symbol = keySymbol;
    if (symbol >= XK_A && symbol <= XK_Z) symbol += XK_a - XK_A;
    if (symbol == XK_ISO_Left_Tab) symbol = XK_Tab;
    // A shifted character ("!") is the key of its unshifted one; the shift is in the flags already.
    if (symbol < 0x80) {
        const std::string character(1, static_cast<char>(symbol));
        const auto& shifted = KeyComboParser::shiftedCharacters();
        if (auto base = shifted.find(character); base != shifted.end() && base->second.size() == 1)
            symbol = static_cast<unsigned char>(base->second[0]);
    }
    auto found = keys().find(symbol);
    if (found == keys().end()) return std::nullopt;
    return found->second;
}

} // namespace LinuxKeySymbols

} // namespace Platform

} // namespace velmo
