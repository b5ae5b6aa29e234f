#pragma once

// Ends the program in order when its X server goes away (the session ended, the server was killed,
// a remote display dropped). Left alone, Xlib and Qt end the process from whichever thread noticed
// first, with the event loop, its threads and every object still alive, and the static destructors
// that exit runs pull the ground from under them. Instead the first notice on any of the program's
// connections runs one ending on the main thread: one log line, the termination flush (the vault,
// the case store; settings are written as they change), SIGKILL to the groups of running children,
// and the end of the process with `exitStatus`, without returning to the loop that would run on a
// dead display.
//
// Notices: the shared connection's loss (its watcher on the main loop dispatches it), the toolkit's
// connection breaking (checked whenever the toolkit reports something, which it does just before it
// exits over a broken connection), and a backend's second connection breaking (the X11 loss
// handler). A notice on another thread hands the ending to the main thread and holds its own
// thread until the process ends.
//
// Thread contract: made and dropped on the main thread, after the QApplication; one at a time.

#include "Base/VelmoLog.h"
#include "Platform/Linux/X11Connection.h"

#include <QtMessageHandler>
#include <functional>
#include <memory>

namespace velmo {

class DisplayLoss {
public:
    static constexpr int exitStatus = 1;

    // `flush` writes what the program keeps, as at a quit.
    DisplayLoss(const std::shared_ptr<Platform::X11Connection>& connection, VelmoLog& log,
                std::function<void()> flush);
    ~DisplayLoss();
    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;

private:
    static void notice();
    static void toolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
    // Ends the process; a call while the ending runs returns on the main thread and waits for the
    // end elsewhere.
    void end();

    VelmoLog& log_;
    std::function<void()> flush_;
    Platform::X11Connection::Registration lost_;
    QtMessageHandler previousMessages_ = nullptr;
};

} // namespace velmo
