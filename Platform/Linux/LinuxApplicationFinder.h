#pragma once

// Finds applications by their desktop entries: the application "com.google.Chrome" is the entry
// "com.google.Chrome.desktop" (the reverse-domain desktop file names of the desktop entry rules) in
// the first applications folder that has one, $XDG_DATA_HOME before each of $XDG_DATA_DIRS. An
// entry there that is hidden, is no application, or whose program is missing hides the application
// (entries of later folders are not consulted, as the desktop's own menus do).
//
// The accessibility settings are the first entry, folder by folder and by file name within a
// folder, whose categories hold both "Settings" and "Accessibility" ("Utility;Accessibility" is a
// tool such as a screen reader or a magnifier), that the current desktop shows by its OnlyShowIn
// and NotShowIn keys against $XDG_CURRENT_DESKTOP, that is not hidden and whose program exists.
// NoDisplay does not count against it: settings panels often keep out of the application menus
// that way. Here too an entry shadows the entries of the same file name in later folders, and only
// the entries directly in each folder count, as for `application`.
//
// Thread contract: safe from any thread; it holds nothing that changes.

#include "Platform/ApplicationFinder.h"

#include <filesystem>
#include <map>
#include <vector>

namespace velmo {

namespace Platform {

class LinuxApplicationFinder : public ApplicationFinder {
public:
    // The applications folders the XDG variables name, most important first.
    static std::vector<std::filesystem::path>
    applicationFolders(const std::map<std::string, std::string>& variables);

    // The folders of the process environment unless given.
    explicit LinuxApplicationFinder(std::optional<std::vector<std::filesystem::path>> folders = std::nullopt);

    // Identifiers that are no plain file name (empty, ".", "..", holding "/") find nothing.
    std::optional<Application> application(const std::string& identifier) override;
    // The identifier of the settings found is their entry's file name without ".desktop".
    std::optional<Application> accessibilitySettings() override;

private:
    std::vector<std::filesystem::path> folders_;
};

} // namespace Platform

} // namespace velmo
