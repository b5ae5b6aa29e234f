#pragma once

// The application in front: the owner of the active window. Its identifier is the program's name
// for applications everywhere (on Linux the window's application id, else its class); the file
// manager is the application that serves the desktop's file manager interface.
//
// Implementations say their thread rule; the program asks from its main thread.

#include <cstdint>
#include <optional>
#include <string>

namespace velmo {

namespace Platform {

struct RunningApplication {
    std::int32_t processIdentifier = 0;
    std::optional<std::string> identifier;
    std::optional<std::string> name;
    bool isFileManager = false;
    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

class FrontApplication {
public:
    virtual ~FrontApplication() = default;
    // Nothing while no window is active (also for a moment during a focus change).
    virtual std::optional<RunningApplication> frontApplication() = 0;
};

} // namespace Platform

} // namespace velmo
