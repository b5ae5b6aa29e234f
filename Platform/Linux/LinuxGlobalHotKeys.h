#pragma once

// The global hot key through XGrabKey on the root window. The user presses Command as the Super
// key; each combination is grabbed with every state of NumLock, CapsLock and ScrollLock, so that
// a lit lock does not swallow the shortcut. A combination another program holds is refused with
// X's BadAccess status, a key code the keyboard has no key for with BadValue.
//
// Thread contract: main thread only, and the shared connection's events are dispatched there too
// (the application's main loop): the press handler runs inside that dispatch. Without an X server
// every registration fails.

#include "Platform/GlobalHotKeys.h"
#include "Platform/Linux/X11Connection.h"

#include <map>
#include <memory>
#include <vector>

namespace velmo {

namespace Platform {

class LinuxGlobalHotKeys : public GlobalHotKeys {
public:
    // The status of a registration without an X server.
    static constexpr int noDisplay = -1;

    explicit LinuxGlobalHotKeys(std::shared_ptr<X11Connection> connection);
    ~LinuxGlobalHotKeys() override;
    LinuxGlobalHotKeys(const LinuxGlobalHotKeys&) = delete;
    LinuxGlobalHotKeys& operator=(const LinuxGlobalHotKeys&) = delete;

    int installPressHandler(std::function<void()> handler) override;
    Expected<std::uint64_t, int> registerHotKey(std::uint32_t keyCode, Modifiers modifiers) override;
    void unregisterHotKey(std::uint64_t registration) override;

private:
    struct Grab {
        unsigned keyCode;
        unsigned modifiers; // X modifier mask, without the locks
    };

    // Calls the handler when the key press is one of a grabbed combination.
    void pressed(const _XEvent& event);
    void ungrab(const Grab& grab);
    std::vector<unsigned> lockVariants() const;

    std::shared_ptr<X11Connection> connection_;
    _XDisplay* display_ = nullptr; // the connection's, nothing without an X server
    std::function<void()> handler_;
    std::map<std::uint64_t, Grab> grabs_;
    std::uint64_t nextRegistration_ = 1;
    X11Connection::Registration presses_;
};

} // namespace Platform

} // namespace velmo
