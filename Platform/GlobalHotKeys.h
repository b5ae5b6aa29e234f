#pragma once

// One system-wide keyboard shortcut. Modifiers are the program's hot-key mask (command 0x100,
// shift 0x200, option 0x800, control 0x1000); on Linux the user's command is the Super key.

#include "Base/Expected.h"

#include <cstdint>
#include <functional>

namespace velmo {

namespace Platform {

// Implementations say their thread rule; the hot key calls from the main thread and the press
// handler runs there.
class GlobalHotKeys {
public:
    virtual ~GlobalHotKeys() = default;

    // Called on every press of any registered combination. Gives 0 or the platform's failure status.
    virtual int installPressHandler(std::function<void()> handler) = 0;
    // A registration handle, or the failure status (for example: another program holds the keys).
    virtual Expected<std::uint64_t, int> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers) = 0;
    virtual void unregisterHotKey(std::uint64_t registration) = 0;
};

} // namespace Platform

} // namespace velmo
