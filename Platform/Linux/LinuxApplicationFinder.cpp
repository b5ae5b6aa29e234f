#include "Platform/Linux/LinuxApplicationFinder.h"

#include "Base/Environment.h"
#include "Base/Files.h"

#include <gio/gdesktopappinfo.h>
#include <set>
#include <string_view>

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

// Whether the entry's semicolon-separated Categories list holds the category.
bool hasCategory(GDesktopAppInfo* entry, std::string_view category) {
    const char* categories = g_desktop_app_info_get_categories(entry);
    std::string_view rest = categories ? categories : "";
    while (!rest.empty()) {
        auto end = rest.find(';');
        if (rest.substr(0, end) == category) return true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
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

std::optional<Application> LinuxApplicationFinder::accessibilitySettings() {
    constexpr std::string_view suffix = ".desktop";
    std::set<std::string> seen;
    for (const auto& folder : folders_) {
        auto names = Files::names(folder);
        if (!names) continue;
        for (const auto& name : *names) {
            if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
            // An earlier folder's entry of this name stands for it, whatever it says.
            if (!seen.insert(name).second) continue;
            auto file = folder / name;
            std::error_code error;
            if (!std::filesystem::is_regular_file(file, error)) continue;
            // The library refuses other types and entries whose program is missing.
            GDesktopAppInfo* entry = g_desktop_app_info_new_from_filename(file.c_str());
            if (!entry) continue;
            std::optional<Application> found;
            if (!g_desktop_app_info_get_is_hidden(entry) && hasCategory(entry, "Settings") &&
                hasCategory(entry, "Accessibility") && g_desktop_app_info_get_show_in(entry, nullptr)) {
                std::string identifier = name.substr(0, name.size() - suffix.size());
                const char* title = g_app_info_get_name(G_APP_INFO(entry));
                found = Application{identifier, title ? title : identifier, file.string()};
            }
            g_object_unref(entry);
            if (found) return found;
        }
    }
    return std::nullopt;
}

} // namespace Platform

} // namespace velmo
