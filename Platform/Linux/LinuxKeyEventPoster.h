#pragma once

// Posts key events through the X server's XTest extension. Virtual key codes become the keys that
// carry the same symbols in the current keyboard layout, pressed with the modifiers of the level
// the symbol sits on there (Shift, AltGr) where the user does not hold them already, and released
// right after the key; a symbol the layout lacks is not posted. Command and Control press Control,
// Option presses Alt, Shift stays Shift, since Linux applications copy and paste with Control.
// X11 carries no user data with an event, so the poster keeps the marker as bookkeeping: the
// selection watcher asks `takeOwnEvent` whether an event it sees is one the program posted.
// The layout (its keys' symbols, which keys set each modifier, the active group) is read on the
// first post and again only after the server announces a new keyboard, a changed map or a switch
// of group; only a symbol on a shifted or AltGr level asks the server which modifiers are held.
//
// Thread contract: `post`, `hold` and `frontProcessIdentifier` from the main thread only (they
// send requests on the shared connection; `post` first takes in the map notices that have arrived);
// `takeOwnEvent` from any thread, the bookkeeping is guarded by ownLock_. The map notices may be
// handled on whichever thread dispatches the connection: they only mark the map as stale. Without an X server
// or its XTest extension every post fails and there is no front application.

#include "Base/Mutex.h"
#include "Platform/KeyEventPoster.h"
#include "Platform/Linux/X11Connection.h"

#include <atomic>
#include <deque>
#include <memory>
#include <utility>

namespace velmo {

namespace Platform {

class LinuxKeyEventPoster : public KeyEventPoster {
public:
    explicit LinuxKeyEventPoster(std::shared_ptr<X11Connection> connection);
    ~LinuxKeyEventPoster() override;
    LinuxKeyEventPoster(const LinuxKeyEventPoster&) = delete;
    LinuxKeyEventPoster& operator=(const LinuxKeyEventPoster&) = delete;

    bool connected() const { return display_ != nullptr; }

    std::int32_t frontProcessIdentifier() override;
    // X delivers every synthetic key to the window with the keyboard focus, so each destination
    // reaches the front application.
    bool post(const KeyEventStep& step, std::uint32_t marker, KeyEventDestination destination,
              std::int32_t processIdentifier) override;
    void hold(std::int64_t milliseconds) override;

    // The X key code a virtual key code presses in the current layout; 0 when the layout has none.
    unsigned keyCodeFor(std::uint16_t virtualKeyCode) const { return keyCodeOn(display_, virtualKeyCode); }
    static unsigned keyCodeOn(_XDisplay* display, std::uint16_t virtualKeyCode);
    // True, once, when an event of this X key code and direction was posted with `marker` and not
    // yet claimed.
    bool takeOwnEvent(unsigned xKeyCode, bool isDown, std::uint32_t marker) EXCLUDES(ownLock_);

private:
    struct OwnEvent {
        unsigned keyCode;
        bool isDown;
        std::uint32_t marker;
    };

    // The layout as last read; main thread only.
    struct Layout;

    // The layout, read again first when the server has announced a change since the last read;
    // nothing when the server gives none.
    const Layout* currentLayout();

    std::shared_ptr<X11Connection> connection_;
    _XDisplay* display_ = nullptr; // the connection's, nothing without XTest
    int keyboardEventType_ = 0;    // the event type of the keyboard extension's notices, 0 without it
    std::unique_ptr<Layout> layout_;
    std::atomic<bool> layoutStale_{true};
    X11Connection::Registration keyboardNotices_;
    X11Connection::Registration mappingNotices_;
    mutable Mutex ownLock_;
    std::deque<OwnEvent> ownEvents_ GUARDED_BY(ownLock_);
};

} // namespace Platform

} // namespace velmo
