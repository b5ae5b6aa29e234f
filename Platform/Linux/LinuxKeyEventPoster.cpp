#include "Platform/Linux/LinuxKeyEventPoster.h"

#include "Extension/KeyCombo.h"
#include "Platform/Linux/LinuxFrontApplication.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <chrono>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace velmo {

namespace Platform {

namespace {

// Posted events the selection watcher has not claimed; older ones are forgotten.
constexpr std::size_t ownEventLimit = 256;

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

// Where a symbol sits on the current layout: the key, and the modifiers its level needs.
struct KeyPlace {
    unsigned keyCode = 0;
    unsigned modifiers = 0; // real modifier bits: Shift, and the one ISO level 3 (AltGr) sets
};

// The real modifiers that select `level` of the key's type, nothing when no entry does without
// Caps Lock.
std::optional<unsigned> levelModifiers(XkbDescPtr keyboard, unsigned keyCode, unsigned group,
                                       unsigned level) {
    if (level == 0) return 0u;
    XkbKeyTypePtr type = XkbKeyKeyType(keyboard, keyCode, group);
    for (int index = 0; index < type->map_count; ++index) {
        const auto& entry = type->map[index];
        if (entry.active && entry.level == level && (entry.mods.mask & LockMask) == 0) return entry.mods.mask;
    }
    return std::nullopt;
}

// The place of `symbol` in the keyboard's current group, on the lowest level any key has it.
std::optional<KeyPlace> placeOf(Display* display, KeySym symbol) {
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    XkbDescPtr keyboard = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!keyboard) return std::nullopt;
    std::optional<KeyPlace> place;
    unsigned placeLevel = 0;
    for (unsigned keyCode = keyboard->min_key_code; keyCode <= keyboard->max_key_code; ++keyCode) {
        unsigned groups = XkbKeyNumGroups(keyboard, keyCode);
        if (groups == 0) continue;
        unsigned group = state.group < groups ? state.group : 0;
        unsigned width = XkbKeyGroupWidth(keyboard, keyCode, group);
        for (unsigned level = 0; level < width && (!place || level < placeLevel); ++level) {
            if (XkbKeySymEntry(keyboard, keyCode, level, group) != symbol) continue;
            if (auto modifiers = levelModifiers(keyboard, keyCode, group, level)) {
                place = KeyPlace{keyCode, *modifiers};
                placeLevel = level;
                break;
            }
        }
        if (place && placeLevel == 0) break;
    }
    XkbFreeKeyboard(keyboard, 0, True);
    return place;
}

// A key that sets each real modifier bit, 0 where none does.
std::vector<unsigned> modifierKeys(Display* display) {
    std::vector<unsigned> keys(8, 0);
    XModifierKeymap* map = XGetModifierMapping(display);
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int index = 0; index < map->max_keypermod && keys[modifier] == 0; ++index)
            keys[modifier] = map->modifiermap[modifier * map->max_keypermod + index];
    }
    XFreeModifiermap(map);
    return keys;
}

} // namespace

LinuxKeyEventPoster::LinuxKeyEventPoster(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)),
      display_(connection_->xTest().present ? connection_->display() : nullptr) {}

unsigned LinuxKeyEventPoster::keyCodeOn(Display* display, std::uint16_t virtualKeyCode) {
    if (!display) return 0;
    auto found = keySymbols().find(virtualKeyCode);
    if (found == keySymbols().end()) return 0;
    return XKeysymToKeycode(display, found->second);
}

std::int32_t LinuxKeyEventPoster::frontProcessIdentifier() {
    return LinuxFrontApplication::activeWindowProcess(display_);
}

bool LinuxKeyEventPoster::post(const KeyEventStep& step, std::uint32_t marker, KeyEventDestination,
                               std::int32_t) {
    if (!display_) return false;
    auto symbol = keySymbols().find(step.keyCode);
    if (symbol == keySymbols().end()) return false;
    // On another layout the symbol may sit on a shifted or AltGr level, or nowhere.
    auto place = placeOf(display_, symbol->second);
    if (!place) return false;
    // A key press carries the level's modifiers the user does not hold already; they go up right
    // after it, so the user's own stay as they were. The release needs none.
    std::vector<unsigned> pressed;
    if (step.isDown && place->modifiers != 0) {
        XkbStateRec state{};
        XkbGetState(display_, XkbUseCoreKbd, &state);
        auto keys = modifierKeys(display_);
        for (unsigned modifier = 0; modifier < 8; ++modifier) {
            unsigned bit = 1u << modifier;
            if ((place->modifiers & bit) == 0 || (state.mods & bit) != 0) continue;
            if (keys[modifier] == 0) return false;
            pressed.push_back(keys[modifier]);
        }
    }
    auto fake = [&](unsigned keyCode, bool isDown) {
        {
            MutexLock lock(ownLock_);
            ownEvents_.push_back({keyCode, isDown, marker});
            if (ownEvents_.size() > ownEventLimit) ownEvents_.pop_front();
        }
        XTestFakeKeyEvent(display_, keyCode, isDown ? True : False, CurrentTime);
    };
    for (unsigned modifier : pressed)
        fake(modifier, true);
    fake(place->keyCode, step.isDown);
    for (auto modifier = pressed.rbegin(); modifier != pressed.rend(); ++modifier)
        fake(*modifier, false);
    XFlush(display_);
    return true;
}

void LinuxKeyEventPoster::hold(std::int64_t milliseconds) {
    if (display_) XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool LinuxKeyEventPoster::takeOwnEvent(unsigned xKeyCode, bool isDown, std::uint32_t marker) {
    MutexLock lock(ownLock_);
    for (auto event = ownEvents_.begin(); event != ownEvents_.end(); ++event) {
        if (event->keyCode == xKeyCode && event->isDown == isDown && event->marker == marker) {
            ownEvents_.erase(event);
            return true;
        }
    }
    return false;
}

} // namespace Platform

} // namespace velmo
