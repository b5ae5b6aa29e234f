#include "Velmo/Shell/DisplayLoss.h"

#include "Platform/Linux/X11Errors.h"
#include "Run/ProcessRunner.h"
#include "Velmo/Shell/ToolkitConnection.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

namespace velmo {

namespace {

std::atomic<DisplayLoss*> current{nullptr};
std::atomic<bool> ending{false};

bool onMainThread() {
    auto* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// Whether the toolkit's own connection to the X server has broken; it then ends the process at its
// next look at its events.
bool toolkitConnectionBroken() {
    auto* connection = toolkitConnection();
    return connection && xcb_connection_has_error(connection) != 0;
}

} // namespace

DisplayLoss::DisplayLoss(const std::shared_ptr<Platform::X11Connection>& connection, VelmoLog& log,
                         std::function<void()> flush)
    : log_(log), flush_(std::move(flush)) {
    current.store(this);
    if (connection->connected()) lost_ = connection->onLost([] { notice(); });
    Platform::setX11LossHandler(&DisplayLoss::notice);
    previousMessages_ = qInstallMessageHandler(&DisplayLoss::toolkitMessage);
}

DisplayLoss::~DisplayLoss() {
    qInstallMessageHandler(previousMessages_);
    Platform::setX11LossHandler(nullptr);
    lost_ = {};
    current.store(nullptr);
}

void DisplayLoss::notice() {
    auto* loss = current.load();
    if (!loss) return;
    if (onMainThread()) {
        loss->end();
        return;
    }
    // Another thread found it (a backend's connection, the toolkit's reader): the main thread ends
    // the program, and this thread must not return into Xlib's or the toolkit's own exit.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (auto* loss = current.load()) loss->end();
        },
        Qt::QueuedConnection);
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

void DisplayLoss::toolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    auto* loss = current.load();
    if (loss && loss->previousMessages_) loss->previousMessages_(type, context, message);
    // The toolkit reports a broken connection just before it exits: the ending comes first.
    if (loss && toolkitConnectionBroken()) notice();
}

void DisplayLoss::end() {
    // A second notice (the shared connection and the toolkit's see the same loss) leaves the ending
    // to the first one: on the main thread it is further up this very stack, elsewhere it ends the
    // process soon.
    if (ending.exchange(true)) {
        if (onMainThread()) return;
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    log_.write("X 서버와의 연결이 끊어져 종료합니다", "X11");
    if (flush_) flush_();
    ProcessRunner::stopAll();
    std::fflush(nullptr);
    ::_exit(exitStatus);
}

} // namespace velmo
