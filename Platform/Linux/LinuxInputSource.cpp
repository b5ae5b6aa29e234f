#include "Platform/Linux/LinuxInputSource.h"

#include "Platform/Linux/X11Errors.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <cmath>
#include <cstring>
#include <vector>

namespace velmo {

namespace Platform {

namespace {

// Points a press may travel before no more positions are asked for it: past this it is a drag
// whatever follows, so later motion changes nothing the listener decides.
constexpr double dragDistance = 5.0;

constexpr unsigned leftButton = 1;

bool isScrollButton(unsigned button) {
    return button >= 4 && button <= 7;
}

} // namespace

LinuxInputSource::LinuxInputSource(std::shared_ptr<X11Connection> connection, Options options)
    : options_(std::move(options)), connection_(std::move(connection)), display_(connection_->display()) {}

LinuxInputSource::~LinuxInputSource() {
    if (!started_) return;
    rawEvents_ = {};
    if (connection_->lost()) return;
    // The connection outlives the source: the server stops sending what no one reads.
    selectRawEvents(false);
    XFlush(display_);
}

Modifiers LinuxInputSource::modifiersFor(unsigned state, unsigned altMask, unsigned superMask) {
    Modifiers modifiers;
    if (state & ShiftMask) modifiers |= Modifier::Shift;
    if (state & ControlMask) modifiers |= Modifier::Control;
    if (altMask != 0 && (state & altMask)) modifiers |= Modifier::Alt;
    if (superMask != 0 && (state & superMask)) modifiers |= Modifier::Super;
    return modifiers;
}

bool LinuxInputSource::start() {
    if (started_) return true;
    const X11Extension& xInput = connection_->xInput2();
    // Raw events come from version 2.1 on.
    if (!display_ || !xInput.present || (xInput.majorVersion == 2 && xInput.minorVersion < 1)) return false;

    readKeyboard();
    readDevices();

    rawEvents_ = connection_->onEvent(GenericEvent, [this, opcode = xInput.opcode](const XEvent& event) {
        if (event.xcookie.extension != opcode) return;
        XGenericEventCookie cookie = event.xcookie;
        if (!XGetEventData(display_, &cookie)) return;
        handleRaw(cookie.evtype, cookie.data);
        XFreeEventData(display_, &cookie);
    });
    // A server that refuses the selection sends an error, after a round trip.
    X11ErrorTrap trap(display_);
    selectRawEvents(true);
    if (!trap.synced().empty()) {
        rawEvents_ = {};
        return false;
    }
    started_ = true;
    return true;
}

void LinuxInputSource::selectRawEvents(bool wanted) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (wanted) {
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        XISetMask(bits, XI_RawMotion);
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
    }
    // Raw events of every device come twice, from the slave and its master; the masters alone give
    // each one once, with the slave that made it as the source.
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof(bits)), bits};
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
}

void LinuxInputSource::readKeyboard() {
    const auto maskOf = [&](KeySym symbol) { return XkbKeysymToModifiers(display_, symbol); };
    const unsigned ignored = maskOf(XK_Num_Lock) | maskOf(XK_Scroll_Lock) | maskOf(XK_ISO_Level3_Shift) |
                             maskOf(XK_Mode_switch) | LockMask;
    altMask_ = (maskOf(XK_Alt_L) ? maskOf(XK_Alt_L) : Mod1Mask) & ~ignored;
    superMask_ = (maskOf(XK_Super_L) ? maskOf(XK_Super_L) : Mod4Mask) & ~ignored;

    if (XkbDescPtr keyboard = XkbGetMap(display_, 0, XkbUseCoreKbd)) {
        if (XkbGetNames(display_, XkbKeyNamesMask, keyboard) == Success && keyboard->names &&
            keyboard->names->keys) {
            for (int code = keyboard->min_key_code; code <= keyboard->max_key_code; ++code) {
                if (std::strncmp(keyboard->names->keys[code].name, "AC01", XkbKeyNameLength) == 0)
                    keyCodeA_ = code;
            }
        }
        XkbFreeKeyboard(keyboard, 0, True);
    }
    if (XModifierKeymap* modifiers = XGetModifierMapping(display_)) {
        for (int index = 0; index < 8 * modifiers->max_keypermod; ++index) {
            if (modifiers->modifiermap[index] != 0) modifierKeys_.insert(modifiers->modifiermap[index]);
        }
        XFreeModifiermap(modifiers);
    }
}

void LinuxInputSource::readDevices() {
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count);
    if (!devices) return;
    for (int index = 0; index < count; ++index) {
        const XIDeviceInfo& device = devices[index];
        if (device.name && std::strstr(device.name, "XTEST")) xtestDevices_.insert(device.deviceid);
        for (int c = 0; c < device.num_classes; ++c) {
            if (device.classes[c]->type != XIScrollClass) continue;
            const auto* scroll = reinterpret_cast<const XIScrollClassInfo*>(device.classes[c]);
            scrollValuators_[device.deviceid].insert(scroll->number);
        }
    }
    XIFreeDeviceInfo(devices);
}

int LinuxInputSource::fileDescriptor() const {
    return connection_->fileDescriptor();
}

void LinuxInputSource::dispatchPendingEvents() {
    connection_->dispatchPending();
}

void LinuxInputSource::handleRaw(int type, const void* data) {
    const auto* raw = static_cast<const XIRawEvent*>(data);
    switch (type) {
    case XI_RawButtonPress:
        buttonPress(static_cast<unsigned>(raw->detail), raw->time);
        return;
    case XI_RawButtonRelease:
        buttonRelease(static_cast<unsigned>(raw->detail));
        return;
    case XI_RawMotion:
        motion(raw->sourceid, raw);
        return;
    case XI_RawKeyPress:
        keyPress(static_cast<unsigned>(raw->detail), raw->sourceid);
        return;
    case XI_RawKeyRelease:
        // Claimed only so that the poster forgets the release it posted.
        if (options_.ownKeys && xtestDevices_.count(raw->sourceid))
            options_.ownKeys->takeOwnEvent(static_cast<unsigned>(raw->detail), false, options_.marker);
        return;
    default:
        return;
    }
}

void LinuxInputSource::buttonPress(unsigned button, unsigned long time) {
    if (isScrollButton(button)) {
        deliver(InputEvent::of(InputEventType::scrollWheel));
        return;
    }
    if (button != leftButton) return;
    InputEvent event = InputEvent::of(InputEventType::leftMouseDown);
    if (!queryPointer(event.location, event.modifiers)) return;
    const bool again =
        hadPress_ && time - lastPressTime_ <= static_cast<unsigned long>(options_.doubleClickMilliseconds) &&
        std::hypot(event.location.x - lastPressLocation_.x, event.location.y - lastPressLocation_.y) <=
            options_.doubleClickDistance;
    clickCount_ = again ? clickCount_ + 1 : 1;
    hadPress_ = true;
    lastPressTime_ = time;
    lastPressLocation_ = event.location;
    buttonDown_ = true;
    dragSeen_ = false;
    downLocation_ = event.location;
    event.clickCount = clickCount_;
    deliver(event);
}

void LinuxInputSource::buttonRelease(unsigned button) {
    if (button != leftButton) return;
    InputEvent event = InputEvent::of(InputEventType::leftMouseUp);
    if (!queryPointer(event.location, event.modifiers)) return;
    // XTest's absolute motion, as automation tools make it, raises no raw motion: a release away
    // from its press was a drag all the same.
    if (buttonDown_ && !dragSeen_ &&
        std::hypot(event.location.x - downLocation_.x, event.location.y - downLocation_.y) > dragDistance) {
        InputEvent drag = event;
        drag.type = InputEventType::leftMouseDragged;
        drag.clickCount = 0;
        dragSeen_ = true;
        deliver(drag);
    }
    event.clickCount = buttonDown_ ? clickCount_ : 0;
    buttonDown_ = false;
    deliver(event);
}

void LinuxInputSource::motion(int sourceDevice, const void* data) {
    const auto* raw = static_cast<const XIRawEvent*>(data);
    const auto scrolls = scrollValuators_.find(sourceDevice);
    if (scrolls != scrollValuators_.end()) {
        for (int valuator : scrolls->second) {
            if (valuator < raw->valuators.mask_len * 8 && XIMaskIsSet(raw->valuators.mask, valuator)) {
                deliver(InputEvent::of(InputEventType::scrollWheel));
                return;
            }
        }
    }
    if (!buttonDown_ || dragSeen_) return;
    InputEvent event = InputEvent::of(InputEventType::leftMouseDragged);
    if (!queryPointer(event.location, event.modifiers)) return;
    if (std::hypot(event.location.x - downLocation_.x, event.location.y - downLocation_.y) > dragDistance)
        dragSeen_ = true;
    deliver(event);
}

void LinuxInputSource::keyPress(unsigned keyCode, int sourceDevice) {
    InputEvent event = InputEvent::of(InputEventType::keyDown);
    if (options_.ownKeys && xtestDevices_.count(sourceDevice) &&
        options_.ownKeys->takeOwnEvent(keyCode, true, options_.marker))
        event.userData = options_.marker;
    // A modifier pressed alone changes the flags; it is no key press.
    if (modifierKeys_.count(keyCode)) return;
    if (!queryPointer(event.location, event.modifiers)) return;
    event.keyCode = keyCode == keyCodeA_ && keyCodeA_ != 0 ? keyCodeA : unknownKeyCode;
    deliver(event);
}

Modifiers LinuxInputSource::heldModifiers() {
    Point location;
    Modifiers modifiers;
    if (!display_ || !queryPointer(location, modifiers)) return {};
    return modifiers;
}

bool LinuxInputSource::queryPointer(Point& location, Modifiers& modifiers) {
    const auto pointer = connection_->pointer();
    if (!pointer) return false;
    location = {static_cast<double>(pointer->x), static_cast<double>(pointer->y)};
    modifiers = modifiersFor(pointer->state, altMask_, superMask_);
    return true;
}

void LinuxInputSource::deliver(const InputEvent& event) {
    if (handler_) handler_(event);
}

} // namespace Platform

} // namespace velmo
