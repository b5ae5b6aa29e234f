#pragma once

// The front application on an X11 desktop: the window manager's active window (_NET_ACTIVE_WINDOW,
// briefly none while the focus moves), its process (_NET_WM_PID, else the client the server's
// resource extension names), its identifier (_GTK_APPLICATION_ID, else the instance part of
// WM_CLASS) and name (the class part of WM_CLASS). The file manager is the process that owns the
// session bus name "org.freedesktop.FileManager1".
//
// Thread contract: main thread only; it sends requests on the shared connection and reads nothing
// from its event queue. Without an X server there is no front application.

#include "Platform/FrontApplication.h"
#include "Platform/Linux/X11Connection.h"

#include <memory>

struct _GDBusConnection;

namespace velmo {

namespace Platform {

class LinuxFrontApplication : public FrontApplication {
public:
    explicit LinuxFrontApplication(std::shared_ptr<X11Connection> connection);
    ~LinuxFrontApplication() override;
    LinuxFrontApplication(const LinuxFrontApplication&) = delete;
    LinuxFrontApplication& operator=(const LinuxFrontApplication&) = delete;

    std::optional<RunningApplication> frontApplication() override;

    // The process of the active window on `display`; 0 when there is none.
    static std::int32_t activeWindowProcess(_XDisplay* display);

private:
    std::optional<std::int32_t> fileManagerProcess();

    std::shared_ptr<X11Connection> connection_;
    _GDBusConnection* sessionBus_ = nullptr; // nothing without a session bus
};

} // namespace Platform

} // namespace velmo
