#pragma once

// The front application on an X11 desktop: the window manager's active window (_NET_ACTIVE_WINDOW,
// briefly none while the focus moves), its process (_NET_WM_PID, else the client the server's
// resource extension names), its identifier (_GTK_APPLICATION_ID, else the instance part of
// WM_CLASS) and name (the class part of WM_CLASS). The file manager is the process that owns the
// session bus name "org.freedesktop.FileManager1".
//
// Answers are kept: a window's process and class do not change while it lives, and the session bus
// is asked about a process once (a process that takes the file manager's name later stays what it
// was). The root's _NET_ACTIVE_WINDOW notices and the end of the window last read (its
// DestroyNotify, selected on it alone) are counted on the shared connection: when none came in
// since the answer was read, it still holds and a question costs only the connection's catch-up,
// which a moment under way has already made. After either notice, and while no window is active,
// every question reads afresh.
//
// Activation: the root window's _NET_ACTIVE_WINDOW changes are taken from the shared connection;
// the observer hears of each change of the active window's process. The property is none for a
// moment while the focus moves, and a window of the same process taking over is no new
// application: neither calls the observer.
//
// Thread contract: main thread only; it sends requests on the shared connection, and the activation
// observer runs where the connection is dispatched (the main thread in the program). Without an X
// server there is no front application and no activation.

#include "Platform/FrontApplication.h"
#include "Platform/Linux/X11Connection.h"

#include <functional>
#include <map>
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

    // Calls `activated` each time a window of another process becomes the active one; replaces the
    // observer set before, an empty one stops the calls.
    void observeActivation(std::function<void()> activated);

    // Asks the window manager to make the application's top-most window the active one (a
    // _NET_ACTIVE_WINDOW request as from an application); false when it has no managed window.
    bool activate(const RunningApplication& application);

    // The process of the active window on `display`; 0 when there is none.
    static std::int32_t activeWindowProcess(_XDisplay* display);

private:
    std::optional<std::int32_t> fileManagerProcess();
    bool isFileManager(std::int32_t process);

    std::shared_ptr<X11Connection> connection_;
    _GDBusConnection* sessionBus_ = nullptr; // nothing without a session bus
    std::function<void()> activated_;
    X11Connection::Registration activeWindowChanges_;
    // Counts the notices after which the kept answer may be wrong.
    X11Connection::Registration answerNotices_;
    bool observing_ = false;
    unsigned long activeWindowAtom_ = 0;
    // The window whose end the connection is told of, the only one.
    unsigned long watchedWindow_ = 0;
    // The process of the last active window; a moment without one keeps it.
    std::int32_t activeProcess_ = 0;
    // The active window last read and its application. `knownWindow_` is the window while no notice
    // came since `noticesAtRead_` were counted before the read, none once a notice may have made
    // the answer wrong.
    unsigned long knownApplicationWindow_ = 0;
    RunningApplication knownApplication_;
    unsigned long knownWindow_ = 0;
    std::uint64_t noticesAtRead_ = 0;
    // Whether a process is the file manager, by process.
    std::map<std::int32_t, bool> fileManagers_;
};

} // namespace Platform

} // namespace velmo
