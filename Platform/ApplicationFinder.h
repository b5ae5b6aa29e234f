#pragma once

// Finds an installed application by its identifier, the bundle-style name the program keeps for
// applications everywhere ("com.google.Chrome"), so that a link can open in the application the
// user chose it in; and the desktop's own accessibility settings, where the user goes when
// selections cannot be read.

#include <optional>
#include <string>

namespace velmo {

namespace Platform {

struct Application {
    std::string identifier;
    // Its display name.
    std::string name;
    // Where the system describes it (on Linux its desktop entry file); what an opener needs.
    std::string location;
    friend bool operator==(const Application&, const Application&) = default;
};

// Implementations say their thread rule; the program asks from its main thread.
class ApplicationFinder {
public:
    virtual ~ApplicationFinder() = default;
    // The installed application with the identifier; nothing when there is none.
    virtual std::optional<Application> application(const std::string& identifier) = 0;
    // The desktop's accessibility settings (its settings panel, not a tool such as a screen reader);
    // nothing when the desktop has none.
    virtual std::optional<Application> accessibilitySettings() = 0;
};

} // namespace Platform

} // namespace velmo
