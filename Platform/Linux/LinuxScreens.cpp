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
        if (const auto pointer = connection_->pointer()) {
            const Rect at =
                logicalRect({static_cast<double>(pointer->x), static_cast<double>(pointer->y), 0, 0});
            return {at.x, at.y};
        }
    }
    const QPoint pointer = QCursor::pos();
    return {static_cast<double>(pointer.x()), static_cast<double>(pointer.y())};
}

Rect LinuxScreens::logicalRect(Rect native) {
    // Qt keeps each screen's top left where the root has it and scales what lies beyond it. A
    // rectangle goes with the screen of its top left corner, one whose corner lies on no screen
    // with the primary.
    const auto ratioOf = [](const QScreen* screen) {
        return screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1;
    };
    const QScreen* holder = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QSizeF size = QSizeF(screen->geometry().size()) * ratioOf(screen);
        const double dx = native.x - screen->geometry().x(), dy = native.y - screen->geometry().y();
        if (dx >= 0 && dy >= 0 && dx < size.width() && dy < size.height()) {
            holder = screen;
            break;
        }
    }
    if (!holder) return native;
    const double ratio = ratioOf(holder);
    const QPoint origin = holder->geometry().topLeft();
    return {origin.x() + std::floor((native.x - origin.x()) / ratio),
            origin.y() + std::floor((native.y - origin.y()) / ratio), std::floor(native.width / ratio),
            std::floor(native.height / ratio)};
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
    const auto frame = X11Windows::activeWindowFrame(connection_->display());
    if (!frame) return std::nullopt;
    return logicalRect(*frame);
}

} // namespace Platform

} // namespace velmo
