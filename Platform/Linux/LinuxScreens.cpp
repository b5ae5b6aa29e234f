#include "Platform/Linux/LinuxScreens.h"

#include "Platform/Linux/X11Windows.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>

namespace velmo {

namespace Platform {

namespace {

// Top-left global coordinates to the bar's screen space of `primary`.
Rect flipped(const QRect& rect, const QRect& primary) {
    return {static_cast<double>(rect.x() - primary.x()),
            static_cast<double>(primary.height() - (rect.y() - primary.y()) - rect.height()),
            static_cast<double>(rect.width()), static_cast<double>(rect.height())};
}

QRect primaryGeometry() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry() : QRect();
}

} // namespace

LinuxScreens::LinuxScreens(std::shared_ptr<X11Connection> connection) : connection_(std::move(connection)) {}

Point LinuxScreens::mouseLocation() {
    const QRect primary = primaryGeometry();
    const QPoint pointer = QCursor::pos();
    return {static_cast<double>(pointer.x() - primary.x()),
            static_cast<double>(primary.height() - (pointer.y() - primary.y()))};
}

std::vector<ScreenGeometry> LinuxScreens::screens() {
    std::vector<ScreenGeometry> result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return result;
    const QRect origin = primary->geometry();
    result.push_back({flipped(primary->geometry(), origin), flipped(primary->availableGeometry(), origin)});
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen == primary) continue;
        result.push_back({flipped(screen->geometry(), origin), flipped(screen->availableGeometry(), origin)});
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
    return flipped(logical, primary->geometry());
}

} // namespace Platform

} // namespace velmo
