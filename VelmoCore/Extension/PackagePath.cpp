#include "Extension/PackagePath.h"

#include "Base/Text.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace velmo {

namespace PackagePath {

std::optional<std::filesystem::path> resolve(std::string_view path, const std::filesystem::path& directory) {
    std::string trimmedPath = Text::trimmed(path, Text::Whitespace::spacesAndTabs);
    if (trimmedPath.empty() || trimmedPath.front() == '/' || trimmedPath.front() == '~') return std::nullopt;
    std::string_view rest = trimmedPath;
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view piece = rest.substr(0, slash);
        if (piece == "..") return std::nullopt;
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return directory / trimmedPath;
}

namespace {

std::optional<std::string> realPath(const std::filesystem::path& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

bool resolvesInside(const std::filesystem::path& location, const std::filesystem::path& directory) {
    auto root = realPath(directory);
    auto target = realPath(location);
    if (!root || !target) return false;
    if (*target == *root) return true;
    if (root->back() != '/') root->push_back('/');
    return target->compare(0, root->size(), *root) == 0;
}

} // namespace

bool staysInside(const std::filesystem::path& location, const std::filesystem::path& directory) {
    // Without links on the way from the folder to the location (the common case), the location is
    // inside by its path alone; only a link makes the resolved places worth comparing.
    std::filesystem::path relative = location.lexically_relative(directory);
    if (relative.empty() || *relative.begin() == "..") return resolvesInside(location, directory);
    std::filesystem::path current = directory;
    for (const std::filesystem::path& piece : relative) {
        current /= piece;
        struct ::stat status {};
        if (::lstat(current.c_str(), &status) != 0) return false;
        if (S_ISLNK(status.st_mode)) return resolvesInside(location, directory);
    }
    return true;
}

} // namespace PackagePath

} // namespace velmo
