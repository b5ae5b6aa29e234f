#pragma once

// One system-wide keyboard shortcut: a key by the program's virtual key code, and the modifiers
// held with it.

#include "Base/Expected.h"
#include "Base/Modifier.h"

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
    virtual Expected<std::uint64_t, int> registerHotKey(std::uint32_t keyCode, Modifiers modifiers) = 0;
    virtual void unregisterHotKey(std::uint64_t registration) = 0;
};

} // namespace Platform

} // namespace velmo
