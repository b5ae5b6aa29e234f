#include "Velmo/Settings/SettingsLook.h"

#include "Platform/Linux/LinuxTextMeasurer.h"
#include "Velmo/Bar/IconImageStore.h"
#include "Velmo/Shell/QtTaskQueue.h"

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
    static const PlainDesktop plain;
    return preferences ? *preferences : plain;
}

SettingsLook SettingsLook::resolved() const {
    SettingsLook look = *this;
    if (!look.clock) look.clock = &Time::systemClock();
    if (!look.measurer) {
        static Platform::LinuxTextMeasurer measurer;
        look.measurer = &measurer;
    }
    if (!look.icons) {
        // Kept for the process, as the application's own store is.
        static QtTaskQueue* main = new QtTaskQueue();
        static IconImageStore* store = new IconImageStore([] {
            IconImageStore::Options options;
            options.mainQueue = main;
            return options;
        }());
        look.icons = store;
    }
    if (!look.mainScreenFrame) {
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
