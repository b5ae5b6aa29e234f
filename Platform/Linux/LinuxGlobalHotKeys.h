#pragma once

// The global hot key through XGrabKey on the root window. The user presses Command as the Super
// key; each combination is grabbed with every state of NumLock, CapsLock and ScrollLock, so that
// a lit lock does not swallow the shortcut. A combination another program holds is refused with
// X's BadAccess status.
//
// Thread contract: main thread only. The owner watches `fileDescriptor` (a Qt socket notifier in
// the application) and calls `dispatchPendingEvents` when it is readable; the press handler runs
// inside that call. Without an X server every registration fails.

#include "Platform/GlobalHotKeys.h"

#include <map>
#include <string>
#include <vector>

struct _XDisplay;

namespace velmo {

namespace Platform {

class LinuxGlobalHotKeys : public GlobalHotKeys {
public:
    // The status of a registration without an X server.
    static constexpr int noDisplay = -1;

    explicit LinuxGlobalHotKeys(const std::string& displayName = {});
    ~LinuxGlobalHotKeys() override;
    LinuxGlobalHotKeys(const LinuxGlobalHotKeys&) = delete;
    LinuxGlobalHotKeys& operator=(const LinuxGlobalHotKeys&) = delete;

    int installPressHandler(std::function<void()> handler) override;
    Expected<std::uint64_t, int> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers) override;
    void unregisterHotKey(std::uint64_t registration) override;

    // The connection's descriptor, -1 without an X server.
    int fileDescriptor() const;
    // Reads every event that has arrived and calls the handler for each press of a grabbed key.
    void dispatchPendingEvents();

private:
    struct Grab {
        unsigned keyCode;
        unsigned modifiers; // X modifier mask, without the locks
    };

    void ungrab(const Grab& grab);
    std::vector<unsigned> lockVariants() const;

    _XDisplay* display_ = nullptr;
    std::function<void()> handler_;
    std::map<std::uint64_t, Grab> grabs_;
    std::uint64_t nextRegistration_ = 1;
};

} // namespace Platform

} // namespace velmo
