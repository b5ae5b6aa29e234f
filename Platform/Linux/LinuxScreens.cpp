#include "Platform/Linux/LinuxScreens.h"

#include "Platform/Linux/X11Windows.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSizeF>
#include <cmath>

namespace velmo {

namespace Platform {

namespace {

Rect rectOf(const QRect& rect) {
    return {static_cast<double>(rect.x()), static_cast<double>(rect.y()), static_cast<double>(rect.width()),
            static_cast<double>(rect.height())};
}

} // namespace

LinuxScreens::LinuxScreens(std::shared_ptr<X11Connection> connection) : connection_(std::move(connection)) {}

Point LinuxScreens::mouseLocation() {
    // The program's own connection answers at once; the toolkit's hands its answer over through
    // its event thread, which costs a few tenths of a millisecond on the way to every bar.
    if (connection_ && connection_->connected()) {
        if (const auto pointer = connection_->pointer())
            return logicalPoint({static_cast<double>(pointer->x), static_cast<double>(pointer->y)});
    }
    const QPoint pointer = QCursor::pos();
    return {static_cast<double>(pointer.x()), static_cast<double>(pointer.y())};
}

Point LinuxScreens::logicalPoint(Point native) {
    // Qt keeps each screen's top left where the root has it and scales what lies beyond it.
    for (const QScreen* screen : QGuiApplication::screens()) {
        const double ratio = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1;
        const QPoint origin = screen->geometry().topLeft();
        const QSizeF size = QSizeF(screen->geometry().size()) * ratio;
        const double dx = native.x - origin.x(), dy = native.y - origin.y();
        if (dx >= 0 && dy >= 0 && dx < size.width() && dy < size.height())
            return {origin.x() + std::floor(dx / ratio), origin.y() + std::floor(dy / ratio)};
    }
    return native;
}

std::vector<ScreenGeometry> LinuxScreens::screens() {
    std::vector<ScreenGeometry> result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return result;
    result.push_back({rectOf(primary->geometry()), rectOf(primary->availableGeometry())});
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen == primary) continue;
        result.push_back({rectOf(screen->geometry()), rectOf(screen->availableGeometry())});
    }
    return result;
}

std::optional<Rect> LinuxScreens::activeWindowFrame() {
    if (!connection_ || !connection_->connected()) return std::nullopt;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return std::nullopt;
    const auto frame = X11Windows::activeWindowFrame(connection_->display());
    if (!frame) return std::nullopt;
    // Root pixels to Qt's logical ones.
    const double ratio = primary->devicePixelRatio() > 0 ? primary->devicePixelRatio() : 1;
    const QRect logical(static_cast<int>(frame->x / ratio), static_cast<int>(frame->y / ratio),
                        static_cast<int>(frame->width / ratio), static_cast<int>(frame->height / ratio));
    return rectOf(logical);
}

} // namespace Platform

} // namespace velmo
