#pragma once

// Desktop preferences read through GIO. Reduced motion comes from the first source that answers:
//   1. the settings portal ("org.freedesktop.appearance" "reduced-motion", 1 = reduce), asked
//      once with a short time-out and then followed through its SettingChanged signal;
//   2. the GNOME interface settings ("org.gnome.desktop.interface" "enable-animations", false =
//      reduce), followed through their "changed" signal; the schema is looked up first, because
//      GSettings aborts on a schema that is not installed;
//   3. neither: no reduction.
// A portal that lacks "reduced-motion" (older ones do) still gives the colour scheme. The colour
// scheme comes from the portal alone ("color-scheme", 1 = prefer dark, followed the same way);
// without a portal it is light. Portals that only know the older Read method are asked with it.
// Event sounds are the GNOME sound settings' ("org.gnome.desktop.sound" "event-sounds"), read at
// each question; without that schema or key they are on.
// Change notices arrive through the thread-default GLib main context of the thread that made the
// object (Qt's event loop dispatches it on the main thread).
//
// Thread contract: main thread only.

#include "Platform/DesktopPreferences.h"

#include <memory>
#include <optional>
#include <string>

namespace velmo {

namespace Platform {

class LinuxDesktopPreferences : public DesktopPreferences {
public:
    struct Options {
        // The D-Bus address where the portal is asked; none: the session bus.
        std::optional<std::string> busAddress;
        // How long the portal may take to answer the first question.
        int portalTimeoutMilliseconds = 500;
    };
    enum class Source { portal, gsettings, none };

    LinuxDesktopPreferences();
    explicit LinuxDesktopPreferences(Options options);
    ~LinuxDesktopPreferences() override;
    LinuxDesktopPreferences(const LinuxDesktopPreferences&) = delete;
    LinuxDesktopPreferences& operator=(const LinuxDesktopPreferences&) = delete;

    bool reduceMotion() const override;
    bool prefersDark() const override;
    bool eventSounds() const override;
    // Where the reduced-motion answer comes from.
    Source source() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace Platform

} // namespace velmo
