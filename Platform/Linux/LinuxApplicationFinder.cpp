#include "Platform/Linux/LinuxApplicationFinder.h"

#include "Base/Environment.h"

#include <gio/gdesktopappinfo.h>

namespace velmo {

namespace Platform {

namespace {

// Colon-separated absolute folders; relative ones are invalid by the XDG rules and skipped.
std::vector<std::filesystem::path> folderList(const std::string& text) {
    std::vector<std::filesystem::path> folders;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto colon = text.find(':', start);
        std::filesystem::path folder = text.substr(start, colon == std::string::npos ? colon : colon - start);
        if (folder.is_absolute()) folders.push_back(folder);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return folders;
}

} // namespace

std::vector<std::filesystem::path>
LinuxApplicationFinder::applicationFolders(const std::map<std::string, std::string>& variables) {
    auto value = [&](const char* name) {
        auto found = variables.find(name);
        return found == variables.end() ? std::string() : found->second;
    };
    std::vector<std::filesystem::path> folders;
    auto userData = folderList(value("XDG_DATA_HOME"));
    if (!userData.empty()) {
        folders.push_back(userData.front() / "applications");
    } else if (auto home = value("HOME"); !home.empty()) {
        folders.push_back(std::filesystem::path(home) / ".local/share/applications");
    }
    auto systemData = folderList(value("XDG_DATA_DIRS"));
    if (systemData.empty()) systemData = {"/usr/local/share", "/usr/share"};
    for (const auto& folder : systemData)
        folders.push_back(folder / "applications");
    return folders;
}

LinuxApplicationFinder::LinuxApplicationFinder(std::optional<std::vector<std::filesystem::path>> folders)
    : folders_(folders ? std::move(*folders) : applicationFolders(Environment::variables())) {}

std::optional<Application> LinuxApplicationFinder::application(const std::string& identifier) {
    if (identifier.empty() || identifier == "." || identifier == ".." ||
        identifier.find_first_of(std::string("/\0", 2)) != std::string::npos)
        return std::nullopt;
    for (const auto& folder : folders_) {
        auto file = folder / (identifier + ".desktop");
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error)) continue;
        // The library reads the entry and refuses other types and missing programs.
        GDesktopAppInfo* entry = g_desktop_app_info_new_from_filename(file.c_str());
        if (!entry) return std::nullopt;
        if (g_desktop_app_info_get_is_hidden(entry)) {
            g_object_unref(entry);
            return std::nullopt;
        }
        const char* name = g_app_info_get_name(G_APP_INFO(entry));
        Application found{identifier, name ? name : identifier, file.string()};
        g_object_unref(entry);
        return found;
    }
    return std::nullopt;
}

} // namespace Platform

} // namespace velmo
