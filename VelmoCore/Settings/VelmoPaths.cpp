/*
 * Builds each location from a base folder without touching the disk; only the folder checks and
 * ensureDirectory do that. Whether a path belongs to the cloud drive is decided by comparing
 * normalised text in cloudDriveContainerRoot, and ensureDirectory uses that answer to choose
 * between making every level and refusing to make the container. An override of the cloud drive's
 * root is read on each call, so it takes effect at once for all the functions that build on it.
 */
#include "Settings/VelmoPaths.h"

#include "Base/Environment.h"
#include "Locale/L10n.h"
#include "Sense/Store/SenseStore.h"

#include <cerrno>
#include <string>
#include <unistd.h>
#include <vector>

namespace velmo {

namespace VelmoPaths {
namespace {

namespace fs = std::filesystem;

fs::path applicationSupport() {
    return Environment::xdgFolder("XDG_DATA_HOME", ".local/share");
}
fs::path caches() {
    return Environment::xdgFolder("XDG_CACHE_HOME", ".cache");
}

// "." and ".." resolved, no trailing slash.
std::string standardized(const fs::path& location) {
    fs::path absolute = location;
    if (!absolute.is_absolute()) {
        std::error_code ignored;
        absolute = fs::absolute(location, ignored);
    }
    // The normalising is textual: symbolic links are not followed and the location need not exist.
    // "/a/./b/../c/" becomes "/a/c"; the size test keeps a lone "/" from becoming empty.
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool isFolder(const fs::path& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

// True only strictly below the folder: "/a/b" holds "/a/b/c", but neither itself nor "/a/bc". The
// folder must come without a trailing slash, as standardized returns it.
bool startsWithFolder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// Empty pieces are dropped, so "/a//b/" gives "a" and "b".
std::vector<std::string> pieces(std::string_view text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto slash = text.find('/', start);
        if (slash == std::string_view::npos) slash = text.size();
        if (slash > start) result.emplace_back(text.substr(start, slash - start));
        // After the last piece this moves start past the end of the text, which ends the loop.
        start = slash + 1;
    }
    return result;
}

// The cloud drive's container folder the location lies in: the cloud drive's root itself, or a folder
// directly inside some "Mobile Documents" folder.
std::optional<fs::path> cloudDriveContainerRoot(const fs::path& location) {
    const std::string path = standardized(location);
    const std::string root = standardized(cloudDriveRoot());
    // Tested before the marker because an overridden root need not lie under a "Mobile Documents"
    // folder.
    if (path == root || startsWithFolder(path, root)) return fs::path(root);

    static constexpr std::string_view marker = "/Mobile Documents/";
    // "/x/Mobile Documents/box/sub" gives "/x/Mobile Documents/box". The "Mobile Documents" folder
    // itself has no slash behind it once normalised, so it does not match and counts as outside.
    auto found = path.find(marker);
    if (found == std::string::npos) return std::nullopt;
    const std::size_t behind = found + marker.size();
    auto names = pieces(std::string_view(path).substr(behind));
    if (names.empty()) return std::nullopt;
    return fs::path(path.substr(0, behind) + names.front());
}

FileError systemError(const std::error_code& error, const fs::path& path) {
    return FileError{error.value(), error.message(), path};
}

} // namespace

fs::path defaultDataRoot() {
    return applicationSupport() / "Velmo";
}

fs::path cloudDriveRoot() {
    if (auto root = cloudDriveRootOverride().get()) return std::move(*root);
    return Environment::homeFolder() / "Library" / "Mobile Documents" / "com~apple~CloudDocs";
}

// The box is a local static, so it is made on first use and can be reached even while other static
// objects are being set up.
ProcessWide<std::optional<fs::path>>& cloudDriveRootOverride() {
    static ProcessWide<std::optional<fs::path>> box;
    return box;
}

fs::path cloudDriveDataRoot() {
    return cloudDriveRoot() / "Velmo";
}

bool isCloudDriveAvailable() {
    return isFolder(cloudDriveRoot());
}

bool isInsideCloudDrive(const fs::path& location) {
    return cloudDriveContainerRoot(location).has_value();
}

fs::path extensionsURL(const fs::path& root) {
    return root / "Extensions";
}
fs::path settingsURL(const fs::path& root) {
    return root / "settings.json";
}
fs::path preCloudDriveBackupURL(const fs::path& root) {
    return root / ".velmo-before-icloud";
}

fs::path senseLearningURL() {
    return applicationSupport() / "Velmo" / "sense-learning.json";
}
fs::path senseDBURL() {
    return SenseStore::defaultURL();
}
fs::path storeCacheURL() {
    return caches() / "Velmo" / "store-index.json";
}

fs::path iconifyCacheFolder() {
    return caches() / "Velmo" / "iconify";
}

Expected<void, FileError> ensureDirectory(const fs::path& folder) {
    // An existing folder needs no work, wherever it lies. A link to a folder counts too, because
    // is_directory follows links.
    if (isFolder(folder)) return {};

    auto container = cloudDriveContainerRoot(folder);
    if (!container) {
        std::error_code error;
        fs::create_directories(folder, error);
        if (error) return unexpected(systemError(error, folder));
        return {};
    }
    // A missing container means the cloud drive is off or the container was never made; making it
    // here would only leave a plain local folder that nothing syncs.
    if (!isFolder(*container))
        return unexpected(FileError{ENOENT, L10n::t("error.cloudDrive.unavailable"), *container});

    // Both texts are in normalised form, so cutting off the container's length leaves just the
    // levels below it: container "/m/box" and folder "/m/box/Velmo/Extensions" give "Velmo" and
    // "Extensions".
    const std::string path = standardized(folder);
    const std::string root = container->string();
    if (!startsWithFolder(path, root)) return {};
    fs::path current = *container;
    for (const auto& name : pieces(std::string_view(path).substr(root.size()))) {
        current /= name;
        std::error_code error;
        if (fs::exists(current, error)) continue;
        // create_directory makes a single level, so if the container disappears meanwhile this
        // fails instead of making it anew, as create_directories would. A folder that someone else
        // makes after the check above is no error.
        fs::create_directory(current, error);
        if (error) return unexpected(systemError(error, current));
    }
    return {};
}

} // namespace VelmoPaths

} // namespace velmo
