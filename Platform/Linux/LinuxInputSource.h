#pragma once

// The session's raw input through XInput 2.2 raw events on the root window, taken from the shared
// event connection. The connection announces version 2.2, which keeps raw events arriving while
// another client holds a grab (a menu, a drag in another application). Raw events carry no
// position, modifiers or click count, so the source asks the pointer at each press, release and key
// press (and on motion only while the button is down and the press has not yet become a drag) and
// counts clicks itself with the desktop's double-click time and distance.
//
// Modifiers: Shift, Control, Alt (wherever the layout puts it) and Super (likewise). Lock, NumLock,
// ScrollLock and the level-3 shift are left out. The key at the A position of the layout (XKB's AC01) reports
// the program's key code for A, other keys `unknownKeyCode`; presses of modifier keys alone are no key
// presses.
//
// Own events: a key from the XTest device that the key poster claims (`takeOwnEvent`) carries the
// program's marker; XTest keys from other clients are the user's.
//
// Thread contract: main thread only; the owner watches `fileDescriptor` (the shared connection's)
// and calls `dispatchPendingEvents`, which dispatches every pending event of the shared connection,
// so the events of the other backends on it as well; or the owner pumps the connection itself on the
// main thread. The owner's descriptor watcher must go before the source does.
//
// A lost connection ends the source: its descriptor is -1 from then on and no event comes; the
// owner learns of it from the connection (`X11Connection::onLost`).

#include "Platform/InputSource.h"
#include "Platform/Linux/LinuxKeyEventPoster.h"
#include "Platform/Linux/X11Connection.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>

struct _XDisplay;
union _XEvent;

namespace velmo {

namespace Platform {

class LinuxInputSource : public InputSource {
public:
    struct Options {
        std::int64_t doubleClickMilliseconds = 400;
        double doubleClickDistance = 5;
        // Claims the program's own synthetic keys; none means every key is the user's.
        LinuxKeyEventPoster* ownKeys = nullptr;
        std::uint32_t marker = 0;
    };

    LinuxInputSource(std::shared_ptr<X11Connection> connection, Options options);
    ~LinuxInputSource() override;
    LinuxInputSource(const LinuxInputSource&) = delete;
    LinuxInputSource& operator=(const LinuxInputSource&) = delete;

    bool start() override;
    void setHandler(Handler handler) override { handler_ = std::move(handler); }
    int fileDescriptor() const override;
    void dispatchPendingEvents() override;

    // The modifiers held right now; none when the pointer cannot be asked.
    Modifiers heldModifiers();
    // The modifiers of an X modifier state, given the masks Alt and Super sit on.
    static Modifiers modifiersFor(unsigned state, unsigned altMask, unsigned superMask);

private:
    void handleRaw(int type, const void* rawEvent);
    void buttonPress(unsigned button, unsigned long time);
    void buttonRelease(unsigned button);
    void motion(int sourceDevice, const void* rawEvent);
    void keyPress(unsigned keyCode, int sourceDevice);
    // The pointer's place and the modifier flags right now; false when the pointer is on no screen of
    // this display or the connection is gone.
    bool queryPointer(Point& location, Modifiers& modifiers);
    void deliver(const InputEvent& event);
    void readKeyboard();
    void readDevices();
    void selectRawEvents(bool wanted);

    Options options_;
    std::shared_ptr<X11Connection> connection_;
    _XDisplay* display_ = nullptr;
    bool started_ = false;
    Handler handler_;
    X11Connection::Registration rawEvents_;

    unsigned altMask_ = 0;
    unsigned superMask_ = 0;
    unsigned keyCodeA_ = 0;
    std::set<unsigned> modifierKeys_;
    std::set<int> xtestDevices_;
    std::map<int, std::set<int>> scrollValuators_; // device → valuator numbers that scroll

    bool buttonDown_ = false;
    bool dragSeen_ = false;
    Point downLocation_;
    std::int64_t clickCount_ = 0;
    unsigned long lastPressTime_ = 0;
    Point lastPressLocation_;
    bool hadPress_ = false;
};

} // namespace Platform

} // namespace velmo
