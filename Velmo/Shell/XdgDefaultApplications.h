#pragma once

// The desktop's default openers through `xdg-mime` (one call at a time, with an argument vector)
// and the display names of desktop entries from the applications folders of the XDG variables.
// The program's own entry is installed as the desktop-files script does: the entry, its Exec line
// naming this program, in the user's applications folder, the document types in the user's MIME
// packages, then both caches refreshed.
//
// Thread contract: safe from any thread; each call runs one child process and waits for it.

#include "VelmoLogic/Settings/DefaultAppModel.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace velmo {

class XdgDefaultApplications final : public DefaultApplications {
public:
    static constexpr std::chrono::seconds timeout{10};

    // What installing the program's entry writes.
    struct EntryFiles {
        // The entry's text; its "Exec=velmo " line gets the program's path.
        std::string desktopEntry;
        // The shared-mime-info description of the document types.
        std::string mimeTypes;
        std::filesystem::path program;
    };

    // The tool found on the PATH and the process's environment unless given. Without `files`
    // the entry cannot be installed and `installEntry` says so.
    explicit XdgDefaultApplications(
        std::optional<std::string> tool = std::nullopt,
        std::optional<std::map<std::string, std::string>> environment = std::nullopt,
        std::optional<EntryFiles> files = std::nullopt);

    std::optional<std::string> defaultFor(const std::string& type) override;
    std::optional<std::string> setDefault(const std::string& desktopEntry, const std::string& type) override;
    std::string displayName(const std::string& desktopEntry) override;
    std::optional<std::string> installEntry(const std::string& desktopEntry) override;

    // The program's path as one argument of an entry's Exec line, quoted where the rules ask.
    static std::string execArgument(const std::string& program);

private:
    std::map<std::string, std::string> variables() const;
    // Runs a cache tool on a folder; its complaint, or nothing.
    std::optional<std::string> refresh(const std::string& tool, const std::filesystem::path& folder) const;

    std::string tool_;
    std::optional<std::map<std::string, std::string>> environment_;
    std::optional<EntryFiles> files_;
};

} // namespace velmo
