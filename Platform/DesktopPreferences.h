#pragma once

// The desktop-wide preferences the bar follows: the user's wish for reduced motion (animations
// shrink to short fades or none at all) and the colour scheme (light or dark). Implementations keep the
// answer current by following the desktop's change notices and answer from memory, so the bar may ask at
// every pointer move. The event-sound setting is read as it is at the moment of asking.
//
// Thread contract: main thread only.

namespace velmo {

namespace Platform {

class DesktopPreferences {
public:
    virtual ~DesktopPreferences() = default;
    // The user asked the desktop to reduce motion.
    virtual bool reduceMotion() const = 0;
    // The desktop asks applications for a dark colour scheme; light when nobody says.
    virtual bool prefersDark() const = 0;
    // The user wants sounds for interface events; a desktop without that setting has them on.
    virtual bool eventSounds() const { return true; }
};

} // namespace Platform

} // namespace velmo
