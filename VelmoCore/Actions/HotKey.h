#pragma once

// The one system-wide shortcut that summons the bar, paused while the user records a shortcut.
//
// Thread contract: main thread only; the press handler runs there too.

#include "Platform/GlobalHotKeys.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace velmo {

class HotKey {
public:
    // The launch combination: Ctrl+Alt+Super+P.
    static constexpr std::uint32_t launchKeyCode = 35;
    static constexpr Modifiers launchModifiers = {Modifier::Control, Modifier::Alt, Modifier::Super};

    // The launch combination as the user is shown it.
    static std::string launchText();

    // Installs the press handler and registers the combination; a failure is only logged and
    // leaves the program without the hot key until the next resume.
    HotKey(Platform::GlobalHotKeys& hotKeys, std::uint32_t keyCode, Modifiers modifiers,
           std::function<void()> handler);
    // Gives the combination back and takes the handler out of the platform's hands.
    ~HotKey();
    HotKey(const HotKey&) = delete;
    HotKey& operator=(const HotKey&) = delete;

    // True unregisters the combination; false registers it again.
    void setPaused(bool paused);
    // Registers the combination when it is not registered.
    void registerKey();
    bool registered() const { return registration_.has_value(); }

private:
    Platform::GlobalHotKeys& hotKeys_;
    std::optional<std::uint64_t> registration_;
    std::uint32_t keyCode_;
    Modifiers modifiers_;
    std::function<void()> handler_;
};

} // namespace velmo
