#pragma once

// The desktop's default openers through `xdg-mime` (one call at a time, with an argument vector)
// and the display names of desktop entries from the applications folders of the XDG variables.
//
// Thread contract: safe from any thread; each call runs one child process and waits for it.

#include "VelmoLogic/Settings/DefaultAppModel.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace velmo {

class XdgDefaultApplications final : public DefaultApplications {
public:
    static constexpr std::chrono::seconds timeout{10};

    // The tool found on the PATH and the process's environment unless given.
    explicit XdgDefaultApplications(
        std::optional<std::string> tool = std::nullopt,
        std::optional<std::map<std::string, std::string>> environment = std::nullopt);

    std::optional<std::string> defaultFor(const std::string& type) override;
    std::optional<std::string> setDefault(const std::string& desktopEntry, const std::string& type) override;
    std::string displayName(const std::string& desktopEntry) override;

private:
    std::string tool_;
    std::optional<std::map<std::string, std::string>> environment_;
};

} // namespace velmo
