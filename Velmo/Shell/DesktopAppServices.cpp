#include "Velmo/Shell/DesktopAppServices.h"

#include "Base/Defaults.h"
#include "Base/HTTPClient.h"
#include "Base/Notifications.h"
#include "Extension/IconifyLocal.h"
#include "Settings/VelmoPaths.h"
#include "Velmo/Bar/DesktopLook.h"

#include <QAbstractEventDispatcher>
#include <QApplication>

namespace velmo {

namespace {

IconImageStore::Options iconOptions(TaskQueue& main, std::array<SerialQueue, 3>& work) {
    IconImageStore::Options options;
    options.mainQueue = &main;
    for (SerialQueue& queue : work)
        options.workQueues.push_back(&queue);
    options.client = std::make_shared<HTTPClient>();
    options.cacheFolder = VelmoPaths::iconifyCacheFolder();
    options.bundled = [](std::string_view set, std::string_view name) {
        return IconifyLocal::svg(set, name);
    };
    return options;
}

} // namespace

DesktopAppServices::DesktopAppServices(VelmoLog& log)
    : desktop(log), shaper_(SurfaceShaper::shared(), std::make_shared<SurfaceShaper>(desktop.windowShapes)),
      look_(DesktopLook::prefersDark(), [this] { return desktop.preferences.prefersDark(); }),
      icons(iconOptions(desktop.queue, iconWork_)), services{desktop.queue,
                                                             desktop.clock,
                                                             desktop.log,
                                                             FileDefaults::standard(),
                                                             NotificationCenter::shared(),
                                                             desktop.preferences,
                                                             desktop.screens,
                                                             icons,
                                                             application,
                                                             questions} {
    // Events of the shared connection (hot key, windows, pasteboard) and of the input listener are
    // served on the event loop; Xlib may also have read events into its queue during a request, so
    // the queue is emptied each time the loop is about to wait.
    if (desktop.connection->connected()) {
        auto connection = desktop.connection;
        x11Watch_ = std::make_unique<DescriptorWatch>(connection->fileDescriptor(),
                                                      [connection] { connection->dispatchPending(); });
        beforeWait_ = QObject::connect(QAbstractEventDispatcher::instance(),
                                       &QAbstractEventDispatcher::aboutToBlock, qApp, [connection] {
                                           if (!connection->lost()) connection->dispatchPending();
                                       });
    }
}

DesktopAppServices::~DesktopAppServices() {
    stopWatching();
}

void DesktopAppServices::stopWatching() {
    QObject::disconnect(beforeWait_);
    x11Watch_.reset();
}

} // namespace velmo
