#pragma once

// Finds an installed application by its identifier, the bundle-style name the program keeps for
// applications everywhere ("com.google.Chrome"), so that a link can open in the application the
// user chose it in.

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
};

} // namespace Platform

} // namespace velmo
