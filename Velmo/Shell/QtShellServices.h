#pragma once

// Small pieces of the application's event loop: the one-instance lock, the one way the program
// quits, SIGTERM and SIGHUP as polite quits, descriptors served on the loop, and the modal question
// about the earlier edition.
//
// Thread contract: main thread only (the signal handler itself only writes one byte to a pipe).

#include "Velmo/Shell/ProgramEntry.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLockFile;
class QObject;
class QSocketNotifier;

namespace velmo {

// One running program per user and display: a lock file in $XDG_RUNTIME_DIR (else the user's own
// temporary folder) named after the display. A lock left by a process that is gone is taken over.
class InstanceLock {
public:
    // The lock, or nothing when another instance holds it.
    static std::unique_ptr<InstanceLock> acquire(const std::string& display);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    // The lock file's place for the display.
    static std::filesystem::path lockFile(const std::string& display);

private:
    explicit InstanceLock(std::unique_ptr<QLockFile> lock);
    std::unique_ptr<QLockFile> lock_;
};

// Calls `handler` on the event loop whenever the descriptor is readable.
class DescriptorWatch {
public:
    DescriptorWatch(int descriptor, std::function<void()> handler);
    ~DescriptorWatch();
    DescriptorWatch(const DescriptorWatch&) = delete;
    DescriptorWatch& operator=(const DescriptorWatch&) = delete;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

// Ends the event loop with status 0 whatever windows are open. Every quit of the program comes here:
// the menu's Quit, the termination signals and the session's end.
void quitApplication();

// While it lives, every request to quit that reaches the application as Qt's quit event (the session
// manager's order to end, QApplication::quit) ends the program through quitApplication. Qt would
// first close each window and give up at the first that refuses, and the settings window refuses
// (it only hides), so the request would merely hide it.
class QuitRequests {
public:
    QuitRequests();
    ~QuitRequests();
    QuitRequests(const QuitRequests&) = delete;
    QuitRequests& operator=(const QuitRequests&) = delete;

private:
    std::unique_ptr<QObject> filter_;
};

// Turns SIGTERM (the desktop ending the session, a plain kill) and SIGHUP (the session or terminal
// gone) into `handler` on the event loop. One per process.
class TerminationSignal {
public:
    explicit TerminationSignal(std::function<void()> handler);
    ~TerminationSignal();
    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

private:
    std::unique_ptr<DescriptorWatch> watch_;
    std::function<void()> handler_;
};

// The modal warning with its two buttons, above every window; true for the first.
bool confirmWithAlert(const EarlierEditionAlert& alert);

} // namespace velmo
