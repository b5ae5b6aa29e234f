#pragma once

// Knows the applications a test installs, and the accessibility settings it names. Main thread
// only, as the real one.

#include "Platform/ApplicationFinder.h"

#include <map>

namespace velmo {

namespace Platform {

class SimApplicationFinder : public ApplicationFinder {
public:
    std::optional<Application> application(const std::string& identifier) override {
        auto found = installed.find(identifier);
        if (found == installed.end()) return std::nullopt;
        return found->second;
    }

    std::optional<Application> accessibilitySettings() override { return accessibility; }

    // Adds an application whose location is a made-up name.
    void install(const std::string& identifier, const std::string& name) {
        installed[identifier] = Application{identifier, name, "/sim/applications/" + identifier + ".desktop"};
    }

    std::map<std::string, Application> installed;
    // What `accessibilitySettings` answers.
    std::optional<Application> accessibility;
};

} // namespace Platform

} // namespace velmo
