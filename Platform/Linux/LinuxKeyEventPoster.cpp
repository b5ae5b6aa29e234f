#include "Platform/Linux/LinuxKeyEventPoster.h"

#include "Extension/KeyCombo.h"
#include "Platform/Linux/LinuxFrontApplication.h"
#include "Platform/Linux/LinuxKeySymbols.h"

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

// The place of `symbol` in `group` of the keyboard, on the lowest level any key has it.
std::optional<KeyPlace> placeOf(XkbDescPtr keyboard, unsigned currentGroup, KeySym symbol) {
    std::optional<KeyPlace> place;
    unsigned placeLevel = 0;
    for (unsigned keyCode = keyboard->min_key_code; keyCode <= keyboard->max_key_code; ++keyCode) {
        unsigned groups = XkbKeyNumGroups(keyboard, keyCode);
        if (groups == 0) continue;
        unsigned group = currentGroup < groups ? currentGroup : 0;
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
    return place;
}

// A key that sets each real modifier bit, 0 where none does.
std::vector<unsigned> modifierKeys(Display* display) {
    std::vector<unsigned> keys(8, 0);
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return keys;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int index = 0; index < map->max_keypermod && keys[modifier] == 0; ++index)
            keys[modifier] = map->modifiermap[modifier * map->max_keypermod + index];
    }
    XFreeModifiermap(map);
    return keys;
}

} // namespace

struct LinuxKeyEventPoster::Layout {
    XkbDescPtr keyboard = nullptr; // key types and symbols
    unsigned group = 0;            // the active layout group
    std::vector<unsigned> modifierKeys;

    Layout(XkbDescPtr keyboard, unsigned group, std::vector<unsigned> modifierKeys)
        : keyboard(keyboard), group(group), modifierKeys(std::move(modifierKeys)) {}
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;
    ~Layout() { XkbFreeKeyboard(keyboard, 0, True); }
};

LinuxKeyEventPoster::LinuxKeyEventPoster(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)),
      display_(connection_->xTest().present ? connection_->display() : nullptr) {
    if (!display_) return;
    // Any change of the layout marks the one read as stale: a new keyboard (another layout set),
    // a changed map of the keyboard extension, a changed core or modifier map, or a switch to
    // another layout group.
    int opcode = 0, eventBase = 0, errorBase = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(display_, &opcode, &eventBase, &errorBase, &major, &minor)) {
        keyboardEventType_ = eventBase;
        const unsigned notices = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
        XkbSelectEvents(display_, XkbUseCoreKbd, notices, notices);
        XkbSelectEventDetails(display_, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
        keyboardNotices_ = connection_->onEvent(eventBase, [this](const XEvent& event) {
            const auto& notice = reinterpret_cast<const XkbEvent&>(event);
            const int kind = notice.any.xkb_type;
            if (kind == XkbNewKeyboardNotify || kind == XkbMapNotify ||
                (kind == XkbStateNotify && (notice.state.changed & XkbGroupStateMask) != 0))
                layoutStale_ = true;
        });
    }
    mappingNotices_ = connection_->onEvent(MappingNotify, [this](const XEvent&) { layoutStale_ = true; });
}

LinuxKeyEventPoster::~LinuxKeyEventPoster() = default;

const LinuxKeyEventPoster::Layout* LinuxKeyEventPoster::currentLayout() {
    std::vector<int> notices{MappingNotify};
    if (keyboardEventType_ != 0) notices.push_back(keyboardEventType_);
    connection_->dispatchPending(notices);
    // Marked fresh before the read, so a change that lands during it is read again next time.
    if (layoutStale_.exchange(false) || !layout_) {
        layout_.reset();
        XkbStateRec state{};
        XkbGetState(display_, XkbUseCoreKbd, &state);
        if (XkbDescPtr keyboard = XkbGetMap(display_, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd))
            layout_ = std::make_unique<Layout>(keyboard, state.group, modifierKeys(display_));
    }
    return layout_.get();
}

unsigned LinuxKeyEventPoster::keyCodeOn(Display* display, std::uint16_t virtualKeyCode) {
    if (!display) return 0;
    auto symbol = LinuxKeySymbols::keySymbol(virtualKeyCode);
    if (!symbol) return 0;
    return XKeysymToKeycode(display, static_cast<KeySym>(*symbol));
}

std::int32_t LinuxKeyEventPoster::frontProcessIdentifier() {
    return LinuxFrontApplication::activeWindowProcess(display_);
}

bool LinuxKeyEventPoster::post(const KeyEventStep& step, std::uint32_t marker, KeyEventDestination,
                               std::int32_t) {
    if (!display_) return false;
    auto symbol = LinuxKeySymbols::keySymbol(step.keyCode);
    if (!symbol) return false;
    const Layout* layout = currentLayout();
    if (!layout) return false;
    // On another layout the symbol may sit on a shifted or AltGr level, or nowhere.
    auto place = placeOf(layout->keyboard, layout->group, static_cast<KeySym>(*symbol));
    if (!place) return false;
    // A key press carries the level's modifiers the user does not hold already; they go up right
    // after it, so the user's own stay as they were. The release needs none. The server is asked
    // which are held, as keys posted just before may not have reached it.
    std::vector<unsigned> pressed;
    if (step.isDown && place->modifiers != 0) {
        XkbStateRec state{};
        XkbGetState(display_, XkbUseCoreKbd, &state);
        for (unsigned modifier = 0; modifier < 8; ++modifier) {
            unsigned bit = 1u << modifier;
            if ((place->modifiers & bit) == 0 || (state.mods & bit) != 0) continue;
            if (layout->modifierKeys[modifier] == 0) return false;
            pressed.push_back(layout->modifierKeys[modifier]);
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
