#pragma once

// The Linux pasteboard on a connection of its own whose events (the notices of other programs'
// copies) a pump dispatches, as a program's main loop would.

#include "Platform/Linux/LinuxPasteboard.h"
#include "Platform/Linux/X11Connection.h"

#include <chrono>
#include <memory>
#include <string>

namespace velmo {

struct PumpedPasteboard {
    std::shared_ptr<Platform::X11Connection> connection;
    Platform::X11EventPump pump;
    Platform::LinuxPasteboard pasteboard;

    explicit PumpedPasteboard(const std::string& display,
                              std::chrono::milliseconds answerTimeout = std::chrono::milliseconds(1000),
                              std::chrono::milliseconds requestorTimeout = std::chrono::milliseconds(5000))
        : connection(std::make_shared<Platform::X11Connection>(display)), pump(connection),
          pasteboard(connection, answerTimeout, requestorTimeout) {}
};

} // namespace velmo
