#include "Velmo/Settings/SettingsLook.h"

#include <QGuiApplication>
#include <QScreen>

namespace velmo {

namespace {

class PlainDesktop : public Platform::DesktopPreferences {
public:
    bool reduceMotion() const override { return false; }
    bool prefersDark() const override { return false; }
};

} // namespace

const Platform::DesktopPreferences& preferencesOrDefault(const Platform::DesktopPreferences* preferences) {
    // Static, because a reference to it is returned and must stay valid after the call.
    static const PlainDesktop plain;
    return preferences ? *preferences : plain;
}

SettingsLook SettingsLook::resolved() const {
    SettingsLook look = *this;
    if (!look.clock) look.clock = &Time::systemClock();
    if (!look.mainScreenFrame) {
        // Asks for the screen on each call rather than once, so a changed primary screen or work
        // area is picked up.
        look.mainScreenFrame = []() -> std::optional<Rect> {
            const QScreen* screen = QGuiApplication::primaryScreen();
            if (!screen) return std::nullopt;
            const QRect frame = screen->availableGeometry();
            return Rect{static_cast<double>(frame.x()), static_cast<double>(frame.y()),
                        static_cast<double>(frame.width()), static_cast<double>(frame.height())};
        };
    }
    return look;
}

} // namespace velmo
