/*
 * Asks Qt's native interface for its XCB connection; on a platform other than X11 that interface
 * is null.
 */
#include "Velmo/Shell/ToolkitConnection.h"

#include <QGuiApplication>

namespace velmo {

xcb_connection_t* toolkitConnection() {
    auto* application = qGuiApp;
    if (!application) return nullptr;
    auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace velmo
