#include "Platform/Linux/LinuxGlobalHotKeys.h"

#include "Platform/Linux/LinuxKeyEventPoster.h"
#include "Platform/Linux/X11Errors.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace velmo {

namespace Platform {

namespace {

// The modifier bit a key symbol sits on, 0 when no modifier carries it.
unsigned modifierMaskOf(Display* display, KeySym symbol) {
    KeyCode keyCode = XKeysymToKeycode(display, symbol);
    if (keyCode == 0) return 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    unsigned mask = 0;
    for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
        for (int index = 0; index < map->max_keypermod; ++index) {
            if (map->modifiermap[modifier * map->max_keypermod + index] == keyCode) {
                mask = 1u << modifier;
                break;
            }
        }
    }
    XFreeModifiermap(map);
    return mask;
}

} // namespace

LinuxGlobalHotKeys::LinuxGlobalHotKeys(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)), display_(connection_->display()) {
    if (display_) presses_ = connection_->onEvent(KeyPress, [this](const XEvent& event) { pressed(event); });
}

LinuxGlobalHotKeys::~LinuxGlobalHotKeys() {
    if (!display_) return;
    presses_ = {};
    for (const auto& [registration, grab] : grabs_)
        ungrab(grab);
}

int LinuxGlobalHotKeys::installPressHandler(std::function<void()> handler) {
    handler_ = std::move(handler);
    return 0;
}

std::vector<unsigned> LinuxGlobalHotKeys::lockVariants() const {
    unsigned locks[] = {LockMask, modifierMaskOf(display_, XK_Num_Lock),
                        modifierMaskOf(display_, XK_Scroll_Lock)};
    std::vector<unsigned> variants = {0};
    for (unsigned lock : locks) {
        if (lock == 0) continue;
        auto count = variants.size();
        for (std::size_t index = 0; index < count; ++index)
            variants.push_back(variants[index] | lock);
    }
    return variants;
}

Expected<std::uint64_t, int> LinuxGlobalHotKeys::registerHotKey(std::uint32_t keyCode, Modifiers modifiers) {
    if (!display_) return unexpected(noDisplay);
    if (keyCode > 0xFFFF) return unexpected(BadValue);
    Grab grab{0, 0};
    if (modifiers.contains(Modifier::Super)) grab.modifiers |= Mod4Mask;
    if (modifiers.contains(Modifier::Shift)) grab.modifiers |= ShiftMask;
    if (modifiers.contains(Modifier::Alt)) grab.modifiers |= Mod1Mask;
    if (modifiers.contains(Modifier::Control)) grab.modifiers |= ControlMask;
    auto xKeyCode =
        static_cast<KeyCode>(LinuxKeyEventPoster::keyCodeOn(display_, static_cast<std::uint16_t>(keyCode)));
    if (xKeyCode == 0) return unexpected(BadValue);
    grab.keyCode = xKeyCode;

    // A grab another program holds is refused with an error, after a round trip.
    X11ErrorTrap trap(display_);
    Window root = DefaultRootWindow(display_);
    for (unsigned variant : lockVariants()) {
        XGrabKey(display_, grab.keyCode, grab.modifiers | variant, root, False, GrabModeAsync, GrabModeAsync);
    }
    if (auto errors = trap.synced(); !errors.empty()) {
        ungrab(grab);
        XSync(display_, False);
        return unexpected(static_cast<int>(errors.front().code));
    }
    auto registration = nextRegistration_++;
    grabs_[registration] = grab;
    return registration;
}

void LinuxGlobalHotKeys::ungrab(const Grab& grab) {
    Window root = DefaultRootWindow(display_);
    for (unsigned variant : lockVariants())
        XUngrabKey(display_, grab.keyCode, grab.modifiers | variant, root);
    XFlush(display_);
}

void LinuxGlobalHotKeys::unregisterHotKey(std::uint64_t registration) {
    auto found = grabs_.find(registration);
    if (found == grabs_.end()) return;
    ungrab(found->second);
    grabs_.erase(found);
}

void LinuxGlobalHotKeys::pressed(const XEvent& event) {
    unsigned state = event.xkey.state & ~(lockVariants().back());
    for (const auto& [registration, grab] : grabs_) {
        if (grab.keyCode == event.xkey.keycode && grab.modifiers == state) {
            if (handler_) handler_();
            break;
        }
    }
}

} // namespace Platform

} // namespace velmo
